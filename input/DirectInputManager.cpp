/*
 * Turns the platform's keyboard, mouse and pad into one snapshot per Update, which the query
 * methods answer from without touching a device. Initialise must have created the keyboard before
 * Update does anything, and Activate and Deactivate switch the reading on and off. Within an
 * update the keyboard comes first, and a failed read ends the update there, before the pad's
 * values are taken over.
 */
#include "input/DirectInputManager.h"

#include <cstring>

bool DirectInputManager::Initialise(void* instanceHandle, platform::WindowHandle mainWindow) {
    instance = instanceHandle;
    window = mainWindow;
    // The devices read in the foreground of a window; without one there is
    // nothing to cooperate with.
    if (!window) return false;

    // The pad is no part of the DirectInput pair: a game without one plays
    // on, so its failure fails nothing.
    pad = platform::CreateGamePad();

    keyboard = platform::CreateInputDevice(platform::InputDeviceKind::Keyboard);
    if (!keyboard) return false;
    keyboard->Acquire();

    mouse = platform::CreateInputDevice(platform::InputDeviceKind::Mouse);
    if (!mouse) return false;

    std::memset(keyState, 0, sizeof keyState);
    mouse->Acquire();
    std::memset(mouseState.buttons, 0, sizeof mouseState.buttons);
    return true;
}

// Only acquires: the failed read is not repeated, so data can come at the next Update at the
// earliest. A lost device gets a second attempt.
void DirectInputManager::Reacquire(platform::InputDevice& device, platform::InputStatus status) {
    device.Acquire();
    if (status == platform::InputStatus::InputLost) device.Acquire();
}

void DirectInputManager::Update() {
    if (!keyboard) return;
    // Cleared before the active check, so an inactive manager reports no key and a pad at rest.
    std::memset(keyState, 0, sizeof keyState);
    padState = PadSnapshot{};
    if (!active) return;

    // Read every time, so that presses made while the keyboard could not be
    // read are not reported late.
    platform::PadState padRead;
    if (pad) pad->Read(padRead);

    platform::InputStatus status = keyboard->ReadKeyboard(keyState);
    if (status != platform::InputStatus::Ok) {
        Reacquire(*keyboard, status);
        return;
    }
    padState.stickX = padRead.stickX;
    padState.stickY = padRead.stickY;
    padState.left = (padRead.down & (platform::PadA | platform::PadRightTrigger)) != 0;
    padState.right = (padRead.down & (platform::PadB | platform::PadLeftTrigger)) != 0;
    // Taken from pressed rather than down, so holding A keeps left set but does not repeat enter.
    padState.enter = (padRead.pressed & platform::PadA) != 0;
    // Set after the keyboard read, which fills the same array. The high bit is the one IsKeyDown
    // tests.
    if (padRead.down & platform::PadStart) keyState[KeyIndexToDik(KeyIndex::kEscape)] |= 0x80;

    mouseState.lX = 0;
    mouseState.lY = 0;
    mouseState.buttons[0] = mouseState.buttons[1] = mouseState.buttons[2] = 0;
    if (!mouse) return;
    // Read into a local, so a failed read leaves the motion and buttons just cleared.
    platform::MouseState read;
    status = mouse->ReadMouse(read);
    if (status != platform::InputStatus::Ok) {
        Reacquire(*mouse, status);
        return;
    }
    mouseState = read;
}

bool DirectInputManager::IsKeyDown(int index) {
    int dik = KeyIndexToDik(index);
    // Code 0 stands for an index out of range and is never looked up.
    return dik != 0 && (keyState[dik] & 0x80) != 0;
}

bool DirectInputManager::IsKeyDownRaw(int index) { return IsKeyDown(index); }

bool DirectInputManager::AnyKeyDown() {
    for (std::uint8_t key : keyState) {
        if (key & 0x80) return true;
    }
    return false;
}

void DirectInputManager::GetMotion(float& dx, float& dy) {
    dx = static_cast<float>(mouseState.lX);
    dy = static_cast<float>(mouseState.lY);
}

void DirectInputManager::GetButtons(int* button0, int* button1, int* button2) {
    if (button0) *button0 = mouseState.buttons[0];
    if (button1) *button1 = mouseState.buttons[1];
    if (button2) *button2 = mouseState.buttons[2];
}

void DirectInputManager::GetPad(PadSnapshot& out) { out = padState; }

// Drops the motion of the current snapshot but keeps its buttons.
void DirectInputManager::ClearMotion() {
    mouseState.lX = 0;
    mouseState.lY = 0;
}

void DirectInputManager::Activate() {
    if (keyboard) keyboard->Acquire();
    if (mouse) mouse->Acquire();
    active = true;
}

void DirectInputManager::Deactivate() {
    if (keyboard) keyboard->Unacquire();
    if (mouse) mouse->Unacquire();
    active = false;
}
