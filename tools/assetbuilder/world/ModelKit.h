// ModelKit: procedural building blocks for the game's models.
//
// Contract:
// - Geometry is built in the game's space: Y up, a model faces +X, its origin
//   on the ground. Every primitive is a closed surface whose faces have
//   outward normals (b - a) x (c - a) (the builder checks each primitive's
//   signed volume and turns it inside out when needed).
// - Texture coordinates map each primitive into a rectangle of the model's
//   texture (picture space, v downwards).
// - `Painter` fills a picture from a colour function; `Noise` and
//   `Fbm` are deterministic value noise, periodic in x when asked.
// - `PartBuilder::ToMesh` converts to the file's Z-up space for ThreeDSWriter.
// - `Animate` makes keyframe nodes that turn a part about a pivot of its own
//   choosing (the game turns a mesh about its box centre, so the position
//   track carries the centre along).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/formats/Canvas.h"
#include "tools/formats/ThreeDSWriter.h"

namespace kit {

constexpr float kPi = 3.14159265358979f;

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 Mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Len(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Unit(V3 a) {
    float l = Len(a);
    return l > 0 ? a * (1.0f / l) : a;
}
inline V3 Lerp(V3 a, V3 b, float t) { return a + (b - a) * t; }

struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
};
Quat AngleAxis(float angle, V3 axis);
Quat operator*(const Quat& p, const Quat& q);
V3 Rotate(const Quat& q, V3 v);
// The rotation that turns +Y onto `dir`.
Quat FromUp(V3 dir);

struct Rect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    float U(float t) const { return u0 + (u1 - u0) * t; }
    float V(float t) const { return v0 + (v1 - v0) * t; }
};

// Profile point of a lathe: radius and height along the axis.
struct RY {
    float r, y;
};

class PartBuilder {
public:
    std::vector<V3> vertices;
    std::vector<ThreeDSWriter::Uv> uvs;
    std::vector<int> indices;  // three per face

    // An ellipsoid (UV sphere) turned by `orient`.
    void Ellipsoid(V3 centre, V3 radii, int rings, int segments, Rect uv, Quat orient = {},
                   const std::function<float(V3)>& bump = nullptr);
    // A surface of revolution about the local +Y axis, placed by orient and
    // origin. Profiles run bottom to top; an end with radius 0 closes there,
    // a closed loop (first point repeated last) makes a ring.
    void Lathe(const std::vector<RY>& profile, int segments, Rect uv, V3 origin, Quat orient = {});
    // A tapered tube with rounded ends from a to b.
    void Capsule(V3 a, V3 b, float ra, float rb, int segments, Rect uv);
    // A box with rounded edges of radius `round`.
    void RoundedBox(V3 centre, V3 half, float round, int steps, Rect uv, Quat orient = {});
    // A flat puffy shape: a star-shaped outline (around its first point,
    // which is the centre) in the plane of `side` and `forward`, thick along
    // their cross product, with rounded rims; `puff` domes both faces by that
    // much at the centre. Texture planar over the outline.
    void Slab(const std::vector<V3>& outline2d, float thickness, int rimSteps, Rect uv, V3 origin, V3 side,
              V3 forward, const std::function<V3(V3)>& bend = nullptr, float puff = 0.0f);
    // A thin blade along a spine: width and thickness per spine point.
    void Ribbon(const std::vector<V3>& spine, const std::vector<float>& width, const std::vector<float>& thick,
                V3 sideHint, Rect uv);

    // A plain box (8 corners): for collision volumes.
    void Box(V3 centre, V3 half);
    void Append(const PartBuilder& other);

    int FaceCount() const { return int(indices.size() / 3); }
    V3 BoxCentre() const;
    ThreeDSWriter::Mesh ToMesh(const std::string& name, const std::string& material) const;

private:
    int Add(V3 p, float u, float v);
    void Tri(int a, int b, int c);
    // Turns the faces added since `firstIndex` inside out if they enclose a
    // negative volume.
    void Orient(size_t firstIndex);
};

// Deterministic value noise in [0, 1]; `period` > 0 wraps x at that many cells.
float Noise(float x, float y, int seed, int period = 0);
float Fbm(float x, float y, int seed, int octaves, int period = 0);

struct Rgb {
    float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t);
Rgb Scale(Rgb a, float s);
uint32_t Pack(Rgb c);  // never the see-through blue

// Fills the pixels of `rect` (in 0..1 texture space) from f(s, t) with s, t in 0..1.
void Paint(Canvas& canvas, Rect rect, const std::function<Rgb(float s, float t)>& f);

// One animated part: pivot and per-frame turn and shift, in game space.
// Poses are absolute: frame f shows the part built at rest turned by turn[f]
// about pivot and moved by shift[f]. `Animate` bakes frame 0 into the part
// (the game shows the stored mesh at frame 0) and returns its node.
// rotationOnly writes no position keys: the part turns about its own box
// centre (for models the game animates away from their origin).
struct Motion {
    V3 pivot;
    std::vector<Quat> turn;  // one per frame
    std::vector<V3> shift;   // one per frame, or empty
    bool rotationOnly = false;
};
ThreeDSWriter::Node Animate(const std::string& name, PartBuilder& part, const Motion& motion);
ThreeDSWriter::Node StaticNode(const std::string& name, const PartBuilder& part);

}  // namespace kit
