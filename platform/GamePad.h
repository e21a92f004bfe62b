// GamePad: the game controllers plugged in, read together as one pad.
//
// Contract:
// - CreateGamePad() brings SDL's game controller support up and returns
//   null when it cannot. Controllers may come and go at any time: each Read
//   opens those plugged in since the last one and lets go of those pulled out.
// - Read fills a PadState from all open controllers together: the left stick
//   with the largest deflection, and every button or trigger that is down on
//   any of them.
// - The stick is in -1 .. 1 on each axis (right and down positive) with the
//   rest position's noise taken out: inside the dead zone it is exactly 0,
//   beyond it the deflection grows from 0 to 1 at full tilt.
// - A button (or a trigger pulled more than half way) is in `down` while
//   held and in the first read after it went down even when it is let go
//   again by then; `pressed` has only the ones that went down since the last
//   read. Presses made before a controller was opened are not seen.
// - Read on the main thread only; the events it watches may come from any.
#pragma once

#include <memory>

namespace platform {

enum PadButton : unsigned {
    PadA = 1u << 0,
    PadB = 1u << 1,
    PadStart = 1u << 2,
    PadLeftTrigger = 1u << 3,
    PadRightTrigger = 1u << 4,
};

struct PadState {
    float stickX = 0.0f;
    float stickY = 0.0f;
    unsigned down = 0;     // PadButton bits
    unsigned pressed = 0;  // PadButton bits
    int controllers = 0;   // how many are open
};

class GamePad {
public:
    virtual ~GamePad() = default;
    virtual void Read(PadState& state) = 0;
};

std::unique_ptr<GamePad> CreateGamePad();

// Part of the stick's travel, from the centre, that counts as rest.
constexpr float kPadDeadZone = 0.24f;

}  // namespace platform
