// The pad over SDL's game controller layer, played with a virtual
// controller in this process.
#include "platform/GamePad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "../support/VirtualPad.h"

namespace {

using sdl_events::VirtualPad;

// Gives each test a pad with no controller plugged in. The tests move a VirtualPad, call its
// Update() to pass the change on, and look at what Read() returns.
class GamePadTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        pad = platform::CreateGamePad();
        ASSERT_NE(pad, nullptr);
    }
    void TearDown() override {
        // The pad is released before SDL_Quit(), while the library it was created over still runs.
        pad.reset();
        SDL_Quit();
    }

    // Reading has an effect: a press is reported as new, and a quick tap as down, in one read
    // only. Tests that need several fields of one read must keep the returned state.
    platform::PadState Read() {
        platform::PadState state;
        pad->Read(state);
        return state;
    }

    std::unique_ptr<platform::GamePad> pad;
};

TEST_F(GamePadTest, ControllersAreFollowedAsTheyArePluggedInAndOut) {
    EXPECT_EQ(Read().controllers, 0);
    {
        VirtualPad first;
        EXPECT_EQ(Read().controllers, 1);
        VirtualPad second;
        EXPECT_EQ(Read().controllers, 2);
        // The first pad goes while the second stays, so the count falls to 1 and input must come
        // from the one left.
        first.Unplug();
        EXPECT_EQ(Read().controllers, 1);
        second.Button(SDL_CONTROLLER_BUTTON_B, true);
        VirtualPad::Update();
        EXPECT_EQ(Read().down, unsigned(platform::PadB)) << "the one still plugged in plays";
    }
    // Both virtual pads are gone at the end of the block, and the B that was still held must go
    // with them.
    platform::PadState state = Read();
    EXPECT_EQ(state.controllers, 0);
    EXPECT_EQ(state.down, 0u);
}

TEST_F(GamePadTest, TheStickRestsInItsDeadZoneAndReachesOneAtFullTilt) {
    VirtualPad virtualPad;
    Read();
    struct Case {
        // Raw SDL axis values, with positive y pointing down.
        Sint16 x, y;
        float stickX, stickY;
    } cases[] = {
        {0, 0, 0.0f, 0.0f},
        {3000, -3000, 0.0f, 0.0f},  // rest noise
        {32767, 0, 1.0f, 0.0f},
        {-32768, 0, -1.0f, 0.0f},
        {0, 32767, 0.0f, 1.0f},  // down
        // Half way beyond the dead zone.
        {0, Sint16(-32767 * (platform::kPadDeadZone + (1 - platform::kPadDeadZone) / 2)), 0.0f, -0.5f},
        // Corners of a square stick: as far as full tilt, not further.
        {32767, 32767, 0.7071f, 0.7071f},
    };
    // Beyond the dead zone d the tilt is stretched to run from 0 to 1: at d + (1 - d) / 2 it gives
    // 0.5. In the corner both axes are full, and shortening that to length 1 leaves 0.7071 on
    // each.
    for (const Case& c : cases) {
        virtualPad.Axis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
        virtualPad.Axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
        VirtualPad::Update();
        platform::PadState state = Read();
        EXPECT_NEAR(state.stickX, c.stickX, 2e-3) << c.x << ", " << c.y;
        EXPECT_NEAR(state.stickY, c.stickY, 2e-3) << c.x << ", " << c.y;
    }
}

// Down tells what is held or was tapped since the last read; pressed tells only what is new.
TEST_F(GamePadTest, APressBetweenTwoReadsIsSeenOnceAndAHoldEveryTime) {
    VirtualPad virtualPad;
    Read();
    // A down and up again before the read.
    virtualPad.Button(SDL_CONTROLLER_BUTTON_A, true);
    // Called after each change, so that both the down and the up are delivered before the read.
    VirtualPad::Update();
    virtualPad.Button(SDL_CONTROLLER_BUTTON_A, false);
    VirtualPad::Update();
    platform::PadState state = Read();
    EXPECT_EQ(state.down, unsigned(platform::PadA));
    EXPECT_EQ(state.pressed, unsigned(platform::PadA));
    // The tap has been reported once, and the button is up.
    state = Read();
    EXPECT_EQ(state.down, 0u);
    EXPECT_EQ(state.pressed, 0u);

    // Start held over three reads: pressed in the first only.
    virtualPad.Button(SDL_CONTROLLER_BUTTON_START, true);
    VirtualPad::Update();
    for (int read = 0; read < 3; ++read) {
        state = Read();
        EXPECT_EQ(state.down, unsigned(platform::PadStart)) << "read " << read;
        EXPECT_EQ(state.pressed, read == 0 ? unsigned(platform::PadStart) : 0u) << "read " << read;
    }
    virtualPad.Button(SDL_CONTROLLER_BUTTON_START, false);
    VirtualPad::Update();
    EXPECT_EQ(Read().down, 0u);
}

// The raw axis runs from -32768, let go, to 32767, fully pulled, so half way lies near 0: -1000
// does not count and 1000 does.
TEST_F(GamePadTest, TriggersCountWhenPulledMoreThanHalfWay) {
    VirtualPad virtualPad;
    Read();
    struct Case {
        Sint16 left, right;
        unsigned down;
    } cases[] = {
        {-32768, -32768, 0},
        {-1000, 0, 0},  // a little less than half way on both
        {1000, -32768, platform::PadLeftTrigger},
        {-32768, 32767, platform::PadRightTrigger},
        {32767, 32767, platform::PadLeftTrigger | platform::PadRightTrigger},
    };
    for (const Case& c : cases) {
        virtualPad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.left);
        virtualPad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, c.right);
        VirtualPad::Update();
        Read();  // any pull on the way is reported once
        // The second read shows what is held now, free of anything remembered from moving between
        // two rows.
        EXPECT_EQ(Read().down, c.down) << c.left << ", " << c.right;
    }

    // A quick pull between two reads.
    virtualPad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    virtualPad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    VirtualPad::Update();
    // Clears what the last row left behind, so the next read can only report the quick pull.
    Read();
    virtualPad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    VirtualPad::Update();
    virtualPad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    VirtualPad::Update();
    // The trigger is already back at rest; the pull is remembered for this read and gone in the
    // next.
    EXPECT_EQ(Read().down, unsigned(platform::PadRightTrigger));
    EXPECT_EQ(Read().down, 0u);
}

}  // namespace
