// Geometry: the free functions on planes, rays, spheres and triangles that
// collision, animation and the camera rest on, and the random numbers.
//
// Contract:
// - ClassifyPoint compares exactly: a point on the plane is OnPlane, the
//   smallest distance off it is Behind or InFront. 3 is never returned.
// - IntersectRayPlane returns the distance along the ray in units of the
//   direction, or kNoHitDistance (-10000.0) when the ray is parallel.
// - IntersectRaySphere takes a unit direction and returns the distance to the
//   first crossing, kSphereMissDistance (-100.0) on a miss; a ray starting
//   inside the sphere gives a negative distance that is not the miss value.
// - ClosestPointOnTriangle looks at the edges only (ab, bc, ca); ties go to
//   the earlier edge.
// - FacesDirection counts ties of magnitude as largest and needs strictly the
//   direction's sign; directions outside 0-5 are never faced.
// - The random generator is the C run-time's linear congruential one
//   (state·214013 + 2531011, output bits 16-30, 0-32767), seeded 1 at start;
//   level layouts are reproducible only with exactly this sequence.
#pragma once

#include "scene/Vector3.h"

#include <cstdint>

constexpr float kNoHitDistance = -10000.0f;
constexpr float kSphereMissDistance = -100.0f;

enum class PlaneSide { Behind = 1, InFront = 2, OnPlane = 4 };

enum AxisDirection { PosX = 0, NegX = 1, PosY = 2, NegY = 3, PosZ = 4, NegZ = 5 };

// Sets the generator's state, as srand does.
void SeedRandom(uint32_t seed);
// The next generator output, 0 to 32767, as rand does.
int NextRandom();
// NextRandom() / 32767: both 0 and 1 are reachable.
float Random01();

PlaneSide ClassifyPoint(const Vector3& p, const Vector3& planePoint, const Vector3& planeNormal);
float IntersectRayPlane(const Vector3& origin, const Vector3& direction, const Vector3& planePoint,
                        const Vector3& planeNormal);
float IntersectRaySphere(const Vector3& origin, const Vector3& unitDirection, const Vector3& centre,
                         double radius);
Vector3 ClosestPointOnSegment(const Vector3& a, const Vector3& b, const Vector3& p);
Vector3 ClosestPointOnTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p);
// n is the triangle's unit normal; points within a small tolerance of an edge
// count as inside.
bool IsPointInTriangle(const Vector3& p, const Vector3& n, const Vector3& a, const Vector3& b,
                       const Vector3& c);
// (b − a) × (c − a), normalised unless its length is exactly 0.
Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c);
bool FacesDirection(const Vector3& n, int direction);
// True when the foot of the perpendicular from the centre onto line ab lies
// between a and b and within the radius (inclusive); reaching only past an
// end point does not count.
bool SegmentTouchesSphere(const Vector3& a, const Vector3& b, const Vector3& centre, float radius);
