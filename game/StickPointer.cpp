#include "game/StickPointer.h"

#include <algorithm>

void StickPointer::Step(float x, float y, float seconds, float aspect, float& dx, float& dy) {
    dx = dy = 0.0f;
    if ((x == 0.0f && y == 0.0f) || seconds <= 0.0f) {
        if (x == 0.0f && y == 0.0f) held = 0.0f;
        return;
    }
    // The speed of the middle of the step, so that the distance covered does
    // not depend on how the time is cut into frames.
    float speed = std::min(kStartSpeed + kSpeedGrowth * (held + seconds * 0.5f), kTopSpeed);
    held += seconds;
    float distance = speed * seconds;
    dx = x * distance / (aspect > 0.0f ? aspect : 1.0f);
    dy = y * distance;
}
