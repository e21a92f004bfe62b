// StickPointer: turns a game controller's stick into motion of the hand
// pointer. The pointer starts slowly, so a small nudge places it precisely,
// and speeds up the longer the stick stays off its rest, so that crossing
// the screen takes little more than a second.
//
// Contract:
// - Step(x, y, seconds, aspect, dx, dy): the stick's deflection (each -1 .. 1,
//   0 at rest) held for `seconds` of real time gives the pointer's move in
//   screen fractions (dx across the width, dy down the height). The same
//   deflection moves the same number of pixels across as down on a screen
//   of `aspect` = width / height.
// - The speed, in screen heights per second at full deflection, is
//   kStartSpeed when the stick leaves its rest and grows by kSpeedGrowth per
//   second held, up to kTopSpeed; a stick back at rest starts it over.
#pragma once

class StickPointer {
public:
    static constexpr float kStartSpeed = 0.35f;
    static constexpr float kSpeedGrowth = 1.0f;
    static constexpr float kTopSpeed = 1.4f;

    void Step(float x, float y, float seconds, float aspect, float& dx, float& dy);
    // Seconds the stick has been off its rest.
    float HeldTime() const { return held; }

private:
    float held = 0.0f;
};
