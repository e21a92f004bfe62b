/*
 * Checks how a mesh keeps its local geometry, its transform and the world data derived from them
 * in step. The first tests use tiny meshes with results worked out by hand, and cover
 * construction, normals, movement, scaling, mass and texture-layer ownership. Later ones compare
 * large generated meshes with slow reference versions of the vertex-normal and smoothness rules.
 * The last test drives two equal meshes through the same steps and reads the normals of one late,
 * to show that the time of reading does not change them.
 */
#include "SceneTestSupport.h"

#include "scene/Camera.h"
#include "scene/Geometry.h"
#include "scene/MeshObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <string>

namespace {

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The centre is away from the world origin, so a mix-up of local and world coordinates shows at
// once. The local vertices are (−2, −1, −2), (2, 1, 2) and (−1, 1, −2). The arrays die when this
// function returns, so the mesh has to hold its own copies.
std::unique_ptr<MeshObject> OffCentreTriangle() {
    // Box from (8, −1, −2) to (12, 1, 2): centre (10, 0, 0).
    const Vector3 v[] = {{8, -1, -2}, {12, 1, 2}, {9, 1, -2}};
    const int f[] = {0, 1, 2};
    return std::make_unique<MeshObject>(3, 1, v, f, true);
}

TEST(MeshObjectTest, ConstructionCentresTheLocalGeometry) {
    auto mesh = OffCentreTriangle();
    // The origin is the middle of the bounding box, (8 + 12) / 2 = 10, not the average of the
    // vertices, which would put x at 9.67.
    EXPECT_EQ(Vector3(10, 0, 0), mesh->position);
    EXPECT_EQ(Vector3(10, 0, 0), mesh->previousPosition);
    EXPECT_EQ(Vector3(10, 0, 0), mesh->Centre());
    EXPECT_EQ(Vector3(-2, -1, -2), mesh->LocalVertices()[0]);
    EXPECT_EQ(Vector3(2, 1, 2), mesh->LocalVertices()[1]);
    EXPECT_EQ(Vector3(-2, -1, -2), mesh->LocalBoundsMin());
    EXPECT_EQ(Vector3(2, 1, 2), mesh->LocalBoundsMax());
    EXPECT_EQ(Vector3(8, -1, -2), mesh->WorldVertices()[0]);
    EXPECT_EQ(Vector3(12, 1, 2), mesh->WorldVertices()[1]);
    EXPECT_EQ(Vector3(9, 1, -2), mesh->WorldVertices()[2]);
    // The size is the full extent of the box, while the radius below is measured from the centre
    // to a corner.
    EXPECT_EQ(Vector3(4, 2, 4), mesh->size);
    EXPECT_EQ(Vector3(8, -1, -2), mesh->BoundsMin());
    EXPECT_FLOAT_EQ(3.0f, mesh->Radius());  // |(2, 1, 2)|
    EXPECT_EQ(0xFFFFFFFFu, mesh->Colour());
    // An unnamed mesh gives a null pointer, not an empty string, so callers must test it before
    // use.
    EXPECT_EQ(nullptr, mesh->Name());
}

TEST(MeshObjectTest, InvalidFaceIndicesAreReplaced) {
    const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // With three vertices the valid indices are 0 to 2. Both 7 and −3 become 0, which leaves a
    // degenerate face but keeps the face count.
    const int f[] = {0, 7, -3};
    MeshObject mesh(3, 1, v, f, true);
    EXPECT_EQ((Face{0, 0, 0}), mesh.Faces()[0]);
}

TEST(MeshObjectTest, VertexNormalsAreSharedByPosition) {
    // A ridge along x: two faces, the ridge vertices duplicated per face.
    const Vector3 v[] = {{0, 0, -1}, {0, 1, 0}, {1, 1, 0},   // left slope
                         {0, 1, 0},  {1, 1, 0}, {0, 0, 1}};  // right slope, ridge repeated
    const int f[] = {0, 1, 2, 3, 4, 5};
    MeshObject mesh(6, 2, v, f, true);
    Vector3 left = mesh.LocalFaceNormals()[0], right = mesh.LocalFaceNormals()[1];
    EXPECT_NEAR(1.0f, left.Length(), 1e-6f);
    // The slopes have the normals (0, 0.707, −0.707) and (0, −0.707, −0.707), so the shared normal
    // is (0, 0, −1). Vertices 1 and 3 are separate entries at one position, and each must collect
    // both faces.
    Vector3 shared = Unit(left + right);
    ExpectNear(shared, mesh.LocalVertexNormals()[1]);
    ExpectNear(shared, mesh.LocalVertexNormals()[3]);
    ExpectNear(shared, mesh.LocalVertexNormals()[4]);
    ExpectNear(left, mesh.LocalVertexNormals()[0]);   // only on the left face
    ExpectNear(right, mesh.LocalVertexNormals()[5]);  // only on the right face
}

// A mesh read only to be copied gets the face normals of the full
// computation, bit for bit, and nothing else.
TEST(MeshObjectTest, FaceNormalsAloneAreThoseOfTheFullComputation) {
    // Uneven coordinates make the normals depend on rounding, so a different order of operations
    // would be likely to show in the bits.
    const Vector3 v[] = {{0.3f, 0, -1.7f}, {0, 1.1f, 0}, {1, 1, 0.2f}, {5, 3, 1}, {0, 0, 1}};
    const int f[] = {0, 1, 2, 2, 1, 4, 3, 2, 4, 0, 4, 3};
    MeshObject full(5, 4, v, f, true);
    // The fifth argument asks for the full computation of normals, the sixth for face normals
    // alone.
    MeshObject faces(5, 4, v, f, false, true);
    MeshObject none(5, 4, v, f, false);
    for (int i = 0; i < 4; ++i) {
        // memcmp is stricter than comparing floats, which would accept 0 and −0 as equal.
        EXPECT_EQ(0, std::memcmp(&full.WorldFaceNormals()[i], &faces.WorldFaceNormals()[i], sizeof(Vector3))) << i;
        EXPECT_NE(0.0f, faces.WorldFaceNormals()[i].Length()) << i;
        EXPECT_EQ(0.0f, none.WorldFaceNormals()[i].Length()) << i;
    }
    // The vertex normals stay zero in this mode, so a mesh built this way cannot be used where
    // they are read.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(0.0f, faces.LocalVertexNormals()[i].Length()) << i;
}

// A mesh made without normals and then made smooth reads the normals that
// SetSmooth worked out, in the world as well.
TEST(MeshObjectTest, SetSmoothGivesTheWorldNormalsItWorksOut) {
    const Vector3 v[] = {{0, 0, -1}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    const int f[] = {0, 1, 2, 1, 3, 2};
    MeshObject mesh(4, 2, v, f, false);
    // No move follows this call, so SetSmooth itself must make the world normals current. The mesh
    // has not been turned, which is why local and world normals can be compared directly.
    mesh.SetSmooth(true);
    EXPECT_TRUE(mesh.IsSmooth());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(1.0f, mesh.LocalVertexNormals()[i].Length(), 1e-5f) << i;
        ExpectNear(mesh.LocalVertexNormals()[i], mesh.WorldVertexNormals()[i]);
    }
    for (int i = 0; i < 2; ++i) ExpectNear(mesh.LocalFaceNormals()[i], mesh.WorldFaceNormals()[i]);
}

TEST(MeshObjectTest, SmoothnessThresholds) {
    struct Case {
        float dot;
        // Smooth means that some pair of face normals has a dot product strictly between 0.8 and
        // 0.99. Both limits are excluded, and a dot of 1, for parallel faces, does not count.
        bool smooth;
    } cases[] = {{0.99f, false}, {0.98f, true}, {0.85f, true}, {0.8f, false}, {0.5f, false}, {1.0f, false}};
    for (const Case& c : cases) {
        // Face 1 faces +z; face 2 is tilted so that its normal's z is c.dot.
        float a = std::sqrt(1.0f - c.dot * c.dot);
        // The second face has the edges (1, 0, 0) and (0, dot, a), whose cross product is (0, −a,
        // dot). It has unit length because a² = 1 − dot², and its dot with +z is the wanted value.
        const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, c.dot, a}};
        const int f[] = {0, 1, 2, 3, 4, 5};
        Vector3 n1 = TriangleNormal(v[0], v[1], v[2]), n2 = TriangleNormal(v[3], v[4], v[5]);
        // The check is exact because 0.8 and 0.99 sit on the limits: a last-bit error in the
        // fixture could put a case on the wrong side.
        ASSERT_EQ(c.dot, Dot(n1, n2)) << "fixture for " << c.dot;
        MeshObject mesh(6, 2, v, f, true);
        EXPECT_EQ(c.smooth, mesh.IsSmooth()) << c.dot;
    }
    // Without normal computation the test is not made.
    const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 0.9f, 0.43589f}};
    const int f[] = {0, 1, 2, 3, 4, 5};
    // The normals here have a dot of 0.9, inside the range, so only the missing computation can
    // make the answer false.
    EXPECT_FALSE(MeshObject(6, 2, v, f, false).IsSmooth());
    EXPECT_TRUE(MeshObject(6, 2, v, f, true).IsSmooth());
}

TEST(MeshObjectTest, TranslateRecordsThePreviousPosition) {
    auto mesh = OffCentreTriangle();
    mesh->Translate({1, 0, 0});
    mesh->Translate({0, 2, 0});
    // Only the step before the last Translate is kept: the second call overwrites the original
    // (10, 0, 0) with (11, 0, 0).
    EXPECT_EQ(Vector3(11, 0, 0), mesh->previousPosition);
    EXPECT_EQ(Vector3(11, 2, 0), mesh->position);
    EXPECT_EQ(Vector3(9, 1, -2), mesh->WorldVertices()[0]);
    EXPECT_EQ(Vector3(11, 2, 0), mesh->Centre());
    EXPECT_EQ(Vector3(9, 1, -2), mesh->BoundsMin());
}

TEST(MeshObjectTest, SuspendedUpdatesMoveOnlyTransformAndBounds) {
    auto mesh = OffCentreTriangle();
    mesh->SuspendUpdates();
    mesh->Translate({0, 0, 5});
    // The local box is symmetric about its centre, so half a turn maps it onto itself. The
    // expected lower corner is therefore (8, −1, 3) both before and after updates resume.
    mesh->Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI), 0, 1, 0));
    EXPECT_EQ(Vector3(8, -1, -2), mesh->WorldVertices()[0]);  // stale
    EXPECT_EQ(Vector3(8, -1, 3), mesh->BoundsMin());          // moved
    // Resuming brings the world vertices up to date by itself; no further move is needed.
    mesh->ResumeUpdates();
    EXPECT_FALSE(mesh->UpdatesSuspended());
    // Half a turn about y around (10, 0, 5): (−2, −1, −2) → (2, −1, 2).
    ExpectNear({12, -1, 7}, mesh->WorldVertices()[0]);
    ExpectNear({8, -1, 3}, mesh->BoundsMin());
}

TEST(MeshObjectTest, RotateTurnsAboutTheOwnOrigin) {
    auto mesh = OffCentreTriangle();
    mesh->Translate({0, 0, 0});
    Vector3 previous = mesh->previousPosition;
    mesh->Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0));
    EXPECT_EQ(Vector3(10, 0, 0), mesh->position);
    EXPECT_EQ(previous, mesh->previousPosition);
    // This quarter turn takes (x, y, z) to (z, y, −x). The axes are the images of the unit vectors
    // under it, and the vertex and the face normal below follow the same mapping.
    ExpectNear({0, 0, -1}, mesh->axisX);
    ExpectNear({0, 1, 0}, mesh->axisY);
    ExpectNear({1, 0, 0}, mesh->axisZ);
    // Local (2, 1, 2) → (2, 1, −2) relative to the position.
    ExpectNear({12, 1, -2}, mesh->WorldVertices()[1]);
    // The face normal turns with the axes.
    Vector3 local = mesh->LocalFaceNormals()[0];
    ExpectNear({local.z, local.y, -local.x}, mesh->WorldFaceNormals()[0]);
}

TEST(MeshObjectTest, RotateAboutAPivotKeepsThePreviousOffset) {
    auto mesh = OffCentreTriangle();
    mesh->Translate({0, 0, -1});  // previous (10,0,0), position (10,0,−1)
    // The position (10, 0, −1) turns to (−1, 0, −10). The previous position is shifted by the same
    // amount instead of being turned, which would have given (0, 0, −10).
    mesh->RotateAbout(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0), {0, 0, 0});
    ExpectNear({-1, 0, -10}, mesh->position);
    ExpectNear({-1, 0, -9}, mesh->previousPosition);  // same offset (0, 0, 1) as before
    ExpectNear({0, 0, -1}, mesh->axisX);
    ExpectNear({1, 1, -12}, mesh->WorldVertices()[1]);
}

TEST(MeshObjectTest, RotateWithAnOffsetTurnsAboutThatPoint) {
    auto mesh = OffCentreTriangle();
    // Offset (−10, 0, 0) in the local frame is the world origin.
    mesh->Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0), {-10, 0, 0});
    // The pivot is the position plus the offset, (10, 0, 0) + (−10, 0, 0), so the mesh swings
    // round the world origin and its position changes as well as its axes.
    ExpectNear({0, 0, -10}, mesh->position);
    ExpectNear({0, 0, -1}, mesh->axisX);
}

TEST(MeshObjectTest, MoveLocalFollowsTheAxesAndMovesThePreviousPosition) {
    auto mesh = OffCentreTriangle();
    mesh->Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0));
    mesh->MoveLocal({2, 0, 0});  // along axisX = (0, 0, −1)
    ExpectNear({10, 0, -2}, mesh->position);
    // Unlike Translate, MoveLocal shifts both positions together, so the difference between them
    // shows no motion from this call.
    ExpectNear({10, 0, -2}, mesh->previousPosition);
    ExpectNear({10, 0, -2}, mesh->Centre());
    ExpectNear({12, 1, -4}, mesh->WorldVertices()[1]);
}

TEST(MeshObjectTest, ScaleUniformKeepsThePosition) {
    auto mesh = std::unique_ptr<MeshObject>(MakeBoxMesh({4, -1, -1}, {6, 1, 1}));
    mesh->ScaleUniform(2.0f);
    // Scaling works about the mesh's own centre: the half-extent grows from 1 to 2 around x = 5,
    // which gives 3 to 7.
    EXPECT_EQ(Vector3(5, 0, 0), mesh->position);
    EXPECT_EQ(Vector3(4, 4, 4), mesh->size);
    EXPECT_EQ(Vector3(3, -2, -2), mesh->BoundsMin());
    EXPECT_EQ(Vector3(7, 2, 2), mesh->BoundsMax());
    EXPECT_FLOAT_EQ(4.0f, mesh->SizeX());
}

TEST(MeshObjectTest, ScaleByVectorRecomputesNormals) {
    // A slope in the x-y plane: scaling y by 2 changes its normal.
    const Vector3 v[] = {{0, 0, 0}, {0, 0, 1}, {1, 1, 0}};
    const int f[] = {0, 1, 2};
    MeshObject mesh(3, 1, v, f, true);
    mesh.Scale({1, 2, 1});
    // The normal runs along (−1, 1, 0) before scaling and along (−2, 1, 0) after it. Scaling the
    // old normal would give (−1, 2, 0), so it must be rebuilt from the scaled vertices.
    Vector3 expected = TriangleNormal({0, 0, 0}, {0, 0, 1}, {1, 2, 0});
    ExpectNear(expected, mesh.LocalFaceNormals()[0]);
    ExpectNear(expected, mesh.WorldVertexNormals()[2]);
    EXPECT_FLOAT_EQ(2.0f, mesh.BoundsMax().y - mesh.BoundsMin().y);
}

TEST(MeshObjectTest, InflateMovesAlongTheVertexNormals) {
    const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};  // normal +z
    const int f[] = {0, 1, 2};
    MeshObject mesh(3, 1, v, f, true);
    mesh.Inflate(2.0f);
    ExpectNear({1, 0, 2}, mesh.WorldVertices()[1]);
    EXPECT_FLOAT_EQ(2.0f, mesh.BoundsMin().z);
    // A negative amount moves back along the same normals. It undoes the first call here because a
    // flat triangle keeps its normal when inflated.
    mesh.Inflate(-2.0f);
    ExpectNear({1, 0, 0}, mesh.WorldVertices()[1]);
}

TEST(MeshObjectTest, BakeTransformMakesWorldGeometryLocal) {
    auto mesh = OffCentreTriangle();
    mesh->Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0));
    mesh->Translate({0, 3, 0});
    // World values are saved before the bake, which must leave the shape where it is in the world
    // while the transform returns to the origin and the unit axes.
    Vector3 world1 = mesh->WorldVertices()[1];
    Vector3 lo = mesh->BoundsMin();
    mesh->BakeTransform();
    EXPECT_EQ(Vector3(), mesh->position);
    EXPECT_EQ(Vector3(), mesh->previousPosition);
    EXPECT_EQ(Vector3(1, 0, 0), mesh->axisX);
    // The local vertices take over the world coordinates exactly, so they are no longer centred on
    // the position.
    EXPECT_EQ(world1, mesh->LocalVertices()[1]);
    ExpectNear(world1, mesh->WorldVertices()[1]);
    EXPECT_EQ(lo, mesh->BoundsMin());
    ExpectNear(mesh->WorldFaceNormals()[0], mesh->LocalFaceNormals()[0]);
}

TEST(MeshObjectTest, SetMassUsesTheLocalBox) {
    auto mesh = std::unique_ptr<MeshObject>(MakeBoxMesh({0, 0, 0}, {2, 4, 6}));
    mesh->SetMass(12.0f);
    EXPECT_FLOAT_EQ(12.0f, mesh->mass);
    // A solid box has inertia m(h² + d²) / 12 about each axis, and a mass of 12 cancels the
    // divisor. The diagonal is thus 52, 40 and 20 for sides 2, 4 and 6, and its inverse holds the
    // reciprocals.
    EXPECT_FLOAT_EQ(16 + 36, mesh->inertia.m[0][0]);
    EXPECT_FLOAT_EQ(4 + 36, mesh->inertia.m[1][1]);
    EXPECT_FLOAT_EQ(4 + 16, mesh->inertia.m[2][2]);
    EXPECT_EQ(0.0f, mesh->inertia.m[0][1]);
    EXPECT_FLOAT_EQ(1.0f / 52, mesh->inverseInertia.m[0][0]);
    EXPECT_FLOAT_EQ(1.0f / 20, mesh->inverseInertia.m[2][2]);
}

// A layer that reports its destruction.
class TrackedLayer : public TextureLayer {
public:
    TrackedLayer(const char* name, bool* flag) : TextureLayer(name, nullptr, nullptr, 3), destroyed(flag) {}
    // The base destructor is virtual, so this runs even when the mesh deletes the layer through a
    // TextureLayer pointer. The flag then tells the test exactly when the mesh let go of it.
    ~TrackedLayer() override { *destroyed = true; }
    bool* destroyed;
};

TEST(MeshObjectTest, InsertLayerOnAFullSetDropsTheLastLayer) {
    auto mesh = OffCentreTriangle();
    bool destroyed[MeshObject::LayerCapacity] = {};
    std::string names[MeshObject::LayerCapacity];
    for (int i = 0; i < MeshObject::LayerCapacity; ++i) {
        names[i] = "layer" + std::to_string(i);
        // The mesh takes ownership of the layer, which is why nothing in this test deletes it.
        mesh->SetLayer(i, new TrackedLayer(names[i].c_str(), &destroyed[i]));
    }
    // Inserting at 0 moves the layers up one slot: layer0 goes to 1 and layer28 to 29. The old
    // layer29 has no slot left and is destroyed. The slot numbers below rely on a capacity of 30.
    mesh->InsertLayer(0, new TextureLayer("LightMap", nullptr, nullptr, 3));
    EXPECT_TRUE(destroyed[29]);
    for (int i = 0; i < 29; ++i) EXPECT_FALSE(destroyed[i]) << i;
    EXPECT_STREQ("LightMap", mesh->Layer(0)->Name());
    EXPECT_STREQ("layer0", mesh->Layer(1)->Name());
    EXPECT_STREQ("layer28", mesh->Layer(29)->Name());
    // Reading outside the slots, on either side, gives null.
    EXPECT_EQ(nullptr, mesh->Layer(30));
    EXPECT_EQ(nullptr, mesh->Layer(-1));
}

TEST(MeshObjectTest, LayerGuards) {
    auto mesh = OffCentreTriangle();
    bool firstGone = false, secondGone = false;
    auto* first = new TrackedLayer("a.bmp", &firstGone);
    mesh->SetLayer(2, first);
    mesh->SetLayer(2, nullptr);  // ignored
    EXPECT_EQ(first, mesh->Layer(2));
    // This layer lives on the stack, so a mesh that took ownership of it would later delete memory
    // that did not come from new. A rejected index must therefore leave the layer with the caller.
    TrackedLayer outside("b.bmp", &secondGone);
    mesh->SetLayer(30, &outside);    // ignored: not taken
    mesh->InsertLayer(-1, &outside);  // ignored
    // Deleting the old layer before storing the new one would leave the slot pointing at freed
    // memory when both are the same object.
    mesh->SetLayer(2, first);        // the same layer again stays
    EXPECT_FALSE(firstGone);
    // Slot 2 moves to slot 3 to make room. The layer changes place but is not destroyed.
    mesh->InsertLayer(1, new TextureLayer("c.bmp", nullptr, nullptr, 3));
    EXPECT_EQ(first, mesh->Layer(3));
    mesh->SetLayer(3, new TextureLayer("d.bmp", nullptr, nullptr, 3));
    EXPECT_TRUE(firstGone);
    // The mesh is destroyed first, so a layer it had wrongly kept would be reported by now.
    mesh.reset();
    EXPECT_FALSE(secondGone);
}

TEST(MeshObjectTest, SetSmoothRecomputesNormals) {
    const Vector3 v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const int f[] = {0, 1, 2};
    MeshObject mesh(3, 1, v, f, false);
    EXPECT_EQ(Vector3(), mesh.LocalVertexNormals()[0]);
    mesh.SetSmooth(true);
    EXPECT_TRUE(mesh.IsSmooth());
    ExpectNear({0, 0, 1}, mesh.LocalVertexNormals()[0]);
}

TEST(MeshObjectTest, CameraTestsTheWorldBox) {
    Camera camera;
    camera.SetPosition(0, 0, -10);
    std::unique_ptr<MeshObject> box(MakeBoxMesh({-1, -1, -1}, {1, 1, 1}));
    EXPECT_TRUE(camera.BoxVisible(*box, 100.0f));
    // The camera at z = −10 sees the box at the origin, but at z = −30 the box lies behind it. The
    // answer changes through Translate alone, so the test must use world bounds, not local ones.
    box->Translate({0, 0, -30});
    EXPECT_FALSE(camera.BoxVisible(*box, 100.0f));
}

TEST(MeshObjectTest, TextureLayerCopiesItsInput) {
    float u[] = {0.5f, 1.0f}, v[] = {0.25f, 0.75f};
    std::string name = "Data\\grass.bmp";
    TextureLayer layer(name.c_str(), u, v, 2);
    // Changing the caller's name and coordinates afterwards would show in the layer if it had kept
    // pointers to them.
    name[0] = 'X';
    u[0] = 9.0f;
    EXPECT_STREQ("Data\\grass.bmp", layer.Name());
    EXPECT_EQ(2, layer.Count());
    EXPECT_EQ(0.5f, layer.U()[0]);
    EXPECT_EQ(0.75f, layer.V()[1]);
    layer.SetName("LightMap");
    EXPECT_STREQ("LightMap", layer.Name());
}

}  // namespace

namespace {

// Every vertex normal worked out the slow way: the normalised sum, in face
// order, of each face with a corner within 0.00001 of the vertex.
std::vector<Vector3> ReferenceVertexNormals(const std::vector<Vector3>& v, const std::vector<int>& f) {
    std::vector<Vector3> faceNormals;
    for (size_t i = 0; i < f.size(); i += 3) faceNormals.push_back(TriangleNormal(v[f[i]], v[f[i + 1]], v[f[i + 2]]));
    auto near = [](const Vector3& a, const Vector3& b) {
        Vector3 d = a - b;
        // The limit is squared, (1e-5)² = 1e-10, which saves a square root. It is exclusive.
        return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
    };
    std::vector<Vector3> normals;
    for (const Vector3& p : v) {
        Vector3 sum;
        // A face is added once, even if two or three of its corners match the vertex. The order
        // matters because float sums depend on it, and the results are compared exactly.
        for (size_t face = 0; face < faceNormals.size(); ++face)
            if (near(v[f[face * 3]], p) || near(v[f[face * 3 + 1]], p) || near(v[f[face * 3 + 2]], p))
                sum += faceNormals[face];
        sum.Normalise();
        normals.push_back(sum);
    }
    return normals;
}

TEST(MeshObjectTest, VertexNormalsOfABigMeshWithPilesOfCoincidingVerticesMatchTheDefinition) {
    // A third of the vertices on one point, a pile jittered below the
    // matching distance, a pile just beyond it, and the rest scattered.
    std::vector<Vector3> v;
    for (int i = 0; i < 1000; ++i) v.push_back({0, 0, 0});
    // The jitter reaches 6e-6 in x and 2e-6 in z, at most about 6.3e-6 in all, so these vertices
    // count as one point.
    for (int i = 0; i < 300; ++i) v.push_back({1.0f + 2e-6f * float(i % 4), 1.0f, 1.0f - 1e-6f * float(i % 3)});
    // The two heights differ by 2e-5, twice the matching distance, so this pile must split into
    // two groups.
    for (int i = 0; i < 300; ++i) v.push_back({-1.0f, 2.0f + 2e-5f * float(i % 2), 0.5f});
    for (int i = 0; i < 1400; ++i) v.push_back({float(i % 37) * 0.3f, float(i % 23) * 0.7f, float(i % 11) * 1.1f});
    std::vector<int> f;
    uint32_t seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so they are dropped before
        // the index is taken. The fixed seed gives the same faces on each run.
        return int((seed >> 8) % v.size());
    };
    // A braced list is evaluated from left to right, so the corner order is well defined. Some
    // faces have coinciding corners; their zero normals add nothing to a sum.
    for (int i = 0; i < 2500; ++i) f.insert(f.end(), {next(), next(), next()});
    MeshObject mesh(int(v.size()), int(f.size() / 3), v.data(), f.data(), true);
    const std::vector<Vector3> expected = ReferenceVertexNormals(v, f);
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(expected[i], mesh.LocalVertexNormals()[i]) << "vertex " << i;
}

// Separate triangles whose normals are the given unit vectors.
MeshObject* FacesWithNormals(const std::vector<Vector3>& normals) {
    std::vector<Vector3> v;
    std::vector<int> f;
    for (size_t i = 0; i < normals.size(); ++i) {
        const Vector3& n = normals[i];
        // Crossing n with an axis nearly parallel to it would give a vector close to zero, so y
        // replaces x when n leans towards x. For unit n and u at right angles, u × (n × u) = n,
        // which makes the triangle's normal the requested one.
        Vector3 u = Unit(std::fabs(n.x) < 0.9f ? Cross(n, Vector3(1, 0, 0)) : Cross(n, Vector3(0, 1, 0)));
        Vector3 w = Cross(n, u);
        // Triangles with sides of length 1 stand 3 apart, so they share no vertex positions.
        Vector3 at(float(i) * 3.0f, 0, 0);
        for (const Vector3& p : {at, at + u, at + w}) {
            f.push_back(int(v.size()));
            v.push_back(p);
        }
    }
    // The caller owns the returned mesh.
    return new MeshObject(int(v.size()), int(normals.size()), v.data(), f.data(), true);
}

// The answer the slow way: any two distinct face normals with a dot
// strictly between 0.8 and 0.99.
bool ReferenceShallow(const MeshObject& mesh) {
    // The mesh's own normals are read instead of the requested ones. With 3600 faces x grows past
    // 10000, where floats are about 0.001 apart, so rounding shifts the normals slightly.
    const Vector3* n = mesh.LocalFaceNormals();
    for (int i = 0; i < mesh.FaceCount(); ++i)
        for (int j = i + 1; j < mesh.FaceCount(); ++j) {
            if (n[i] == n[j]) continue;
            float d = Dot(n[i], n[j]);
            if (d > 0.8f && d < 0.99f) return true;
        }
    return false;
}

// Normals jittered around each of `axes` by up to `jitter` radians.
std::vector<Vector3> Jittered(const std::vector<Vector3>& axes, int perAxis, float jitter, uint32_t seed) {
    std::vector<Vector3> normals;
    auto random = [&]() {
        seed = seed * 1103515245u + 12345u;
        // Sixteen bits are mapped onto −1 to 1: 0 gives −1 and 65535 gives 1.
        return float((seed >> 8) & 0xFFFF) / 65535.0f * 2.0f - 1.0f;
    };
    // A vector with three components of up to 1 can be √3 long. The factor 0.577, about 1/√3,
    // keeps the offset within the jitter.
    for (const Vector3& axis : axes)
        for (int i = 0; i < perAxis; ++i)
            normals.push_back(Unit(axis + Vector3(random(), random(), random()) * (jitter * 0.577f)));
    return normals;
}

TEST(MeshObjectTest, ShallowFacesOfBigMeshesMatchThePairwiseDefinition) {
    const float degree = 3.14159265f / 180.0f;
    // Axes 37 degrees apart sit just outside the range, 36 just inside.
    auto tilted = [&](float degrees) { return Vector3(std::sin(degrees * degree), 0, std::cos(degrees * degree)); };
    // The range from 0.99 down to 0.8 covers angles of about 8.1 to 36.9 degrees. Pairs 6 degrees
    // apart (dot 0.9945) and 37.2 degrees apart (0.7965) fall outside it, and 36 degrees (0.809)
    // falls inside. Within a cap of 3 degrees two normals differ by at most about 6.
    struct Case {
        const char* name;
        std::vector<Vector3> normals;
    } cases[] = {
        {"six tight axes", Jittered({{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}, 600, 0.01f, 1)},
        {"caps of 3 degrees", Jittered({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 800, 3.0f * degree, 2)},
        {"axes 37 degrees apart", Jittered({tilted(0), tilted(37.2f)}, 1200, 0.001f, 3)},
        {"axes 36 degrees apart", Jittered({tilted(0), tilted(36.0f)}, 1200, 0.001f, 4)},
        {"axes 6 degrees apart", Jittered({tilted(0), tilted(6.0f)}, 1200, 0.001f, 5)},
        {"a 30 degree cone", Jittered({{0, 0, 1}}, 2400, 30.0f * degree, 6)},
    };
    bool sawBoth[2] = {false, false};
    for (const Case& c : cases) {
        std::unique_ptr<MeshObject> mesh(FacesWithNormals(c.normals));
        const bool expected = ReferenceShallow(*mesh);
        // The answer itself serves as the index, so the final check fails if the cases gave only
        // one outcome and proved little.
        sawBoth[expected] = true;
        EXPECT_EQ(expected, mesh->IsSmooth()) << c.name;
    }
    EXPECT_TRUE(sawBoth[0] && sawBoth[1]) << "the table should hold both answers";
}

}  // namespace

// World normals are worked out only when read. A mesh whose normals are read
// after every step and one whose normals are read only now and then must
// hold the same bits wherever the second one is read: it must use the axes
// of the last update (not those a suspended turn left) and must not mix in
// local normals made after that update.
TEST(MeshObjectTest, NormalsReadLateEqualNormalsReadAtOnce) {
    struct Step {
        // A plain function pointer accepts only lambdas without captures.
        void (*apply)(MeshObject&);
        bool compare;  // read the late mesh here
    };
    // Static variables can be used in a lambda without being captured, which the function pointer
    // in Step requires.
    static Quaternion a, b;
    a = Quaternion::FromAngleAxis(0.7f, 0.2f, 1.0f, 0.3f);
    b = Quaternion::FromAngleAxis(-1.3f, 1.0f, 0.0f, 0.5f);
    struct Run {
        bool normalsAtFirst;
        std::vector<Step> steps;
    };
    // In the first run the late mesh is read at steps 4, 7 and 9, counted from 0. At step 4 it
    // must still give the normals for the turn in step 0, although two more turns were made while
    // updates were suspended.
    const Run runs[] = {
        {true,
         {{[](MeshObject& m) { m.Rotate(a); }, false},
          {[](MeshObject& m) { m.Translate(Vector3(3, -1, 2)); }, false},
          {[](MeshObject& m) { m.SuspendUpdates(); }, false},
          {[](MeshObject& m) { m.Rotate(b); }, false},  // axes move, world stays
          {[](MeshObject& m) { m.RotateAbout(a, Vector3(1, 2, 3)); }, true},
          {[](MeshObject& m) { m.ResumeUpdates(); }, false},
          {[](MeshObject& m) { m.Scale(Vector3(2, 0.5f, 1.5f)); }, false},
          {[](MeshObject& m) { m.RotateAbout(b, Vector3(-2, 0, 1)); }, true},
          {[](MeshObject& m) { m.BakeTransform(); }, false},
          {[](MeshObject& m) { m.Rotate(b); }, true}}},
        // Local normals made while updates are suspended stay out of the
        // world normals until the next update.
        {false,
         {{[](MeshObject& m) { m.Rotate(a); }, false},
          {[](MeshObject& m) { m.SuspendUpdates(); }, false},
          {[](MeshObject& m) { m.SetSmooth(true); }, true},
          {[](MeshObject& m) { m.ResumeUpdates(); }, true}}},
    };
    auto same = [](const MeshObject& x, const MeshObject& y, size_t at) {
        for (int i = 0; i < x.VertexCount(); ++i) {
            EXPECT_EQ(x.WorldVertexNormals()[i].x, y.WorldVertexNormals()[i].x) << "step " << at;
            EXPECT_EQ(x.WorldVertexNormals()[i].y, y.WorldVertexNormals()[i].y) << "step " << at;
            EXPECT_EQ(x.WorldVertexNormals()[i].z, y.WorldVertexNormals()[i].z) << "step " << at;
        }
        for (int f = 0; f < x.FaceCount(); ++f) {
            EXPECT_EQ(x.WorldFaceNormals()[f].x, y.WorldFaceNormals()[f].x) << "step " << at;
            EXPECT_EQ(x.WorldFaceNormals()[f].y, y.WorldFaceNormals()[f].y) << "step " << at;
            EXPECT_EQ(x.WorldFaceNormals()[f].z, y.WorldFaceNormals()[f].z) << "step " << at;
        }
    };
    for (const Run& run : runs) {
        std::unique_ptr<MeshObject> early(MakeBoxMesh(Vector3(-1, -2, -3), Vector3(2, 1, 0.5f), run.normalsAtFirst));
        // Both meshes are built from the same values, so any difference must come from when the
        // normals were read.
        std::unique_ptr<MeshObject> late(MakeBoxMesh(Vector3(-1, -2, -3), Vector3(2, 1, 0.5f), run.normalsAtFirst));
        for (size_t k = 0; k < run.steps.size(); ++k) {
            run.steps[k].apply(*early);
            // The results are dropped on purpose: the call makes this mesh work out its normals
            // after each step. Without these reads both meshes would be read late and the
            // comparison would show nothing.
            early->WorldVertexNormals();
            early->WorldFaceNormals();
            run.steps[k].apply(*late);
            if (run.steps[k].compare) same(*early, *late, k);
        }
        // Not all zero: the box ends with unit normals.
        float longest = 0.0f;
        // Two meshes with only zero normals would pass each comparison, so a unit normal must
        // exist at the end.
        for (int f = 0; f < late->FaceCount(); ++f) longest = std::max(longest, late->WorldFaceNormals()[f].Length());
        EXPECT_NEAR(longest, 1.0f, 1e-5f);
    }
}
