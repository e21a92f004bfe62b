/*
 * Builds a frame as a sum of light that the textures then multiply: an opaque ambient layer, one
 * additive layer per light masked by the stencil, and the texture layer last. Prepare takes the
 * light list and its count, and Draw relies on them without refreshing them. Draw culls into
 * objectMarks, which the passes read to skip objects and DrawBatched stamps to draw each object
 * once per pass. Dynamic views stage into a buffer shared by their class, so the two flushers,
 * which have no mesh of their own, can send out what other views staged; this has to happen before
 * device states change.
 */
#include "render/SceneRenderer.h"

#include <cmath>

#include "render/DrawableScene.h"
#include "render/FoldedSceneRenderer.h"
#include "render/RenderMesh.h"
#include "render/RenderView.h"
#include "render/Renderer.h"
#include "render/ShadowVolume.h"
#include "render/VorelViewDXSolid.h"
#include "render/VorelViewDXTextured1.h"
#include "scene/Camera.h"
#include "scene/LightList.h"
#include "scene/PointLight.h"

namespace {

constexpr uint32_t kShadowVolumeColour = 0x646464;

// c scaled channel by channel by a (alpha kept from c).
uint32_t Scaled(uint32_t c, uint32_t a) {
    // The shift by 8 divides by 256, not 255, so full ambient still darkens slightly: 255 * 255 >>
    // 8 is 254, and 200 * 128 >> 8 is 100.
    uint32_t result = c & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t channel = (((c >> shift) & 0xFFu) * ((a >> shift) & 0xFFu)) >> 8;
        result |= channel << shift;
    }
    return result;
}

// Whether every point of the box lies beyond the light's range, where its
// colour is exactly zero (the falloff reaches 0 at the range and is clamped
// there). The margin covers the rounding of the per-vertex distance. A light
// without a positive, finite range lights at any distance.
bool BeyondRange(const PointLight& light, const Vector3& boxMin, const Vector3& boxMax) {
    const double range = light.Range();
    // Written as a negated comparison so that a NaN range also counts as unlimited and the light
    // is kept.
    if (!(range > 0.0) || !std::isfinite(range)) return false;
    const Vector3& p = light.Position();
    auto gap = [](double v, double low, double high) { return v < low ? low - v : v > high ? v - high : 0.0; };
    const double gx = gap(p.x, boxMin.x, boxMax.x);
    const double gy = gap(p.y, boxMin.y, boxMax.y);
    const double gz = gap(p.z, boxMin.z, boxMax.z);
    const double reach = range * (1.0 + 1e-4) + 1e-4;
    // Squared lengths avoid a root. With range 10 the reach is 10.0011; gaps of 6, 8 and 0 give
    // 100 against about 100.02, so a box exactly at the range is still drawn.
    return gx * gx + gy * gy + gz * gz > reach * reach;
}

// Lends a view to one pass: it loses its lights (and takes `single`) while
// drawn, and gets back what it had.
class BorrowedView {
public:
    // The view must not be null. The initialisers save its lights before the body replaces them;
    // without a light list the view falls back to the single light, or to the plain base colour
    // when that is null.
    BorrowedView(RenderView* v, PointLight* single) : view(v), lights(v->Lights()), light(v->Light()) {
        view->SetLights(nullptr);
        view->SetLight(single);
    }
    ~BorrowedView() {
        view->SetLights(lights);
        view->SetLight(light);
    }
    BorrowedView(const BorrowedView&) = delete;
    BorrowedView& operator=(const BorrowedView&) = delete;

private:
    RenderView* view;
    LightList* lights;
    PointLight* light;
};

bool referencePasses = false;

}  // namespace

// One switch for all scene renderers, read at each Draw, so a change takes effect with the next
// frame.
void SetReferenceScenePasses(bool on) { referencePasses = on; }
bool ReferenceScenePasses() { return referencePasses; }

// The casts rely on CreateView giving a dynamic solid view for kind 0 and a dynamic textured one
// for kind 1. This object owns both and deletes them itself.
SceneRenderer::SceneRenderer(DrawableScene* owner)
    : scene(owner),
      solidFlusher(static_cast<VorelViewDXSolid*>(CreateView(0, false))),
      texturedFlusher(static_cast<VorelViewDXTextured1*>(CreateView(1, false))) {}

SceneRenderer::~SceneRenderer() {
    delete solidFlusher;
    delete texturedFlusher;
}

// Run this again when the scene's light list is replaced or its count changes. Until the first
// call the reference passes scale every ambient colour to black and add no light.
void SceneRenderer::Prepare() {
    lights = scene ? scene->GetLights() : nullptr;
    lightCount = lights ? lights->Count() : 0;
}

uint8_t SceneRenderer::ObjectMark(int i) const {
    return i >= 0 && i < static_cast<int>(objectMarks.size()) ? objectMarks[i] : kNotVisible;
}

void SceneRenderer::Draw() {
    if (!scene) return;
    Renderer* renderer = GetRenderer();
    Camera* camera = scene->GetCamera();
    renderer->SetCamera(camera);
    renderer->SetDepthBias(0);

    const int count = scene->ObjectCount();
    // Doubling leaves room to grow: 10 objects give 20 marks, and the next allocation comes when
    // the count reaches 20.
    if (count >= static_cast<int>(objectMarks.size())) objectMarks.assign(static_cast<size_t>(count) * 2, 0);
    const float reach = 2.0f * scene->GetSceneSize();
    for (int i = 0; i < count; ++i) {
        const RenderMesh* object = scene->Object(i);
        const bool visible = object && (!camera || camera->BoxVisible(*object, reach));
        // A null object is marked as culled too, which is why the passes may use Object(i) without
        // a null check once Visible(i) holds.
        objectMarks[i] = visible ? 0 : kNotVisible;
    }
    // Starts at 1 because a mark of 0 means not yet drawn by a textured pass.
    passStamp = 1;

    drewFolded = false;
    // The renderer may have left the last frame in the back buffer for the
    // folded path to draw over; anything else starts from a cleared one.
    const bool targetsKept = renderer->TakeKeptTargets();
    if (!referencePasses) {
        if (!folded) folded = std::make_unique<FoldedSceneRenderer>(scene, this);
        drewFolded = folded->Draw(objectMarks, shadows != 0, targetsKept);
    }
    // Kept targets were not cleared by BeginFrame, so the reference passes would otherwise test
    // against the last frame's depth.
    if (!drewFolded && targetsKept) renderer->ClearTargets();
    if (drewFolded) {
        renderer->SetStageTexture(0, nullptr);
        renderer->SetDepthBias(0);
        return;
    }

    LightingPasses();
    TexturePass();
    renderer->SetStageTexture(0, nullptr);
    renderer->SetDepthBias(0);
}

// Draws the objects of one slot grouped by texture. With textures A, B, A, B it binds A for
// objects 0 and 2, then B for 1 and 3. Objects already stamped in this pass yield no texture, so
// the search moves on to the next group.
void SceneRenderer::DrawBatched(RenderView* flusher, int slot, int layer, int stage) {
    Renderer* renderer = GetRenderer();
    const int count = scene->ObjectCount();
    auto textureOf = [&](int k) -> Texture* {
        if (!Visible(k) || objectMarks[k] == passStamp) return nullptr;
        RenderMesh* object = scene->Object(k);
        RenderView* view = object ? RenderViewAt(*object, slot) : nullptr;
        return view ? view->GetLayerTexture(layer) : nullptr;
    };

    Texture* last = nullptr;
    int i = 0;
    for (;;) {
        int j = i;
        Texture* texture = nullptr;
        for (; j < count; ++j) {
            texture = textureOf(j);
            if (texture && texture != last) break;
        }
        if (j >= count) break;
        // Staged triangles are drawn with whatever texture is bound at the flush, so the previous
        // group must go out before the new texture is bound.
        flusher->Flush();
        renderer->SetStageTexture(stage, texture);
        for (int k = j; k < count; ++k) {
            if (textureOf(k) != texture) continue;
            scene->Object(k)->RefreshView(slot);
            objectMarks[k] = passStamp;
        }
        last = texture;
        i = j;
    }
    flusher->Flush();
    // A new stamp makes all visible objects count as undrawn for the next textured pass.
    ++passStamp;
}

void SceneRenderer::AmbientPass() {
    Renderer* renderer = GetRenderer();
    const uint32_t ambient = lights ? lights->Ambient() : 0;
    // This pass is opaque and writes depth: later passes add light onto its colours, and the
    // shadow volumes are tested against its depth.
    renderer->SetZWrite(true);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    renderer->SetStageColorOp(0, TextureOp::SelectArg1);
    const int count = scene->ObjectCount();
    for (int i = 0; i < count; ++i) {
        if (!Visible(i)) continue;
        RenderMesh* object = scene->Object(i);
        const int slot = object->IsLit() ? kViewSolidLit : kViewAmbient;
        RenderView* view = RenderViewAt(*object, slot);
        if (!view) continue;
        BorrowedView borrowed(view, nullptr);
        const uint32_t colour = object->colour;
        // The base colour belongs to the mesh, not the view, so it is swapped on the object just
        // for the RefreshView call.
        object->colour = Scaled(colour, ambient);
        object->RefreshView(slot);
        object->colour = colour;
    }
    solidFlusher->Flush();
}

void SceneRenderer::LightingPasses() {
    Renderer* renderer = GetRenderer();
    AmbientPass();
    renderer->SetMipFilter(0, false);
    renderer->SetZWrite(true);
    renderer->SetBlend(true, BlendFactor::One, BlendFactor::One);
    renderer->SetStageColorOp(0, TextureOp::SelectArg2);
    renderer->SetDepthBias(0);

    const int count = scene->ObjectCount();
    for (int l = 0; l < lightCount; ++l) {
        // A disabled light is skipped but keeps its index, so the slots of the lights after it do
        // not shift.
        PointLight* light = lights ? lights->Light(l) : nullptr;
        if (!light || !light->Enabled()) continue;
        if (shadows) {
            DrawShadowVolumes(l, 0);
            renderer->SetStencilLitPass();
        } else {
            renderer->SetStageColorOp(0, TextureOp::SelectArg1);
        }
        // Needed for each light: DrawShadowVolumes leaves factors that discard the source, and
        // EndStencilShadows turned blending off after the previous light.
        renderer->SetBlend(true, BlendFactor::One, BlendFactor::One);

        renderer->SetStageColorOp(0, TextureOp::SelectArg1);
        for (int i = 0; i < count; ++i) {
            if (!Visible(i)) continue;
            RenderMesh* object = scene->Object(i);
            const bool lit = object->IsLit();
            const int slot = lit ? kViewSolidLit : kViewSingleLightBase + l;
            RenderView* view = RenderViewAt(*object, slot);
            // An unlit object with a lightmap for this light is drawn by the batched pass below;
            // drawing it here as well would add the light twice.
            if (!view || (!lit && object->View(kViewLightmapBase + l))) continue;
            // Added with blend One / One, a view whose colours are all zero
            // changes nothing on the screen. View 0 is lit where the object
            // stands now; the static single-light views were built where it
            // stood then, and the scene's static objects do not move.
            Vector3 boxMin, boxMax;
            object->BoundingBox(boxMin, boxMax);
            if (BeyondRange(*light, boxMin, boxMax)) continue;
            BorrowedView borrowed(view, light);
            object->RefreshView(slot);
        }
        // The solid triangles must go out while SelectArg1 is still set, as the lightmaps need
        // SelectArg2.
        solidFlusher->Flush();

        renderer->SetStageColorOp(0, TextureOp::SelectArg2);
        renderer->SetStageColorOp(1, TextureOp::Disable);
        DrawBatched(texturedFlusher, kViewLightmapBase + l, 0, 0);
        texturedFlusher->Flush();
        renderer->EndStencilShadows(shadows != 0);
    }
    renderer->SetZWrite(true);
    renderer->SetMipFilter(0, true);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
}

void SceneRenderer::TexturePass() {
    Renderer* renderer = GetRenderer();
    int enabled = 0;
    for (int l = 0; l < lightCount; ++l) {
        PointLight* light = lights ? lights->Light(l) : nullptr;
        if (light && light->Enabled()) ++enabled;
    }
    renderer->SetDepthBias(2 + enabled);
    renderer->SetStageColorOp(0, TextureOp::SelectArg2);
    // These factors give source * target + target * source, twice the product: a texture value of
    // 0.5 leaves lighting of 0.6 at 0.6, and brighter texels raise it.
    renderer->SetBlend(true, BlendFactor::DestColor, BlendFactor::SrcColor);
    // Without the stencil limit, overlapping textured surfaces would multiply the same pixel more
    // than once.
    renderer->SetStencilDrawOnce();
    DrawBatched(texturedFlusher, kViewTextured, 0, 0);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    renderer->EndStencilShadows(false);
}

// Solid triangles staged earlier must be flushed before this call, or they would be drawn with the
// volume states.
void SceneRenderer::DrawShadowVolumes(int light, int sample) {
    Renderer* renderer = GetRenderer();
    // The solid class's staging is shared, so the flusher serves as the
    // volumes' staging view as well.
    auto stage = [&] {
        bool added = false;
        for (const ShadowVolume* volume : scene->ShadowVolumes()) {
            if (!volume || volume->lightIndex != light || volume->sample != sample) continue;
            int triangles = volume->triangleCount;
            const int room = static_cast<int>(volume->corners.size()) / 3;
            // Three corners make a triangle, so a volume claiming 5 triangles with only 10 corners
            // is cut to 3 and the read stays inside the array.
            if (triangles > room) triangles = room;
            if (triangles <= 0) continue;
            solidFlusher->AddTriangles(volume->corners.data(), triangles, kShadowVolumeColour);
            added = true;
        }
        if (added) solidFlusher->Flush();
    };
    renderer->SetStageColorOp(0, TextureOp::SelectArg1);
    renderer->SetShadowVolumeFrontFaces();
    stage();
    // The same volumes go out again with the opposite count. A surface in front of a whole volume
    // hides both faces, one step up and one down, and ends at 0, so it stays lit; a surface inside
    // hides only the back face.
    renderer->SetShadowVolumeBackFaces();
    stage();
    // Zero and One keep the target as it is, so a caller must set its own blending before drawing
    // anything visible.
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::One);
}
