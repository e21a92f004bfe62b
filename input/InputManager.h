// InputManager: a once-per-frame keyboard and mouse snapshot.
//
// Contract:
// - GetInputManager() creates the one DirectInputManager on first use.
// - Initialise(instance, window) is called once by the shell; it returns
//   false when no input is available, and the game then runs without it
//   (nothing is ever down, the mouse never moves).
// - Update() takes the snapshot; call it once per tick before any query.
//   Every query answers from the last snapshot: a key pressed and released
//   between two updates is never seen.
// - Keys are asked for by the game's own key index 0..85 (KeyIndex below);
//   an index outside that range is never down and has the name "".
// - GetMotion gives the mouse counts moved between the last two updates;
//   GetButtons gives 128 for a button held down, 0 otherwise (0 left,
//   1 right, 2 middle); a null output is skipped.
#pragma once

#include "platform/Window.h"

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
