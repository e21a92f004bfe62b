/*
 * Checks the camera's view transform and box culling, the falloff and colour of point lights, and
 * the limits of a light list. Camera tests place the eye, turn the camera with Rotate or LookAt,
 * and read the result as axes or as points sent through ToView, where x runs right, y up and z
 * ahead. Light tests compare brightness with values worked out by hand.
 */
#include "scene/Camera.h"
#include "scene/LightList.h"
#include "scene/PointLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-4f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(CameraTest, FreshCameraIsIdentityWithWideFields) {
    Camera camera;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(r == c ? 1.0f : 0.0f, camera.View().m[r][c]);
    EXPECT_FLOAT_EQ(1.57f, camera.FovX());
    EXPECT_FLOAT_EQ(1.57f, camera.FovY());
}

TEST(CameraTest, ToViewAfterSetPosition) {
    Camera camera;
    camera.SetPosition(0, 0, -10);
    // View coordinates are measured from the eye: z = 0 - (-10) = 10.
    ExpectNear({0, 0, 10}, camera.ToView({0, 0, 0}));
    ExpectNear({3, 2, 11}, camera.ToView({3, 2, 1}));
    camera.Reset();
    ExpectNear({3, 2, 1}, camera.ToView({3, 2, 1}));
}

TEST(CameraTest, RotateKeepsTheEyeFixed) {
    Camera camera;
    camera.SetPosition(5, 0, 0);
    // A quarter turn about +Y makes the camera look along +X.
    camera.Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0));
    ExpectNear({1, 0, 0}, camera.Look());
    ExpectNear({0, 0, -1}, camera.Right());
    // The eye must map to the view origin after the turn too. A turn about the world origin would
    // carry it away from (5, 0, 0).
    ExpectNear({0, 0, 0}, camera.ToView({5, 0, 0}));
    ExpectNear({0, 0, 3}, camera.ToView({8, 0, 0}));
}

TEST(CameraTest, LookAtPointsTheLookAxisAtTheTarget) {
    struct Case {
        // The list includes a target straight behind and one straight up. With the look direction
        // along y, a cross product with the y axis is zero and gives no right axis.
        Vector3 eye, target;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}},   {{0, 0, 0}, {-10, 0, 0}}, {{0, 0, 0}, {0, 0, -10}},
        {{1, 50, 2}, {30, 0, 40}}, {{0, 0, 0}, {0, 10, 0}},  {{3, 4, 5}, {-20, 9, 1}},
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.SetPosition(c.eye);
        camera.LookAt(c.target);
        // The view transform keeps lengths, so the target's depth below must equal its full
        // distance from the eye.
        Vector3 expected = Unit(c.target - c.eye);
        ExpectNear(expected, camera.Look());
        ExpectNear(c.eye, camera.Position());
        // The target lies straight ahead in view space.
        Vector3 v = camera.ToView(c.target);
        EXPECT_NEAR(0.0f, v.x, 1e-3f);
        EXPECT_NEAR(0.0f, v.y, 1e-3f);
        EXPECT_NEAR((c.target - c.eye).Length(), v.z, 1e-3f);
        // Axes stay orthonormal.
        EXPECT_NEAR(0.0f, Dot(camera.Right(), camera.Up()), 1e-4f);
        EXPECT_NEAR(1.0f, camera.Up().Length(), 1e-4f);
    }
}

TEST(CameraTest, LookAtItsOwnEyeLooksAlongZ) {
    Camera camera;
    camera.SetPosition(1, 2, 3);
    // The direction to the target has zero length here and can't be normalised, so the camera must
    // fall back to +z without producing NaN.
    camera.LookAt({1, 2, 3});
    ExpectNear({0, 0, 1}, camera.Look());
    ExpectNear({0, 0, 0}, camera.ToView({1, 2, 3}));
}

TEST(CameraTest, BoxVisibleCases) {
    Camera camera;
    // The eye looks along +z from -10, so a far distance of 100 ends at z = 90. With fields of
    // about 90°, the view at depth 10 reaches about 10 to each side, which puts a box at x = 100
    // outside. The largest box has all its corners outside the view yet fills it, so testing
    // corners alone would miss it.
    camera.SetPosition(0, 0, -10);
    struct Case {
        Vector3 min, max;
        bool visible;
        const char* what;
    } cases[] = {
        {{-1, -1, -1}, {1, 1, 1}, true, "in front"},
        {{-1, -1, -30}, {1, 1, -20}, false, "behind"},
        {{-1, -1, -15}, {1, 1, 5}, true, "straddling the eye plane"},
        {{100, -1, -1}, {102, 1, 1}, false, "far to the right"},
        {{-1, 50, -1}, {1, 52, 1}, false, "far above"},
        {{-1, -1, 200}, {1, 1, 210}, false, "beyond far"},
        {{-500, -500, 0}, {500, 500, 1}, true, "larger than the view"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.visible, camera.BoxVisible(c.min, c.max, 100.0f)) << c.what;
}

TEST(PointLightTest, IntensityFallsToZeroAtTheRange) {
    PointLight light({0, 0, 0});
    light.SetRange(10.0f);
    EXPECT_FLOAT_EQ(1.0f, light.IntensityAt({0, 0, 0}));
    // The falloff is linear: 1 - 2.5 / 10 = 0.75. Past the range it stays at 0 and doesn't go
    // negative.
    EXPECT_FLOAT_EQ(0.75f, light.IntensityAt({0, 2.5f, 0}));
    EXPECT_FLOAT_EQ(0.0f, light.IntensityAt({10, 0, 0}));
    EXPECT_FLOAT_EQ(0.0f, light.IntensityAt({20, 0, 0}));
}

TEST(PointLightTest, ColourAtScalesEachChannelAndRejectsFacingAway) {
    PointLight light({0, 10, 0});
    light.SetRange(20.0f);
    light.SetColour(0x00FF8040);
    // The normal points at the light overhead, so only distance dims the first sample. Channels
    // are cut down, not rounded: 255 × 0.5 = 127.5 becomes 0x7F.
    const Vector3 up(0, 1, 0);
    // Straight below at half range, facing the light: f = 0.5.
    EXPECT_EQ(0x007F4020u, light.ColourAt({0, 0, 0}, up));
    EXPECT_EQ(0u, light.ColourAt({0, 0, 0}, {0, -1, 0}));  // facing away
    EXPECT_EQ(0u, light.ColourAt({0, -15, 0}, up));         // beyond the range
    // 45° incidence at distance √200: f = 0.7071·(20 − 14.142)/20 = 0.2071.
    EXPECT_EQ(0x00341A0Du, light.ColourAt({10, 0, 0}, up));
    // The top byte is never set.
    light.SetColour(0xFFFFFFFF);
    EXPECT_EQ(0u, light.ColourAt({0, 0, 0}, up) >> 24);
}

TEST(PointLightTest, CopyHasItsOwnName) {
    PointLight first({1, 2, 3});
    EXPECT_EQ(nullptr, first.Name());
    EXPECT_TRUE(first.Enabled());
    first.SetName("Omni01");
    first.SetRange(7.0f);
    first.SetColour(0x123456);
    PointLight copy(first);
    // Renaming the original after the copy would show through if both used one name buffer.
    first.SetName("Renamed");
    EXPECT_STREQ("Omni01", copy.Name());
    EXPECT_EQ(7.0f, copy.Range());
    EXPECT_EQ(0x123456u, copy.Colour());
    first.SetName(nullptr);
    EXPECT_EQ(nullptr, first.Name());
}

TEST(LightListTest, AddsUpToCapacityAndIgnoresNull) {
    LightList list;
    EXPECT_EQ(0, list.Add(nullptr));
    // Add returns the new count, or 0 when it refuses. A null light and one beyond kCapacity are
    // both refused and leave the count as it was.
    for (int i = 1; i <= LightList::kCapacity; ++i) EXPECT_EQ(i, list.Add(new PointLight()));
    PointLight extra;
    EXPECT_EQ(0, list.Add(&extra));
    EXPECT_EQ(LightList::kCapacity, list.Count());
    EXPECT_EQ(nullptr, list.Light(100));
    list.Clear();
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(nullptr, list.Light(0));
}

}  // namespace
