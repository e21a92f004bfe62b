// InputDevice: the system keyboard and mouse as immediate-state devices.
//
// Contract:
// - CreateInputDevice(kind) returns null until SDL's video subsystem is up
//   (there is no keyboard or mouse to read without it).
// - A device reads only while acquired, and it can be acquired only while
//   one of the game's windows has the keyboard focus (non-exclusive
//   foreground). When the focus goes, every device is unacquired and its
//   next read reports InputLost; later reads report NotAcquired until an
//   Acquire succeeds.
// - ReadKeyboard fills 256 bytes indexed by DirectInput key codes
//   (DIK_ values); bit 7 (0x80) is set while the key is down, and in the
//   first read after it went down even when it is up again by then (a press
//   is kept until one read has reported it); every other byte is 0.
// - ReadMouse gives the motion in mouse counts since the previous read (or
//   since the acquire), the wheel in lZ, and button bytes 0x80 / 0:
//   0 left, 1 right, 2 middle, 3 the first extra button. A button is 0x80
//   while held and in the first read after it went down, as keys are.
// - Presses made while a device is not acquired are not kept.
// - The pointer is never held in relative mode: full screen keeps the
//   desktop's mode, and the game takes the pointer's position there too.
// - Devices may be created and read on the main thread only; the events
//   they watch may be posted from any thread.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

enum class InputDeviceKind { Keyboard, Mouse };

enum class InputStatus { Ok, NotAcquired, InputLost };

struct MouseState {
    std::int32_t lX = 0;
    std::int32_t lY = 0;
    std::int32_t lZ = 0;
    std::uint8_t buttons[4] = {0, 0, 0, 0};
};

class InputDevice {
public:
    virtual ~InputDevice() = default;
    // False while none of the game's windows has the focus.
    virtual bool Acquire() = 0;
    virtual void Unacquire() = 0;
    // Keyboard devices only; a mouse device reports NotAcquired.
    virtual InputStatus ReadKeyboard(std::uint8_t keys[256]) = 0;
    // Mouse devices only; a keyboard device reports NotAcquired.
    virtual InputStatus ReadMouse(MouseState& state) = 0;
};

std::unique_ptr<InputDevice> CreateInputDevice(InputDeviceKind kind);

}  // namespace platform
