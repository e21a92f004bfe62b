/*
 * Answers geometric questions about planes, rays, spheres, segments and triangles, and produces a
 * repeatable random sequence. The geometric functions keep no state; their results depend on the
 * arguments alone. The triangle tests are built from one-edge helpers applied to the three edges
 * in turn. The random functions share a single state variable, so a draw anywhere shifts what
 * later callers receive.
 */
#include "scene/Geometry.h"

#include <cmath>

namespace {
uint32_t randomState = 1;
}

void SeedRandom(uint32_t seed) { randomState = seed; }

int NextRandom() {
    // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 1 the new
    // state is 2745024, and its bits 16 to 30 give 41.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7fff);
}

float Random01() { return static_cast<float>(NextRandom()) * (1.0f / 32767.0f); }

PlaneSide ClassifyPoint(const Vector3& p, const Vector3& planePoint, const Vector3& planeNormal) {
    // The vector runs from p to the plane, so a positive product means p is behind. For a plane
    // through the origin with normal +Y, p = (0, 2, 0) gives -2 and is InFront.
    float d = Dot(planePoint - p, planeNormal);
    if (d > 0.0f) return PlaneSide::Behind;
    if (d < 0.0f) return PlaneSide::InFront;
    return PlaneSide::OnPlane;
}

float IntersectRayPlane(const Vector3& origin, const Vector3& direction, const Vector3& planePoint,
                        const Vector3& planeNormal) {
    float denominator = Dot(planeNormal, direction);
    if (denominator == 0.0f) return kNoHitDistance;
    float numerator = Dot(planeNormal, origin) - Dot(planeNormal, planePoint);
    // From (0, 5, 0) along (0, -1, 0) to the plane y = 0 this is -(5 / -1) = 5. A plane behind the
    // origin gives a negative distance.
    return -(numerator / denominator);
}

float IntersectRaySphere(const Vector3& origin, const Vector3& unitDirection, const Vector3& centre,
                         double radius) {
    Vector3 q = centre - origin;
    // |Q|² is summed directly rather than squared from |Q|, so a grazing ray
    // is not lost to rounding.
    double cSquared = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z;
    double v = double(q.x) * unitDirection.x + double(q.y) * unitDirection.y +
               double(q.z) * unitDirection.z;
    // v is how far along the ray its nearest point to the centre lies, and d is the squared half
    // chord. With the centre 10 straight ahead and radius 2, v = 10, d = 4 and the result is 8.
    double d = radius * radius - (cSquared - v * v);
    if (d < 0.0) return kSphereMissDistance;
    return static_cast<float>(v - std::sqrt(d));
}

Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
    Vector3 v = Unit(b - a);
    float t = Dot(p - a, v);
    if (t < 0.0f) return a;
    // v has unit length, so t is a distance and is compared with the segment's length. For a = (0,
    // 0, 0), b = (4, 0, 0), p = (6, 1, 0), t is 6 and b is returned.
    if (t > (b - a).Length()) return b;
    return a + v * t;
}

Vector3 ClosestPointOnTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p) {
    Vector3 onAb = ClosestPointOnSegment(a, b, p);
    Vector3 onBc = ClosestPointOnSegment(b, c, p);
    Vector3 onCa = ClosestPointOnSegment(c, a, p);
    float dAb = (p - onAb).Length();
    float dBc = (p - onBc).Length();
    float dCa = (p - onCa).Length();
    Vector3 best = onAb;
    float bestDistance = dAb;
    if (dBc < bestDistance) {
        best = onBc;
        bestDistance = dBc;
    }
    if (dCa < bestDistance) best = onCa;
    return best;
}

namespace {
// True when p and the opposite vertex lie on clearly different sides of the
// edge start→end.
bool FailsEdge(const Vector3& p, const Vector3& n, const Vector3& start, const Vector3& end,
               const Vector3& opposite) {
    const double epsilon = 0.00001;
    // m lies in the triangle's plane at right angles to the edge, so the sign of a cosine against
    // it tells the side.
    Vector3 m = Unit(Cross(Unit(end - start), n));
    // A point on the start vertex gives a 0/0 side, which fails no test.
    double s1 = CosAngle(Unit(start - p), m);
    double s2 = CosAngle(Unit(start - opposite), m);
    // Comparing with the opposite vertex makes the test work for either winding. The tolerance
    // applies to a cosine, so the distance it allows grows with p's distance from start.
    return (s1 < -epsilon && s2 > 0.0) || (s1 > epsilon && s2 < 0.0);
}
}  // namespace

bool IsPointInTriangle(const Vector3& p, const Vector3& n, const Vector3& a, const Vector3& b,
                       const Vector3& c) {
    // Height off the plane does not change the sign of the side test, so a point above the
    // triangle passes as well; callers need a point already on the plane.
    return !FailsEdge(p, n, a, b, c) && !FailsEdge(p, n, b, c, a) && !FailsEdge(p, n, c, a, b);
}

Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c) {
    return Unit(Cross(b - a, c - a));
}

bool FacesDirection(const Vector3& n, int direction) {
    float ax = std::fabs(n.x);
    float ay = std::fabs(n.y);
    float az = std::fabs(n.z);
    // Because ties count, (0.7, 0.7, 0) faces both PosX and PosY. A zero vector faces nothing, as
    // the sign tests are strict.
    switch (direction) {
        case PosX: return ax >= ay && ax >= az && n.x > 0.0f;
        case NegX: return ax >= ay && ax >= az && n.x < 0.0f;
        case PosY: return ay >= ax && ay >= az && n.y > 0.0f;
        case NegY: return ay >= ax && ay >= az && n.y < 0.0f;
        case PosZ: return az >= ax && az >= ay && n.z > 0.0f;
        case NegZ: return az >= ax && az >= ay && n.z < 0.0f;
        default: return false;
    }
}

bool SegmentTouchesSphere(const Vector3& a, const Vector3& b, const Vector3& centre, float radius) {
    Vector3 ab = b - a;
    float lengthSquared = Dot(ab, ab);
    if (lengthSquared == 0.0f) return false;
    // t is a fraction of ab, not a distance. For a = (0, 0, 0), b = (10, 0, 0) and centre (4, 3,
    // 0), t is 0.4 and the foot is (4, 0, 0), 3 away, so radius 3 touches.
    float t = Dot(centre - a, ab) / lengthSquared;
    if (t < 0.0f || t > 1.0f) return false;
    Vector3 foot = a + ab * t;
    return (centre - foot).Length() <= radius;
}
