#include "game/rules/AntPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "scene/Geometry.h"

namespace {

constexpr float kMinX = -47.0f, kMaxX = 47.0f, kMinZ = -40.0f, kMaxZ = 40.0f;

// The run-time generator, written out here so the test does not lean on the
// engine's own copy of it.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state(seed) {}
    float Next() {
        state = state * 214013u + 2531011u;
        return float((state >> 16) & 0x7fff) * (1.0f / 32767.0f);
    }

private:
    uint32_t state;
};

struct Unit2 {
    float x, z;
};

Unit2 ToUnit(const Vector3& p) { return {(p.x - kMinX) / (kMaxX - kMinX), (p.z - kMinZ) / (kMaxZ - kMinZ)}; }

float Distance2(Unit2 a, Unit2 b) { return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z); }

bool InCornerBand(float u) {
    constexpr float kE = 1e-4f;
    return (u >= -0.14f - kE && u < 0.0f + kE) || (u > 1.12f - kE && u <= 1.26f + kE);
}

// Four corner cuts (3 -> 4 -> 6 -> 10 -> 18 points) of 0.66 put the second
// point at 0.66^4 of the way from the start towards the middle control
// point, so the middle point can be recovered from the path.
Unit2 MiddleControlPoint(const AntPath& path) {
    constexpr float kF = 0.66f * 0.66f * 0.66f * 0.66f;
    Unit2 p0 = ToUnit(path.Point(0)), p1 = ToUnit(path.Point(1));
    return {p0.x + (p1.x - p0.x) / kF, p0.z + (p1.z - p0.z) / kF};
}

class AntPathSetTest : public ::testing::Test {
protected:
    void SetUp() override { BuildAntPaths(kMinX, kMaxX, kMinZ, kMaxZ); }
    const AntPath& PathAt(int i) { return *GetAntPathSet()->Path(i); }
};

TEST_F(AntPathSetTest, FortyPathsOfEighteenGroundPointsRunBetweenCornerRegionsThroughTheField) {
    for (int i = 0; i < AntPathSet::kPathCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(GetAntPathSet()->Path(i), nullptr);
        const AntPath& path = PathAt(i);
        ASSERT_EQ(path.PointCount(), 18);
        for (int k = 0; k < 18; ++k) {
            Unit2 u = ToUnit(path.Point(k));
            EXPECT_EQ(path.Point(k).y, 0.0f);
            EXPECT_GE(u.x, -0.1401f);
            EXPECT_LE(u.x, 1.2601f);
            EXPECT_GE(u.z, -0.1401f);
            EXPECT_LE(u.z, 1.2601f);
        }
        Unit2 start = ToUnit(path.Point(0)), end = ToUnit(path.Point(17));
        EXPECT_TRUE(InCornerBand(start.x) && InCornerBand(start.z)) << start.x << " " << start.z;
        EXPECT_TRUE(InCornerBand(end.x) && InCornerBand(end.z)) << end.x << " " << end.z;
        EXPECT_GE(Distance2(start, end), 0.05f - 1e-4f);

        Unit2 middle = MiddleControlPoint(path);
        EXPECT_GE(middle.x, -1e-3f);
        EXPECT_LE(middle.x, 1.001f);
        EXPECT_GE(middle.z, -1e-3f);
        EXPECT_LE(middle.z, 1.001f);
        EXPECT_GE(Distance2(middle, start), 0.05f - 1e-3f);
        // The last cut mirrors the first from the other end.
        constexpr float kF = 0.66f * 0.66f * 0.66f * 0.66f;
        Unit2 nearEnd = ToUnit(path.Point(16));
        EXPECT_NEAR(nearEnd.x, end.x + (middle.x - end.x) * kF, 1e-3f);
        EXPECT_NEAR(nearEnd.z, end.z + (middle.z - end.z) * kF, 1e-3f);
        EXPECT_GT(path.Length(), 0.0f);
    }
}

TEST_F(AntPathSetTest, TheFirstPathFollowsTheDrawsOfSeed1007) {
    // Start: an end point; then the far end, kept away from the start; then
    // the middle point, kept away from the start. End points are drawn until
    // both values lie outside 0.1 .. 0.9 and are then stretched by 1.4.
    Lcg random(1007);
    auto endPoint = [&](const std::vector<Unit2>& away) {
        for (;;) {
            float a = random.Next(), b = random.Next();
            if ((a >= 0.1f && a <= 0.9f) || (b >= 0.1f && b <= 0.9f)) continue;
            Unit2 p{(a - 0.1f) * 1.4f, (b - 0.1f) * 1.4f};
            bool near = false;
            for (Unit2 q : away) near = near || Distance2(p, q) < 0.05f;
            if (!near) return p;
        }
    };
    Unit2 start = endPoint({});
    Unit2 end = endPoint({start});
    Unit2 middle;
    for (;;) {
        middle = {random.Next(), random.Next()};
        if (Distance2(middle, start) >= 0.05f) break;
    }
    const AntPath& path = PathAt(0);
    EXPECT_NEAR(path.Point(0).x, kMinX + (kMaxX - kMinX) * start.x, 1e-4f);
    EXPECT_NEAR(path.Point(0).z, kMinZ + (kMaxZ - kMinZ) * start.z, 1e-4f);
    EXPECT_NEAR(path.Point(17).x, kMinX + (kMaxX - kMinX) * end.x, 1e-4f);
    EXPECT_NEAR(path.Point(17).z, kMinZ + (kMaxZ - kMinZ) * end.z, 1e-4f);
    Unit2 recovered = MiddleControlPoint(path);
    EXPECT_NEAR(recovered.x, middle.x, 1e-3f);
    EXPECT_NEAR(recovered.z, middle.z, 1e-3f);
}

TEST_F(AntPathSetTest, BuildingAgainGivesTheSamePathsWhateverTheGeneratorDidMeanwhile) {
    std::vector<Vector3> first;
    for (int i = 0; i < AntPathSet::kPathCount; ++i)
        for (int k = 0; k < 18; ++k) first.push_back(PathAt(i).Point(k));
    SeedRandom(99);
    Random01();
    GetAntPathSet()->Table().Fill(5);
    BuildAntPaths(kMinX, kMaxX, kMinZ, kMaxZ);
    size_t n = 0;
    for (int i = 0; i < AntPathSet::kPathCount; ++i)
        for (int k = 0; k < 18; ++k) EXPECT_EQ(PathAt(i).Point(k), first[n++]) << i << " " << k;
}

// Sixteen paths use up 1942 draws, twice the table: from path 16 on, the
// paths repeat. Any change in the number of draws per path breaks this.
TEST_F(AntPathSetTest, SixteenPathsUseTheTableTwiceSoTheSetRepeatsFromPathSixteen) {
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j) EXPECT_FALSE(PathAt(i).Point(0) == PathAt(j).Point(0)) << i << " " << j;
    for (int i = 16; i < AntPathSet::kPathCount; ++i)
        for (int k = 0; k < 18; ++k) EXPECT_EQ(PathAt(i).Point(k), PathAt(i % 16).Point(k)) << i << " " << k;
}

TEST_F(AntPathSetTest, IndicesOutsideTheSetAreNone) {
    EXPECT_EQ(GetAntPathSet()->Path(-1), nullptr);
    EXPECT_EQ(GetAntPathSet()->Path(40), nullptr);
    EXPECT_NE(GetAntPathSet()->Path(39), nullptr);
    AntPathSet unbuilt;
    EXPECT_EQ(unbuilt.Path(0), nullptr);
}

TEST_F(AntPathSetTest, EvaluatingAtTheLengthOfEveryPathGivesItsLastPoint) {
    for (int i = 0; i < AntPathSet::kPathCount; ++i) {
        const AntPath& path = PathAt(i);
        Vector3 p, d;
        EXPECT_TRUE(path.Evaluate(path.Length(), p, d)) << i;
        EXPECT_NEAR((p - path.Point(17)).Length(), 0.0f, 1e-4f) << i;
        EXPECT_NEAR(d.Length(), 1.0f, 1e-5f);
    }
}

// A bent path: 10 along x, 10 along z, 10 along x.
AntPath Bent() { return AntPath({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {20, 0, 10}}); }

void ExpectVector(const Vector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

struct EvaluateCase {
    float s;
    bool result;
    Vector3 position, direction;
};

class AntPathEvaluateTest : public ::testing::TestWithParam<EvaluateCase> {};

TEST_P(AntPathEvaluateTest, GivesPlaceHeadingAndWhetherInsideThePath) {
    const EvaluateCase& c = GetParam();
    AntPath path = Bent();
    Vector3 p, d;
    EXPECT_EQ(path.Evaluate(c.s, p, d), c.result);
    ExpectVector(p, c.position.x, c.position.y, c.position.z);
    ExpectVector(d, c.direction.x, c.direction.y, c.direction.z);
}

const float kH = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(
    Cases, AntPathEvaluateTest,
    ::testing::Values(EvaluateCase{0.0f, true, {0, 0, 0}, {1, 0, 0}},              // the start
                      EvaluateCase{5.0f, true, {5, 0, 0}, {kH, 0, kH}},              // half way: the mean heading
                      EvaluateCase{10.0f, true, {10, 0, 0}, {0, 0, 1}},            // a corner: the next heading
                      EvaluateCase{15.0f, true, {10, 0, 5}, {kH, 0, kH}},            // inner segment, t = 0.5
                      EvaluateCase{25.0f, true, {15, 0, 10}, {1, 0, 0}},           // the last segment keeps its own
                      EvaluateCase{30.0f, true, {20, 0, 10}, {1, 0, 0}},           // the end
                      EvaluateCase{35.0f, false, {25, 0, 10}, {1, 0, 0}},          // 5 past the end
                      EvaluateCase{-1.0f, false, {0, 0, 0}, {1, 0, 0}},            // before the start
                      EvaluateCase{std::numeric_limits<float>::quiet_NaN(), false, {0, 0, 0}, {1, 0, 0}}));

TEST(AntPathTest, LengthSumsTheSegments) {
    EXPECT_FLOAT_EQ(Bent().Length(), 30.0f);
    EXPECT_EQ(AntPath({{3, 0, 4}}).Length(), 0.0f);
}

TEST(AntPathTest, PathsOfFewerThanTwoPointsAnswerSafely) {
    Vector3 p{9, 9, 9}, d{9, 9, 9};
    EXPECT_FALSE(AntPath().Evaluate(1.0f, p, d));
    ExpectVector(p, 0, 0, 0);
    ExpectVector(d, 0, 0, 0);
    EXPECT_FALSE(AntPath({{3, 0, 4}}).Evaluate(1.0f, p, d));
    ExpectVector(p, 3, 0, 4);
    EXPECT_FALSE(AntPath({{3, 0, 4}}).IsNear({3, 0, 4}, 10.0f));
    ExpectVector(AntPath().Point(0), 0, 0, 0);
}

TEST(AntPathTest, CoincidingPointsDoNotBreakTheWalk) {
    AntPath path({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}});
    Vector3 p, d;
    EXPECT_TRUE(path.Evaluate(4.0f, p, d));
    ExpectVector(p, 4, 0, 0);
    ExpectVector(d, 1, 0, 0);
    EXPECT_TRUE(path.Evaluate(0.0f, p, d));
    EXPECT_FALSE(std::isnan(d.x) || std::isnan(p.x));
}

struct NearCase {
    Vector3 p;
    float radius;
    bool near;
};

class AntPathNearTest : public ::testing::TestWithParam<NearCase> {};

TEST_P(AntPathNearTest, TellsWhetherThePathPassesWithinTheRadius) {
    EXPECT_EQ(Bent().IsNear(GetParam().p, GetParam().radius), GetParam().near);
}

INSTANTIATE_TEST_SUITE_P(Cases, AntPathNearTest,
                         ::testing::Values(NearCase{{5, 0, 1}, 1.5f, true},     // beside the first segment
                                           NearCase{{5, 0, 1}, 0.5f, false},
                                           NearCase{{5, 0, 5}, 4.0f, false},    // in the bend, out of reach
                                           NearCase{{5, 0, 5}, 5.5f, true},
                                           NearCase{{-1, 0, 0}, 1.5f, true},    // before the start point
                                           NearCase{{-1, 0, 0}, 0.5f, false},
                                           NearCase{{15, 0, 11}, 1.5f, true},   // beside the last segment
                                           NearCase{{21, 0, 10}, 1.5f, false}));  // past the end: only segments count

}  // namespace
