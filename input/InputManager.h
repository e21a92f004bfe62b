// InputManager: a once-per-frame keyboard and mouse snapshot.
//
// Contract:
// - GetInputManager() creates the one DirectInputManager on first use.
// - Initialise(instance, window) is called once by the shell; it returns
//   false when no input is available, and the game then runs without it
//   (nothing is ever down, the mouse never moves).
// - Update() takes the snapshot; call it once per tick before any query.
//   Every query answers from the last snapshot. A key or button is down in
//   it while held, and in the first snapshot after it went down even when it
//   was let go before that update: a quick press is seen exactly once.
// - Keys are asked for by the game's own key index 0..85 (KeyIndex below);
//   an index outside that range is never down and has the name "".
// - GetMotion gives the mouse counts moved between the last two updates;
//   GetButtons gives 128 for a button held down, 0 otherwise (0 left,
//   1 right, 2 middle); a null output is skipped.
// - A game controller plays beside the keyboard and mouse: its Start button
//   is the Escape key in the snapshot, and GetPad gives its left stick and
//   its two throw buttons (A or the right trigger for the left button, B or
//   the left trigger for the right one), latched as the mouse buttons are.
//   Without a controller GetPad gives a stick at rest and nothing down.
#pragma once

#include "platform/Window.h"

// The game controller's part of a snapshot.
struct PadSnapshot {
    float stickX = 0.0f;  // -1 .. 1, right positive; 0 at rest
    float stickY = 0.0f;  // -1 .. 1, down positive
    bool left = false;    // A or the right trigger
    bool right = false;   // B or the left trigger
    bool enter = false;   // A went down since the previous update
};

class InputManager {
public:
    static constexpr int kKeyCount = 86;

    InputManager() = default;
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    virtual const char* KeyName(int index);
    virtual bool AnyKeyDown();
    virtual void Activate();
    virtual void Deactivate();
    virtual void ClearMotion();
    virtual void GetButtons(int* button0, int* button1, int* button2);
    virtual void GetMotion(float& dx, float& dy);
    virtual bool IsKeyDown(int index);
    virtual bool IsKeyDownRaw(int index);
    virtual void Update();
    virtual bool Initialise(void* instance, platform::WindowHandle window) = 0;
    virtual ~InputManager() = default;
    virtual void GetPad(PadSnapshot& pad);

protected:
    bool active = true;
};

// The key indices the game asks for by name.
namespace KeyIndex {
constexpr int kT = 24;
constexpr int kO = 28;
constexpr int kEscape = 46;
}  // namespace KeyIndex

// DirectInput key code of a key index, 0 outside 0..85.
int KeyIndexToDik(int index);

InputManager* GetInputManager();
// Puts another input manager behind GetInputManager() (tests drive the game
// with scripted input); returns the previous one, which the caller owns again.
InputManager* ReplaceInputManager(InputManager* replacement);
