// SceneObject: the base of every object in a scene (meshes, groups, sprites).
//
// Contract (the shell's share; the scene module adds the class tree):
// - SetColour(argb) sets the object's colour (groups forward it to members).
#pragma once

#include <cstdint>

class SceneObject {
public:
    virtual ~SceneObject() = default;
    virtual void SetColour(uint32_t argb) { colour = argb; }
    uint32_t colour = 0xFFFFFFFF;
};
