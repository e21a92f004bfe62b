// The collision queries of MeshObject.
#include "scene/Geometry.h"
#include "scene/MeshObject.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

// 2-bit code per axis of the body's oriented local box: 0 below, 1 within,
// 2 above (with a small tolerance); 21 means inside on all three axes.
constexpr int kInsideCode = 21;

// Measures in the box's own frame: the offset from its position is projected on each axis and
// compared with the local bounds, so a turned box is tested as it stands. Below on x, within on y
// and above on z gives 0 + 4 + 32 = 36.
int BoxCode(const Vector3& v, const MeshObject& box) {
    const float tolerance = 0.00001f;
    Vector3 offset = v - box.position;
    const Vector3* axes[3] = {&box.axisX, &box.axisY, &box.axisZ};
    const float lo[3] = {box.LocalBoundsMin().x, box.LocalBoundsMin().y, box.LocalBoundsMin().z};
    const float hi[3] = {box.LocalBoundsMax().x, box.LocalBoundsMax().y, box.LocalBoundsMax().z};
    int code = 0;
    for (int k = 0; k < 3; ++k) {
        float along = Dot(offset, *axes[k]);
        int axisCode = along < lo[k] - tolerance ? 0 : along > hi[k] + tolerance ? 2 : 1;
        code |= axisCode << (2 * k);
    }
    return code;
}

// Whether a triangle with these vertex codes may reach into the box.
bool MayTouch(int c0, int c1, int c2) {
    if (c0 == kInsideCode || c1 == kInsideCode || c2 == kInsideCode) return true;
    // Only three corners beyond the same side of one axis rule a triangle out. Codes 20, 20, 20
    // are all below on x and fail; 20, 22, 20 straddle the box and pass with no corner inside.
    // Passing is no proof of contact; the clipping settles that.
    for (int k = 0; k < 3; ++k) {
        int a = (c0 >> (2 * k)) & 3, b = (c1 >> (2 * k)) & 3, c = (c2 >> (2 * k)) & 3;
        if (a == b && b == c && a != 1) return false;
    }
    return true;
}

// Whether some vertex of `mesh` lies on the same side of every face of
// `convex` as the convex mesh's own position.
bool OverlapsEveryFace(const MeshObject& convex, const MeshObject& mesh) {
    const Vector3* cv = convex.WorldVertices();
    const Vector3* mv = mesh.WorldVertices();
    // A face with no mesh vertex on its inner side separates the two meshes. Only face planes are
    // tried, so true does not prove an overlap.
    for (int f = 0; f < convex.FaceCount(); ++f) {
        const Vector3& a = cv[convex.Faces()[f][0]];
        const Vector3& n = convex.WorldFaceNormals()[f];
        PlaneSide inner = ClassifyPoint(convex.position, a, n);
        bool any = false;
        for (int i = 0; i < mesh.VertexCount() && !any; ++i) any = ClassifyPoint(mv[i], a, n) == inner;
        if (!any) return false;
    }
    return true;
}

// Compares the world boxes; boxes that merely touch count as overlapping.
bool BoxesOverlap(const MeshObject& a, const MeshObject& b) {
    return a.BoundsMin().x <= b.BoundsMax().x && b.BoundsMin().x <= a.BoundsMax().x &&
           a.BoundsMin().y <= b.BoundsMax().y && b.BoundsMin().y <= a.BoundsMax().y &&
           a.BoundsMin().z <= b.BoundsMax().z && b.BoundsMin().z <= a.BoundsMax().z;
}

// One Sutherland–Hodgman step: the part of `in` behind or on the plane.
void ClipToPlane(const std::vector<Vector3>& in, const Vector3& planePoint, const Vector3& n,
                 std::vector<Vector3>& out) {
    // Cleared before `in` is read, so the two must be different vectors.
    out.clear();
    const size_t count = in.size();
    for (size_t i = 0; i < count; ++i) {
        const Vector3& a = in[i];
        const Vector3& b = in[(i + 1) % count];
        bool keepA = ClassifyPoint(a, planePoint, n) != PlaneSide::InFront;
        bool keepB = ClassifyPoint(b, planePoint, n) != PlaneSide::InFront;
        if (keepA) out.push_back(a);
        if (keepA != keepB) {
            // The edge crosses the plane, and the distances of its ends give the cut: da = 1 and
            // db = 3 put it a quarter of the way from a to b. The length of n cancels out in the
            // ratio; the test on sum avoids dividing by zero.
            float da = std::fabs(Dot(a - planePoint, n));
            float db = std::fabs(Dot(b - planePoint, n));
            float sum = da + db;
            out.push_back(sum > 0.0f ? a + (b - a) * (da / sum) : a);
        }
    }
}

}  // namespace

// Slides the sphere's foremost point towards each face plane, and falls back to the face's nearest
// point when the plane is met outside the triangle. The smallest signed distance wins.
float MeshObject::SweepSphere(const Vector3& start, const Vector3& end, float r, Vector3& outSphereContact,
                              Vector3& outPoint, Vector3& outNormal) const {
    if (!collidable) return kNoHitDistance;
    Vector3 dir = end - start;
    const float reach = dir.Length() * 1.00001f;
    dir.Normalise();

    float t = IntersectRaySphere(start, dir, centre, radius);
    bool startInside = (start - centre).Length() <= radius;
    bool endInside = (end - centre).Length() <= radius;
    if (!((reach + r > t && t > -0.00001f) || startInside || endInside)) return reach;

    // Starting at reach means that a contact must be nearer to count; when reach is returned, the
    // out values have not been written.
    float best = reach;
    const Vector3 back = -dir;
    for (int f = 0; f < faceCount; ++f) {
        const Vector3& A = worldVertices[faces[f][0]];
        const Vector3& B = worldVertices[faces[f][1]];
        const Vector3& C = worldVertices[faces[f][2]];
        Vector3 n = TriangleNormal(A, B, C);
        Vector3 s = start - n * r;  // the point of the sphere nearest the plane
        Vector3 p;
        float candidate;
        if (ClassifyPoint(s, A, n) == PlaneSide::Behind) {
            // Already cutting the plane: how far to back up along the motion.
            float d = IntersectRayPlane(s, back, A, n);
            float e = Dot(back, n) >= -0.00001f ? -1e-7f : 1e-7f;
            // Backing up is limited to one radius, which leaves out faces whose plane the sphere's
            // centre has already passed. With the centre 1.5 above a floor, r = 2 and motion
            // straight down, s is 0.5 below it, d = 0.5 and the candidate is -0.5005.
            if (!(d <= r && d >= e)) continue;
            p = s - dir * (1.001f * d);
            candidate = -1.001f * d;
        } else {
            float d = IntersectRayPlane(s, dir, A, n);
            // Moving away from the face, a distance of zero is refused, so a touching sphere can
            // leave; moving towards it, zero still counts as contact.
            float e = Dot(dir, n) > 0.00001f ? 1e-7f : -1e-7f;
            if (!(d <= reach && d >= e)) continue;
            p = s + dir * d;
            candidate = d;
        }
        if (IsPointInTriangle(p, n, A, B, C)) {
            // Negative candidates beat positive ones, so of 3, -0.2 and -0.5 the last is kept: the
            // longest way to back up.
            if (candidate < best) {
                best = candidate;
                outPoint = p;
                outNormal = n;
                outSphereContact = s;
            }
            continue;
        }
        // The plane point misses the face: the sphere may still meet an edge
        // or corner, found backwards from the face's nearest point.
        Vector3 q = ClosestPointOnTriangle(A, B, C, p);
        // Casting from q back to the sphere at its start gives the travel until its surface meets
        // q. With start at the origin, r = 1 and q 5 ahead, k is 4.
        float k = IntersectRaySphere(q, back, start, r);
        if (k > -0.000001f && k <= reach && k < best) {
            best = k;
            outPoint = q;
            outSphereContact = q - dir * k;
            // The first term points from the contact to the centre and has length r, so the
            // smaller the sphere, the more the face normal decides.
            outNormal = Unit((start - outSphereContact) + n);
        }
    }
    return best;
}

bool MeshObject::IntersectSegment(const Vector3& a, const Vector3& b, Vector3& outPoint, Vector3& outNormal,
                                  float& outDistance) const {
    // Rejects only segments with both ends beyond the same side of the box; one that passes may
    // still miss it.
    if ((a.x < boundsMin.x && b.x < boundsMin.x) || (a.y < boundsMin.y && b.y < boundsMin.y) ||
        (a.z < boundsMin.z && b.z < boundsMin.z) || (a.x > boundsMax.x && b.x > boundsMax.x) ||
        (a.y > boundsMax.y && b.y > boundsMax.y) || (a.z > boundsMax.z && b.z > boundsMax.z))
        return false;
    Vector3 dir = Unit(b - a);
    // Compared with squared distances, so hits from about 3162 units onwards are not taken.
    float best = 10000000.0f;
    bool hit = false;
    for (int f = 0; f < faceCount; ++f) {
        const Vector3& A = worldVertices[faces[f][0]];
        const Vector3& B = worldVertices[faces[f][1]];
        const Vector3& C = worldVertices[faces[f][2]];
        // Read through the accessor, which first brings stale normals to the current axes; the
        // array itself may lag behind.
        const Vector3& n = WorldFaceNormals()[f];
        if (ClassifyPoint(a, A, n) != PlaneSide::InFront) continue;
        float t = IntersectRayPlane(a, dir, A, n);
        if (!(t > -0.001f)) continue;
        Vector3 p = a + dir * t;
        Vector3 along = dir * t;
        float squared = Dot(along, along);
        if (IsPointInTriangle(p, n, A, B, C) && squared < best) {
            best = squared;
            outPoint = p;
            outNormal = TriangleNormal(A, B, C);
            outDistance = t;
            hit = true;
        }
    }
    return hit;
}

// A point on a face's plane counts as outside, since each face must have it strictly behind. The
// bounding sphere rejects far points before the faces are walked.
bool MeshObject::ContainsPoint(const Vector3& p) const {
    if ((p - centre).Length() > radius) return false;
    for (int f = 0; f < faceCount; ++f)
        if (ClassifyPoint(p, worldVertices[faces[f][0]], WorldFaceNormals()[f]) != PlaneSide::Behind) return false;
    return true;
}

// Runs the cheap rejections first, then cuts each remaining triangle by the planes of other's
// faces and splits what is left into triangles. Having nothing in common is a success with a count
// of zero.
bool MeshObject::ClipAgainst(const SceneObject* otherObject, Vector3* outVertices, int capacity,
                             int& outCount) const {
    outCount = 0;
    const auto* other = dynamic_cast<const MeshObject*>(otherObject);
    if (!other) return true;

    float reach = radius + other->radius;
    Vector3 apart = position - other->position;
    if (reach * reach < Dot(apart, apart)) return true;
    if (!BoxesOverlap(*this, *other)) return true;
    if (!OverlapsEveryFace(*other, *this) || !OverlapsEveryFace(*this, *other)) return true;

    try {
        // Each vertex is coded once against the opposite mesh's box, as several faces may share
        // it.
        std::vector<int> ownCodes(vertexCount), otherCodes(other->vertexCount);
        for (int i = 0; i < vertexCount; ++i) ownCodes[i] = BoxCode(worldVertices[i], *other);
        for (int i = 0; i < other->vertexCount; ++i) otherCodes[i] = BoxCode(other->worldVertices[i], *this);
        std::vector<char> otherFaceMayTouch(other->faceCount);
        for (int g = 0; g < other->faceCount; ++g) {
            const Face& face = other->faces[g];
            otherFaceMayTouch[g] = MayTouch(otherCodes[face[0]], otherCodes[face[1]], otherCodes[face[2]]);
        }
        std::vector<Vector3> polygon, clipped;
        // Cutting a convex polygon by a plane adds at most one corner, so a triangle cut by every
        // face still fits without reallocation.
        polygon.reserve(other->faceCount + 4);
        clipped.reserve(other->faceCount + 4);

        int written = 0;
        for (int f = 0; f < faceCount; ++f) {
            const Face& face = faces[f];
            if (!MayTouch(ownCodes[face[0]], ownCodes[face[1]], ownCodes[face[2]])) continue;
            polygon.assign({worldVertices[face[0]], worldVertices[face[1]], worldVertices[face[2]]});
            for (int g = 0; g < other->faceCount && polygon.size() >= 3; ++g) {
                if (!otherFaceMayTouch[g]) continue;
                ClipToPlane(polygon, other->worldVertices[other->faces[g][0]], other->WorldFaceNormals()[g], clipped);
                // The result becomes the input of the next cut, and the old buffer is reused for
                // output.
                polygon.swap(clipped);
            }
            const int n = static_cast<int>(polygon.size());
            if (n < 3) continue;
            if (capacity < 3 * (written + n - 1)) return false;
            // A fan around corner 0, valid because the polygon stays convex: four corners give (0,
            // 1, 2) and (0, 2, 3).
            for (int k = 1; k + 1 < n; ++k) {
                outVertices[3 * written] = polygon[0];
                outVertices[3 * written + 1] = polygon[k];
                outVertices[3 * written + 2] = polygon[k + 1];
                ++written;
            }
        }
        // Counts triangles, while capacity counts vertices. It is set only here, so after a false
        // return it is zero even if some vertices were already written.
        outCount = written;
        return true;
    } catch (const std::bad_alloc&) {
        // Running out of memory looks to the caller just like an output that does not fit.
        return false;
    }
}
