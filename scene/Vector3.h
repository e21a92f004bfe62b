// Vector3: a point or direction of three 32-bit floats (x, y, z).
//
// Contract:
// - A default-constructed vector is (0, 0, 0).
// - The world is left-handed with Y up; files with Z-up data swap y and z
//   when they are read, not here.
// - Normalise() leaves a vector of length exactly 0 unchanged.
// - CosAngle(a, b) divides by |a|·|b| without a check: callers pass
//   non-zero vectors.
#pragma once

#include <cmath>

class Vector3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float px, float py, float pz) : x(px), y(py), z(pz) {}

    Vector3 operator-(const Vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vector3 operator+(const Vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3& operator+=(const Vector3& b) { x += b.x; y += b.y; z += b.z; return *this; }
    Vector3& operator-=(const Vector3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
    bool operator==(const Vector3& b) const { return x == b.x && y == b.y && z == b.z; }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }

    void Normalise() {
        float length = Length();
        if (length != 0.0f) {
            x /= length;
            y /= length;
            z /= length;
        }
    }

    // this = a × b; a or b may be this vector.
    void SetCross(const Vector3& a, const Vector3& b) {
        float cx = a.y * b.z - a.z * b.y;
        float cy = a.z * b.x - a.x * b.z;
        float cz = a.x * b.y - a.y * b.x;
        x = cx;
        y = cy;
        z = cz;
    }
};

inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vector3 Cross(const Vector3& a, const Vector3& b) {
    Vector3 c;
    c.SetCross(a, b);
    return c;
}

// The vector divided by its length; a zero vector stays zero.
inline Vector3 Unit(Vector3 v) {
    v.Normalise();
    return v;
}

inline float CosAngle(const Vector3& a, const Vector3& b) {
    return Dot(a, b) / (a.Length() * b.Length());
}
