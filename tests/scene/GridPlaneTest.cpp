/*
 * Checks the mesh from MakeGridPlane: positions, winding, normals and texture coordinates for a
 * table of orientations, then the face order and the smallest grid. Vertices are stored row by row
 * with cells + 1 in a row, so row r and column c give index r * (cells + 1) + c. The position,
 * texture and face checks all depend on that order.
 */
#include "scene/Geometry.h"
#include "scene/MeshObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(GridPlaneTest, OrientationFlipsAndWinding) {
    // A zero component picks the plane, and a negative one flips the texture along its axis. For
    // 1, 0, -1 the zero y gives the x-z plane, where v runs along z, so the -1 flips v.
    struct Case {
        int nx, ny, nz;
        Vector3 u, v, normal;
        bool flipU, flipV;
    } cases[] = {
        {1, 1, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, false},
        {-1, 1, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true, false},
        {1, -1, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, true},
        {-1, -1, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true, true},
        {1, 0, 1, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, false, false},
        {1, 0, -1, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, false, true},
        {0, 1, 1, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, false, false},
        {0, -1, -1, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, true, true},
        // Several zero components: the last matching test decides the plane,
        // and every match may set a flip.
        {0, 0, 1, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, false, false},
        {-1, 0, 0, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, true, false},
        {0, 0, -1, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, true, true},  // flipV from the x-z test
    };
    const Vector3 centre(10, 20, 30);
    const float size = 4.0f;
    // Two cells a side need three vertices a side: 9 vertices and 8 triangles. A cell is 4 / 2 = 2
    // units wide, the step used for the expected positions.
    const int cells = 2, g = cells + 1;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "normal " << k.nx << "," << k.ny << "," << k.nz);
        std::unique_ptr<MeshObject> plane(MakeGridPlane(centre, k.nx, k.ny, k.nz, size, cells, "tex.bmp", 3.0f));
        ASSERT_EQ(g * g, plane->VertexCount());
        ASSERT_EQ(2 * cells * cells, plane->FaceCount());
        ExpectNear(centre, plane->position);
        for (int r = 0; r <= cells; ++r)
            for (int c = 0; c <= cells; ++c) {
                // The grid is centred, so index 0 lies half a size back along both directions: for
                // 1, 1, 0 that is (8, 18, 30), and the last vertex is (12, 22, 30).
                Vector3 expected = centre - (k.u + k.v) * (size / 2) + k.u * (c * 2.0f) + k.v * (r * 2.0f);
                ExpectNear(expected, plane->WorldVertices()[r * g + c]);
            }
        for (int f = 0; f < plane->FaceCount(); ++f) EXPECT_EQ(k.normal, plane->WorldFaceNormals()[f]);
        for (int i = 0; i < plane->VertexCount(); ++i) {
            EXPECT_EQ(k.normal, plane->WorldVertexNormals()[i]);
            // Only the world normals are filled in; the local ones stay zero.
            EXPECT_EQ(Vector3(), plane->LocalVertexNormals()[i]);
        }
        // The corner order: (b, R, S) turns against the plane normal;
        // exactly one flip reverses it.
        const Vector3* w = plane->WorldVertices();
        const Face& first = plane->Faces()[0];
        // Two flips cancel out, so with both set the dot product is -1 again, as with none.
        float facing = Dot(TriangleNormal(w[first[0]], w[first[1]], w[first[2]]), k.normal);
        EXPECT_FLOAT_EQ(k.flipU != k.flipV ? 1.0f : -1.0f, facing);
        // Texture coordinates run 0..3 across, mirrored by the flips.
        TextureLayer* layer = plane->Layer(0);
        ASSERT_NE(nullptr, layer);
        EXPECT_STREQ("tex.bmp", layer->Name());
        EXPECT_FLOAT_EQ(k.flipU ? 3.0f : 0.0f, layer->U()[0]);
        // The middle column is the mirror line, so it stays at 1.5 whether u is flipped or not.
        EXPECT_FLOAT_EQ(k.flipU ? 1.5f : 1.5f, layer->U()[1]);
        EXPECT_FLOAT_EQ(k.flipU ? 0.0f : 3.0f, layer->U()[2]);
        // Index 2 * g is the first vertex of the last row, where v has run its full length.
        EXPECT_FLOAT_EQ(k.flipV ? 0.0f : 3.0f, layer->V()[2 * g]);
        EXPECT_FLOAT_EQ(k.flipV ? 3.0f : 0.0f, layer->V()[0]);
    }
}

TEST(GridPlaneTest, FacesCoverEveryCell) {
    std::unique_ptr<MeshObject> plane(MakeGridPlane({0, 0, 0}, 1, 1, 0, 3.0f, 3, nullptr, 1.0f));
    // With no texture name, no layer is made.
    EXPECT_EQ(nullptr, plane->Layer(0));
    // Each cell's two triangles cover its four corners.
    const int g = 4;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            int cell = (r * 3 + c) * 2;
            int b = r * g + c;
            const Face& t1 = plane->Faces()[cell];
            const Face& t2 = plane->Faces()[cell + 1];
            // The two triangles share the diagonal from b + 1 to b + g. In row 1, column 2, b is 6
            // and the faces at 10 and 11 are (6, 10, 7) and (7, 10, 11).
            EXPECT_EQ((Face{b, b + g, b + 1}), t1);
            EXPECT_EQ((Face{b + 1, b + g, b + g + 1}), t2);
        }
}

TEST(GridPlaneTest, ZeroCellsCountAsOne) {
    // Zero cells would mean dividing the size by zero, so the result must be a single cell with
    // four corners.
    std::unique_ptr<MeshObject> plane(MakeGridPlane({0, 0, 0}, 1, 1, 0, 2.0f, 0, nullptr, 1.0f));
    EXPECT_EQ(4, plane->VertexCount());
    EXPECT_EQ(2, plane->FaceCount());
}

}  // namespace
