/*
 * Exercises the mesh class that carries shadow and lightmap data: the table of neighbouring faces,
 * the shadow volumes extruded from it, the lightmap records placed before the texture layers, and
 * the copying and loading of meshes. Shadow tests build small shapes whose lit sides can be
 * counted by hand, then check the triangles corner by corner or test the whole shell for closure
 * and winding. Loading tests write a 3DS file into a temporary directory, load it and compare
 * meshes, tracks and trace lines. Those that read the trace need the directory and InitTrace in
 * place beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../support/TempDir.h"
#include "core/TraceLog.h"
#include "render/RenderMesh.h"
#include "scene/AnimationTrack.h"
#include "scene/TextureLayer.h"
#include "scene/TrackReceiver.h"
#include "tools/formats/ThreeDSWriter.h"

namespace {

// Takes three indices per face; the counts are derived from the vectors, so empty vectors give a
// mesh with no vertices and no faces.
std::unique_ptr<RenderMesh> MakeMesh(const std::vector<Vector3>& vertices, const std::vector<int>& indices,
                                     bool normals = true) {
    return std::make_unique<RenderMesh>(static_cast<int>(vertices.size()), static_cast<int>(indices.size() / 3),
                                        vertices.data(), indices.data(), normals);
}

// The cube [-1, 1]^3 with outward faces (two triangles per side). split:
// every side has its own four vertices, as a mesh with hard edges has.
std::unique_ptr<RenderMesh> Cube(bool split) {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    // Bits 0, 1 and 2 choose the sign of x, y and z, so corner(5) is (1, -1, 1).
    auto corner = [](int bits) {
        return Vector3(bits & 1 ? 1.0f : -1.0f, bits & 2 ? 1.0f : -1.0f, bits & 4 ? 1.0f : -1.0f);
    };
    // Pushed in the order of their bits, so in the shared cube a corner's bit pattern is also its
    // vertex index.
    if (!split)
        for (int bits = 0; bits < 8; ++bits) vertices.push_back(corner(bits));
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The side's corners around its rim.
            const int a = 1 << ((axis + 1) % 3), b = 1 << ((axis + 2) % 3), s = side ? 1 << axis : 0;
            // Neighbouring entries differ in one bit, which makes this a walk along the rim. For
            // the +x side (axis 0, side 1) the corners are 1, 3, 7 and 5.
            int rim[4] = {s, s | a, s | a | b, s | b};
            int index[4];
            for (int k = 0; k < 4; ++k) {
                if (split) {
                    index[k] = static_cast<int>(vertices.size());
                    vertices.push_back(corner(rim[k]));
                } else {
                    index[k] = rim[k];
                }
            }
            Vector3 outward;
            (axis == 0 ? outward.x : axis == 1 ? outward.y : outward.z) = side ? 1.0f : -1.0f;
            const Vector3& p0 = vertices[index[0]];
            // Both sides of an axis are walked in the same sense, so one of them comes out facing
            // inwards. Exchanging the second and fourth corners reverses it and keeps the diagonal
            // between the first and third. On the -x side, 0, 2, 6, 4 becomes 0, 4, 6, 2.
            if (Dot(Cross(vertices[index[1]] - p0, vertices[index[2]] - p0), outward) < 0)
                std::swap(index[1], index[3]);
            indices.insert(indices.end(), {index[0], index[1], index[2], index[0], index[2], index[3]});
        }
    return MakeMesh(vertices, indices);
}

// Compares axis by axis, so the accepted region is a box and not a sphere. A tolerance of zero
// asks for equal coordinates.
bool Close(const Vector3& a, const Vector3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

::testing::AssertionResult SameVector(const Vector3& expected, const Vector3& actual, float tolerance = 1e-4f) {
    if (Close(expected, actual, tolerance)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Every directed edge of the triangles is matched by the same edge the other
// way round (points within `tolerance`): the shell is closed and
// consistently wound.
::testing::AssertionResult Watertight(const ShadowVolume& volume, float tolerance) {
    // Only the first triangleCount triangles count, as the corners vector may hold more than the
    // volume uses.
    const int n = volume.triangleCount;
    std::vector<std::pair<Vector3, Vector3>> edges;
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(volume.corners[3 * t + k], volume.corners[3 * t + (k + 1) % 3]);
    std::vector<bool> used(edges.size(), false);
    for (size_t i = 0; i < edges.size(); ++i) {
        if (used[i]) continue;
        bool matched = false;
        for (size_t j = 0; j < edges.size() && !matched; ++j) {
            // Each edge can be spent once. Where several triangles meet at one edge, every one of
            // them needs a partner of its own, so a doubled triangle cannot hide behind a single
            // opposite edge.
            if (j == i || used[j]) continue;
            if (Close(edges[i].first, edges[j].second, tolerance) && Close(edges[i].second, edges[j].first, tolerance)) {
                used[i] = used[j] = true;
                matched = true;
            }
        }
        if (!matched)
            return ::testing::AssertionFailure()
                   << "edge " << i << " (" << edges[i].first.x << "," << edges[i].first.y << "," << edges[i].first.z
                   << ") -> (" << edges[i].second.x << "," << edges[i].second.y << "," << edges[i].second.z
                   << ") has no opposite";
    }
    return ::testing::AssertionSuccess();
}

// Six times the enclosed volume, signed by the winding.
float SignedVolume(const ShadowVolume& volume) {
    // Adds the scalar triple product of each triangle. For a closed shell the choice of origin
    // cancels out; outward winding gives a positive sum and inward winding a negative one.
    float sum = 0.0f;
    for (int t = 0; t < volume.triangleCount; ++t) {
        const Vector3* c = &volume.corners[3 * t];
        sum += Dot(c[0], Cross(c[1], c[2]));
    }
    return sum;
}

std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    // Reads trace.txt from the working directory anew on each call, so lines written since the
    // last call are included.
    std::istringstream in(TempDir::ReadAll("trace.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    // Searching backwards from position 0 can only match at the very start of the line. It serves
    // trace lines whose ending varies, such as those that finish with a duration.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

}  // namespace

// --- edge table --------------------------------------------------------------

TEST(RenderMeshTest, TwoTrianglesSharingAnEdgeAreEachOthersOnlyNeighbour) {
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "seam with duplicated vertices" : "shared vertices");
        std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        std::vector<int> f = {0, 1, 2, 1, 3, 2};
        if (split) {
            // The same two triangles with the shared corners stored twice: vertices 1 and 3
            // coincide, as do 2 and 5. Neighbours must be found by position, because the indices
            // have nothing in common.
            v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            f = {0, 1, 2, 3, 4, 5};
        }
        auto mesh = MakeMesh(v, f);
        // No table exists until shadows are asked for.
        EXPECT_EQ(nullptr, mesh->EdgeTable());
        mesh->SetCastsShadow(true);
        EXPECT_TRUE(mesh->CastsShadow());
        const EdgeRecord* table = mesh->EdgeTable();
        ASSERT_NE(nullptr, table);
        EXPECT_EQ(0, table[0].faceIndex);
        EXPECT_EQ(1, table[1].faceIndex);
        // Face 0's edge (1 -> 2) and face 1's edge (2 -> 0) are the shared one.
        EXPECT_EQ(nullptr, table[0].neighbour0);
        // An edge's number is that of the corner it starts from, so corner 1 to corner 2 is edge 1
        // and uses neighbour1. Open edges stay null.
        EXPECT_EQ(&table[1], table[0].neighbour1);
        EXPECT_EQ(nullptr, table[0].neighbour2);
        EXPECT_EQ(nullptr, table[1].neighbour0);
        EXPECT_EQ(nullptr, table[1].neighbour1);
        EXPECT_EQ(&table[0], table[1].neighbour2);
    }
}

TEST(RenderMeshTest, CornersWithinTheToleranceLinkWhereverTheyLie) {
    // The second face's copies of the shared corners sit 0.000006 from the
    // first face's, on either side of many possible grid lines.
    for (float base : {0.0f, 1.0f / 1024.0f, -3.0f / 1024.0f, 12.5f, 1000.0f}) {
        SCOPED_TRACE(base);
        // The copies lie at base - d and base + d. At base 0 one is negative and the other
        // positive, so rounding each to a grid cell and comparing cells could separate them. At
        // base 1000 a float cannot resolve d and the two coincide.
        const float d = 0.000003f;
        auto mesh = MakeMesh({{base - d, 0, 0}, {base - d, 1, 0}, {base - 1, 0, 0}, {base + d, 0, 0},
                              {base + d, 1, 0}, {base + 1, 0, 0}},
                             {0, 1, 2, 3, 5, 4});
        mesh->SetCastsShadow(true);
        const EdgeRecord* table = mesh->EdgeTable();
        // Face 0 runs up its edge 0 and face 1, with corners 3, 5, 4, runs back down its edge 2.
        EXPECT_EQ(&table[1], table[0].neighbour0);
        EXPECT_EQ(&table[0], table[1].neighbour2);
    }
}

TEST(RenderMeshTest, FacesMeetingAtOneCornerOrFurtherThanTheToleranceAreNotNeighbours) {
    // Face 1 touches face 0 at one corner; face 2 lies along face 0's edge
    // (0 -> 1) but 0.0001 away, ten times the matching distance.
    auto mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -0.0001f, 0},
                          {1, -0.0001f, 0}, {0.5f, -1, 0}},
                         {0, 1, 2, 0, 3, 4, 5, 7, 6});
    // Face 2 is wound so that its last edge runs opposite to face 0's first, which leaves the gap
    // as the only reason not to link them.
    mesh->SetCastsShadow(true);
    const EdgeRecord* table = mesh->EdgeTable();
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(nullptr, table[f].neighbour0) << f;
        EXPECT_EQ(nullptr, table[f].neighbour1) << f;
        EXPECT_EQ(nullptr, table[f].neighbour2) << f;
    }
}

TEST(RenderMeshTest, ClosedCubeLinksEveryEdgeBothWays) {
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split cube" : "shared cube");
        auto mesh = Cube(split);
        mesh->SetCastsShadow(true);
        const EdgeRecord* table = mesh->EdgeTable();
        for (int f = 0; f < 12; ++f)
            for (int e = 0; e < 3; ++e) {
                // Must be present before it is followed: a cube has no open edge, so a null here
                // means a missed match.
                const EdgeRecord* n = table[f].Neighbour(e);
                ASSERT_NE(nullptr, n) << "face " << f << " edge " << e;
                EXPECT_NE(&table[f], n);
                // The link back may sit under any of the neighbour's three edges, since the two
                // faces number their common edge independently.
                bool back = n->neighbour0 == &table[f] || n->neighbour1 == &table[f] || n->neighbour2 == &table[f];
                EXPECT_TRUE(back) << "face " << f << " edge " << e;
            }
    }
}

TEST(RenderMeshTest, TheEdgeTableIsBuiltOnce) {
    auto mesh = Cube(false);
    mesh->SetCastsShadow(true);
    // Comparing addresses shows that a second request, or switching shadows off and on, keeps the
    // table. Neighbour pointers lead into that same array, so rebuilding it elsewhere would leave
    // them stale.
    const EdgeRecord* first = mesh->EdgeTable();
    mesh->SetCastsShadow(true);
    EXPECT_EQ(first, mesh->EdgeTable());
    mesh->SetCastsShadow(false);
    EXPECT_FALSE(mesh->CastsShadow());
    mesh->SetCastsShadow(true);
    EXPECT_EQ(first, mesh->EdgeTable());
}

// --- shadow volumes ----------------------------------------------------------

TEST(RenderMeshTest, CubeLitAlongItsDiagonalThrowsCapsAndSixSilhouetteEdges) {
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split cube" : "shared cube");
        auto mesh = Cube(split);
        mesh->SetCastsShadow(true);
        // From here the +x, +y and +z sides are lit, which is six of the twelve faces. The total
        // is 6 front cap triangles, 6 back cap triangles and 2 for each of 6 silhouette edges: 24.
        const Vector3 light(5, 5, 5);
        const float reach = 50.0f;
        ShadowVolume* volume = mesh->BuildShadowVolume(3, light, reach, 0);
        ASSERT_NE(nullptr, volume);
        EXPECT_EQ(3, volume->lightIndex);
        EXPECT_EQ(0, volume->sample);
        EXPECT_EQ(24, volume->triangleCount);
        EXPECT_GE(volume->corners.size(), 3u * 24u);
        // Room for 432 corners is reserved although this light needs only 72.
        EXPECT_GE(volume->corners.capacity(), 36u * 12u);  // a moving model's rebuilds never allocate

        // Front cap: the six faces towards the light, wound the other way.
        for (int t = 0; t < 6; ++t) {
            const Vector3* c = &volume->corners[3 * t];
            // The cap's winding is the reverse of the mesh's, so its normals point away from the
            // light and the dot product is negative.
            Vector3 normal = Cross(c[1] - c[0], c[2] - c[0]);
            EXPECT_LT(Dot(normal, light - c[0]), 0.0f) << "cap triangle " << t;
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(c[k].x == 1.0f || c[k].y == 1.0f || c[k].z == 1.0f) << "cap triangle " << t;
        }
        // Back cap: the same corners pushed `reach` away from the light, the
        // last two corners of each triangle exchanged.
        for (int t = 0; t < 6; ++t) {
            const Vector3* front = &volume->corners[3 * t];
            // Six front triangles take corners 0 to 17, so the back cap begins at 18 and the
            // silhouette at 36.
            const Vector3* back = &volume->corners[18 + 3 * t];
            // Moves a point along the ray from the light. Corner (1, 1, 1) shifts by 50 / sqrt(3),
            // about 28.87, on each axis and ends near -27.87.
            auto pushed = [&](const Vector3& p) { return p + Unit(p - light) * reach; };
            EXPECT_TRUE(SameVector(pushed(front[0]), back[0]));
            EXPECT_TRUE(SameVector(pushed(front[2]), back[1]));
            EXPECT_TRUE(SameVector(pushed(front[1]), back[2]));
        }
        // The silhouette: the hexagon of cube edges between lit and unlit sides.
        std::set<std::array<int, 6>> found;
        // Steps by two because each silhouette edge is a quad of two triangles, six corners in
        // all.
        for (int t = 12; t < 24; t += 2) {
            const Vector3* quad = &volume->corners[3 * t];
            const Vector3& p = quad[1];  // P lifted
            const Vector3& q = quad[2];  // Q lifted
            EXPECT_TRUE(SameVector(quad[0], quad[3], 0.0f));  // both triangles start at Qe
            EXPECT_TRUE(SameVector(quad[1], quad[5], 0.0f));
            // The near end is already lifted 0.0002 along the ray, so the remaining distance to
            // the far end is reach less that amount.
            EXPECT_TRUE(SameVector(q + Unit(q - light) * (reach - 0.0002f), quad[0], 1e-3f));
            // Rounding removes the small lift and recovers the cube corner the edge came from.
            std::array<int, 3> a = {int(std::lround(p.x)), int(std::lround(p.y)), int(std::lround(p.z))};
            std::array<int, 3> b = {int(std::lround(q.x)), int(std::lround(q.y)), int(std::lround(q.z))};
            // The ends are put in a fixed order, so an edge compares equal whichever way its quad
            // runs.
            if (b < a) std::swap(a, b);
            found.insert({a[0], a[1], a[2], b[0], b[1], b[2]});
        }
        const std::set<std::array<int, 6>> hexagon = {
            {-1, -1, 1, -1, 1, 1},  {-1, -1, 1, 1, -1, 1}, {-1, 1, -1, -1, 1, 1},
            {-1, 1, -1, 1, 1, -1},  {1, -1, -1, 1, -1, 1}, {1, -1, -1, 1, 1, -1}};
        // Six quads were read and six different edges are expected, so equality also rules out a
        // repeated edge. None of them touches (1, 1, 1) or (-1, -1, -1), where the three sides are
        // all lit or all unlit.
        EXPECT_EQ(hexagon, found);
        // Face states record the last light.
        int away = 0;
        // The comparison yields 0 or 1, so the sum counts the faces marked 2, the ones turned away
        // from the light.
        for (int f = 0; f < 12; ++f) away += mesh->EdgeTable()[f].lightState == 2;
        EXPECT_EQ(6, away);
    }
}

TEST(RenderMeshTest, VolumesAreClosedAndWoundInwards) {
    // Each case owns its mesh, which is why the entries are moved into the vector.
    struct Case {
        const char* label;
        std::unique_ptr<RenderMesh> mesh;
        Vector3 light;
        int triangles;
    };
    std::vector<Case> cases;
    cases.push_back({"cube, corner light", Cube(false), {5, 5, 5}, 24});
    // The light stands over the +z side and within its outline, so only that side is lit: 2 + 2
    // cap triangles and 4 edges of 2 give 12.
    cases.push_back({"split cube, side light", Cube(true), {0.2f, 0.3f, 8}, 12});
    // One triangle facing +z (its normal): lit from above, away from below.
    cases.push_back({"triangle facing the light", MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}),
                     {0.2f, 0.2f, 4}, 8});
    // An open mesh has to yield a closed volume as well. A single triangle gives two caps and
    // three edge quads, 1 + 1 + 6 = 8, whichever way it faces the light.
    cases.push_back({"triangle facing away", MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}),
                     {0.2f, 0.2f, -4}, 8});
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.mesh->SetCastsShadow(true);
        ShadowVolume* volume = c.mesh->BuildShadowVolume(0, c.light, 30.0f, 0);
        ASSERT_NE(nullptr, volume);
        // The count is checked separately because a volume without triangles would pass as
        // watertight.
        EXPECT_EQ(c.triangles, volume->triangleCount);
        // The silhouette quads start 0.0002 off the caps.
        EXPECT_TRUE(Watertight(*volume, 1e-3f));
        // Negative means that the whole shell is wound inwards; closure alone would also accept a
        // shell turned inside out.
        EXPECT_LT(SignedVolume(*volume), 0.0f);
    }
}

TEST(RenderMeshTest, RebuildingForTheSameLightAndSampleReusesTheVolume) {
    auto mesh = Cube(false);
    mesh->SetCastsShadow(true);
    ShadowVolume* first = mesh->BuildShadowVolume(0, {5, 5, 5}, 20.0f, 0);
    ASSERT_NE(nullptr, first);
    // The light moves to face only the +z side: one lit side, four edges.
    ShadowVolume* again = mesh->BuildShadowVolume(0, {0, 0, 9}, 20.0f, 0);
    // The volume is found by light index and sample, not by light position, so a moved light
    // rewrites the same object.
    EXPECT_EQ(first, again);
    EXPECT_EQ(12, again->triangleCount);
    EXPECT_EQ(1u, mesh->ShadowVolumes().size());

    ShadowVolume* other = mesh->BuildShadowVolume(1, {5, 5, 5}, 20.0f, 0);
    ShadowVolume* sample = mesh->BuildShadowVolume(0, {5, 5, 5}, 20.0f, 1);
    EXPECT_NE(first, other);
    EXPECT_NE(first, sample);
    EXPECT_EQ(3u, mesh->ShadowVolumes().size());
    // Pointers from earlier calls stay usable while volumes are added, and building for another
    // light or sample leaves this one's triangles alone.
    EXPECT_EQ(12, first->triangleCount);
    EXPECT_EQ(24, other->triangleCount);

    mesh->ClearShadowVolumes();
    EXPECT_TRUE(mesh->ShadowVolumes().empty());
}

TEST(RenderMeshTest, MeshWithoutFacesGetsNoVolume) {
    auto empty = MakeMesh({}, {});
    empty->SetCastsShadow(true);
    // An edge table request on zero faces has to be harmless too, which is why shadows are
    // switched on first.
    EXPECT_EQ(nullptr, empty->BuildShadowVolume(0, {1, 1, 1}, 10.0f, 0));
    EXPECT_TRUE(empty->ShadowVolumes().empty());
}

TEST(RenderMeshTest, VolumeOfAMeshThatNeverCastShadowsBuildsItsEdgeTable) {
    auto mesh = Cube(false);
    // SetCastsShadow was not called, so the build has to create the missing table itself before it
    // can look for silhouette edges.
    ShadowVolume* volume = mesh->BuildShadowVolume(0, {5, 5, 5}, 20.0f, 0);
    ASSERT_NE(nullptr, volume);
    EXPECT_NE(nullptr, mesh->EdgeTable());
    EXPECT_EQ(24, volume->triangleCount);
}

// --- lightmaps ---------------------------------------------------------------

namespace {

// A flat quad in the x-y plane (normal +z), 4 by 2, with a texture on layer 0.
std::unique_ptr<RenderMesh> TexturedQuad() {
    // The two triangles share the diagonal from corner 0 to corner 2. Unequal sides, 4 and 2, make
    // a mix-up of the two axes visible in the projected coordinates.
    auto mesh = MakeMesh({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}, {0, 1, 2, 0, 2, 3});
    const float u[] = {0, 1, 1, 0}, v[] = {0, 0, 1, 1};
    mesh->SetLayer(0, new TextureLayer("grass.png", u, v, 4));
    return mesh;
}

}  // namespace

TEST(RenderMeshTest, LightmapsGoInFrontOfTheTextureLayers) {
    auto mesh = TexturedQuad();
    EXPECT_EQ(0, mesh->LightmapCount());
    EXPECT_EQ(0, mesh->LightmapWidth());
    EXPECT_EQ(0, mesh->LightmapHeight());

    const uint32_t texels[] = {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60};  // two 3 x 2 blocks
    const uint32_t values[] = {7, 9};
    // The blocks lie one after another, six texels each, so the second starts at index 6 with the
    // texel 10. The values array holds one entry per lightmap.
    mesh->SetLightmaps(3, 2, 2, texels, values);

    ASSERT_EQ(2, mesh->LightmapCount());
    EXPECT_EQ(3, mesh->LightmapWidth());
    EXPECT_EQ(2, mesh->LightmapHeight());
    for (int i = 0; i < 2; ++i) {
        LightmapRecord* record = mesh->GetLightmap(i);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(values[i], record->value);
        EXPECT_EQ(std::vector<uint32_t>(texels + 6 * i, texels + 6 * i + 6), record->texels);
        ASSERT_NE(nullptr, mesh->Layer(i));
        EXPECT_STREQ("LightMap", mesh->Layer(i)->Name());
        // The coordinates are the layer object itself and not a copy.
        EXPECT_EQ(mesh->Layer(i), mesh->LightmapCoordinates(i));
        // Projected onto x-y, the quad's extent maps onto [0, 1].
        const float expectU[] = {0, 1, 1, 0}, expectV[] = {0, 0, 1, 1};
        ASSERT_EQ(4, mesh->Layer(i)->Count());
        // Corner (4, 0) of the 4 by 2 quad becomes (4 / 4, 0 / 2) = (1, 0).
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(expectU[k], mesh->Layer(i)->U()[k]);
            EXPECT_FLOAT_EQ(expectV[k], mesh->Layer(i)->V()[k]);
        }
    }
    // Two lightmaps move the texture from layer 0 to layer 2.
    ASSERT_NE(nullptr, mesh->Layer(2));
    EXPECT_STREQ("grass.png", mesh->Layer(2)->Name());
    EXPECT_EQ(nullptr, mesh->Layer(3));
    // An index below zero or past the last lightmap gives null, and layer 2, which holds a
    // texture, is not taken for lightmap coordinates.
    EXPECT_EQ(nullptr, mesh->GetLightmap(-1));
    EXPECT_EQ(nullptr, mesh->GetLightmap(2));
    EXPECT_EQ(nullptr, mesh->LightmapCoordinates(2));
}

TEST(RenderMeshTest, NewLightmapsReplaceTheOldOnesAndTheirLayers) {
    auto mesh = TexturedQuad();
    const uint32_t texels[8] = {};
    mesh->SetLightmaps(2, 2, 2, texels, nullptr);
    // The first call pushed the texture to layer 2. The second must remove both old lightmap
    // layers before adding its own, or the texture would end up further back than layer 1.
    mesh->SetLightmaps(2, 1, 1, texels, nullptr);
    EXPECT_EQ(1, mesh->LightmapCount());
    EXPECT_EQ(1, mesh->LightmapHeight());
    // Without a values array each record's value is 0.
    EXPECT_EQ(0u, mesh->GetLightmap(0)->value);
    ASSERT_NE(nullptr, mesh->Layer(0));
    EXPECT_STREQ("LightMap", mesh->Layer(0)->Name());
    ASSERT_NE(nullptr, mesh->Layer(1));
    EXPECT_STREQ("grass.png", mesh->Layer(1)->Name());
    EXPECT_EQ(nullptr, mesh->Layer(2));
}

TEST(RenderMeshTest, NonsenseLightmapSizesGiveEmptyRecordsAndATraceLine) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    InitTrace();
    auto mesh = TexturedQuad();
    // A negative count is treated as no lightmaps, so the texture stays on layer 0.
    mesh->SetLightmaps(4, 4, -3, nullptr, nullptr);
    EXPECT_EQ(0, mesh->LightmapCount());
    EXPECT_STREQ("grass.png", mesh->Layer(0)->Name());
    EXPECT_TRUE(HasLineStarting(TraceLines(), "RenderMesh: lightmap of 4 x 4, -3 layers"));

    // A negative width becomes 0, but the requested record is still made.
    mesh->SetLightmaps(-2, 5, 1, nullptr, nullptr);
    ASSERT_EQ(1, mesh->LightmapCount());
    EXPECT_EQ(0, mesh->LightmapWidth());
    EXPECT_FALSE(mesh->GetLightmap(0)->HasTexels());

    // Without texels the records keep their size but hold nothing.
    mesh->SetLightmaps(8, 8, 2, nullptr, nullptr);
    ASSERT_EQ(2, mesh->LightmapCount());
    EXPECT_EQ(8, mesh->LightmapWidth());
    EXPECT_FALSE(mesh->GetLightmap(1)->HasTexels());
}

TEST(RenderMeshTest, SharedPagesOutliveTheMeshesThatUseThem) {
    auto* page = new LightmapImage(128, 128);
    // This flag marks the image as shared, and with it set the mesh's destructor leaves the image
    // alone.
    page->isPage = true;
    {
        auto mesh = TexturedQuad();
        const uint32_t texels[4] = {};
        mesh->SetLightmaps(2, 2, 1, texels, nullptr);
        LightmapRecord* block = mesh->GetLightmap(0);
        // Replacing a record does not free the one it displaces, so whoever swaps in the page
        // deletes the block.
        mesh->SetLightmap(0, page);
        // Made while block still exists; the rejected call must neither store nor free it.
        mesh->SetLightmap(5, block);  // outside the range: ignored
        EXPECT_EQ(page, mesh->GetLightmap(0));
        delete block;  // the packer's part once the page holds the block
    }
    // The mesh left its page alone (a double delete would show under the sanitizers).
    EXPECT_EQ(128, page->width);
    delete page;
}

// --- copies and loading ------------------------------------------------------

TEST(RenderMeshTest, CopyTakesWorldGeometryColourNameAndLayers) {
    const Vector3 v[] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    const int f[] = {0, 1, 2};
    MeshObject source(3, 1, v, f, true);
    // Moved off the origin so that copying local instead of world vertices would show up as a
    // shift of 5 in x.
    source.Translate({5, 0, 0});
    source.SetName("rock");
    source.colour = 0x80112233;
    const float u[] = {0.1f, 0.2f, 0.3f}, w[] = {0.4f, 0.5f, 0.6f};
    source.SetLayer(0, new TextureLayer("rock.png", u, w, 3));
    source.SetLayer(5, new TextureLayer("moss.png", w, u, 2));  // short layer: padded

    // The caller owns the returned mesh. A null source gives null.
    std::unique_ptr<RenderMesh> copy(RenderMesh::CopyToRenderMesh(&source, true));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(nullptr, RenderMesh::CopyToRenderMesh(nullptr, true));
    ASSERT_EQ(3, copy->VertexCount());
    ASSERT_EQ(1, copy->FaceCount());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SameVector(source.WorldVertices()[i], copy->WorldVertices()[i], 0));
    EXPECT_TRUE(SameVector({0, 0, 1}, copy->WorldFaceNormals()[0], 1e-6f));
    EXPECT_STREQ("rock", copy->Name());
    EXPECT_EQ(0x80112233u, copy->colour);
    // The copy starts unlit and casts no shadow, whereas the meshes returned by the loader are
    // expected to be lit.
    EXPECT_FALSE(copy->IsLit());
    EXPECT_FALSE(copy->CastsShadow());
    ASSERT_NE(nullptr, copy->Layer(0));
    EXPECT_STREQ("rock.png", copy->Layer(0)->Name());
    // Different addresses with equal contents: the coordinates are duplicated, so neither mesh
    // depends on the other's arrays.
    EXPECT_NE(source.Layer(0)->U(), copy->Layer(0)->U());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(u[i], copy->Layer(0)->U()[i]);
        EXPECT_EQ(w[i], copy->Layer(0)->V()[i]);
    }
    ASSERT_NE(nullptr, copy->Layer(5));
    // The source layer has two entries for three vertices. The copy covers all three, keeps the
    // two given and fills the last with 0.
    ASSERT_EQ(3, copy->Layer(5)->Count());
    EXPECT_EQ(w[1], copy->Layer(5)->U()[1]);
    EXPECT_EQ(0.0f, copy->Layer(5)->U()[2]);
    // Layers keep their numbers: 5 is not moved up to 1, and the gaps stay empty.
    for (int i : {1, 2, 3, 4, 6, 29}) EXPECT_EQ(nullptr, copy->Layer(i)) << i;
}

namespace {

using W = ThreeDSWriter;

// A strip of `faces` triangles along x in the file's ground plane.
W::Mesh Strip(const std::string& name, int faces, float z, const std::string& material = "") {
    W::Mesh m;
    m.name = name;
    // Vertices zigzag between y = 0 and y = 1, with x rising every second one: (0,0), (0,1),
    // (1,0), (1,1). A strip of n triangles needs n + 2 of them, and u runs evenly from 0 to 1.
    for (int i = 0; i < faces + 2; ++i) {
        m.vertices.push_back({float(i / 2), float(i % 2), z});
        m.uvs.push_back({float(i) / float(faces + 1), float(i % 2)});
    }
    // Each triangle takes three consecutive vertices. Odd ones exchange the last two, otherwise
    // every second face would be wound the opposite way.
    for (int i = 0; i < faces; ++i)
        m.faces.push_back(i % 2 ? W::Face{uint16_t(i), uint16_t(i + 2), uint16_t(i + 1)}
                                : W::Face{uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    m.material = material;
    return m;
}

// Face counts of 10, 20 and 30 identify each mesh after loading and add up to the 60 in the trace
// line. Only the first strip has a material.
W ThreeStrips() {
    W w;
    W::Material mat;
    mat.name = "Bark";
    mat.textureFile = "bark.png";
    w.AddMaterial(mat);
    w.AddMesh(Strip("first", 10, 0, "Bark"));
    w.AddMesh(Strip("second", 20, 1));
    w.AddMesh(Strip("third", 30, 2));
    return w;
}

// Keeps the tracks it is handed and owns them, deleting them on destruction.
class RecordingReceiver : public TrackReceiver {
public:
    ~RecordingReceiver() override {
        for (AnimationTrack* t : tracks) delete t;
    }
    void AddTrack(AnimationTrack* track) override {
        if (track) tracks.push_back(track);
    }
    std::vector<AnimationTrack*> tracks;
};

}  // namespace

TEST(RenderMeshTest, LoadMeshesCopiesEveryMeshInFileOrder) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    InitTrace();
    ASSERT_TRUE(ThreeStrips().Save("strips.3ds"));

    // Vertex 1 of the third strip is (0, 1, 2) in the file. Height moves from z to y, the file's y
    // becomes z, and doubling gives (0, 4, 2).
    std::unique_ptr<RenderMeshList> list = RenderMesh::LoadMeshes("strips.3ds", true, 2.0f);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(3u, list->size());
    const char* names[] = {"first", "second", "third"};
    const int faces[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        const RenderMesh& mesh = *(*list)[i];
        EXPECT_STREQ(names[i], mesh.Name());
        EXPECT_EQ(faces[i], mesh.FaceCount());
        EXPECT_TRUE(mesh.IsLit());
        EXPECT_FALSE(mesh.CastsShadow());
        EXPECT_EQ(nullptr, mesh.EdgeTable());
    }
    // Scaled by 2, file z up becomes y up: the third strip lies at height 4.
    EXPECT_TRUE(SameVector({0, 4, 2}, (*list)[2]->WorldVertices()[1], 1e-5f));
    // The textured mesh keeps its coordinates and texture name.
    const TextureLayer* layer = (*list)[0]->Layer(0);
    // The first strip has 12 vertices, so the u of vertex 3 is 3 / 11.
    ASSERT_NE(nullptr, layer);
    ASSERT_NE(nullptr, layer->Name());
    EXPECT_NE(std::string::npos, std::string(layer->Name()).find("bark.png"));
    EXPECT_FLOAT_EQ(3.0f / 11.0f, layer->U()[3]);
    // The second strip's file data includes texture coordinates, but without a material it gets no
    // layer.
    EXPECT_EQ(nullptr, (*list)[1]->Layer(0));

    std::vector<std::string> lines = TraceLines();
    EXPECT_TRUE(HasLine(lines, "*** Loading file: strips.3ds"));
    // Lines that end in a measured time are matched by their beginning only.
    EXPECT_TRUE(HasLineStarting(lines, "     - loaded meshes in "));
    EXPECT_TRUE(HasLineStarting(lines, "     - generated VorelObjects in "));
    EXPECT_TRUE(HasLine(lines, "     - 60 triangles"));
    EXPECT_TRUE(HasLineStarting(lines, "*** Loaded in "));
}

TEST(RenderMeshTest, UnreadableOrEmptyFilesGiveNoList) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    InitTrace();
    // A well-formed file that holds a light and no mesh, to tell an empty scene from an unreadable
    // one.
    W lightOnly;
    lightOnly.AddLight(W::Light{W::LightName(40), {1, 2, 3}});
    ASSERT_TRUE(lightOnly.Save("light.3ds"));
    TempDir::WriteAll("junk.3ds", "not a 3d studio file at all");

    for (const char* name : {"missing.3ds", "light.3ds", "junk.3ds"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(nullptr, RenderMesh::LoadMeshes(name, true, 1.0f));
        RecordingReceiver receiver;
        EXPECT_EQ(nullptr, RenderMesh::LoadAnimatedMeshes(name, &receiver, true, 1.0f));
        EXPECT_TRUE(receiver.tracks.empty());
    }
    std::vector<std::string> lines = TraceLines();
    // Once from each loader: the line is written before it is known whether the file can be
    // opened, while the progress and summary lines need a successful load.
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "*** Loading file: missing.3ds"));
    EXPECT_FALSE(HasLineStarting(lines, "     - "));
    EXPECT_FALSE(HasLineStarting(lines, "*** Loaded in"));
}

TEST(RenderMeshTest, TruncatedFileLoadsWhatWasReadAndCountsIt) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::vector<uint8_t> bytes = ThreeStrips().Encode();
    ASSERT_FALSE(bytes.empty());
    // Cut inside the later meshes' data at several points.
    for (size_t keep : {bytes.size() * 9 / 10, bytes.size() * 3 / 4, bytes.size() / 2}) {
        SCOPED_TRACE(keep);
        InitTrace();
        TempDir::WriteAll("cut.3ds", std::string(bytes.begin(), bytes.begin() + static_cast<long>(keep)));
        std::unique_ptr<RenderMeshList> list = RenderMesh::LoadMeshes("cut.3ds", false, 1.0f);
        ASSERT_NE(nullptr, list);
        ASSERT_GE(list->size(), 1u);
        int total = 0;
        for (const auto& mesh : *list) {
            total += mesh->FaceCount();
            for (int f = 0; f < mesh->FaceCount(); ++f)
                for (int k = 0; k < 3; ++k) {
                    // A cut can separate faces from the vertices they name, so every index that
                    // survives must lie inside the mesh's own vertex count.
                    EXPECT_GE(mesh->Faces()[f][k], 0);
                    EXPECT_LT(mesh->Faces()[f][k], mesh->VertexCount());
                }
        }
        EXPECT_EQ(10, (*list)[0]->FaceCount());
        // Something must be missing, and the trace has to report what was loaded and not what the
        // complete file holds.
        EXPECT_LT(total, 60);
        EXPECT_TRUE(HasLine(TraceLines(), "     - " + std::to_string(total) + " triangles"));
    }
}

TEST(RenderMeshTest, AnimatedLoadHandsTheTracksOverRetargetedToTheCopies) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    InitTrace();
    W w = ThreeStrips();
    W::Node ghost;  // names no mesh of the file: its track moves nothing
    ghost.name = "nobody";
    ghost.position = {{0, {0, 0, 0}}, {10, {1, 1, 1}}};
    w.AddNode(ghost);
    W::Node moves;
    moves.name = "second";
    moves.position = {{0, {0, 0, 1}}, {10, {3, 0, 1}}};
    w.AddNode(moves);
    ASSERT_TRUE(w.Save("animated.3ds"));

    // Declared before the list, so the meshes are destroyed first and the tracks afterwards.
    RecordingReceiver receiver;
    std::unique_ptr<RenderMeshList> list = RenderMesh::LoadAnimatedMeshes("animated.3ds", &receiver, true, 1.0f);
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(3u, list->size());
    // Two nodes were written, but the one that names no mesh contributes no track.
    ASSERT_EQ(1u, receiver.tracks.size());
    RenderMesh* second = (*list)[1].get();
    // The target is the copy in the returned list; a track still aimed at the mesh read from the
    // file would move nothing the caller can see.
    for (AnimationTrack* track : receiver.tracks) EXPECT_EQ(second, track->Target());

    // Playing the position track moves the copy (file x becomes world x).
    for (AnimationTrack* track : receiver.tracks) track->ApplyAt(0.0f);
    Vector3 before = second->position;
    for (AnimationTrack* track : receiver.tracks) track->ApplyAt(10.0f);
    // Key 0 has x = 0 and key 10 has x = 3. Comparing the difference keeps the check independent
    // of where the mesh starts.
    EXPECT_NEAR(3.0f, second->position.x - before.x, 1e-4f);
    EXPECT_TRUE(HasLine(TraceLines(), "     - 60 triangles"));

    // Without a receiver the tracks are dropped with the loaded meshes.
    std::unique_ptr<RenderMeshList> again = RenderMesh::LoadAnimatedMeshes("animated.3ds", nullptr, true, 1.0f);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(3u, again->size());
}

// Tables built side by side are the tables each mesh builds itself.
TEST(RenderMeshTest, EdgeTablesBuiltTogetherAreThoseEachMeshBuilds) {
    std::vector<std::unique_ptr<RenderMesh>> alone, together;
    for (int i = 0; i < 6; ++i) {
        alone.push_back(Cube(i % 2 == 0));
        together.push_back(Cube(i % 2 == 0));
    }
    std::vector<RenderMesh*> meshes;
    for (auto& mesh : together) meshes.push_back(mesh.get());
    // A null entry in the list must be skipped, not followed.
    meshes.push_back(nullptr);
    RenderMesh::BuildEdgeTables(meshes);
    for (size_t i = 0; i < alone.size(); ++i) {
        alone[i]->SetCastsShadow(true);
        const EdgeRecord* mine = alone[i]->EdgeTable();
        // Read before shadows are switched on for this mesh, so the table can only come from
        // BuildEdgeTables.
        const EdgeRecord* theirs = together[i]->EdgeTable();
        ASSERT_NE(theirs, nullptr) << i;
        const EdgeRecord* before = theirs;
        together[i]->SetCastsShadow(true);
        EXPECT_EQ(together[i]->EdgeTable(), before);  // not built again
        for (int f = 0; f < alone[i]->FaceCount(); ++f)
            for (int e = 0; e < 3; ++e) {
                const EdgeRecord* a = mine[f].Neighbour(e);
                const EdgeRecord* b = theirs[f].Neighbour(e);
                ASSERT_EQ(a == nullptr, b == nullptr) << i << " " << f << " " << e;
                if (a) {
                    // The tables are separate arrays, so the pointers themselves differ.
                    // Subtracting each table's start turns a neighbour into its face number, and
                    // those have to agree.
                    EXPECT_EQ(a - mine, b - theirs) << i << " " << f << " " << e;
                }
            }
    }
}
