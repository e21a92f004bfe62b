// ScriptedPlayer: plays the real game headless, as a person would: it
// brings the game up on the recording device with no window, moves the
// pointer and presses the buttons through the game manager's mouse input,
// and advances the game manager with a fixed clock. It picks its targets
// from what is on screen (the ants and beetles it sees walking, where they
// are heading) and aims through the level's camera; it never reads or
// changes the level's counters.
//
// Contract:
// - The current folder must hold the game's Data/ and Sounds/. A new player
//   starts the game at the main menu (intro skipped), windowed at the given
//   size, shadows off, and it draws nothing unless drawing is on. The
//   device it draws on is the one HeadlessDevice describes (by default
//   without shader programs, keeping its calls); SetShadows takes effect at
//   the next level start.
// - StartGame(level, difficulty) goes through the menu's new-game page and
//   returns once the level is in play (banner up); false when it does not
//   get there.
// - PlayLevel(style) plays until the level's outcome screen is ready:
//   Good feeds every ant it can reach and stuns every beetle it can,
//   FeedOnly throws no rocks, Idle only dismisses the banner. It returns what happened. ClickOutcome()
//   clicks past the outcome screen.
// - Every tick is `step` seconds of game time; TickCpu() collects the
//   thread CPU time of every tick the player ran.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/Vector3.h"
#include "tools/player/HeadlessGame.h"
#include "tools/player/ScriptedInput.h"

class GameManager;
class GameLevel;

namespace platform {
class RecordingDevice;
}

struct PlayResult {
    int level = 0;
    int ants = 0;
    int requiredFed = 0;
    int requiredHits = 0;
    int fed = 0;     // as the outcome screen shows them
    int hits = 0;
    int foodThrown = 0;
    int rocksThrown = 0;
    bool won = false;
    bool finished = false;  // the outcome screen came up within the time allowed
    float gameSeconds = 0.0f;
};

class ScriptedPlayer {
public:
    enum class Style { Good, FeedOnly, Idle };

    explicit ScriptedPlayer(int width = 800, int height = 600, float step = 0.02f,
                            const HeadlessDevice& device = HeadlessDevice());
    ~ScriptedPlayer();
    ScriptedPlayer(const ScriptedPlayer&) = delete;
    ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;

    void SetDrawing(bool on);
    void SetShadows(bool on);
    bool StartGame(int level, int difficulty);
    PlayResult PlayLevel(Style style, float maxSeconds = 900.0f);
    void ClickOutcome();
    // Clicks until the level-start banner has gone; false when it stays.
    bool DismissBanner();

    // One tick of the game with the current pointer and buttons.
    void Tick();
    void Run(float seconds);
    void PointAt(float x, float y);
    void Press(bool left, bool right);
    void Click(float x, float y);
    void HoldKey(int index, bool down);

    // Where a thrown piece aimed at screen point (x, y) comes down, and the
    // screen point whose throw comes down at ground point p (false when it
    // is off screen or behind the camera).
    bool AimFor(const Vector3& p, float& x, float& y) const;

    GameManager* Game() const { return game; }
    // The device the game draws on (its calls are cleared every tick).
    platform::RecordingDevice* Device() const;
    GameLevel* Level() const;
    const std::vector<int64_t>& TickCpu() const { return tickCpuNanoseconds; }
    // Forgets the tick times collected so far (a long run keeps its memory flat).
    void ForgetTickCpu() { tickCpuNanoseconds.clear(); }
    // Ticks until level n is in play (its banner up); false when it is not
    // there within maxSeconds of game time.
    bool WaitForLevel(int n, float maxSeconds = 30.0f);
    float Step() const { return step; }

private:
    void Think(PlayResult& result, bool rocks);
    bool ThrowAt(const Vector3& ground, bool food);

    ScriptedInput input;
    std::unique_ptr<HeadlessGame> headless;
    GameManager* game = nullptr;
    int width;
    int height;
    float step;
    float pointerX = 0.5f;
    float pointerY = 0.5f;
    std::vector<int64_t> tickCpuNanoseconds;
    // What the player remembers of its own throws.
    float lastFood = -10.0f;
    float lastRock = -10.0f;
    float foodAt[6] = {-10.0f, -10.0f, -10.0f, -10.0f, -10.0f, -10.0f};  // per ant slot
    float rockAt[4] = {-10.0f, -10.0f, -10.0f, -10.0f};                 // per enemy slot
    float clock = 0.0f;
};

// The median and the 99th percentile of a list of tick times, in microseconds.
void TickPercentiles(std::vector<int64_t> nanoseconds, double& median, double& p99);
