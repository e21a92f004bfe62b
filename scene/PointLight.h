// PointLight: a light with a position, a range and a colour (0x00RRGGBB).
//
// Contract:
// - IntensityAt(p) falls linearly from 1 at the light to 0 at the range and
//   stays 0 beyond it.
// - ColourAt(p, n) is the colour scaled by the facing (cosine between n and
//   the direction to the light) and the distance falloff; 0 (top byte too)
//   for surfaces facing away or out of range.
// - Copies carry their own copy of the name. A new light is enabled, has no
//   name, colour 0 and range 0 until the scene file sets them.
#pragma once

#include "scene/Vector3.h"

#include <cstdint>
#include <string>

class PointLight {
public:
    PointLight() = default;
    explicit PointLight(const Vector3& p) : position(p) {}
    PointLight(const PointLight&) = default;
    PointLight& operator=(const PointLight&) = default;
    virtual ~PointLight() = default;

    virtual float IntensityAt(const Vector3& p) const;
    virtual uint32_t ColourAt(const Vector3& p, const Vector3& n) const;

    const Vector3& Position() const { return position; }
    void SetPosition(const Vector3& p) { position = p; }
    float Range() const { return range; }
    void SetRange(float r) { range = r; }
    uint32_t Colour() const { return colour; }
    void SetColour(uint32_t rgb) { colour = rgb; }
    // Null when the light has no name.
    const char* Name() const { return hasName ? name.c_str() : nullptr; }
    // Copies the text; null clears the name.
    void SetName(const char* text);
    bool Enabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }

private:
    Vector3 position;
    float range = 0.0f;
    uint32_t colour = 0;
    std::string name;
    bool hasName = false;
    bool enabled = true;
};
