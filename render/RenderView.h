// RenderView: the base of the views that draw scene objects.
//
// Contract:
// - A view sits in a view slot of a SceneObject (SceneObject::SetView),
//   which calls Attach with the object; RefreshView of the object calls Draw.
// - An owned view (the default) is destroyed by its object; a view whose
//   owned flag is cleared is left to whoever made it.
// - Owner() is the mesh the view draws, null until attached or when the
//   object it was attached to is not a mesh.
// - Layer textures are carried for the view's user (indices 0-19; others are
//   ignored / read as null); the view never binds them itself. LayerIndex
//   says which texture layer of the owner supplies u and v.
// - Lights: a light list summed per vertex, or else a single light.
// - The base draws nothing; Flush and Build do nothing.
//
// SetStaticPoolSize(n) before any view exists sets how many large vertex
// buffers the static views' pool holds (default 20, at most 30).
#pragma once

#include "scene/MeshObject.h"

class Texture;
class LightList;
class PointLight;
class SceneObject;

class RenderView {
public:
    static constexpr int LayerTextureCount = 20;

    RenderView() = default;
    RenderView(const RenderView&) = delete;
    RenderView& operator=(const RenderView&) = delete;

    virtual void Attach(SceneObject* newOwner) { owner = dynamic_cast<MeshObject*>(newOwner); }
    virtual void Draw() {}
    virtual ~RenderView() = default;
    virtual void Flush() {}
    virtual void Reserved() {}
    virtual void Build() {}

    bool IsOwned() const { return owned; }
    void SetOwned(bool on) { owned = on; }
    MeshObject* Owner() const { return owner; }

    void SetLayerTexture(int index, Texture* texture) {
        if (index >= 0 && index < LayerTextureCount) layerTextures[index] = texture;
    }
    Texture* GetLayerTexture(int index) const {
        return index >= 0 && index < LayerTextureCount ? layerTextures[index] : nullptr;
    }
    void SetLayerIndex(int index) { layerIndex = index; }
    int LayerIndex() const { return layerIndex; }
    void SetLights(LightList* list) { lights = list; }
    LightList* Lights() const { return lights; }
    void SetLight(PointLight* single) { light = single; }
    PointLight* Light() const { return light; }

protected:
    bool owned = true;
    MeshObject* owner = nullptr;
    Texture* layerTextures[LayerTextureCount] = {};
    int layerIndex = 0;
    LightList* lights = nullptr;
    PointLight* light = nullptr;
};

void SetStaticPoolSize(int n);
int GetStaticPoolSize();
