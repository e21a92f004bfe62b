// The stick's pointer speed: slow at first, faster the longer it is held.
#include "game/StickPointer.h"

#include <gtest/gtest.h>

namespace {

// Distance the pointer covers, in screen heights, with the stick at full
// tilt for `seconds`, cut into steps of `step`.
float Covered(StickPointer& pointer, float seconds, float step) {
    float total = 0.0f;
    const int steps = int(seconds / step + 0.5f);
    for (int i = 0; i < steps; ++i) {
        float dx = 0, dy = 0;
        pointer.Step(0.0f, 1.0f, step, 4.0f / 3.0f, dx, dy);
        total += dy;
    }
    return total;
}

TEST(StickPointerTest, TheLongerTheStickIsHeldTheFasterThePointer) {
    StickPointer pointer;
    float first = Covered(pointer, 0.25f, 0.025f);
    float second = Covered(pointer, 0.25f, 0.025f);
    float third = Covered(pointer, 0.25f, 0.025f);
    EXPECT_GT(first, 0.05f) << "a fresh push moves at once";
    EXPECT_GT(second, first * 1.2f);
    EXPECT_GT(third, second * 1.1f);
    // At top speed it grows no more.
    Covered(pointer, 2.0f, 0.025f);
    float late = Covered(pointer, 0.25f, 0.025f);
    EXPECT_NEAR(late, Covered(pointer, 0.25f, 0.025f), 1e-5f);
    EXPECT_NEAR(late, StickPointer::kTopSpeed * 0.25f, 1e-4f);
    // Across the screen from one side to the other takes little more than a
    // second from rest.
    StickPointer fresh;
    EXPECT_GT(Covered(fresh, 1.2f, 0.025f), 1.0f);
}

TEST(StickPointerTest, AtRestItStopsAndStartsSlowAgain) {
    StickPointer pointer;
    float first = Covered(pointer, 0.25f, 0.02f);
    Covered(pointer, 1.0f, 0.02f);
    float dx = 1, dy = 1;
    pointer.Step(0.0f, 0.0f, 0.02f, 4.0f / 3.0f, dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
    EXPECT_EQ(pointer.HeldTime(), 0.0f);
    EXPECT_NEAR(Covered(pointer, 0.25f, 0.02f), first, 1e-5f);
}

TEST(StickPointerTest, DistanceDoesNotDependOnTheFrameRate) {
    // 4 frames a second or 100: the pointer ends in the same place.
    for (float seconds : {0.5f, 1.0f, 2.0f}) {
        StickPointer slow, fast;
        EXPECT_NEAR(Covered(slow, seconds, 0.25f), Covered(fast, seconds, 0.01f), 0.01f) << seconds;
    }
}

TEST(StickPointerTest, PixelsAcrossAndDownMatchAndDeflectionScales) {
    StickPointer a, b;
    float dx = 0, dy = 0, hx = 0, hy = 0;
    a.Step(1.0f, -1.0f, 0.1f, 4.0f / 3.0f, dx, dy);
    b.Step(0.5f, 0.0f, 0.1f, 4.0f / 3.0f, hx, hy);
    // 800 x 600: as many pixels right as up.
    EXPECT_NEAR(dx * 800, -dy * 600, 1e-3f);
    EXPECT_NEAR(hx, dx / 2, 1e-6f);
    EXPECT_EQ(hy, 0.0f);
}

}  // namespace
