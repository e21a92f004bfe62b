/*
 * Stores lights in the first empty slot of a fixed array and destroys them together, keeping the
 * count in step.
 */
#include "scene/LightList.h"

int LightList::Add(PointLight* light) {
    if (!light) return 0;
    for (int i = 0; i < kCapacity; ++i) {
        if (!lights[i]) {
            lights[i] = light;
            return ++count;
        }
    }
    return 0;
}

void LightList::Clear() {
    for (PointLight*& light : lights) {
        delete light;
        light = nullptr;
    }
    count = 0;
}
