/*
 * Checks the vector, matrix, quaternion, random-number and geometry helpers against small cases
 * worked out by hand. Exact results are compared with EXPECT_EQ, rounded ones with a tolerance.
 * The expectations also pin the conventions callers depend on: operand order, storage order,
 * handedness, which limits are inclusive, and the sentinel values for a miss. The random generator
 * keeps its state between calls, so the tests that use it seed it first.
 */
#include "scene/Geometry.h"
#include "scene/Matrix4.h"
#include "scene/Quaternion.h"
#include "scene/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute and applies to each component separately, which suits the small
// coordinates compared here.
void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(Vector3Test, DefaultsToZeroAndNormalisesZeroToZero) {
    Vector3 v;
    EXPECT_EQ(Vector3(0, 0, 0), v);
    // Dividing by a zero length would give NaN, which compares unequal even to itself, so this
    // also shows that the zero vector is left alone.
    v.Normalise();
    EXPECT_EQ(Vector3(0, 0, 0), v);
    Vector3 w(3, 0, 4);
    w.Normalise();
    ExpectNear({0.6f, 0, 0.8f}, w);
}

TEST(Vector3Test, CrossProductIsLeftOperandFirstAndMayAliasThis) {
    Vector3 a(1, 2, 3), b(4, 5, 6);
    Vector3 c;
    c.SetCross(a, b);
    EXPECT_EQ(Vector3(-3, 6, -3), c);
    // The destination is also the left operand. Storing x = −3 before reading the old x would make
    // y = 3·4 − (−3)·6 = 30 instead of 6.
    a.SetCross(a, b);
    EXPECT_EQ(Vector3(-3, 6, -3), a);
    // The lengths 2 and 5 are divided out: −10 / (2 · 5) = −1.
    EXPECT_FLOAT_EQ(-1.0f, CosAngle(Vector3(2, 0, 0), Vector3(-5, 0, 0)));
}

TEST(Matrix4Test, DefaultIsZeroAndArrayRoundTripIsRowMajor) {
    Matrix4 zero;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(0.0f, zero.Data()[i]);
    float values[16];
    for (int i = 0; i < 16; ++i) values[i] = static_cast<float>(i + 1);
    Matrix4 m(values);
    // Element [r][c] comes from index 4r + c, so [0][3] is values[3] = 4 and [3][0] is values[12]
    // = 13.
    EXPECT_EQ(4.0f, m.m[0][3]);   // m14
    EXPECT_EQ(13.0f, m.m[3][0]);  // m41
    float out[16];
    m.CopyTo(out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(values[i], out[i]);
    m.SetIdentity();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(r == c ? 1.0f : 0.0f, m.m[r][c]);
}

TEST(Matrix4Test, Invert3InvertsTheBlockAndKeepsTheFourthRowAndColumn) {
    const float values[16] = {2, 1, 0, 7,  //
                              0, 3, 1, 8,  //
                              1, 0, 4, 9,  //
                              10, 11, 12, 13};
    Matrix4 m(values);
    // The block's determinant is 2·(3·4 − 1·0) − 1·(0·4 − 1·1) + 0 = 25; the fourth row and column
    // take no part.
    EXPECT_FLOAT_EQ(2 * 12 - 1 * (0 - 1) + 0, m.Determinant3());
    m.Invert3();
    // block × inverse = identity
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            // The left factor comes from the original array, because Invert3 has already
            // overwritten the block in m.
            for (int k = 0; k < 3; ++k) sum += values[r * 4 + k] * m.m[k][c];
            EXPECT_NEAR(r == c ? 1.0f : 0.0f, sum, 1e-6f) << r << "," << c;
        }
    // A full affine inverse would change this column too. Invert3 leaves it as it was, so a caller
    // that needs the inverse translation must work it out separately.
    EXPECT_EQ(7.0f, m.m[0][3]);
    EXPECT_EQ(8.0f, m.m[1][3]);
    EXPECT_EQ(9.0f, m.m[2][3]);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(values[12 + c], m.m[3][c]);
}

TEST(QuaternionTest, DefaultIsIdentityStoredWFirst) {
    Quaternion q;
    EXPECT_EQ(1.0f, q.w);
    EXPECT_EQ(0.0f, q.x);
    // The arguments run w, x, y, z, so the scalar part is 1 and the last vector component is 4.
    Quaternion p(1, 2, 3, 4);
    EXPECT_EQ(1.0f, p.w);
    EXPECT_EQ(4.0f, p.z);
}

TEST(QuaternionTest, ProductIsHamiltonWithLeftOperandFirst) {
    Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0);
    Quaternion k = i * j;
    EXPECT_EQ(0.0f, k.w);
    EXPECT_EQ(0.0f, k.x);
    EXPECT_EQ(0.0f, k.y);
    EXPECT_EQ(1.0f, k.z);
    Quaternion minusK = j * i;
    EXPECT_EQ(-1.0f, minusK.z);
    Quaternion a(1, 2, 3, 4), b(5, 6, 7, 8);
    Quaternion ab = a * b;
    // w = 5 − 12 − 21 − 32 = −60 and x = 6 + 10 + 24 − 28 = 12. With the operands swapped the
    // cross-product part changes sign and x would be 20.
    EXPECT_FLOAT_EQ(-60.0f, ab.w);
    EXPECT_FLOAT_EQ(12.0f, ab.x);
    EXPECT_FLOAT_EQ(30.0f, ab.y);
    EXPECT_FLOAT_EQ(24.0f, ab.z);
    EXPECT_EQ(1.0f, a.w);  // operands unchanged
    EXPECT_EQ(5.0f, b.w);
}

TEST(QuaternionTest, RotatesByTheAngleAboutTheAxis) {
    // Left-handed, Y up: a quarter turn about +Y takes +X to −Z.
    Quaternion q = Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0);
    Vector3 v(1, 0, 0);
    q.Rotate(v);
    ExpectNear({0, 0, -1}, v);
    // The axis is not normalised: a doubled axis doubles the vector part.
    Quaternion unnormalised = Quaternion::FromAngleAxis(1.0f, 0, 2, 0);
    // The angle is halved before the sine and cosine, hence 0.5 for an angle of 1.
    EXPECT_FLOAT_EQ(2.0f * std::sin(0.5f), unnormalised.y);
    EXPECT_FLOAT_EQ(std::cos(0.5f), unnormalised.w);
}

TEST(RandomTest, FollowsTheRunTimeGeneratorSequence) {
    SeedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected) EXPECT_EQ(value, NextRandom());
    // Seeding again restarts the sequence, so Random01 draws the first output, 41, and divides it
    // by 32767.
    SeedRandom(1);
    EXPECT_FLOAT_EQ(41.0f / 32767.0f, Random01());
}

TEST(RandomTest, Random01ReachesExactlyOneAtTheMaximum) {
    // Find a seed whose first output is 32767 (about one in 32768 are).
    uint32_t seed = 0;
    for (;; ++seed) {
        SeedRandom(seed);
        if (NextRandom() == 32767) break;
    }
    // The search has already consumed the output it was looking for, so the generator is put back
    // to just before it.
    SeedRandom(seed);
    // The divisor is 32767, the largest output, so the range includes 1. Code that scales this
    // value to an array index must allow for that.
    EXPECT_EQ(1.0f, Random01());
}

TEST(GeometryTest, ClassifyPointIsExact) {
    const Vector3 planePoint(0, 2, 0), up(0, 1, 0);
    EXPECT_EQ(PlaneSide::OnPlane, ClassifyPoint({5, 2, -3}, planePoint, up));
    EXPECT_EQ(4, static_cast<int>(ClassifyPoint({5, 2, -3}, planePoint, up)));
    // No epsilon is applied: a point 1e-30 off the plane already counts as in front or behind.
    EXPECT_EQ(PlaneSide::InFront, ClassifyPoint({0, 1e-30f, 0}, {0, 0, 0}, up));
    EXPECT_EQ(PlaneSide::Behind, ClassifyPoint({0, -1e-30f, 0}, {0, 0, 0}, up));
    EXPECT_EQ(PlaneSide::InFront, ClassifyPoint({0, 3, 0}, planePoint, up));
    EXPECT_EQ(PlaneSide::Behind, ClassifyPoint({0, 1, 0}, planePoint, up));
}

TEST(GeometryTest, RayPlaneDistanceInDirectionUnitsAndParallelSentinel) {
    // The gap is 5 but the direction has length 2, so the result is 2.5 steps of the direction,
    // not a length.
    EXPECT_FLOAT_EQ(2.5f, IntersectRayPlane({0, 10, 0}, {0, -2, 0}, {0, 5, 0}, {0, 1, 0}));
    // A plane behind the origin gives a negative distance, not a miss. Callers must compare with
    // kNoHitDistance instead of testing the sign.
    EXPECT_FLOAT_EQ(-2.5f, IntersectRayPlane({0, 10, 0}, {0, 2, 0}, {0, 5, 0}, {0, 1, 0}));
    EXPECT_EQ(-10000.0f, IntersectRayPlane({0, 10, 0}, {1, 0, 0}, {0, 5, 0}, {0, 1, 0}));
    EXPECT_EQ(kNoHitDistance, -10000.0f);
}

TEST(GeometryTest, RaySphereHitMissAndInside) {
    // The ray starts 10 before the centre and enters the sphere 2 before it, hence 8.
    EXPECT_FLOAT_EQ(8.0f, IntersectRaySphere({0, 0, -10}, {0, 0, 1}, {0, 0, 0}, 2.0));
    EXPECT_EQ(-100.0f, IntersectRaySphere({0, 5, -10}, {0, 0, 1}, {0, 0, 0}, 2.0));
    // From the centre: the first crossing lies behind the origin.
    float inside = IntersectRaySphere({0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 3.0);
    // Here −3 is a real result, so only equality with kSphereMissDistance means a miss.
    EXPECT_FLOAT_EQ(-3.0f, inside);
    EXPECT_NE(kSphereMissDistance, inside);
    // Grazing: d = 0 is a hit.
    EXPECT_FLOAT_EQ(10.0f, IntersectRaySphere({0, 2, -10}, {0, 0, 1}, {0, 0, 0}, 2.0));
}

TEST(GeometryTest, ClosestPointOnSegmentClampsToTheEnds) {
    const Vector3 a(0, 0, 0), b(10, 0, 0);
    struct Case {
        Vector3 p, expected;
    } cases[] = {
        {{-5, 3, 0}, a},
        {{15, 3, 0}, b},
        {{4, 3, 0}, {4, 0, 0}},
        {{10, 1, 0}, b},
    };
    // The foot of the perpendicular is clamped to the segment: x = −5 becomes 0, 15 becomes 10,
    // and 4 stays 4.
    for (const Case& c : cases) ExpectNear(c.expected, ClosestPointOnSegment(a, b, c.p));
}

// The result lies on the outline even for a point inside the triangle: (1, 1, 0) gives (1, 0, 0),
// not itself.
TEST(GeometryTest, ClosestPointOnTriangleTiesGoToTheEarlierEdge) {
    // Right triangle a(0,0,0) b(10,0,0) c(0,10,0): edges ab (y = 0) and ca (x = 0).
    const Vector3 a(0, 0, 0), b(10, 0, 0), c(0, 10, 0);
    // (−1, −1) lies 1.414 from a on both ab and ca: ab wins, giving a itself.
    ExpectNear(a, ClosestPointOnTriangle(a, b, c, {-1, -1, 0}));
    // Equidistant from ab and ca inside the triangle: the point on ab.
    ExpectNear({1, 0, 0}, ClosestPointOnTriangle(a, b, c, {1, 1, 0}));
    // Same point with the vertex order rotated: now ca comes first (as edge ab).
    ExpectNear({0, 1, 0}, ClosestPointOnTriangle(c, a, b, {1, 1, 0}));
    // Nearest to bc alone.
    ExpectNear({5, 5, 0}, ClosestPointOnTriangle(a, b, c, {6, 6, 0}));
}

TEST(GeometryTest, PointInTriangleWithEdgeTolerance) {
    const Vector3 a(0, 0, 0), b(10, 0, 0), c(0, 10, 0), n(0, 0, 1);
    struct Case {
        Vector3 p;
        bool inside;
    } cases[] = {
        {{2, 2, 0}, true},      {{2, 2, 5}, true},  // height above the plane does not matter
        {{5, 0, 0}, true},      {{0, 0, 0}, true},  // on an edge, on a vertex
        {{5, -0.5f, 0}, false}, {{6, 6, 0}, false}, {{-1, 5, 0}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.inside, IsPointInTriangle(k.p, n, a, b, c)) << k.p.x << "," << k.p.y;
}

TEST(GeometryTest, TriangleNormalIsUnitAndZeroForDegenerate) {
    ExpectNear({0, 0, 1}, TriangleNormal({0, 0, 0}, {4, 0, 0}, {0, 3, 0}));
    // Collinear points have a zero cross product, and the result stays zero instead of becoming
    // NaN.
    EXPECT_EQ(Vector3(), TriangleNormal({1, 1, 1}, {2, 2, 2}, {3, 3, 3}));
}

TEST(GeometryTest, FacesDirectionTable) {
    struct Case {
        Vector3 n;
        int direction;
        bool faces;
    } cases[] = {
        {{1, 1, 0}, PosX, true},     {{1, 1, 0}, PosY, true},   {{1, 1, 0}, PosZ, false},
        {{1, 1, 1}, PosZ, true},     {{-1, 0.5f, 0}, NegX, true}, {{-1, 0.5f, 0}, PosX, false},
        {{0, 0, 0}, PosX, false},    {{0, 0, 0}, NegX, false},  // zero sign is neither
        {{0, -2, 1}, NegY, true},    {{0.1f, 0.2f, -0.3f}, NegZ, true},
        {{0.1f, 0.2f, -0.3f}, PosY, false},
        {{1, 0, 0}, 6, false},       {{1, 0, 0}, -1, false},
    };
    // Only the sign of the matching component counts, not which one is largest, so (1, 1, 0) faces
    // both PosX and PosY. The directions 6 and −1 are out of range and give false.
    for (const Case& c : cases)
        EXPECT_EQ(c.faces, FacesDirection(c.n, c.direction))
            << "(" << c.n.x << "," << c.n.y << "," << c.n.z << ") dir " << c.direction;
}

TEST(GeometryTest, SegmentTouchesSphereOnlyBetweenTheEnds) {
    const Vector3 a(0, 0, 0), b(10, 0, 0);
    EXPECT_TRUE(SegmentTouchesSphere(a, b, {5, 1, 0}, 1.0f));   // exactly the radius
    EXPECT_FALSE(SegmentTouchesSphere(a, b, {5, 1.01f, 0}, 1.0f));
    // The sphere contains b, yet the foot of its centre lies at x = 11, past the end. A foot
    // exactly on the end, as in the next case, still counts.
    EXPECT_FALSE(SegmentTouchesSphere(a, b, {11, 0, 0}, 5.0f));  // reaches back over b only
    EXPECT_TRUE(SegmentTouchesSphere(a, b, {10, 0.5f, 0}, 1.0f));
}

}  // namespace
