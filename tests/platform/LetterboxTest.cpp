// The picture kept in its shape, centred with bars, in windows of any size,
// and window points mapped onto the picture's pixels.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Letterbox.h"

namespace {

using platform::LetterboxRect;
using platform::ShownRect;
using platform::WindowToPicture;

struct RectCase {
    int pictureW, pictureH, windowW, windowH;
    ShownRect expected;
};

class LetterboxRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(LetterboxRectTest, FitsCentredWithTheShapeKept) {
    const RectCase& c = GetParam();
    ShownRect r = LetterboxRect(c.pictureW, c.pictureH, c.windowW, c.windowH);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LetterboxRectTest,
    ::testing::Values(RectCase{640, 480, 640, 480, {0, 0, 640, 480}},          // shown 1:1
                      RectCase{640, 480, 1280, 1024, {0, 32, 1280, 960}},      // 5:4 screen: bars above and below
                      RectCase{1024, 768, 1280, 1024, {0, 32, 1280, 960}},
                      RectCase{1024, 768, 1920, 1080, {240, 0, 1440, 1080}},   // 16:9: bars left and right
                      RectCase{1024, 768, 1366, 768, {171, 0, 1024, 768}},     // odd leftover: the extra pixel right
                      RectCase{640, 480, 1280, 960, {0, 0, 1280, 960}},        // same shape: no bars
                      RectCase{320, 200, 1280, 1024, {0, 112, 1280, 800}},     // the 8:5 picture keeps its own shape
                      RectCase{800, 600, 801, 600, {0, 0, 800, 600}},          // rounding never overflows the window
                      RectCase{640, 480, 2560, 1441, {319, 0, 1921, 1441}},    // width rounded to the nearest pixel
                      RectCase{0, 480, 800, 600, {0, 0, 800, 600}},            // no picture size: the whole window
                      RectCase{640, 480, 0, 0, {0, 0, 0, 0}}));

TEST(LetterboxRect, NeverLeavesTheWindowAndTouchesTwoOppositeSides) {
    for (int w = 1; w <= 61; w += 3)
        for (int h = 1; h <= 61; h += 4) {
            ShownRect r = LetterboxRect(640, 480, w, h);
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.width, w);
            ASSERT_LE(r.y + r.height, h);
            ASSERT_TRUE((r.x == 0 && r.width == w) || (r.y == 0 && r.height == h)) << w << "x" << h;
            // Bars on both sides differ by one pixel at most.
            ASSERT_LE(std::abs((w - r.x - r.width) - r.x), 1);
            ASSERT_LE(std::abs((h - r.y - r.height) - r.y), 1);
        }
}

struct PointCase {
    ShownRect shown;
    int pictureW, pictureH, windowX, windowY, expectedX, expectedY;
};

class WindowToPictureTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(WindowToPictureTest, LandsOnThePixelShownThere) {
    const PointCase& c = GetParam();
    int x = -1, y = -1;
    WindowToPicture(c.shown, c.pictureW, c.pictureH, c.windowX, c.windowY, x, y);
    EXPECT_EQ(x, c.expectedX);
    EXPECT_EQ(y, c.expectedY);
}

INSTANTIATE_TEST_SUITE_P(
    Points, WindowToPictureTest,
    ::testing::Values(
        // 1:1, every point is its own pixel.
        PointCase{{0, 0, 640, 480}, 640, 480, 0, 0, 0, 0}, PointCase{{0, 0, 640, 480}, 640, 480, 639, 479, 639, 479},
        PointCase{{0, 0, 640, 480}, 640, 480, 321, 17, 321, 17},
        // Twice the size below a 32-pixel bar.
        PointCase{{0, 32, 1280, 960}, 640, 480, 0, 32, 0, 0},
        PointCase{{0, 32, 1280, 960}, 640, 480, 1279, 991, 639, 479},
        PointCase{{0, 32, 1280, 960}, 640, 480, 641, 513, 320, 240},
        // On a bar: the picture's nearest edge, also beyond the window.
        PointCase{{0, 32, 1280, 960}, 640, 480, 100, 0, 50, 0},
        PointCase{{0, 32, 1280, 960}, 640, 480, 100, 1023, 50, 479},
        PointCase{{240, 0, 1440, 1080}, 1024, 768, 10, 540, 0, 384},
        PointCase{{240, 0, 1440, 1080}, 1024, 768, 1900, 540, 1023, 384},
        PointCase{{240, 0, 1440, 1080}, 1024, 768, -50, -50, 0, 0},
        // 1.25 times: the pixel whose shown area holds the point.
        PointCase{{0, 32, 1280, 960}, 1024, 768, 640, 512, 512, 384},
        PointCase{{0, 32, 1280, 960}, 1024, 768, 4, 36, 3, 3},
        PointCase{{0, 32, 1280, 960}, 1024, 768, 5, 37, 4, 4},
        // Shown smaller than the picture (a window made small).
        PointCase{{0, 0, 320, 240}, 640, 480, 160, 120, 321, 241}));

TEST(WindowToPicture, EveryShownPixelMapsBackOntoItself) {
    // A picture pixel placed into the window (where the stick puts the
    // pointer) and read back from there is the same pixel, for every pixel of
    // a row and a column, scaled up with bars either way.
    struct Screen { int width, height; };
    for (Screen screen : {Screen{1920, 1080}, Screen{1280, 1024}, Screen{1024, 768}}) {
        const ShownRect shown = LetterboxRect(1024, 768, screen.width, screen.height);
        for (int px = 0; px < 1024; ++px) {
            int wx = -1, wy = -1;
            PictureToWindow(shown, 1024, 768, px, 0, wx, wy);
            ASSERT_GE(wx, shown.x);
            ASSERT_LT(wx, shown.x + shown.width);
            int x = -1, y = -1;
            WindowToPicture(shown, 1024, 768, wx, wy, x, y);
            ASSERT_EQ(x, px);
            ASSERT_EQ(y, 0);
        }
        for (int py = 0; py < 768; ++py) {
            int wx = -1, wy = -1;
            PictureToWindow(shown, 1024, 768, 1023, py, wx, wy);
            ASSERT_GE(wy, shown.y);
            ASSERT_LT(wy, shown.y + shown.height);
            int x = -1, y = -1;
            WindowToPicture(shown, 1024, 768, wx, wy, x, y);
            ASSERT_EQ(y, py);
            ASSERT_EQ(x, 1023);
        }
    }
}

}  // namespace
