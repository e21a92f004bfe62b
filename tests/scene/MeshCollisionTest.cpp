#include "SceneTestSupport.h"

#include "scene/Geometry.h"
#include "scene/ObjectGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-4f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

std::unique_ptr<MeshObject> UnitBox() { return std::unique_ptr<MeshObject>(MakeBoxMesh({-1, -1, -1}, {1, 1, 1})); }

// A square facing `normal` (a unit axis) at `centre`, side 2.
MeshObject* Square(const Vector3& centre, const Vector3& normal) {
    Vector3 u = std::fabs(normal.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    Vector3 v = Cross(normal, u);  // u × v = normal for the winding below
    const Vector3 corners[] = {centre - u - v, centre + u - v, centre + u + v, centre - u + v};
    int faces[] = {0, 1, 2, 0, 2, 3};
    if (Dot(TriangleNormal(corners[0], corners[1], corners[2]), normal) < 0) {
        std::swap(faces[1], faces[2]);
        std::swap(faces[4], faces[5]);
    }
    return new MeshObject(4, 2, corners, faces, true);
}

TEST(MeshCollisionTest, SweepSphereWithoutContact) {
    auto box = UnitBox();
    Vector3 contact, point, normal;
    box->collidable = false;
    EXPECT_EQ(kNoHitDistance, box->SweepSphere({-10, 0, 0}, {10, 0, 0}, 1.0f, contact, point, normal));
    box->collidable = true;
    EXPECT_FLOAT_EQ(5.0f * 1.00001f, box->SweepSphere({-10, 5, 0}, {-5, 5, 0}, 1.0f, contact, point, normal));
    // Passing beside the box.
    EXPECT_FLOAT_EQ(20.0f * 1.00001f, box->SweepSphere({-10, 3, 0}, {10, 3, 0}, 1.0f, contact, point, normal));
}

TEST(MeshCollisionTest, SweepSphereStopsAtTheFace) {
    auto box = UnitBox();
    Vector3 contact, point, normal;
    float d = box->SweepSphere({-10, 0.2f, 0.3f}, {10, 0.2f, 0.3f}, 1.0f, contact, point, normal);
    EXPECT_NEAR(8.0f, d, 1e-4f);
    ExpectNear({-1, 0.2f, 0.3f}, point);
    ExpectNear({-1, 0, 0}, normal);
    ExpectNear({-9, 0.2f, 0.3f}, contact);
}

TEST(MeshCollisionTest, SweepSphereMeetsAnEdge) {
    auto box = UnitBox();
    Vector3 contact, point, normal;
    // Centre line 0.5 above the top face: the sphere meets the top-left edge.
    float d = box->SweepSphere({-10, 1.5f, 0}, {10, 1.5f, 0}, 1.0f, contact, point, normal);
    EXPECT_NEAR(10.0f - 1.0f - std::sqrt(0.75f), d, 1e-4f);
    ExpectNear({-1, 1, 0}, point);
}

TEST(MeshCollisionTest, EmbeddedSphereReportsHowFarToBackUp) {
    auto box = UnitBox();
    Vector3 contact, point, normal;
    // Centre at x = −1.5 with radius 1 cuts the face at x = −1 by 0.5.
    float d = box->SweepSphere({-1.5f, 0.1f, 0.1f}, {5, 0.1f, 0.1f}, 1.0f, contact, point, normal);
    EXPECT_NEAR(-1.001f * 0.5f, d, 1e-5f);
    ExpectNear({-1, 0, 0}, normal);
}

TEST(MeshCollisionTest, IntersectSegmentBoxRejectAndNearestFace) {
    auto box = UnitBox();
    Vector3 point, normal;
    float distance = 0;
    EXPECT_FALSE(box->IntersectSegment({-10, 0, 0}, {-5, 0, 0}, point, normal, distance));
    EXPECT_FALSE(box->IntersectSegment({-3, 5, 0}, {3, 2, 0}, point, normal, distance));  // both above
    ASSERT_TRUE(box->IntersectSegment({-10, 0.5f, 0}, {10, 0.5f, 0}, point, normal, distance));
    ExpectNear({-1, 0.5f, 0}, point);
    ExpectNear({-1, 0, 0}, normal);
    EXPECT_NEAR(9.0f, distance, 1e-4f);
    // From inside no face has the start in front of it.
    EXPECT_FALSE(box->IntersectSegment({0, 0, 0}, {10, 0, 0}, point, normal, distance));
}

TEST(MeshCollisionTest, IntersectSegmentReachesBeyondItsEnd) {
    // Two squares at x = −1 (facing +x) and x = 5 (facing −x): the box spans
    // both, so a segment ending at x = 0 passes the box test and reports the
    // far square.
    std::unique_ptr<MeshObject> near(Square({-1, 0, 0}, {1, 0, 0}));
    std::unique_ptr<MeshObject> far(Square({5, 0, 0}, {-1, 0, 0}));
    std::vector<Vector3> v(near->WorldVertices(), near->WorldVertices() + 4);
    v.insert(v.end(), far->WorldVertices(), far->WorldVertices() + 4);
    std::vector<int> f;
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k) f.push_back(near->Faces()[i][k]);
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k) f.push_back(far->Faces()[i][k] + 4);
    MeshObject both(8, 4, v.data(), f.data(), true);
    Vector3 point, normal;
    float distance = 0;
    ASSERT_TRUE(both.IntersectSegment({-10, 0.2f, 0}, {0, 0.2f, 0}, point, normal, distance));
    EXPECT_NEAR(15.0f, distance, 1e-4f);
    ExpectNear({5, 0.2f, 0}, point);
}

TEST(MeshCollisionTest, GroupSegmentTakesTheNearestMember) {
    ObjectGroup group;
    group.Add(MakeBoxMesh({4, -1, -1}, {6, 1, 1}));
    group.Add(MakeBoxMesh({0, -1, -1}, {2, 1, 1}));
    group.Add(MakeBoxMesh({8, -1, -1}, {10, 1, 1}));
    Vector3 point, normal;
    float distance = 0;
    ASSERT_TRUE(group.IntersectSegment({-10, 0, 0}, {20, 0, 0}, point, normal, distance));
    ExpectNear({0, 0, 0}, point);
    EXPECT_NEAR(10.0f, distance, 1e-4f);
    EXPECT_FALSE(group.IntersectSegment({-10, 5, 0}, {20, 5, 0}, point, normal, distance));
}

TEST(MeshCollisionTest, ContainsPointOfAClosedBox) {
    auto box = UnitBox();
    struct Case {
        Vector3 p;
        bool inside;
    } cases[] = {{{0, 0, 0}, true}, {{0.9f, -0.9f, 0.5f}, true}, {{1.01f, 0, 0}, false},
                 {{0, -1.001f, 0}, false}, {{1, 0, 0}, false}, {{30, 0, 0}, false}};
    for (const Case& c : cases) EXPECT_EQ(c.inside, box->ContainsPoint(c.p)) << c.p.x << "," << c.p.y;
    box->Translate({10, 0, 0});
    EXPECT_TRUE(box->ContainsPoint({10, 0, 0}));
    EXPECT_FALSE(box->ContainsPoint({0, 0, 0}));
}

float TotalArea(const Vector3* v, int triangles) {
    float area = 0;
    for (int t = 0; t < triangles; ++t) area += 0.5f * Cross(v[3 * t + 1] - v[3 * t], v[3 * t + 2] - v[3 * t]).Length();
    return area;
}

TEST(MeshCollisionTest, ClipAgainstKeepsThePartsInside) {
    auto a = UnitBox();
    std::unique_ptr<MeshObject> b(MakeBoxMesh({0, 0, 0}, {2, 2, 2}));
    std::vector<Vector3> out(300);
    int count = -1;
    ASSERT_TRUE(a->ClipAgainst(b.get(), out.data(), int(out.size()), count));
    // a's faces at x = 1, y = 1 and z = 1 each keep a 1 × 1 quarter.
    EXPECT_NEAR(3.0f, TotalArea(out.data(), count), 1e-4f);
    for (int i = 0; i < 3 * count; ++i) {
        EXPECT_GE(out[i].x, -1e-5f);
        EXPECT_GE(out[i].y, -1e-5f);
        EXPECT_GE(out[i].z, -1e-5f);
    }
    // Too little room: false.
    int small = -1;
    EXPECT_FALSE(a->ClipAgainst(b.get(), out.data(), 3, small));
}

TEST(MeshCollisionTest, ClipAgainstFarObjectsGivesNothing) {
    auto a = UnitBox();
    std::unique_ptr<MeshObject> far(MakeBoxMesh({10, 10, 10}, {12, 12, 12}));
    Vector3 out[3];
    int count = -1;
    EXPECT_TRUE(a->ClipAgainst(far.get(), out, 0, count));
    EXPECT_EQ(0, count);
    // Spheres overlapping but boxes apart along a diagonal.
    std::unique_ptr<MeshObject> diagonal(MakeBoxMesh({1.2f, 1.2f, -1}, {3.2f, 3.2f, 1}));
    count = -1;
    EXPECT_TRUE(a->ClipAgainst(diagonal.get(), out, 0, count));
    EXPECT_EQ(0, count);
    ObjectGroup group;
    count = -1;
    EXPECT_TRUE(a->ClipAgainst(&group, out, 0, count));
    EXPECT_EQ(0, count);
}

TEST(MeshCollisionTest, ClipAgainstATurnedBoxUsesItsOwnAxes) {
    // A 2 × 2 × 2 box at (1.5, 0, 0), turned 45° about y: its corner reaches
    // x = 1.5 − √2 ≈ 0.086, inside the unit box's face at x = 1 only.
    auto a = UnitBox();
    std::unique_ptr<MeshObject> b(MakeBoxMesh({0.5f, -1, -1}, {2.5f, 1, 1}));
    b->Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 4), 0, 1, 0));
    std::vector<Vector3> out(600);
    int count = -1;
    ASSERT_TRUE(a->ClipAgainst(b.get(), out.data(), int(out.size()), count));
    ASSERT_GT(count, 0);
    for (int i = 0; i < 3 * count; ++i) {
        // Every output point lies inside or on the turned box.
        for (int f = 0; f < b->FaceCount(); ++f)
            EXPECT_LE(Dot(out[i] - b->WorldVertices()[b->Faces()[f][0]], b->WorldFaceNormals()[f]), 1e-4f);
        EXPECT_GT(out[i].x, 0.08f);
    }
    // The face at x = 1 keeps 2 × 2(√2 − 0.5); the top and bottom faces keep
    // the diamond's tip, (√2 − 0.5)² each.
    float w = std::sqrt(2.0f) - 0.5f;
    EXPECT_NEAR(4 * w + 2 * w * w, TotalArea(out.data(), count), 1e-3f);
}

}  // namespace
