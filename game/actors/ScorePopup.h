// ScorePopup: the points scored at a spot, shown as small digits over it
// that fade out over 2 s, with a short burst of sparks at the spot.
//
// Contract:
// - The digits stand where a view straight down on the field would show the
//   point (x from -47 to 47 left to right, z from 40 to -40 top to bottom),
//   one digit 0.034 × 0.06 of the screen, reading on to the right.
// - Update(dt): alpha trunc((1 - min(age / 2, 1)) × 255); done after 2 s.
// - The sparks go to the host's spark manager (none when it is full or
//   missing), which owns them from the start: the first ones appear at once,
//   and they fade out there even after the popup is gone.
// - The digits need the game manager's overlay; the destructor removes them.
// - A popup's own block is recycled (core/Recycled.h), as are its digits'
//   and its sparks'.
#pragma once

#include <memory>

#include "game/NumberDisplay.h"
#include "core/Recycled.h"
#include "scene/Vector3.h"

class ActorHost;

class ScorePopup : public Recycled<ScorePopup> {
public:
    ScorePopup(ActorHost& host, const Vector3& position, int value);
    virtual ~ScorePopup();

    void Update(float dt);
    bool IsDone() const { return done; }
    const Vector3& Position() const { return position; }
    float Age() const { return age; }
    const NumberDisplay& Digits() const { return *digits; }

private:
    std::unique_ptr<NumberDisplay> digits;
    Vector3 position;
    float age = 0.0f;
    bool done = false;
};
