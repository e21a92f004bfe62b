#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "render/EdgeNeighbourSearch.h"
#include "render/RenderMesh.h"

namespace {

// The plain search every answer must equal: each other face in order,
// counting the (end, corner) pairs within the matching distance.
int PlainNeighbour(const std::vector<Vector3>& corners, int face, int edge) {
    const int faces = static_cast<int>(corners.size() / 3);
    const Vector3& a = corners[3 * face + edge];
    const Vector3& b = corners[3 * face + (edge + 1) % 3];
    for (int j = 0; j < faces; ++j) {
        if (j == face) continue;
        int near = 0;
        for (const Vector3* end : {&a, &b})
            for (int k = 0; k < 3; ++k) {
                Vector3 d = corners[3 * j + k] - *end;
                if (d.x * d.x + d.y * d.y + d.z * d.z <= 0.00001f * 0.00001f) ++near;
            }
        if (near >= 2) return j;
    }
    return -1;
}

// Compares every edge with the plain search; returns the number of edges
// that found a neighbour, so a fixture can show it exercises linking.
int ExpectPlainAnswers(const std::vector<Vector3>& corners) {
    const int faces = static_cast<int>(corners.size() / 3);
    EdgeNeighbourSearch search(corners.data(), faces);
    int linked = 0;
    for (int f = 0; f < faces; ++f)
        for (int e = 0; e < 3; ++e) {
            const int expected = PlainNeighbour(corners, f, e);
            EXPECT_EQ(expected, search.Neighbour(f, e)) << "face " << f << " edge " << e;
            linked += expected >= 0;
        }
    return linked;
}

// A small deterministic generator, so a failing case can be replayed.
class Numbers {
public:
    explicit Numbers(uint32_t seed) : state(seed) {}
    uint32_t Next(uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }

private:
    uint32_t state;
};

const float kCell = 1.0f / 16384.0f;

struct Fixture {
    std::string name;
    std::vector<Vector3> corners;
    // Whether no two distinct positions match and every corner is finite.
    bool byPosition = false;
};

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> all;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    Fixture point{"every corner at one point", {}, true};
    for (int i = 0; i < 3 * 40; ++i) point.corners.push_back({1, 2, 3});
    all.push_back(point);

    Fixture fan{"a fan of 30 faces round one centre, closed", {}, true};
    for (int i = 0; i < 30; ++i) {
        const float a0 = 6.2831853f * float(i) / 30, a1 = 6.2831853f * float((i + 1) % 30) / 30;
        fan.corners.insert(fan.corners.end(),
                           {{0, 0, 0}, {std::cos(a0), std::sin(a0), 0}, {std::cos(a1), std::sin(a1), 0}});
    }
    all.push_back(fan);

    // Faces with two corners at one point match any edge with an end there,
    // and one corner near both ends of a short edge counts twice.
    all.push_back({"collapsed faces and a short edge",
                   {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                    {5, 5, 5}, {0, 0, 0}, {0, 0, 0},
                    {1, 0, 0}, {1, 0, 0}, {7, 7, 7},
                    {2, 2, 2}, {2.000004f, 2, 2}, {3, 3, 3},
                    {2.000002f, 2, 2}, {9, 9, 9}, {8, 8, 8},
                    {1, 0, 0}, {0, 0, 0}, {0, 1, 0}}});

    // Corners a little inside and outside the matching distance of one
    // another, on both sides of cell boundaries and chained so that nearness
    // is not transitive.
    Fixture jitter{"jittered corners around cell boundaries", {}};
    const float offsets[] = {0, 3e-6f, -3e-6f, 6e-6f, -9.9e-6f, 1.01e-5f, -1.2e-5f, 2e-5f};
    Numbers numbers(7);
    const float bases[] = {0, kCell, -kCell, 3 * kCell, 12.5f, 1000.0f, -0.0f};
    for (int f = 0; f < 150; ++f)
        for (int k = 0; k < 3; ++k) {
            const float base = bases[numbers.Next(7)];
            jitter.corners.push_back({base + offsets[numbers.Next(8)], float(numbers.Next(2)),
                                      offsets[numbers.Next(8)]});
        }
    all.push_back(jitter);

    // Coordinates the grid cannot index: never matching, matching only
    // themselves, or either zero.
    const float big = 1099511627776.0f;  // 2^40
    all.push_back({"NaN, infinite, huge and signed-zero corners",
                   {{nan, 0, 0}, {1, 0, 0}, {0, 1, 0},
                    {nan, 0, 0}, {1, 0, 0}, {0, 1, 0},
                    {inf, 0, 0}, {inf, 0, 0}, {-inf, 1, 0},
                    {inf, 0, 0}, {-inf, 1, 0}, {5, 5, 5},
                    {1e30f, 0, 0}, {1e30f, 1, 0}, {4, 4, 4},
                    {1e30f, 1, 0}, {1e30f, 0, 0}, {6, 6, 6},
                    {big, 0, 0}, {std::nextafter(big, 0.0f), 0, 0}, {std::nextafter(big, 1e30f), 0, 0},
                    {big, 0, 0}, {7, 7, 7}, {std::nextafter(big, 0.0f), 0, 0},
                    {-0.0f, 0, 0}, {0, -0.0f, 3}, {1, 1, 1},
                    {0, 0, 0}, {0, 0, 3}, {2, 2, 2}}});

    // Many faces drawn from a few points, each corner jittered or not.
    Fixture crowd{"300 faces over eight jittered points", {}};
    const Vector3 pool[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                            {kCell, 0, 0}, {0, kCell, kCell}, {-5, -5, 2}, {0.5f, 0.5f, 0.5f}};
    for (int i = 0; i < 3 * 300; ++i) {
        Vector3 p = pool[numbers.Next(8)];
        if (numbers.Next(3) == 0) p.x += offsets[numbers.Next(8)];
        if (numbers.Next(3) == 0) p.y += offsets[numbers.Next(8)];
        crowd.corners.push_back(p);
    }
    all.push_back(crowd);

    // What modelled meshes give: corners that coincide bit for bit or lie
    // far apart, here a closed torus with each face's corners its own.
    Fixture torus{"a closed torus of 288 faces, corners repeated per face", {}, true};
    auto ring = [](int i, int j) {
        const float a = 6.2831853f * float(i % 12) / 12, b = 6.2831853f * float(j % 12) / 12;
        return Vector3((2 + std::cos(b)) * std::cos(a), (2 + std::cos(b)) * std::sin(a), std::sin(b));
    };
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            torus.corners.insert(torus.corners.end(), {ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)});
            torus.corners.insert(torus.corners.end(), {ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)});
        }
    all.push_back(torus);

    // Faces drawn from a few exact points, collapsed ones included (two or
    // three corners at one point), with cell neighbours that stay apart.
    Fixture shared{"400 faces over ten exact points, some collapsed", {}, true};
    const Vector3 exact[] = {{0, 0, 0},     {1, 0, 0},          {0, 1, 0},         {1, 1, 0}, {kCell, 0, 0},
                             {0, kCell, 0}, {-kCell, -kCell, 0}, {0.5f, 0.5f, 0.5f}, {-5, 3, 2}, {2e-5f, 0, 0}};
    for (int i = 0; i < 3 * 400; ++i) shared.corners.push_back(exact[numbers.Next(10)]);
    all.push_back(shared);
    return all;
}

}  // namespace

TEST(EdgeNeighbourSearchTest, EveryEdgeGetsTheAnswerOfThePlainSearch) {
    for (const Fixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const int linked = ExpectPlainAnswers(fixture.corners);
        EXPECT_GT(linked, 0);
        const EdgeNeighbourSearch search(fixture.corners.data(), static_cast<int>(fixture.corners.size() / 3));
        EXPECT_EQ(fixture.byPosition, search.SharesPositionsOnly());
    }
}

TEST(EdgeNeighbourSearchTest, FacesOrEdgesOutOfRangeHaveNoNeighbour) {
    const std::vector<Vector3> corners(6, Vector3(1, 1, 1));
    EdgeNeighbourSearch search(corners.data(), 2);
    EXPECT_EQ(1, search.Neighbour(0, 0));
    EXPECT_EQ(0, search.Neighbour(1, 2));
    EXPECT_EQ(-1, search.Neighbour(2, 0));
    EXPECT_EQ(-1, search.Neighbour(-1, 0));
    EXPECT_EQ(-1, search.Neighbour(0, 3));
    EXPECT_EQ(-1, search.Neighbour(0, -1));
    EdgeNeighbourSearch empty(nullptr, 0);
    EXPECT_EQ(-1, empty.Neighbour(0, 0));
}

TEST(EdgeNeighbourSearchTest, MatchingStopsAtTheToleranceAndSkipsNonFiniteCorners) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 origin(2, 3, 4);
    EXPECT_TRUE(EdgeNeighbourSearch::Near(origin, origin));
    EXPECT_TRUE(EdgeNeighbourSearch::Near(origin, Vector3(2, 3, 4.000009f)));
    EXPECT_FALSE(EdgeNeighbourSearch::Near(origin, Vector3(2, 3, 4.000011f)));
    EXPECT_FALSE(EdgeNeighbourSearch::Near(Vector3(nan, 0, 0), Vector3(nan, 0, 0)));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(EdgeNeighbourSearch::Near(Vector3(inf, 0, 0), Vector3(inf, 0, 0)));
}

// The mesh's table, through its pointers, is the plain search over its
// world corners, here on a mesh whose corners pile up at a few points.
TEST(EdgeNeighbourSearchTest, TheMeshEdgeTableIsThePlainSearchOverCoincidingCorners) {
    std::vector<Vector3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0},
                                     {0, 0, 0.000004f}, {1, 1, 0}, {0, 1, 0}};
    std::vector<int> indices;
    Numbers numbers(3);
    for (int f = 0; f < 60; ++f)
        for (int k = 0; k < 3; ++k) indices.push_back(static_cast<int>(numbers.Next(8)));
    RenderMesh mesh(static_cast<int>(vertices.size()), 60, vertices.data(), indices.data(), true);
    mesh.SetCastsShadow(true);
    const EdgeRecord* table = mesh.EdgeTable();
    ASSERT_NE(nullptr, table);
    std::vector<Vector3> corners;
    for (int f = 0; f < mesh.FaceCount(); ++f)
        for (int k = 0; k < 3; ++k) corners.push_back(mesh.WorldVertices()[mesh.Faces()[f][k]]);
    ASSERT_EQ(180u, corners.size());
    int linked = 0;
    for (int f = 0; f < 60; ++f)
        for (int e = 0; e < 3; ++e) {
            const int expected = PlainNeighbour(corners, f, e);
            const EdgeRecord* n = table[f].Neighbour(e);
            EXPECT_EQ(expected, n ? static_cast<int>(n - table) : -1) << "face " << f << " edge " << e;
            linked += expected >= 0;
        }
    EXPECT_GT(linked, 0);
}
