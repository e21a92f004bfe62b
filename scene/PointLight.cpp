/*
 * Computes how strongly a light reaches a point, alone or combined with the surface's facing; n
 * must have unit length for the dot product to be a cosine.
 */
#include "scene/PointLight.h"

#include <algorithm>

void PointLight::SetName(const char* text) {
    hasName = text != nullptr;
    name = text ? text : "";
}

float PointLight::IntensityAt(const Vector3& p) const {
    float d = (position - p).Length();
    if (d > range) return 0.0f;
    return (range - d) / range;
}

uint32_t PointLight::ColourAt(const Vector3& p, const Vector3& n) const {
    Vector3 toLight = position - p;
    float d = toLight.Length();
    float c = Dot(toLight, n) / d;
    // Also rejects the light's own position (0/0).
    if (!(c >= 0.0f && c <= 1.0f)) return 0;
    // Colour 0xFF8040 with c 0.5, range 10 and d 5 gives f 0.25 and 0x3F2010; beyond the range the
    // product is negative, hence the clamp.
    float f = std::max(0.0f, c * (range - d) / range);
    uint32_t r = static_cast<uint32_t>(static_cast<float>((colour >> 16) & 0xFF) * f);
    uint32_t g = static_cast<uint32_t>(static_cast<float>((colour >> 8) & 0xFF) * f);
    uint32_t b = static_cast<uint32_t>(static_cast<float>(colour & 0xFF) * f);
    return (r << 16) | (g << 8) | b;
}
