// LightList: up to 100 point lights and the ambient colour they are summed
// with.
//
// Contract:
// - The list owns its lights: Clear() and the destructor destroy them.
// - Add(light) returns the new count, or 0 (and takes nothing) for a null
//   light or when 100 lights are present.
// - Light(i) is null for empty slots and for i outside 0-99.
#pragma once

#include "scene/PointLight.h"

#include <cstdint>

class LightList {
public:
    static constexpr int kCapacity = 100;

    LightList() = default;
    LightList(const LightList&) = delete;
    LightList& operator=(const LightList&) = delete;
    ~LightList() { Clear(); }

    int Add(PointLight* light);
    void Clear();
    int Count() const { return count; }
    PointLight* Light(int i) const { return i >= 0 && i < kCapacity ? lights[i] : nullptr; }
    uint32_t Ambient() const { return ambient; }
    void SetAmbient(uint32_t colour) { ambient = colour; }

private:
    PointLight* lights[kCapacity] = {};
    int count = 0;
    uint32_t ambient = 0;
};
