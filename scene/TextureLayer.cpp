/*
 * Copies a name and per-vertex coordinates into the layer; the constructor goes through the same
 * two setters that later changes use.
 */
#include "scene/TextureLayer.h"

TextureLayer::TextureLayer(const char* textureName, const float* newU, const float* newV, int count) {
    SetName(textureName);
    SetCoordinates(newU, newV, count);
}

void TextureLayer::SetName(const char* textureName) {
    hasName = textureName != nullptr;
    name = textureName ? textureName : "";
}

void TextureLayer::SetCoordinates(const float* newU, const float* newV, int count) {
    if (count < 0) count = 0;
    // Zeroing comes first, so newU and newV must not point into this layer's own arrays.
    u.assign(count, 0.0f);
    v.assign(count, 0.0f);
    for (int i = 0; i < count; ++i) {
        if (newU) u[i] = newU[i];
        if (newV) v[i] = newV[i];
    }
}
