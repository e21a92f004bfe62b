// RenderView: the views that turn a mesh (their owner) into draw calls.
//
// Contract:
// - CreateView(kind, isStatic): kind 0 solid, kind 1 textured; static views
//   keep their vertices in a shared pool of large buffers and draw their own
//   slice, dynamic views stage into a shared buffer of their class and draw
//   when it fills or on Flush. Any other kind gives a dynamic solid view.
// - Every vertex is lit on the processor: with a light list, ambient times
//   the base colour plus each light's contribution (clamped); without one,
//   the solid views use their single light; otherwise the base colour (the
//   owner's colour). The device only interpolates and modulates.
// - Users bind the texture and render states before Draw and call Flush on
//   any view of a dynamic class after their last Draw of a batch.
// - SetStaticPoolSize(n) before any view exists sets how many 64 000-vertex
//   buffers each static pool holds (default 20, clamped to 1..30).
// - SetViewDrawSuppressed(true): views and flushes stage and count but make
//   no device calls that copy or draw.
// - The shared buffers live for the whole run; the renderer releases and
//   restores the default-pool ones around a device reset.
#pragma once

#include <cstdint>

#include "scene/MeshObject.h"
#include "scene/ObjectView.h"

class LightList;
class PointLight;
class Texture;
class SceneObject;

// The vertex every view writes (position, colour, one coordinate pair).
struct ViewVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(ViewVertex) == 24);

constexpr uint32_t kViewVertexFormat = 0x142;
constexpr int kViewLayerTextures = 20;

class RenderView : public ObjectView {
public:
    static constexpr int kLayerTextureCount = kViewLayerTextures;

    RenderView() = default;

    // The view interface of scene objects: SetView calls Attach, RefreshView
    // calls Draw, an owned view is destroyed with its object.
    void Attach(SceneObject* newOwner) override { owner = dynamic_cast<MeshObject*>(newOwner); }
    void Draw() override {}
    ~RenderView() override = default;
    virtual void Flush() {}
    virtual void Build() {}

    bool IsOwned() const override { return owned; }
    void SetOwned(bool on) { owned = on; }
    // The mesh the view draws; null until attached or when the object is not a mesh.
    MeshObject* Owner() const { return owner; }

    void SetLayerTexture(int index, Texture* texture) {
        if (index >= 0 && index < kViewLayerTextures) layerTextures[index] = texture;
    }
    Texture* GetLayerTexture(int index) const {
        return index >= 0 && index < kViewLayerTextures ? layerTextures[index] : nullptr;
    }
    void SetLayerIndex(int index) { layerIndex = index; }
    int LayerIndex() const { return layerIndex; }
    void SetLights(LightList* list) { lights = list; }
    LightList* Lights() const { return lights; }
    void SetLight(PointLight* single) { light = single; }
    PointLight* Light() const { return light; }

protected:
    // The colour of a vertex at p with normal n for base colour c;
    // useSingleLight: the view may fall back to its single light.
    uint32_t VertexColour(uint32_t c, const Vector3& p, const Vector3& n, bool useSingleLight) const;
    // Writes the three vertices of face f of the owner to out, lit, with u
    // and v from the view's layer when textured.
    void WriteFace(int f, uint32_t colour, bool textured, ViewVertex* out) const;

    bool owned = true;
    MeshObject* owner = nullptr;
    Texture* layerTextures[kViewLayerTextures] = {};
    int layerIndex = 0;
    LightList* lights = nullptr;
    PointLight* light = nullptr;
};

RenderView* CreateView(int kind, bool isStatic);

// The view in slot i of an object as the render view it is; null for an
// empty slot. Only render views go into the slots of what the renderer and
// the game draw.
inline RenderView* RenderViewAt(const SceneObject& object, int slot) {
    return static_cast<RenderView*>(object.View(slot));
}

void SetStaticPoolSize(int n);
int GetStaticPoolSize();

void SetViewDrawSuppressed(bool suppressed);
bool IsViewDrawSuppressed();
