// Support for the game-flow tests: a working folder with level tables, a
// clock the test advances by hand and scripted keyboard and mouse input.
//
// The game's services are process-wide singletons; CTest runs every test in
// a process of its own, so each test starts from a fresh game.
#pragma once

#include <memory>

#include "../support/TempDir.h"
#include "core/Settings.h"
#include "game/GameManager.h"
#include "tools/player/HeadlessGame.h"
#include "tools/player/ScriptedInput.h"

namespace platform {
class RecordingDevice;
}

// An overlay sprite's place on screen in fractions of its width and height
// (0 at the left and top), from the sprite's clip-space bounds. A sprite
// that does not exist fails the test and gives an empty rectangle.
struct ScreenRect {
    float left, top, right, bottom;
};
ScreenRect PlaceOf(int id);

// A fresh game in a temporary folder: windowed 800 x 600 settings, level
// tables whose scenes name the given kinds, scripted input, the manual clock.
class GameFixture {
public:
    GameFixture();
    ~GameFixture();

    // Runs one accepted tick of `seconds` (0.01 .. 0.5).
    void Tick(double seconds);
    // Ticks in steps of 0.05 s for `seconds` in all.
    void Run(double seconds);
    // Moves the pointer to screen fractions (windowed: through OnMouse).
    void PointAt(float x, float y, bool leftDown = false);
    void Click(float x, float y);

    // The recording device the renderer draws on.
    platform::RecordingDevice* Device() const;

    TempDir folder;
    ScriptedInput input;
    GameManager* game = nullptr;

private:
    std::unique_ptr<HeadlessGame> headless;
};
