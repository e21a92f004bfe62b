/*
 * Exercises the shell's volume and intro arithmetic with no real clock: tick counts and their
 * frequency are passed in by hand. IntroAdvance turns successive readings into introElapsed on a
 * ShellState local to the test. The alpha, colour and phase-end functions are checked on values
 * given directly.
 */
#include "shell/ShellState.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellStateTest, VolumeFormulaMapsSettingsToHundredthsOfADecibel) {
    // The steps are uneven: going from 10 to 9 costs 3.97 dB, from 2 to 1 16.91 dB.
    struct Case {
        int setting;
        int volume;
    } cases[] = {{10, 0}, {5, -2527}, {1, -7109}, {0, -10000}, {9, -397}, {2, -5418}};
    for (const Case& c : cases) EXPECT_EQ(VolumeFromSetting(c.setting), c.volume) << "setting " << c.setting;
}

TEST(ShellStateTest, IntroIgnoresPassesUnderTenMillisecondsAndSkipsStalls) {
    // One tick is a microsecond, so 9999 ticks fall just short of 10 ms.
    const uint64_t hz = 1000000;
    ShellState state;
    state.introClock = 5 * hz;

    EXPECT_EQ(IntroAdvance(state, 5 * hz + 9999, hz), IntroAdvanceResult::TooSoon);
    EXPECT_EQ(state.introClock, 5 * hz) << "a pass that comes too soon keeps the clock";
    EXPECT_FLOAT_EQ(state.introElapsed, 0.0f);

    // The early pass left the clock alone, so this one measures from 5 * hz and gains the full
    // 0.02 s, not 0.010001 s.
    EXPECT_EQ(IntroAdvance(state, 5 * hz + 20000, hz), IntroAdvanceResult::Advanced);
    EXPECT_EQ(state.introClock, 5 * hz + 20000);
    EXPECT_NEAR(state.introElapsed, 0.02f, 1e-6f);

    // A 0.7 s stall moves the clock on but adds nothing: the fade resumes.
    EXPECT_EQ(IntroAdvance(state, 5 * hz + 720000, hz), IntroAdvanceResult::Stalled);
    EXPECT_EQ(state.introClock, 5 * hz + 720000);
    EXPECT_NEAR(state.introElapsed, 0.02f, 1e-6f);

    EXPECT_EQ(IntroAdvance(state, 5 * hz + 1220000, hz), IntroAdvanceResult::Advanced);
    EXPECT_NEAR(state.introElapsed, 0.52f, 1e-6f) << "exactly 0.5 s is still played";
}

TEST(ShellStateTest, IntroAfterACounterWrapUsesTheNewReadingAlone) {
    ShellState state;
    state.introClock = 900;
    // The reading is below the stored 900, so the step is 30 / 1000 = 0.03 s rather than a huge
    // unsigned difference.
    EXPECT_EQ(IntroAdvance(state, 30, 1000), IntroAdvanceResult::Advanced);
    EXPECT_NEAR(state.introElapsed, 0.03f, 1e-6f);
    EXPECT_EQ(state.introClock, 30u);
}

TEST(ShellStateTest, IntroAlphaFadesInThenOut) {
    // The 1.6 s and 1.3 s rows lie past their phase's end and show the alpha held at 255 and 0.
    struct Case {
        int phase;
        float elapsed;
        int alpha;
    } cases[] = {
        {0, 0.0f, 0},   {0, 1.0f, 178}, {0, 1.42f, 253}, {0, 1.43f, 255}, {0, 1.6f, 255},
        {1, 0.0f, 255}, {1, 0.5f, 128}, {1, 0.999f, 1},  {1, 1.0f, 0},    {1, 1.3f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntroAlpha(c.phase, c.elapsed), c.alpha) << "phase " << c.phase << " at " << c.elapsed;
    EXPECT_EQ(IntroColour(0), 0x00FFFFFFu);
    EXPECT_EQ(IntroColour(128), 0x80FFFFFFu);
    EXPECT_EQ(IntroColour(255), 0xFFFFFFFFu);
}

TEST(ShellStateTest, IntroPhasesEndAfterOneAndAHalfThenOneSecond) {
    EXPECT_FALSE(IntroPhaseOver(0, 1.5f));
    EXPECT_TRUE(IntroPhaseOver(0, 1.51f));
    EXPECT_FALSE(IntroPhaseOver(1, 1.0f));
    EXPECT_TRUE(IntroPhaseOver(1, 1.01f));
}

TEST(ShellStateTest, InitialStateMatchesTheShellsExpectations) {
    ShellState state;
    EXPECT_TRUE(state.active);
    EXPECT_TRUE(state.introRunning);
    EXPECT_FALSE(state.initialised);
    EXPECT_FALSE(state.dialogCancelled);
    EXPECT_EQ(state.screenWidth, 640);
    EXPECT_EQ(state.screenHeight, 480);
}

}  // namespace
