// Support for the game-flow tests: a working folder with level tables, a
// clock the test advances by hand and scripted keyboard and mouse input.
//
// The game's services are process-wide singletons; CTest runs every test in
// a process of its own, so each test starts from a fresh game.
#pragma once

#include <cstdint>
#include <set>

#include "../support/TempDir.h"
#include "core/Settings.h"
#include "game/GameManager.h"
#include "input/InputManager.h"

namespace platform {
class RecordingSystem;
class RecordingDevice;
}

class ScriptedInput : public InputManager {
public:
    bool Initialise(void*, platform::WindowHandle) override { return true; }
    void Update() override {}
    bool IsKeyDown(int index) override { return keys.count(index) != 0; }
    bool IsKeyDownRaw(int index) override { return IsKeyDown(index); }
    void GetMotion(float& dx, float& dy) override {
        dx = motionX;
        dy = motionY;
    }
    void GetButtons(int* b0, int* b1, int* b2) override {
        if (b0) *b0 = left ? 128 : 0;
        if (b1) *b1 = right ? 128 : 0;
        if (b2) *b2 = 0;
    }

    std::set<int> keys;
    float motionX = 0.0f;
    float motionY = 0.0f;
    bool left = false;
    bool right = false;
};

class TestClock {
public:
    static constexpr uint64_t Frequency = 1000000;
    static uint64_t now;
    static uint64_t Counter() { return now; }
    static uint64_t ReadFrequency() { return Frequency; }
    static void Advance(double seconds) { now += uint64_t(seconds * double(Frequency) + 0.5); }
};

// An overlay sprite's place on screen in fractions of its width and height
// (0 at the left and top), from the sprite's clip-space bounds. A sprite
// that does not exist fails the test and gives an empty rectangle.
struct ScreenRect {
    float left, top, right, bottom;
};
ScreenRect PlaceOf(int id);

// A fresh game in a temporary folder: windowed 800 x 600 settings, level
// tables whose scenes name the given kinds, scripted input, the test clock.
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
    InputManager* previousInput = nullptr;
    platform::RecordingSystem* system = nullptr;
};
