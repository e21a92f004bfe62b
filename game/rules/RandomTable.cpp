// The table is filled from the shared generator, so its values depend only
// on the seed.
#include "game/rules/RandomTable.h"

#include <cstdint>

#include "scene/Geometry.h"

void RandomTable::Fill(int seed) {
    SeedRandom(static_cast<uint32_t>(seed));
    for (float& value : values) value = Random01();
    position = 0;
}

float RandomTable::Next() {
    float value = values[position];
    position = position + 1 < kSize ? position + 1 : 0;
    return value;
}
