// DirectInputManager: the input manager over the platform's keyboard and
// mouse devices (platform/InputDevice.h).
//
// Contract, beyond InputManager's:
// - Initialise fails without a window or when a device cannot be created;
//   the devices made so far stay, and Update does nothing without a keyboard.
// - While the game's window is not in front the devices cannot be read:
//   the snapshot has no key and no button down and no motion. The first
//   Update after the window comes back re-acquires them and may still report
//   nothing; the next one reads normally.
// - The game controllers are opened by Initialise (when SDL's controller
//   support can come up) and followed as they are plugged in and out; the
//   pad is read with the keyboard, and gives nothing when the keyboard
//   cannot be read.
#pragma once

#include <cstdint>
#include <memory>

#include "input/InputManager.h"
#include "platform/GamePad.h"
#include "platform/InputDevice.h"

class DirectInputManager : public InputManager {
public:
    DirectInputManager() = default;
    ~DirectInputManager() override = default;

    bool AnyKeyDown() override;
    void Activate() override;
    void Deactivate() override;
    void ClearMotion() override;
    void GetButtons(int* button0, int* button1, int* button2) override;
    void GetMotion(float& dx, float& dy) override;
    bool IsKeyDown(int index) override;
    bool IsKeyDownRaw(int index) override;
    void Update() override;
    bool Initialise(void* instance, platform::WindowHandle window) override;
    void GetPad(PadSnapshot& out) override;

private:
    void Reacquire(platform::InputDevice& device, platform::InputStatus status);

    void* instance = nullptr;
    platform::WindowHandle window = nullptr;
    std::unique_ptr<platform::InputDevice> keyboard;
    std::uint8_t keyState[256] = {};
    platform::MouseState mouseState;
    std::unique_ptr<platform::InputDevice> mouse;
    std::unique_ptr<platform::GamePad> pad;
    PadSnapshot padState;
};
