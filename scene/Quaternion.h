// Quaternion: a rotation stored scalar part first (w, x, y, z).
//
// Contract:
// - The default value is the identity (1, 0, 0, 0).
// - FromAngleAxis does not normalise the axis; angles are in radians.
// - p * q is the Hamilton product with p on the left; neither changes.
// - Rotate(v) replaces v by the vector part of q ⊗ (0, v) ⊗ q*, with no
//   normalisation: q must be a unit quaternion for a pure rotation.
#pragma once

#include "scene/Vector3.h"

#include <cmath>

class Quaternion {
public:
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float pw, float px, float py, float pz) : w(pw), x(px), y(py), z(pz) {}

    static constexpr Quaternion Identity() { return {}; }

    static Quaternion FromAngleAxis(float angle, float ax, float ay, float az) {
        float s = std::sin(angle * 0.5f);
        return {std::cos(angle * 0.5f), s * ax, s * ay, s * az};
    }

    Quaternion operator*(const Quaternion& q) const;

    Quaternion Conjugate() const { return {w, -x, -y, -z}; }

    void Rotate(Vector3& v) const;
};
