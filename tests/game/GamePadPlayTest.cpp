// A real level of the asset pack played with a game controller: SDL's
// virtual controller in this process, read by the game's own input manager
// under SDL's dummy video driver, headless.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../support/PackPlayTest.h"
#include "../support/SdlEvents.h"
#include "../support/VirtualPad.h"
#include "game/GameManager.h"
#include "game/level/GameLevel.h"
#include "input/DirectInputManager.h"
#include "tools/player/ManualClock.h"

namespace {

using sdl_events::VirtualPad;

int windowStandIn;

class GamePadPlayTest : public PackPlayTest {
protected:
    void SetUp() override {
        PackPlayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The level is brought up by the scripted player's mouse; from then on
        // the game reads the devices.
        ASSERT_TRUE(player->StartGame(1, 1));
        ASSERT_TRUE(player->DismissBanner());
        game = player->Game();
        input = std::make_unique<DirectInputManager>();
        ASSERT_TRUE(input->Initialise(nullptr, reinterpret_cast<platform::WindowHandle>(&windowStandIn)));
        previous = ReplaceInputManager(input.get());
        pad = std::make_unique<VirtualPad>();
        sdl_events::PushFocus(true);
        // In front, the first updates re-acquire the devices.
        Run(0.1);
        ASSERT_EQ(game->State(), GM_PLAYING);
    }
    void TearDown() override {
        if (previous) ReplaceInputManager(previous);
        pad.reset();
        input.reset();
        SDL_Quit();
    }

    void Tick() {
        ManualClock::Advance(0.02);
        game->Tick();
    }
    void Run(double seconds) {
        for (int i = 0; i < int(seconds / 0.02 + 0.5); ++i) Tick();
    }
    void Pointer(float& x, float& y) {
        int left = 0, right = 0;
        game->GetMouse(x, y, left, right);
    }
    // Down and up again before the game's next tick.
    void Tap(SDL_GameControllerButton button) {
        pad->Button(button, true);
        VirtualPad::Update();
        pad->Button(button, false);
        VirtualPad::Update();
    }

    GameManager* game = nullptr;
    std::unique_ptr<DirectInputManager> input;
    InputManager* previous = nullptr;
    std::unique_ptr<VirtualPad> pad;
};

TEST_F(GamePadPlayTest, TheStickMovesThePointerFasterTheLongerItIsHeld) {
    float x0 = 0, y0 = 0;
    Pointer(x0, y0);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, 16000);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Run(0.3);
    Pointer(x1, y1);
    Run(0.3);
    Pointer(x2, y2);
    EXPECT_LT(x1, x0 - 0.02f) << "left";
    EXPECT_GT(y1, y0) << "and down";
    EXPECT_GT(x1 - x2, x0 - x1) << "the second stretch covers more";

    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Run(0.2);
    float x3 = 0, y3 = 0;
    Pointer(x3, y3);
    Run(0.5);
    float x4 = 0, y4 = 0;
    Pointer(x4, y4);
    EXPECT_EQ(x4, x3) << "at rest the pointer stays";
    EXPECT_EQ(y4, y3);
}

TEST_F(GamePadPlayTest, EachQuickPressOfAThrowsOnePieceOfFood) {
    Run(0.6);  // the first throw of a level waits half a second
    const int before = game->FoodLeft();
    ASSERT_GT(before, 3);
    for (int press = 1; press <= 3; ++press) {
        Tap(SDL_CONTROLLER_BUTTON_A);
        Tick();
        EXPECT_EQ(game->FoodLeft(), before - press) << "press " << press;
        Run(0.6);
        EXPECT_EQ(game->FoodLeft(), before - press) << "one press, one piece";
    }
}

TEST_F(GamePadPlayTest, StartPausesAndAResumes) {
    Run(1.1);  // pausing waits a second after the last action
    Tap(SDL_CONTROLLER_BUTTON_START);
    Tick();
    EXPECT_EQ(game->State(), GM_PLAYING | GM_PAUSED);
    Run(1.1);
    EXPECT_EQ(game->State(), GM_PLAYING | GM_PAUSED) << "a tap pauses once";
    Tap(SDL_CONTROLLER_BUTTON_A);
    Tick();
    EXPECT_EQ(game->State(), GM_PLAYING);
}

}  // namespace
