// GameManager: the game's state machine, time step and draw order.
//
// Contract:
// - GetGameManager() creates the one game manager on first use; it lives
//   until the process ends and owns the overlay and at most one level.
// - Tick() is called once per active loop pass after the intro. It accepts a
//   step only 0.01 s or more after the last accepted one and drops steps
//   longer than 0.5 s; holding T makes every step five times longer.
// - Draw() draws one frame without advancing anything.
// - OnMouse takes pixels of the picture (the window's mouse messages give
//   them so, scaled or not) and the button states (0/1), in a window and in
//   full screen alike. A button that went down is reported down by GetMouse
//   until the next tick has read it, even when it is up again by then.
// - A game controller plays beside the mouse: its stick moves the same
//   pointer (faster the longer it is held; the system's pointer moves with
//   it), A or the right trigger is the left button, B or the left trigger
//   the right one, Start is Escape, and A confirms the name entry as Enter
//   does.
// - State() is a bit set of the GM_ constants below.
// - The level in play is made by the level factory (SetLevelFactory).
#pragma once

#include <cstdint>
#include <memory>

#include "game/Level.h"
#include "game/OverlayManager.h"
#include "game/StickPointer.h"
#include "input/InputManager.h"
#include "platform/Window.h"
#include "scene/Vector3.h"

constexpr int GM_TRANSITION = 0x01;
constexpr int GM_MENU = 0x02;
constexpr int GM_NEXT_LEVEL = 0x04;
constexpr int GM_PLAYING = 0x10;
constexpr int GM_PAUSED = 0x20;
constexpr int GM_ENDING = 0x40;
constexpr int GM_NAME_ENTRY = 0x80;

class GameManager {
public:
    static constexpr int kLastLevel = 50;
    static constexpr int kNameLength = 9;

    GameManager();
    ~GameManager();

    bool Initialise(platform::WindowHandle window);
    void Tick();
    void Draw();
    void OnMouse(float x, float y, int left, int right);
    void GetMouse(float& x, float& y, int& left, int& right) const;
    bool IsNameEntryActive() const { return (state & GM_NAME_ENTRY) != 0; }
    void OnKey(int virtualKey);
    void OnIntroFinished();

    void StartNewGame();
    void Quit();
    void AddScore(int points) { score += points; }
    int Score() const { return score; }
    int Lives() const { return lives; }
    int LevelNumber() const { return levelNumber; }
    void AddLife();
    int FoodLeft() const;
    const char* PlayerName() const { return playerName; }
    ::Level* CurrentLevel() { return level.get(); }
    // How levels are made; without a factory a new game stays on its
    // loading picture. The shell installs the game's levels.
    void SetLevelFactory(LevelFactory factory) { levelFactory = factory; }
    Vector3 FieldExtents() const { return fieldExtents; }
    OverlayManager* Overlay() { return &overlay; }
    int State() const { return state; }

    // The clock the time step is measured with (the performance counter by
    // default); tests drive the state machine with a clock of their own.
    using CounterReader = uint64_t (*)();
    void SetClock(CounterReader counter, CounterReader frequency);
    // Headless players (the level checker) run the game without drawing it.
    void SetDrawing(bool on) { drawing = on; }

private:
    void ProcessInput(float realStep);
    void MovePointerByStick(const PadSnapshot& pad, float realStep);
    void Advance(float dt);
    void RunTransitions();
    void StartLevel(int n);
    void LatchWindowButtons(int left, int right);
    void TakeWindowButtons();
    void EndGame();
    void Pause();
    void Resume();

    platform::WindowHandle window = nullptr;
    int levelNumber = 0;
    OverlayManager overlay;
    std::unique_ptr<::Level> level;
    LevelFactory levelFactory = nullptr;
    Vector3 fieldExtents{0.0f, 0.0f, 0.0f};
    uint64_t lastClock = 0;
    int state = GM_MENU;
    char playerName[kNameLength + 1] = {};
    float mouseX = 0.5f;
    float mouseY = 0.5f;
    int leftButton = 0;
    int rightButton = 0;
    // The window's buttons: held now, and went down since the last tick.
    int heldLeft = 0;
    int heldRight = 0;
    bool pressedLeft = false;
    bool pressedRight = false;
    StickPointer stickPointer;
    float stickCarryX = 0.0f;  // window pixels the stick still owes
    float stickCarryY = 0.0f;
    float actionTimer = 0.0f;
    int pausedSprite = 0;
    int lives = 0;
    int score = 0;
    CounterReader readCounter;
    CounterReader readFrequency;
    bool drawing = true;
};

GameManager* GetGameManager();
