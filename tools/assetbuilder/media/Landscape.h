// Landscape: the painted field scenes behind the title, the menu and the
// loading pictures.
//
// Contract: DrawField paints a whole canvas (opaque) from a Mood; the same
// mood always gives the same picture. `horizon` is the fraction of the
// height where the far hills meet the sky.
#pragma once

#include <cstdint>

#include "tools/assetbuilder/media/Paint.h"

namespace art {

struct Mood {
    paint::Col skyTop, skyLow, sun;
    paint::Col farHill, nearHill, meadow, meadowDark;
    paint::Col foliage;  // tree crowns
    paint::Col flowers[3];
    float sunX = 0.78f, sunY = 0.18f;
    float horizon = 0.42f;
    float haze = 0.0f;  // morning mist over the hills
    bool snow = false;
    uint32_t seed = 1;
    bool path = true;  // a dirt track with marching ants
};

Mood SunnyMood();
Mood EveningMood();
Mood AutumnMood();
Mood MistyMood();
Mood FrostMood();

void DrawField(Canvas& c, const Mood& mood);

}  // namespace art
