// SceneRenderer: draws a scene with multi-pass lighting masked by stencil
// shadow volumes.
//
// Contract:
// - Draw() runs one frame of the scene, in this order: camera and depth
//   bias 0; culling of every object against the camera (box test, reach
//   2 × scene size); an ambient pass (view 0 of lit objects, view 30 of the
//   others, each object's colour scaled by the ambient colour while it is
//   drawn); then per enabled light i: its shadow volumes into the stencil
//   buffer (when shadows are on), an additive pass of view 0 (lit objects,
//   with light i alone) or view 31 + i (static objects without a lightmap
//   view 6 + i), the lightmap views 6 + i, and a stencil clear; finally the
//   texture pass multiplies the result by view 2's texture (blend DestColor
//   / SrcColor, depth bias 2 + the number of enabled lights, each pixel
//   blended once through the stencil).
// - Textured passes bind each texture once: the objects are drawn grouped
//   by their view's layer-0 texture; objects whose view carries no texture
//   are not drawn there. Every solid batch goes through one shared staging
//   buffer and is flushed before the states change.
// - Lights are those of the scene's light list at Prepare(), up to the
//   count it had then; disabled lights add no pass and no bias.
// - Views borrowed for a pass get their lights and single light back
//   afterwards; objects get their colour back.
// - Without a stencil buffer the renderer's presets leave the stencil
//   alone, so every light pass lights everything.
// - This is the reference. Unless ReferenceScenePasses() is set, Draw()
//   first offers the frame to the folded path (render/FoldedSceneRenderer.h),
//   which draws the same picture in one shading pass per object where the
//   device has shader programs; the passes above run when it declines.
// - ObjectMark(i) after a Draw: 255 for an object culled this frame,
//   otherwise the number of the last textured pass that drew it (0: none;
//   the folded path leaves 0 on every visible object).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class DrawableScene;
class FoldedSceneRenderer;
class LightList;
class VorelViewDXSolid;
class VorelViewDXTextured1;
class RenderView;

class SceneRenderer {
public:
    explicit SceneRenderer(DrawableScene* scene);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void SetShadows(bool on) { shadows = on ? 1 : 0; }
    bool Shadows() const { return shadows != 0; }
    void Prepare();
    void Draw();

    int LightCount() const { return lightCount; }
    uint8_t ObjectMark(int i) const;

    static constexpr uint8_t kNotVisible = 255;

    // Light `light`'s volumes of sample `sample` into the stencil buffer:
    // front faces, then back faces, counting where they fail the depth test.
    void DrawShadowVolumes(int light, int sample);
    // Whether the last Draw went through the folded path.
    bool DrewFolded() const { return drewFolded; }
    // The folded path (null before the first Draw that offered it a frame).
    const FoldedSceneRenderer* Folded() const { return folded.get(); }
    FoldedSceneRenderer* Folded() { return folded.get(); }

private:
    void LightingPasses();
    void AmbientPass();
    void TexturePass();
    void DrawBatched(RenderView* flusher, int slot, int layer, int stage);
    bool Visible(int i) const { return i < static_cast<int>(objectMarks.size()) && objectMarks[i] != kNotVisible; }

    DrawableScene* scene;
    LightList* lights = nullptr;
    uint8_t shadows = 1;
    int lightCount = 0;
    VorelViewDXSolid* solidFlusher = nullptr;
    VorelViewDXTextured1* texturedFlusher = nullptr;
    std::vector<uint8_t> objectMarks;
    uint8_t passStamp = 0;
    std::unique_ptr<FoldedSceneRenderer> folded;
    bool drewFolded = false;
};

// Which way scenes are drawn: the folded path where the device offers it
// (the default), or always the reference passes.
void SetReferenceScenePasses(bool on);
bool ReferenceScenePasses();
