// HeadlessGame: the real game brought up with no window, as the scripted
// player and the game-flow tests run it: windowed settings, the given input
// in place of the devices', the recording device behind the renderer at the
// given size, and the manual clock.
//
// Contract:
// - The constructor does all that but start the game manager, so the caller
//   may still set it up (level factory, drawing); Start() then initialises
//   it and skips the intro, leaving the game at the main menu.
// - The destructor releases the renderer's device with every object made on
//   it, puts the previous input manager back and takes the recording system
//   away; the game manager itself, a process-wide singleton, stays, and a
//   new HeadlessGame brings it up again on a new device.
// - Device() is the recording device the renderer draws on. By default it
//   offers no shader programs and keeps every call; HeadlessDevice can make
//   it offer programs as a GL 2.1 device does (so scenes take the folded
//   path) and keep no calls (so drawing costs the heap nothing of its own).
#pragma once

class GameManager;
class InputManager;

namespace platform {
class RecordingDevice;
class RecordingSystem;
}

// What the recording device the game draws on offers and keeps.
struct HeadlessDevice {
    // Shader programs of version 120 with every texture stage, as a GL 2.1
    // device gives them; without, the device offers none.
    bool shaders = false;
    // Whether the device keeps its calls for a test to look at.
    bool keepCalls = true;
};

class HeadlessGame {
public:
    HeadlessGame(InputManager& input, int width, int height, const HeadlessDevice& device = HeadlessDevice());
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    void Start();

    GameManager* Game() const { return game; }
    platform::RecordingDevice* Device() const;

private:
    InputManager* previousInput = nullptr;
    platform::RecordingSystem* system = nullptr;
    GameManager* game = nullptr;
};
