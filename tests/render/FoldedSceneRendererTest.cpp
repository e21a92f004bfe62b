#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <memory>
#include <vector>

#include "RenderFixture.h"
#include "render/DrawableScene.h"
#include "render/FoldedSceneRenderer.h"
#include "render/RenderMesh.h"
#include "render/RenderView.h"
#include "render/SceneRenderer.h"
#include "render/StaticRenderView.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/LightList.h"

using namespace platform;

namespace {

// A level-like scene: static objects with the views the scene makes for
// them (ambient view 30, single-light views 31 + j or lightmap views 6 + j,
// texture view 2, all static), lit objects with view 0 and view 2, a
// camera at the origin looking along +z.
class FoldScene : public DrawableScene {
public:
    int ObjectCount() const override { return static_cast<int>(objects.size()); }
    RenderMesh* Object(int i) const override { return objects[i].get(); }
    LightList* GetLights() const override { return const_cast<LightList*>(&lights); }
    Camera* GetCamera() const override { return const_cast<Camera*>(&camera); }
    float GetSceneSize() const override { return 50.0f; }
    const std::vector<ShadowVolume*>& ShadowVolumes() const override { return volumes; }

    RenderMesh* AddQuad(float x, float z, uint32_t colour, bool lit) {
        const Vector3 v[] = {{x, 0, z}, {x, 1, z}, {x + 1, 0, z}, {x + 1, 1, z}};
        const int f[] = {0, 1, 2, 2, 1, 3};
        objects.push_back(std::make_unique<RenderMesh>(4, 2, v, f, true));
        RenderMesh* mesh = objects.back().get();
        mesh->colour = colour;
        mesh->SetLit(lit);
        return mesh;
    }
    void AddLight(const Vector3& p, uint32_t colour) {
        auto* light = new PointLight(p);
        light->SetRange(100.0f);
        light->SetColour(colour);
        lights.Add(light);
    }
    void LitViews(RenderMesh* mesh, Texture* picture) {
        RenderView* solid = CreateView(0, false);
        solid->SetLights(&lights);
        mesh->SetView(kViewSolidLit, solid);
        RenderView* textured = CreateView(1, false);
        textured->SetLayerTexture(0, picture);
        mesh->SetView(kViewTextured, textured);
    }
    // lightmaps[j] non-null: light j comes from a lightmap view instead of
    // a single-light view.
    // A static quad at z = 8 that casts shadows onto a static ground quad at
    // z = 12, both with the picture; the caster.
    RenderMesh* AddCasterOverGround(Texture* picture) {
        RenderMesh* caster = AddQuad(0, 8, 0xFFFFFFFF, false);
        StaticViews(caster, picture, {});
        caster->SetCastsShadow(true);
        StaticViews(AddQuad(-0.5f, 12, 0xFFFFFFFF, false), picture, {});
        return caster;
    }
    // From the right and in front, a light at (6, 0.5, 3) through a lit
    // quad at x 1.8-2.8, z = 9 onto a static quad at x -0.5-0.5, z = 12: the
    // shadow on the static quad's plane spans x from -0.3 to 1.2 and y from
    // -0.25 to 1.25, so only its left face crosses that quad. The lit
    // quad's volume is built; the lit quad.
    RenderMesh* AddLitCasterOverKept(Texture* picture) {
        AddLight({6, 0.5f, 3}, 0x406080);
        StaticViews(AddQuad(-0.5f, 12, 0xFFFFFFFF, false), picture, {});
        RenderMesh* lit = AddQuad(1.8f, 9, 0xFF4080C0, true);
        LitViews(lit, picture);
        lit->SetCastsShadow(true);
        BuildShadowsOf({lit});
        return lit;
    }
    void StaticViews(RenderMesh* mesh, Texture* picture, const std::vector<Texture*>& lightmaps) {
        const uint32_t own = mesh->colour;
        RenderView* ambientView = CreateView(0, true);
        mesh->SetView(kViewAmbient, ambientView);
        mesh->colour = lights.Ambient();
        ambientView->Build();
        mesh->colour = own;
        for (int j = 0; j < lights.Count(); ++j) {
            if (j < int(lightmaps.size()) && lightmaps[j]) {
                RenderView* map = CreateView(1, true);
                map->SetLayerTexture(0, lightmaps[j]);
                mesh->SetView(kViewLightmapBase + j, map);
                map->Build();
                continue;
            }
            RenderView* single = CreateView(0, true);
            single->SetLight(lights.Light(j));
            mesh->SetView(kViewSingleLightBase + j, single);
            single->Build();
        }
        RenderView* textured = CreateView(1, true);
        textured->SetLayerTexture(0, picture);
        mesh->SetView(kViewTextured, textured);
        textured->Build();
    }
    // The volumes of the given casters for every light, in place of the last.
    void BuildShadowsOf(const std::vector<RenderMesh*>& casters) {
        volumes.clear();
        for (RenderMesh* caster : casters)
            for (int j = 0; j < lights.Count(); ++j)
                if (ShadowVolume* v = caster->BuildShadowVolume(j, lights.Light(j)->Position(), 50.0f, 0))
                    volumes.push_back(v);
    }
    void BuildShadows() {
        std::vector<RenderMesh*> all;
        for (auto& object : objects) all.push_back(object.get());
        BuildShadowsOf(all);
    }

    std::vector<std::unique_ptr<RenderMesh>> objects;
    LightList lights;
    Camera camera;
    std::vector<ShadowVolume*> volumes;
};

// The colours (ARGB words at offset 12 of each vertex) a stream of a
// program draw hands over for `count` vertices.
std::vector<uint32_t> StreamColours(const StatefulDevice::Stream& stream, uint32_t first, uint32_t count) {
    std::vector<uint32_t> out;
    if (!stream.buffer) return out;
    uint8_t* bytes = nullptr;
    if (Failed(stream.buffer->Lock(0, 0, &bytes, LockFlag::ReadOnly))) return out;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t c = 0;
        std::memcpy(&c, bytes + stream.offset + size_t(first + i) * stream.stride + 12, 4);
        out.push_back(c);
    }
    stream.buffer->Unlock();
    return out;
}

// The corners a draw of volumes hands over (three floats at the start of
// each vertex of stream 0), as drawn; empty when the stream cannot be read.
std::vector<Vector3> DrawnCorners(const DeviceCall& draw) {
    std::vector<Vector3> out;
    const StatefulDevice::Stream& stream = draw.statesAtDraw->streams[0];
    uint8_t* bytes = nullptr;
    if (!stream.buffer || Failed(stream.buffer->Lock(0, 0, &bytes, LockFlag::ReadOnly))) return out;
    for (size_t k = 0; k < 3 * size_t(draw.count); ++k) {
        float p[3];
        std::memcpy(p, bytes + stream.offset + (draw.value + k) * stream.stride, sizeof p);
        out.emplace_back(p[0], p[1], p[2]);
    }
    stream.buffer->Unlock();
    return out;
}

// The colours stream s of a program draw hands over, vertex by vertex as
// drawn (through its indices for an indexed draw).
std::vector<uint32_t> DrawnColours(const DeviceCall& d, uint32_t s) {
    const StatefulDevice::Stream& stream = d.statesAtDraw->streams[s];
    if (d.kind != DeviceCallKind::DrawIndexedPrimitive) return StreamColours(stream, d.value, 3 * d.count);
    std::vector<uint32_t> out;
    for (uint32_t index : d.indices) {
        const auto one = StreamColours(stream, index, 1);
        if (one.empty()) return {};
        out.push_back(one[0]);
    }
    return out;
}

std::vector<uint32_t> VertexColours(const DeviceCall& draw) {
    std::vector<uint32_t> out;
    for (size_t at = 12; at + 4 <= draw.vertices.size(); at += sizeof(ViewVertex)) {
        uint32_t c = 0;
        std::memcpy(&c, draw.vertices.data() + at, 4);
        out.push_back(c);
    }
    return out;
}

class FoldedSceneRendererTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        DeviceCaps caps;
        device->GetDeviceCaps(&caps);
        caps.shaderVersion = 120;
        caps.maxSimultaneousTextures = kMaxTextureStages;
        device->SetCaps(caps);
        SetReferenceScenePasses(false);
        // The renderer's options outlive a test; some tests change the
        // clear colour, and the kept picture depends on it.
        GetRenderer()->GetOptions().clearColour = 0;
    }
    // The frame that makes the kept picture, then one after the lit caster
    // moved a hair and its volume was built again.
    void FrameAfterTheCasterMoved(SceneRenderer& renderer, FoldScene& scene, RenderMesh* caster) {
        Frame(renderer);  // the picture is made
        caster->Translate({0.001f, 0.0f, 0.0f});
        scene.BuildShadowsOf({caster});
        Frame(renderer);
    }
    // The device counts both faces of a volume in one draw.
    void CountBothFacesInOneDraw() {
        DeviceCaps caps;
        device->GetDeviceCaps(&caps);
        caps.twoSidedStencil = true;
        device->SetCaps(caps);
    }
    Texture* MakeTexture(uint32_t colour) {
        const uint32_t pixels[4] = {colour, colour, colour, colour};
        return GetTextureManager()->CreateFromMemory(pixels, 2, 2);
    }
    // Draws one frame; the device's calls of that frame.
    std::vector<DeviceCall> Frame(SceneRenderer& scene) {
        device->ClearCalls();
        scene.Draw();
        if (scene.Folded()) depthCodeProgram = scene.Folded()->DepthCodeProgram();
        return device->Calls();
    }
    static bool IsDraw(const DeviceCall& c) {
        return c.kind == DeviceCallKind::DrawPrimitive || c.kind == DeviceCallKind::DrawIndexedPrimitive;
    }
    // The program draws, without those that write the static objects' depth
    // codes for the kept picture (counted apart by DepthCodeDraws).
    std::vector<DeviceCall> ProgramDraws(const std::vector<DeviceCall>& calls) const {
        std::vector<DeviceCall> out;
        for (const DeviceCall& c : calls)
            if (IsDraw(c) && c.program != 0 && Succeeded(c.result) && c.program != depthCodeProgram) out.push_back(c);
        return out;
    }
    // Whether the last draw of `program` (of any program for 0) is handed to
    // the rasteriser before anything else is drawn or presented: a
    // rasteriser on the processor draws it while the rest of the frame is
    // handed over.
    bool FlushedAfterTheLastDrawOf(const std::vector<DeviceCall>& calls, uint32_t program) const {
        size_t last = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
            if (IsDraw(calls[i]) && Succeeded(calls[i].result) &&
                (program ? calls[i].program == program : calls[i].program != 0))
                last = i;
        for (size_t i = last + 1; i < calls.size(); ++i) {
            if (calls[i].kind == DeviceCallKind::Flush) return true;
            if (IsDraw(calls[i]) || calls[i].kind == DeviceCallKind::Present) return false;
        }
        return false;
    }
    size_t DepthCodeDraws(const std::vector<DeviceCall>& calls) const {
        size_t n = 0;
        for (const DeviceCall& c : calls)
            if (c.kind == DeviceCallKind::DrawIndexedPrimitive && depthCodeProgram && c.program == depthCodeProgram)
                ++n;
        return n;
    }
    // The pixels the picture program's draws cover: the whole picture (an
    // empty rectangle) for the screen-wide triangle, else each rectangle of
    // two triangles drawn, turned back from clip space into pixels.
    std::vector<SurfaceRect> PictureRects(const std::vector<DeviceCall>& calls, uint32_t pictureProgram) const {
        std::vector<SurfaceRect> rects;
        Viewport viewport;
        EXPECT_EQ(Result::Ok, device->GetViewport(&viewport));
        for (const DeviceCall& c : ProgramDraws(calls)) {
            if (c.program != pictureProgram) continue;
            EXPECT_EQ(0u, c.RenderStateAtDraw(RenderState::ScissorTestEnable)) << "the picture is drawn unscissored";
            EXPECT_EQ(1u, c.RenderStateAtDraw(RenderState::ZWriteEnable)) << "the picture is shown with its depth";
            EXPECT_EQ(0u, c.RenderStateAtDraw(RenderState::AlphaBlendEnable)) << "the picture is shown opaque";
            EXPECT_EQ(0u, c.RenderStateAtDraw(RenderState::StencilEnable)) << "the picture is shown everywhere";
            if (c.count == 1) {
                rects.push_back(SurfaceRect{0, 0, 0, 0});
                continue;
            }
            VertexBuffer* corners = c.statesAtDraw->streams[0].buffer;
            uint8_t* at = nullptr;
            EXPECT_EQ(0u, c.count % 2) << "two triangles a rectangle";
            if (!corners || Failed(corners->Lock(0, 0, &at, 0))) {
                ADD_FAILURE() << "no corners";
                continue;
            }
            for (uint32_t q = 0; q < c.count / 2; ++q) {
                float xy[6][3];
                std::memcpy(xy, at + size_t(q) * sizeof xy, sizeof xy);
                float low[2] = {xy[0][0], xy[0][1]}, high[2] = {xy[0][0], xy[0][1]};
                for (const auto& v : xy)
                    for (int k = 0; k < 2; ++k) {
                        low[k] = std::min(low[k], v[k]);
                        high[k] = std::max(high[k], v[k]);
                    }
                auto px = [&](float x) { return int(std::lround((x + 1.0f) * 0.5f * float(viewport.width))); };
                auto py = [&](float y) { return int(std::lround((1.0f - y) * 0.5f * float(viewport.height))); };
                rects.push_back(SurfaceRect{px(low[0]), py(high[1]), px(high[0]), py(low[1])});
            }
            corners->Unlock();
        }
        return rects;
    }
    uint32_t depthCodeProgram = 0;
    static size_t FixedDraws(const std::vector<DeviceCall>& calls) {
        size_t n = 0;
        for (const DeviceCall& c : calls)
            if (c.kind == DeviceCallKind::DrawPrimitive && c.program == 0) ++n;
        return n;
    }
};

// Two lights, ambient 0x404040: a static quad lit per vertex, a static quad
// with a lightmap for light 1, a lit quad, and a quad behind the camera.
struct Meadow {
    FoldScene scene;
    Texture* picture;
    Texture* lightmap;
    RenderMesh* vertexLit;
    RenderMesh* mapped;
    RenderMesh* lit;
    explicit Meadow(Texture* p, Texture* m) : picture(p), lightmap(m) {
        scene.lights.SetAmbient(0x404040);
        scene.AddLight({-2, 3, 0}, 0xFF8040);
        scene.AddLight({3, 1, 2}, 0x2040FF);
        vertexLit = scene.AddQuad(-3, 10, 0xFFC08040, false);
        scene.StaticViews(vertexLit, picture, {});
        mapped = scene.AddQuad(0, 10, 0xFF80FF20, false);
        scene.StaticViews(mapped, picture, {nullptr, lightmap});
        lit = scene.AddQuad(2, 10, 0xFF4080C0, true);
        scene.LitViews(lit, picture);
        RenderMesh* behind = scene.AddQuad(0, -10, 0xFFFFFFFF, false);
        scene.StaticViews(behind, picture, {});
    }
};

}  // namespace

TEST_F(FoldedSceneRendererTest, WithoutProgramsTheReferencePassesDraw) {
    DeviceCaps caps;
    device->GetDeviceCaps(&caps);
    caps.shaderVersion = 0;
    device->SetCaps(caps);
    Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
    SceneRenderer renderer(&m.scene);
    renderer.SetShadows(false);
    renderer.Prepare();
    const auto calls = Frame(renderer);
    EXPECT_FALSE(renderer.DrewFolded());
    EXPECT_TRUE(ProgramDraws(calls).empty());
    EXPECT_GT(FixedDraws(calls), 3u);  // ambient, per light, lightmap and texture passes
}

TEST_F(FoldedSceneRendererTest, OneProgramDrawPerVisibleObjectAndNoPasses) {
    Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
    SceneRenderer renderer(&m.scene);
    renderer.SetShadows(false);
    renderer.Prepare();
    const auto calls = Frame(renderer);
    ASSERT_TRUE(renderer.DrewFolded());
    const auto draws = ProgramDraws(calls);
    ASSERT_EQ(3u, draws.size());  // the quad behind the camera is culled
    for (const DeviceCall& d : draws) {
        EXPECT_EQ(2u, d.count);
        EXPECT_EQ(m.picture->GetD3DTexture(), d.textures[0]);
        EXPECT_EQ(0u, d.RenderStateAtDraw(RenderState::AlphaBlendEnable));
        EXPECT_EQ(0u, d.RenderStateAtDraw(RenderState::StencilEnable));
    }
    EXPECT_EQ(0u, FixedDraws(calls));
    // Only the quad with light 1's lightmap samples it, on that light's stage.
    EXPECT_EQ(nullptr, draws[0].textures[2]);
    EXPECT_EQ(m.lightmap->GetD3DTexture(), draws[1].textures[2]);
    EXPECT_EQ(nullptr, draws[1].textures[1]);
}

// What each light adds reaches the program apart, as the reference's per
// light passes draw it: the ambient stream holds the ambient pass's
// colours, stream 1 + s the colours of light s's pass.
TEST_F(FoldedSceneRendererTest, EachLightsColoursAreThoseOfItsReferencePass) {
    Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
    SceneRenderer renderer(&m.scene);
    renderer.SetShadows(false);
    renderer.Prepare();

    SetReferenceScenePasses(true);
    const auto reference = Frame(renderer);
    SetReferenceScenePasses(false);
    ASSERT_FALSE(renderer.DrewFolded());
    // The reference's solid draws, grouped by pass: ambient, light 0, light
    // 1 (each light's pass ends with the stencil switched off).
    std::vector<std::vector<uint32_t>> passColours;
    bool newPass = true;
    uint32_t lastBlend = 2;
    for (const DeviceCall& c : reference) {
        if (c.kind == DeviceCallKind::SetRenderState && c.state == uint32_t(RenderState::StencilEnable) && c.value == 0)
            newPass = true;
        if (c.kind != DeviceCallKind::DrawPrimitive || c.fvf != kViewVertexFormat ||
            c.StageStateAtDraw(0, StageState::ColorOp) != StageOp::SelectArg1)
            continue;
        const uint32_t blend = c.RenderStateAtDraw(RenderState::AlphaBlendEnable);
        if (newPass || blend != lastBlend) passColours.emplace_back();
        newPass = false;
        lastBlend = blend;
        const auto colours = VertexColours(c);
        passColours.back().insert(passColours.back().end(), colours.begin(), colours.end());
    }
    // Ambient and light 0 draw the three visible quads (6 vertices each) in
    // object order; light 1 leaves out the mapped quad, lit by its lightmap.
    ASSERT_EQ(3u, passColours.size());
    ASSERT_EQ(18u, passColours[0].size());
    ASSERT_EQ(18u, passColours[1].size());
    ASSERT_EQ(12u, passColours[2].size());

    const auto folded = ProgramDraws(Frame(renderer));
    ASSERT_EQ(3u, folded.size());
    auto streams = [&](const DeviceCall& d, uint32_t s) { return DrawnColours(d, s); };
    auto slice = [](const std::vector<uint32_t>& all, size_t from) {
        return std::vector<uint32_t>(all.begin() + long(from), all.begin() + long(from) + 6);
    };
    // Ambient pass: vertex-lit quad, mapped quad, lit quad.
    EXPECT_EQ(slice(passColours[0], 0), streams(folded[0], 0));
    EXPECT_EQ(slice(passColours[0], 6), streams(folded[1], 0));
    EXPECT_EQ(slice(passColours[0], 12), streams(folded[2], 0));
    // Light 0 passes all three; light 1 the vertex-lit and the lit quad.
    EXPECT_EQ(slice(passColours[1], 0), streams(folded[0], 1));
    EXPECT_EQ(slice(passColours[1], 6), streams(folded[1], 1));
    EXPECT_EQ(slice(passColours[1], 12), streams(folded[2], 1));
    EXPECT_EQ(slice(passColours[2], 0), streams(folded[0], 2));
    EXPECT_EQ(std::vector<uint32_t>(6, 0u), streams(folded[1], 2));  // its lightmap lights it
    EXPECT_EQ(slice(passColours[2], 6), streams(folded[2], 2));
}

TEST_F(FoldedSceneRendererTest, ADisabledLightTakesNoSlot) {
    Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
    m.scene.lights.Light(0)->SetEnabled(false);
    SceneRenderer renderer(&m.scene);
    renderer.SetShadows(false);
    renderer.Prepare();
    const auto draws = ProgramDraws(Frame(renderer));
    ASSERT_EQ(3u, draws.size());
    // Light 1 is slot 0 now: its lightmap on stage 1, its colours in stream 1.
    EXPECT_EQ(m.lightmap->GetD3DTexture(), draws[1].textures[1]);
    auto* single = dynamic_cast<StaticRenderView*>(RenderViewAt(*m.vertexLit, kViewSingleLightBase + 1));
    ASSERT_NE(nullptr, single);
    StatefulDevice::Stream slice{};
    slice.buffer = single->SliceBuffer();
    slice.stride = sizeof(ViewVertex);
    slice.offset = uint32_t(single->GetStart()) * sizeof(ViewVertex);
    EXPECT_EQ(StreamColours(slice, 0, 6), DrawnColours(draws[0], 1));
    EXPECT_EQ(nullptr, draws[0].statesAtDraw->streams[2].buffer);
}

TEST_F(FoldedSceneRendererTest, MoreLightsThanItHandlesGoToTheReference) {
    FoldScene scene;
    for (int j = 0; j < 5; ++j) scene.AddLight({float(j), 3, 0}, 0x404040);
    RenderMesh* quad = scene.AddQuad(0, 10, 0xFFFFFFFF, false);
    scene.StaticViews(quad, MakeTexture(0xFF808080), {});
    SceneRenderer renderer(&scene);
    renderer.SetShadows(false);
    renderer.Prepare();
    const auto calls = Frame(renderer);
    EXPECT_FALSE(renderer.DrewFolded());
    EXPECT_TRUE(ProgramDraws(calls).empty());
    // With one of them off, four remain: the folded path draws.
    scene.lights.Light(2)->SetEnabled(false);
    Frame(renderer);
    EXPECT_TRUE(renderer.DrewFolded());
}

// Four shadowed lights: a depth pass, the volumes of each light and its
// mask quad, two copies (three lights a mask), the colour cleared back, and
// the shading draws reading both masks.
TEST_F(FoldedSceneRendererTest, ShadowsMakeOneMaskPerThreeLightsBeforeShading) {
    FoldScene scene;
    scene.lights.SetAmbient(0x202020);
    for (int j = 0; j < 4; ++j) scene.AddLight({float(j) - 1.5f, 4, 2}, 0x406080);
    RenderMesh* caster = scene.AddQuad(0, 8, 0xFFFFFFFF, false);
    scene.StaticViews(caster, MakeTexture(0xFF808080), {});
    caster->SetCastsShadow(true);
    RenderMesh* ground = scene.AddQuad(-0.5f, 12, 0xFFFFFFFF, false);
    scene.StaticViews(ground, MakeTexture(0xFF808080), {});
    scene.BuildShadows();
    SceneRenderer renderer(&scene);
    renderer.SetShadows(true);
    renderer.Prepare();
    renderer.Draw();  // the first frame makes the masks
    const auto calls = Frame(renderer);
    ASSERT_TRUE(renderer.DrewFolded());

    std::vector<const DeviceCall*> copies, shading, volumes, maskDraws;
    size_t firstShade = calls.size(), lastCopy = 0, lastTargetClear = 0, depthDraws = 0;
    const uint32_t maskProgram = renderer.Folded()->MaskProgram();
    for (size_t i = 0; i < calls.size(); ++i) {
        const DeviceCall& c = calls[i];
        if (c.kind == DeviceCallKind::CopyBackBufferToTexture) {
            copies.push_back(&c);
            lastCopy = i;
        }
        if (c.kind == DeviceCallKind::Clear && c.state == ClearFlag::Target) lastTargetClear = i;
        if (c.kind != DeviceCallKind::DrawPrimitive && c.kind != DeviceCallKind::DrawIndexedPrimitive) continue;
        if (c.program != 0 && c.RenderStateAtDraw(RenderState::ColorWriteEnable) == 0) ++depthDraws;
        else if (c.program != 0 && c.program == maskProgram) maskDraws.push_back(&c);
        else if (c.program != 0) {
            shading.push_back(&c);
            firstShade = std::min(firstShade, i);
        } else if (c.RenderStateAtDraw(RenderState::StencilZFail) != StencilOp::Keep) {
            volumes.push_back(&c);
        }
    }
    EXPECT_EQ(1u, depthDraws);  // both quads lie one after the other in the static copy
    ASSERT_EQ(2u, copies.size());
    EXPECT_NE(copies[0]->object, copies[1]->object);
    EXPECT_EQ(8u, volumes.size());  // front and back faces of each light's volume
    // Each light's channel of its mask where its count is 0, the counts
    // set back to 0 by the same draw.
    const uint32_t channels[4] = {ColorWrite::Red, ColorWrite::Green, ColorWrite::Blue, ColorWrite::Red};
    ASSERT_EQ(4u, maskDraws.size());
    for (size_t k = 0; k < maskDraws.size(); ++k) {
        EXPECT_EQ(channels[k], maskDraws[k]->RenderStateAtDraw(RenderState::ColorWriteEnable)) << k;
        EXPECT_EQ(Cmp::Equal, maskDraws[k]->RenderStateAtDraw(RenderState::StencilFunc)) << k;
        EXPECT_EQ(0u, maskDraws[k]->RenderStateAtDraw(RenderState::StencilRef)) << k;
        EXPECT_EQ(StencilOp::Zero, maskDraws[k]->RenderStateAtDraw(RenderState::StencilFail)) << k;
        EXPECT_EQ(StencilOp::Keep, maskDraws[k]->RenderStateAtDraw(RenderState::StencilPass)) << k;
        EXPECT_EQ(0u, maskDraws[k]->RenderStateAtDraw(RenderState::AlphaBlendEnable)) << k;
    }
    ASSERT_EQ(2u, shading.size());
    EXPECT_LT(lastCopy, lastTargetClear);
    EXPECT_LT(lastTargetClear, firstShade);
    for (const DeviceCall* d : shading) {
        EXPECT_EQ(copies[0]->object, d->textures[5]);
        EXPECT_EQ(copies[1]->object, d->textures[6]);
    }
}

// Where the device counts both faces in one draw, each light's volumes are
// one draw with nothing reaching the colour buffer. With the camera where
// no caster lies between it and the light, the count is taken in front of
// the scene without the caps (back faces add, front faces take away where
// they pass the depth test); with the camera in a volume, behind the
// scene with the caps (front faces add, back faces take away where they
// fail it), as the reference's two passes do.
TEST_F(FoldedSceneRendererTest, TwoSidedStencilCountsEachLightsVolumesInOneDraw) {
    CountBothFacesInOneDraw();
    struct Case {
        Vector3 camera;
        bool inFront;
    } cases[] = {
        {{0, 0, 0}, true},      // before the caster, beside the lights
        {{2.5f, -3, 14}, false},  // in the caster's shadow
    };
    for (const Case& c : cases) {
        FoldScene scene;
        for (int j = 0; j < 2; ++j) scene.AddLight({float(j) - 1.5f, 4, 2}, 0x406080);
        RenderMesh* caster = scene.AddQuad(0, 8, 0xFFFFFFFF, false);
        scene.StaticViews(caster, MakeTexture(0xFF808080), {});
        caster->SetCastsShadow(true);
        scene.BuildShadows();
        scene.camera.SetPosition(c.camera);
        ASSERT_EQ(2u, scene.volumes.size());
        SceneRenderer renderer(&scene);
        renderer.SetShadows(true);
        renderer.Prepare();
        const auto calls = Frame(renderer);
        ASSERT_TRUE(renderer.DrewFolded());
        std::vector<const DeviceCall*> volumes;
        for (const DeviceCall& call : calls)
            if (call.kind == DeviceCallKind::DrawPrimitive &&
                call.RenderStateAtDraw(RenderState::TwoSidedStencilMode) == 1)
                volumes.push_back(&call);
        ASSERT_EQ(2u, volumes.size()) << c.inFront;
        for (size_t j = 0; j < volumes.size(); ++j) {
            const DeviceCall& d = *volumes[j];
            const ShadowVolume& v = *scene.volumes[j];
            ASSERT_GT(v.capTriangles, 0);
            const uint32_t keep = uint32_t(StencilOp::Keep), incr = uint32_t(StencilOp::Incr),
                           decr = uint32_t(StencilOp::Decr);
            EXPECT_EQ(uint32_t(v.triangleCount - (c.inFront ? v.capTriangles : 0)), d.count) << c.inFront;
            EXPECT_EQ(c.inFront ? keep : incr, d.RenderStateAtDraw(RenderState::StencilZFail)) << c.inFront;
            EXPECT_EQ(c.inFront ? keep : decr, d.RenderStateAtDraw(RenderState::CcwStencilZFail)) << c.inFront;
            EXPECT_EQ(c.inFront ? decr : keep, d.RenderStateAtDraw(RenderState::StencilPass)) << c.inFront;
            EXPECT_EQ(c.inFront ? incr : keep, d.RenderStateAtDraw(RenderState::CcwStencilPass)) << c.inFront;
            EXPECT_EQ(uint32_t(Cull::None), d.RenderStateAtDraw(RenderState::CullMode));
            EXPECT_EQ(0u, d.RenderStateAtDraw(RenderState::ColorWriteEnable));
            EXPECT_EQ(uint32_t(Cmp::Less), d.RenderStateAtDraw(RenderState::ZFunc));
            EXPECT_EQ(0u, d.RenderStateAtDraw(RenderState::ZWriteEnable));
        }
        EXPECT_EQ(0u, RenderState(RenderState::TwoSidedStencilMode));
    }
}

// A volume's corner moves back along its ray from the light to where the
// ray leaves the box of the receivers; one inside the box stays put.
TEST(FoldedVolumeCut, ACornerEndsWhereItsRayLeavesTheReceivers) {
    const Vector3 low(-10, -1, -10), high(10, 5, 10);
    struct Case {
        Vector3 light, corner, expected;
    } cases[] = {
        {{0, 20, 0}, {0, -40, 0}, {0, -1, 0}},       // straight down through the floor
        {{0, 20, 0}, {4, -20, 2}, {2.1f, -1, 1.05f}},  // slanted, through the floor
        {{0, 3, 0}, {40, 3, 0}, {10, 3, 0}},          // level, through a wall
        {{0, 20, 0}, {1, 2, 1}, {1, 2, 1}},           // a caster's own corner
        {{0, 20, 0}, {0, 30, 0}, {0, 30, 0}},         // away from the box: left alone
        {{0, 20, 0}, {0, 20, 0}, {0, 20, 0}},         // on the light
    };
    for (const Case& c : cases) {
        const Vector3 got = FoldedSceneRenderer::Shortened(c.corner, c.light, low, high);
        EXPECT_NEAR(c.expected.x, got.x, 1e-4f) << c.corner.x << "," << c.corner.y << "," << c.corner.z;
        EXPECT_NEAR(c.expected.y, got.y, 1e-4f) << c.corner.x << "," << c.corner.y << "," << c.corner.z;
        EXPECT_NEAR(c.expected.z, got.z, 1e-4f) << c.corner.x << "," << c.corner.y << "," << c.corner.z;
    }
}

// Whether a kept object's box lies inside a moving shadow volume is asked
// of its centre: false must mean outside, or the region would lose that
// shadow; a ray along an edge may say "inside" for a point outside.
TEST(FoldedVolumeCut, APointIsInsideAClosedShellWhereItsRayCrossesAnOddCount) {
    // The cube [0, 1]^3, each face two triangles split along a diagonal.
    std::vector<Vector3> cube;
    auto face = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d) { cube.insert(cube.end(), {a, b, c, a, c, d}); };
    face({0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1});
    face({1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0});
    face({0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0});
    face({0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1});
    face({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    face({0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1});
    struct Case {
        Vector3 point;
        bool inside;
    } cases[] = {
        {{0.3f, 0.6f, 0.2f}, true},
        {{0.9f, 0.1f, 0.7f}, true},
        {{-1.0f, 0.3f, 0.6f}, false},  // before the cube: two faces crossed
        {{2.0f, 0.3f, 0.6f}, false},   // past it: none
        {{0.3f, 2.0f, 0.6f}, false},   // beside it
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, FoldedSceneRenderer::MaybeInside(cube, c.point))
            << c.point.x << "," << c.point.y << "," << c.point.z;
    // A ray along the diagonal of the far face grazes it: inside.
    EXPECT_TRUE(FoldedSceneRenderer::MaybeInside(cube, {0.5f, 0.5f, 0.5f}));
    EXPECT_FALSE(FoldedSceneRenderer::MaybeInside({}, {0.5f, 0.5f, 0.5f}));

    // A quad's shadow volume: a point behind the quad, on a ray from the
    // light, is inside; one beside the ray is not.
    const Vector3 v[] = {{0, 0, 5}, {0, 1, 5}, {1, 0, 5}, {1, 1, 5}};
    const int f[] = {0, 1, 2, 2, 1, 3};
    RenderMesh quad(4, 2, v, f, true);
    quad.SetCastsShadow(true);
    const Vector3 light(0.5f, 0.5f, 0);
    ShadowVolume* volume = quad.BuildShadowVolume(0, light, 50.0f, 0);
    ASSERT_NE(nullptr, volume);
    std::vector<Vector3> shell(volume->corners.begin(), volume->corners.begin() + 3 * volume->triangleCount);
    EXPECT_TRUE(FoldedSceneRenderer::MaybeInside(shell, {0.61f, 0.37f, 10.0f}));
    EXPECT_FALSE(FoldedSceneRenderer::MaybeInside(shell, {3.1f, 0.37f, 10.0f}));
    EXPECT_FALSE(FoldedSceneRenderer::MaybeInside(shell, {0.61f, 0.37f, 3.0f}));  // between the light and the quad

    // A silhouette edge of no length (two corners of the caster at one
    // place) extrudes to a face of no area, a segment slanting across y and
    // z. It adds nothing to the count: a point well beside it, outside the
    // volume, stays outside (within the segment's box it once counted as
    // grazing, and a thin caster's region took in half the ground).
    const Vector3 near(0, 1, 5);
    const Vector3 far = light + (near - light) * 10.0f;  // (-4.5, 5.5, 50)
    std::vector<Vector3> withSegment = shell;
    withSegment.insert(withSegment.end(), {near, near, far});
    EXPECT_FALSE(FoldedSceneRenderer::MaybeInside(withSegment, {-10.0f, 3.0f, 40.0f}));
    EXPECT_TRUE(FoldedSceneRenderer::MaybeInside(withSegment, {0.61f, 0.37f, 10.0f}));
    // A face edge on to the ray, slanting the same way: the same.
    std::vector<Vector3> withEdgeOn = shell;
    withEdgeOn.insert(withEdgeOn.end(), {near, near + Vector3(1.0f, 0.0f, 0.0f), far});
    EXPECT_FALSE(FoldedSceneRenderer::MaybeInside(withEdgeOn, {-10.0f, 3.0f, 40.0f}));
}

// The folded path draws every volume ending just past the receivers (the
// caster's corners as built, the far ones moved back onto their rays); the
// reference passes draw the volumes as built.
TEST_F(FoldedSceneRendererTest, FoldedVolumesEndPastTheReceiversAndTheReferenceKeepsThem) {
    CountBothFacesInOneDraw();
    FoldScene scene;
    const Vector3 light(0.5f, 0.5f, 2);
    scene.AddLight(light, 0x406080);
    RenderMesh* caster = scene.AddQuad(0, 8, 0xFFFFFFFF, false);
    scene.StaticViews(caster, MakeTexture(0xFF808080), {});
    caster->SetCastsShadow(true);
    RenderMesh* ground = scene.AddQuad(-0.5f, 12, 0xFFFFFFFF, false);
    scene.StaticViews(ground, MakeTexture(0xFF808080), {});
    scene.BuildShadows();
    scene.volumes = caster->ShadowVolumes();  // the ground only receives
    scene.camera.SetPosition(0.5f, 0.5f, 14);   // in the shadow: the caps are drawn too
    ASSERT_EQ(1u, scene.volumes.size());
    const ShadowVolume& built = *scene.volumes[0];
    const size_t corners = size_t(3 * built.triangleCount);
    // The receivers end at z = 12; the scene's margin is 1 % of its size.
    const float farthest = 12.0f + 0.01f * scene.GetSceneSize();
    SceneRenderer renderer(&scene);
    renderer.SetShadows(true);
    renderer.Prepare();

    const auto calls = Frame(renderer);
    ASSERT_TRUE(renderer.DrewFolded());
    const DeviceCall* draw = nullptr;
    for (const DeviceCall& c : calls)
        if (c.kind == DeviceCallKind::DrawPrimitive && c.RenderStateAtDraw(RenderState::TwoSidedStencilMode) == 1)
            draw = &c;
    ASSERT_NE(nullptr, draw);
    ASSERT_EQ(uint32_t(built.triangleCount), draw->count);
    const std::vector<Vector3> staged = DrawnCorners(*draw);
    ASSERT_EQ(corners, staged.size());
    size_t moved = 0;
    for (size_t k = 0; k < corners; ++k) {
        const Vector3& cut = staged[k];
        const Vector3& was = built.corners[k];
        if (was.z <= farthest) {
            EXPECT_EQ(was.x, cut.x);
            EXPECT_EQ(was.y, cut.y);
            EXPECT_EQ(was.z, cut.z);
            continue;
        }
        ++moved;
        EXPECT_NEAR(farthest, cut.z, 1e-3f) << k;
        // Still on the ray from the light through the corner as built.
        EXPECT_NEAR(1.0f, CosAngle(was - light, cut - light), 1e-5f) << k;
    }
    EXPECT_EQ(corners / 2, moved);  // the back cap and the far side of each side quad

    SetReferenceScenePasses(true);
    const auto reference = Frame(renderer);
    SetReferenceScenePasses(false);
    ASSERT_FALSE(renderer.DrewFolded());
    std::vector<float> drawn;
    for (const DeviceCall& c : reference)
        if (c.kind == DeviceCallKind::DrawPrimitive && c.RenderStateAtDraw(RenderState::StencilZFail) == StencilOp::Incr)
            for (size_t at = 0; at + 12 <= c.vertices.size(); at += sizeof(ViewVertex)) {
                float p[3];
                std::memcpy(p, c.vertices.data() + at, sizeof p);
                drawn.insert(drawn.end(), p, p + 3);
            }
    ASSERT_EQ(3 * corners, drawn.size());
    for (size_t k = 0; k < corners; ++k) {
        EXPECT_EQ(built.corners[k].x, drawn[3 * k]);
        EXPECT_EQ(built.corners[k].y, drawn[3 * k + 1]);
        EXPECT_EQ(built.corners[k].z, drawn[3 * k + 2]);
    }
}

TEST_F(FoldedSceneRendererTest, TheDeviceStatesItSetsComeBack) {
    Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
    m.scene.BuildShadows();
    SceneRenderer renderer(&m.scene);
    renderer.SetShadows(true);
    renderer.Prepare();
    for (uint32_t stage = 1; stage < 7; ++stage)
        device->SetTextureStageState(stage, StageState::MinFilter, TexFilter::Anisotropic);
    Frame(renderer);
    ASSERT_TRUE(renderer.DrewFolded());
    EXPECT_EQ(0u, device->CurrentProgram());
    for (uint32_t s = 0; s < kMaxStreams; ++s) EXPECT_EQ(nullptr, device->StreamAt(s).buffer) << s;
    EXPECT_EQ(uint32_t(ColorWrite::All), RenderState(RenderState::ColorWriteEnable));
    EXPECT_EQ(0u, RenderState(RenderState::StencilEnable));
    for (uint32_t stage = 1; stage < 7; ++stage) {
        EXPECT_EQ(uint32_t(TexFilter::Anisotropic), StageState(stage, StageState::MinFilter)) << stage;
        DeviceTexture* bound = nullptr;
        device->GetTexture(stage, &bound);
        EXPECT_EQ(nullptr, bound) << stage;
        if (bound) bound->Release();
    }
}

// Static objects of one kind share one draw per run of visible ones that lie
// one after the other in the static copy; an object out of sight splits it.
TEST_F(FoldedSceneRendererTest, StaticObjectsOfOneKindDrawOnePerRunOfVisibleOnes) {
    FoldScene scene;
    scene.lights.SetAmbient(0x303030);
    scene.AddLight({0, 4, 5}, 0x808080);
    Texture* picture = MakeTexture(0xFF808080);
    const float places[4][2] = {{-4, 10}, {-2, -10}, {0, 10}, {2, 10}};  // the second behind the camera
    for (const auto& place : places) scene.StaticViews(scene.AddQuad(place[0], place[1], 0xFFFFFFFF, false), picture, {});
    SceneRenderer renderer(&scene);
    renderer.SetShadows(false);
    renderer.Prepare();
    const auto draws = ProgramDraws(Frame(renderer));
    ASSERT_TRUE(renderer.DrewFolded());
    ASSERT_EQ(2u, draws.size());
    EXPECT_EQ(2u, draws[0].count);
    EXPECT_EQ(4u, draws[1].count);
    EXPECT_EQ(draws[0].value + 12, draws[1].value);  // the hidden quad's six corners lie between
    // A quad's two triangles share two corners: four vertices, six indices.
    ASSERT_EQ(6u, draws[0].indices.size());
    EXPECT_EQ(4u, std::set<uint32_t>(draws[0].indices.begin(), draws[0].indices.end()).size());
}

// Without shadows the static objects are drawn once and kept with their
// depth: later frames show the copy in one pass that also writes the kept
// depth, and shade only the lit objects, until something the picture
// depends on changes.
TEST_F(FoldedSceneRendererTest, WithoutShadowsLaterFramesShowTheKeptStaticPicture) {
    struct Frame_ {
        size_t copies = 0, staticShading = 0, litShading = 0, pictures = 0, depth = 0, depthCodes = 0;
        std::vector<const void*> copied;  // in order: the depth codes', then the picture's
        std::vector<const void*> shown;   // the picture pass's stages 5 and 6
        bool pictureWritesEveryDepth = false;
    };
    auto count = [this](const std::vector<DeviceCall>& calls) {
        Frame_ f;
        f.depthCodes = DepthCodeDraws(calls);
        for (const DeviceCall& c : calls) {
            if (c.kind == DeviceCallKind::CopyBackBufferToTexture) {
                ++f.copies;
                f.copied.push_back(c.object);
            }
            if ((c.kind != DeviceCallKind::DrawPrimitive && c.kind != DeviceCallKind::DrawIndexedPrimitive) ||
                c.program == 0 || Failed(c.result) || c.program == depthCodeProgram)
                continue;
            if (c.RenderStateAtDraw(RenderState::ColorWriteEnable) == 0) ++f.depth;
            else if (c.textures[5]) {
                ++f.pictures;
                f.shown = {c.textures[5], c.textures[6]};
                f.pictureWritesEveryDepth = c.RenderStateAtDraw(RenderState::ZEnable) != 0 &&
                                            c.RenderStateAtDraw(RenderState::ZWriteEnable) != 0 &&
                                            c.RenderStateAtDraw(RenderState::ZFunc) == Cmp::Always;
            } else if (c.count == 2 && c.statesAtDraw->streams[0].stride == sizeof(FoldedSceneRenderer::LitVertex))
                ++f.litShading;
            else
                ++f.staticShading;
        }
        return f;
    };
    struct Case {
        const char* change;
        std::function<void(Meadow&)> apply;
    } cases[] = {
        {"the camera moves", [](Meadow& m) { m.scene.camera.SetPosition(0.5f, 0.0f, 0.0f); }},
        {"a static view is rebuilt", [](Meadow& m) { RenderViewAt(*m.vertexLit, kViewAmbient)->Build(); }},
        {"the clear colour changes", [](Meadow&) { GetRenderer()->GetOptions().clearColour = 0x00102030; }},
        {"the device is reset", [](Meadow&) { GetDXRenderer()->Restore(); }},
        {"a light is switched off", [](Meadow& m) { m.scene.lights.Light(0)->SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
        SceneRenderer renderer(&m.scene);
        renderer.SetShadows(false);
        renderer.Prepare();
        const Frame_ first = count(Frame(renderer));
        const Frame_ second = count(Frame(renderer));
        EXPECT_EQ(2u, first.copies) << c.change;
        EXPECT_EQ(2u, first.depthCodes) << c.change;  // the hidden quad lies between the visible ones in the copy
        EXPECT_EQ(2u, first.staticShading) << c.change;  // vertex-lit and mapped quads: two kinds
        EXPECT_EQ(0u, first.pictures) << c.change;
        EXPECT_EQ(1u, first.litShading) << c.change;
        EXPECT_EQ(0u, second.copies) << c.change;
        EXPECT_EQ(0u, second.depthCodes) << c.change;
        EXPECT_EQ(0u, second.staticShading) << c.change;
        EXPECT_EQ(0u, second.depth) << c.change;
        EXPECT_EQ(1u, second.pictures) << c.change;
        ASSERT_EQ(2u, first.copied.size()) << c.change;
        EXPECT_EQ((std::vector<const void*>{first.copied[1], first.copied[0]}), second.shown) << c.change;
        EXPECT_TRUE(second.pictureWritesEveryDepth) << c.change;
        EXPECT_EQ(1u, second.litShading) << c.change;

        c.apply(m);
        const Frame_ changed = count(Frame(renderer));
        const Frame_ after = count(Frame(renderer));
        ASSERT_TRUE(renderer.DrewFolded()) << c.change;
        EXPECT_EQ(2u, changed.copies) << c.change;
        EXPECT_EQ(0u, changed.pictures) << c.change;
        EXPECT_GE(changed.staticShading, 1u) << c.change;
        EXPECT_EQ(0u, after.copies) << c.change;
        EXPECT_EQ(1u, after.pictures) << c.change;
    }
    // The state the picture pass changes comes back for the lit objects.
    Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
    SceneRenderer renderer(&m.scene);
    renderer.SetShadows(false);
    renderer.Prepare();
    Frame(renderer);
    size_t litDraws = 0;
    for (const DeviceCall& c : ProgramDraws(Frame(renderer))) {
        if (c.textures[5]) continue;
        ++litDraws;
        EXPECT_EQ(uint32_t(Cmp::LessEqual), c.RenderStateAtDraw(RenderState::ZFunc));
    }
    EXPECT_EQ(1u, litDraws);
}

// Where the device keeps its back buffer from one present to the next, a
// frame without shadows whose picture holds is drawn over the last one: the
// back buffer is not cleared, and the picture is shown again only where the
// last frame drew over it (its moving lit objects and whatever followed the
// scene: here a sprite), under the scissor. Where the back buffer is not
// kept, or the caller does not allow it, the frame starts cleared and shows
// the whole picture.
TEST_F(FoldedSceneRendererTest, WithoutShadowsAFrameIsDrawnOverTheLastWhereTheBackBufferIsKept) {
    struct Pretransformed {
        float x, y, z, rhw;
        uint32_t colour;
    };
    VertexBuffer* sprite = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(3 * sizeof(Pretransformed), 0, 0x44, Pool::Managed, &sprite), Result::Ok);
    const Pretransformed corners[3] = {{600, 40, 0, 1, 0}, {700, 40, 0, 1, 0}, {600, 90, 0, 1, 0}};
    uint8_t* at = nullptr;
    ASSERT_EQ(sprite->Lock(0, sizeof corners, &at, 0), Result::Ok);
    std::memcpy(at, corners, sizeof corners);
    sprite->Unlock();

    Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
    SceneRenderer renderer(&m.scene);
    renderer.SetShadows(false);
    renderer.Prepare();
    Renderer* frames = GetRenderer();
    // A whole frame as the game draws it: the scene first, then a sprite.
    auto frame = [&](bool allowed) {
        device->ClearCalls();
        frames->AllowKeptTargets(allowed);
        EXPECT_TRUE(frames->BeginFrame());
        renderer.Draw();
        device->SetShaderProgram(0);
        device->SetVertexShader(0x44);
        device->SetStreamSource(0, sprite, sizeof(Pretransformed));
        EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
        device->SetStreamSource(0, nullptr, 0);
        frames->EndFrame();
        frames->PresentFrame();
        return device->Calls();
    };
    auto targetCleared = [](const std::vector<DeviceCall>& calls) {
        for (const DeviceCall& c : calls)
            if (c.kind == DeviceCallKind::Clear && (c.state & ClearFlag::Target) && c.rect.right == 0) return true;
        return false;
    };
    auto holds = [](const std::vector<SurfaceRect>& rects, const SurfaceRect& r) {
        for (const SurfaceRect& c : rects)
            if (c.left <= r.left && c.top <= r.top && c.right >= r.right && c.bottom >= r.bottom) return true;
        return false;
    };

    for (const bool kept : {false, true}) {
        device->SetPresentsKeepBackBuffer(kept);
        frame(true);  // makes the picture
        const auto calls = frame(true);
        const auto shown = PictureRects(calls, renderer.Folded()->PictureProgram());
        ASSERT_FALSE(shown.empty()) << kept;
        EXPECT_TRUE(FlushedAfterTheLastDrawOf(calls, renderer.Folded()->PictureProgram())) << kept;
        EXPECT_EQ(!kept, targetCleared(calls)) << kept;
        if (!kept) {
            EXPECT_EQ(1u, shown.size());
            EXPECT_EQ(0, shown[0].right) << "the whole picture, unscissored";
            continue;
        }
        // The sprite's pixels and the lit quad's are shown again, and not the
        // whole back buffer.
        EXPECT_TRUE(holds(shown, SurfaceRect{600, 40, 700, 90}));
        long long pixels = 0;
        for (const SurfaceRect& r : shown) {
            EXPECT_NE(0, r.right) << "no draw of the whole picture";
            pixels += (long long)(r.right - r.left) * (r.bottom - r.top);
        }
        EXPECT_LT(pixels, 800LL * 600 / 2);
        EXPECT_EQ(1, renderer.Folded()->FramesOverLast());
        // Not allowed by the caller: cleared, the whole picture.
        const auto notAllowed = frame(false);
        EXPECT_TRUE(targetCleared(notAllowed));
        ASSERT_EQ(1u, PictureRects(notAllowed, renderer.Folded()->PictureProgram()).size());
        EXPECT_EQ(0, PictureRects(notAllowed, renderer.Folded()->PictureProgram())[0].right);
        // A reset: the next frame starts cleared too.
        frame(true);
        GetDXRenderer()->Restore();
        EXPECT_TRUE(targetCleared(frame(true)));
    }
    sprite->Release();
}

// A lit object standing as it stood, under the same lights, keeps last
// frame's colours; when anything they come from changed it is lit again:
// its draw hands over what a renderer that never drew it hands over.
TEST_F(FoldedSceneRendererTest, ALitObjectIsLitAgainWhenWhatItsColoursComeFromChanged) {
    struct Case {
        const char* change;
        std::function<void(Meadow&)> apply;
    } cases[] = {
        {"nothing", [](Meadow&) {}},
        {"the object moves", [](Meadow& m) { m.lit->Translate({0.25f, 0.0f, 0.5f}); }},
        {"the object's colour changes", [](Meadow& m) { m.lit->colour = 0xFF10E040; }},
        {"a light moves", [](Meadow& m) { m.scene.lights.Light(0)->SetPosition({-1, 4, 1}); }},
        {"a light's colour changes", [](Meadow& m) { m.scene.lights.Light(1)->SetColour(0x80FF10); }},
        {"a light's range changes", [](Meadow& m) { m.scene.lights.Light(0)->SetRange(9.0f); }},
        {"the ambient colour changes", [](Meadow& m) { m.scene.lights.SetAmbient(0x202020); }},
    };
    // The lit quad's ambient term and each light's colour, vertex by vertex.
    auto litColours = [&](const std::vector<DeviceCall>& calls) {
        std::vector<std::vector<uint32_t>> out;
        for (const DeviceCall& d : ProgramDraws(calls))
            if (d.statesAtDraw->streams[0].stride == sizeof(FoldedSceneRenderer::LitVertex))
                for (uint32_t s = 0; s < 3; ++s) out.push_back(DrawnColours(d, s));
        return out;
    };
    for (const Case& c : cases) {
        Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
        SceneRenderer renderer(&m.scene);
        renderer.SetShadows(false);
        renderer.Prepare();
        const auto before = litColours(Frame(renderer));
        c.apply(m);
        const auto again = litColours(Frame(renderer));
        SceneRenderer fresh(&m.scene);
        fresh.SetShadows(false);
        fresh.Prepare();
        const auto expected = litColours(Frame(fresh));
        ASSERT_EQ(3u, expected.size()) << c.change;
        EXPECT_EQ(expected, again) << c.change;
        if (std::string(c.change) != "nothing") {
            EXPECT_NE(before, expected) << c.change << " changes nothing";
        }
    }
}

// A lit object that has stood still long enough goes into the kept picture
// the next time it is made, and is shown from it while it stands as it
// stood with its texture: one that moves is drawn each frame again, one
// given another texture goes into the picture made again with it.
TEST_F(FoldedSceneRendererTest, ALitObjectStandingStillIsShownFromTheKeptPictureUntilItChanges) {
    struct Case {
        const char* change;
        std::function<void(Meadow&, Texture*)> apply;
        bool staysKept;
    } cases[] = {
        {"it moves", [](Meadow& m, Texture*) { m.lit->Translate({0.25f, 0.0f, 0.0f}); }, false},
        {"its texture changes",
         [](Meadow& m, Texture* other) { RenderViewAt(*m.lit, kViewTextured)->SetLayerTexture(0, other); }, true},
    };
    // The lit quad's shading draws, and the texture of the last.
    const void* litTexture = nullptr;
    auto litDraws = [&litTexture](const std::vector<DeviceCall>& draws) {
        size_t n = 0;
        for (const DeviceCall& d : draws)
            if (d.statesAtDraw->streams[0].stride == sizeof(FoldedSceneRenderer::LitVertex) &&
                d.RenderStateAtDraw(RenderState::ColorWriteEnable) != 0) {
                ++n;
                litTexture = d.textures[0];
            }
        return n;
    };
    for (const Case& c : cases) {
        Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
        Texture* other = MakeTexture(0xFF406080);
        SceneRenderer renderer(&m.scene);
        renderer.SetShadows(false);
        renderer.Prepare();
        for (int f = 0; f < FoldedSceneRenderer::kStillFrames + 1; ++f) Frame(renderer);
        // Standing still, but one quad is not worth making the picture again.
        EXPECT_EQ(1u, litDraws(ProgramDraws(Frame(renderer)))) << c.change;
        EXPECT_EQ(0, renderer.Folded()->KeptLitObjects()) << c.change;
        GetRenderer()->GetOptions().clearColour = 0x00102030;  // made again: the quad goes in
        const auto remade = Frame(renderer);
        EXPECT_EQ(1, renderer.Folded()->KeptLitObjects()) << c.change;
        EXPECT_EQ(1u, litDraws(ProgramDraws(remade))) << c.change;  // into the picture
        EXPECT_EQ(3u, DepthCodeDraws(remade)) << c.change;          // its depth with the static objects' two runs
        EXPECT_GT(renderer.Folded()->LitVerticesStaged(), 0) << c.change;
        EXPECT_EQ(0u, litDraws(ProgramDraws(Frame(renderer)))) << c.change;
        EXPECT_EQ(0, renderer.Folded()->LitVerticesStaged()) << c.change;  // shown, so not handed on

        c.apply(m, other);
        const auto changed = Frame(renderer);
        EXPECT_EQ(c.staysKept ? 3u : 2u, DepthCodeDraws(changed)) << c.change;  // made again, with it or without
        EXPECT_EQ(c.staysKept ? 1 : 0, renderer.Folded()->KeptLitObjects()) << c.change;
        EXPECT_EQ(1u, litDraws(ProgramDraws(changed))) << c.change;
        EXPECT_EQ(RenderViewAt(*m.lit, kViewTextured)->GetLayerTexture(0)->GetD3DTexture(), litTexture) << c.change;
        EXPECT_EQ(c.staysKept ? 0u : 1u, litDraws(ProgramDraws(Frame(renderer)))) << c.change;
        GetRenderer()->GetOptions().clearColour = 0;
    }
}

// The static copy follows its views: a static object given another colour
// and rebuilt hands the new colours to the next frame's draw.
TEST_F(FoldedSceneRendererTest, TheStaticCopyIsMadeAgainWhenAViewIsRebuilt) {
    Meadow m(MakeTexture(0xFF808080), MakeTexture(0xFF202020));
    SceneRenderer renderer(&m.scene);
    renderer.SetShadows(false);
    renderer.Prepare();
    const auto before = ProgramDraws(Frame(renderer));
    ASSERT_FALSE(before.empty());
    auto colours = [](const DeviceCall& d) { return DrawnColours(d, 1); };
    const auto was = colours(before[0]);
    m.vertexLit->colour = 0xFF204060;
    RenderViewAt(*m.vertexLit, kViewSingleLightBase + 0)->Build();
    const auto after = ProgramDraws(Frame(renderer));  // the kept picture is made again, too
    ASSERT_FALSE(after.empty());
    auto* single = dynamic_cast<StaticRenderView*>(RenderViewAt(*m.vertexLit, kViewSingleLightBase + 0));
    StatefulDevice::Stream slice{};
    slice.buffer = single->SliceBuffer();
    slice.stride = sizeof(ViewVertex);
    slice.offset = uint32_t(single->GetStart()) * sizeof(ViewVertex);
    EXPECT_NE(was, colours(after[0]));
    EXPECT_EQ(StreamColours(slice, 0, 6), colours(after[0]));
}

// Regions: overlapping rectangles become one; past the limit the pair
// whose union adds least area goes together; empty ones go.
TEST(FoldedRegions, OverlappingOnesMergeAndTheLimitTakesTheCheapestPair) {
    using Rect = FoldedSceneRenderer::ScreenRect;
    auto same = [](const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    struct Case {
        const char* name;
        std::vector<Rect> in;
        size_t most;
        std::vector<Rect> out;  // in any order
    } cases[] = {
        {"apart stay apart", {{0, 0, 10, 10}, {20, 0, 30, 10}}, 8, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
        {"touching edges stay apart", {{0, 0, 10, 10}, {10, 0, 20, 10}}, 8, {{0, 0, 10, 10}, {10, 0, 20, 10}}},
        {"overlap merges", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 8, {{0, 0, 15, 15}}},
        // The union of the first two reaches the third: all three merge.
        {"a union that meets another merges on", {{0, 0, 10, 10}, {8, 30, 12, 40}, {9, 0, 11, 35}}, 8, {{0, 0, 12, 40}}},
        {"empty ones go", {{0, 0, 0, 10}, {5, 5, 5, 5}, {1, 1, 2, 2}}, 8, {{1, 1, 2, 2}}},
        // Over the limit: the two near ones cost 10 x 2 = 20 extra pixels
        // less than any pair with the far one.
        {"the cheapest pair", {{0, 0, 10, 10}, {0, 12, 10, 22}, {100, 100, 110, 110}}, 2,
         {{0, 0, 10, 22}, {100, 100, 110, 110}}},
        {"down to one", {{0, 0, 10, 10}, {50, 50, 60, 60}, {100, 0, 110, 10}}, 1, {{0, 0, 110, 60}}},
    };
    for (const Case& c : cases) {
        std::vector<Rect> rects = c.in;
        FoldedSceneRenderer::MergeRegions(rects, c.most);
        ASSERT_EQ(c.out.size(), rects.size()) << c.name;
        for (const Rect& want : c.out)
            EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const Rect& r) { return same(r, want); }))
                << c.name << ": " << want.left << "," << want.top << "," << want.right << "," << want.bottom;
    }
}

// What a frame drawn over the last shows again: rectangles are joined only
// where that draws no more pixels, and too many become the whole picture.
TEST(FoldedRegions, TheOverdrawnPixelsLessTheHolesComeOutOnceEach) {
    using Rect = FoldedSceneRenderer::ScreenRect;
    const Rect whole{0, 0, 1024, 768};
    std::vector<Rect> many, tooMany;
    for (int i = 0; i < int(FoldedSceneRenderer::kMaxOverdrawnRects); ++i) many.push_back({i * 4, 0, i * 4 + 2, 2});
    tooMany = many;
    tooMany.push_back({1020, 700, 1022, 702});
    std::vector<Rect> farTooMany;
    for (int i = 0; i < int(5 * FoldedSceneRenderer::kMaxOverdrawnRects); ++i)
        farTooMany.push_back({(i % 300) * 3, (i / 300) * 3, (i % 300) * 3 + 2, (i / 300) * 3 + 2});
    struct Case {
        const char* name;
        std::vector<Rect> cover, holes;
        size_t rects;      // how many come out
        bool whole;        // what comes out is the whole viewport less the holes
    } cases[] = {
        {"apart stay apart", {{0, 0, 16, 16}, {32, 0, 48, 16}}, {}, 2, false},
        {"side by side, the same rows", {{0, 0, 16, 32}, {16, 0, 48, 32}}, {}, 1, false},
        {"one inside another", {{0, 0, 64, 64}, {16, 16, 32, 32}}, {}, 1, false},
        // Three bands: the crossing pixels once.
        {"crossing", {{0, 16, 64, 32}, {24, 0, 40, 64}}, {}, 3, false},
        {"overlapping corners", {{0, 0, 40, 40}, {20, 20, 60, 60}}, {}, 3, false},
        {"empty ones go", {{0, 0, 0, 10}, {5, 5, 5, 5}, {1, 1, 2, 2}}, {}, 1, false},
        {"a hole inside", {{0, 0, 64, 64}}, {{16, 16, 32, 32}}, 4, false},
        {"a hole over all of it", {{10, 10, 20, 20}}, {{0, 0, 64, 64}}, 0, false},
        {"a hole across the edge", {{0, 0, 64, 64}}, {{48, -8, 80, 72}}, 1, false},
        {"holes in two", {{0, 0, 100, 20}, {0, 40, 100, 60}}, {{30, 0, 40, 60}, {70, 10, 80, 50}}, 8, false},
        {"as many as drawn at once", many, {}, many.size(), false},
        {"one more is the whole picture", tooMany, {}, 1, true},
        {"one more is the whole less the holes", tooMany, {{100, 100, 200, 200}}, 4, true},
        {"far too many are the whole picture", farTooMany, {}, 1, true},
    };
    FoldedSceneRenderer::RectCover cover;
    std::vector<Rect> out;
    std::vector<uint8_t> drawn, wanted;
    for (const Case& c : cases) {
        cover.Make(c.cover, c.holes, whole, out);
        EXPECT_EQ(c.rects, out.size()) << c.name;
        // Pixel by pixel, within the viewport: each wanted pixel drawn once,
        // no other drawn at all.
        auto paint = [&](std::vector<uint8_t>& pixels, const std::vector<Rect>& rects, int value) {
            for (const Rect& r : rects)
                for (int y = std::max(r.top, 0); y < std::min(r.bottom, whole.bottom); ++y)
                    for (int x = std::max(r.left, 0); x < std::min(r.right, whole.right); ++x)
                        pixels[size_t(y) * 1024 + size_t(x)] = uint8_t(value < 0 ? pixels[size_t(y) * 1024 + size_t(x)] + 1 : value);
        };
        wanted.assign(1024 * 768, 0);
        paint(wanted, c.whole ? std::vector<Rect>{whole} : c.cover, 1);
        paint(wanted, c.holes, 0);
        drawn.assign(1024 * 768, 0);
        paint(drawn, out, -1);
        EXPECT_TRUE(drawn == wanted) << c.name;
        for (const Rect& r : out) EXPECT_FALSE(r.Empty()) << c.name;
    }
}

// With shadows a frame shows the kept picture, then draws again only the
// region of what is not kept: every later draw and clear under its
// scissor, the masks copied there alone, the kept caster's volume left out
// where it does not reach the region. Once the lit quad has stood still it
// goes into the picture, and a frame is the picture alone.
TEST_F(FoldedSceneRendererTest, WithShadowsLaterFramesDrawAgainOnlyTheRegionsOfWhatIsNotKept) {
    CountBothFacesInOneDraw();
    FoldScene scene;
    scene.lights.SetAmbient(0x202020);
    scene.AddLight({0, 6, 4}, 0x406080);
    Texture* grey = MakeTexture(0xFF808080);
    RenderMesh* caster = scene.AddQuad(-5, 9, 0xFFFFFFFF, false);  // far left of the lit quad
    scene.StaticViews(caster, grey, {});
    caster->SetCastsShadow(true);
    RenderMesh* ground = scene.AddQuad(-6, 14, 0xFFFFFFFF, false);
    scene.StaticViews(ground, grey, {});
    RenderMesh* lit = scene.AddQuad(2, 10, 0xFF4080C0, true);
    scene.LitViews(lit, grey);
    lit->SetCastsShadow(true);
    // The two casters' volumes of the one light.
    scene.BuildShadowsOf({caster, lit});
    ASSERT_EQ(2u, scene.volumes.size());
    SceneRenderer renderer(&scene);
    renderer.SetShadows(true);
    renderer.Prepare();
    Frame(renderer);  // the picture is made
    lit->Translate({0.01f, 0.0f, 0.0f});
    scene.BuildShadowsOf({caster, lit});
    const auto calls = Frame(renderer);
    ASSERT_TRUE(renderer.DrewFolded());
    const auto& regions = renderer.Folded()->Regions();
    ASSERT_EQ(1u, regions.size());
    const auto region = regions[0];
    EXPECT_FALSE(region.Empty());
    EXPECT_LT(region.Area(), 640LL * 480 / 4);  // one quad and its shadow, not the screen
    auto isRegion = [&](const SurfaceRect& r) {
        return r.left == region.left && r.top == region.top && r.right == region.right && r.bottom == region.bottom;
    };
    size_t pictureAt = calls.size(), wholeCopies = 0, rectCopies = 0, volumeTriangles = 0, volumeDraws = 0;
    size_t shadedInRegion = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const DeviceCall& c = calls[i];
        if (c.kind == DeviceCallKind::CopyBackBufferToTexture) ++wholeCopies;
        if (c.kind == DeviceCallKind::CopyBackBufferRectToTexture) {
            ++rectCopies;
            EXPECT_TRUE(isRegion(c.rect));
        }
        if (c.kind == DeviceCallKind::Clear && i > pictureAt) {
            EXPECT_TRUE(isRegion(c.rect)) << i;
        }
        if (c.kind != DeviceCallKind::DrawPrimitive && c.kind != DeviceCallKind::DrawIndexedPrimitive) continue;
        if (c.program != 0 && c.textures[5] && pictureAt == calls.size()) {
            pictureAt = i;  // the picture pass, the whole screen
            EXPECT_EQ(0u, c.RenderStateAtDraw(RenderState::ScissorTestEnable));
            continue;
        }
        ASSERT_LT(pictureAt, i) << "nothing is drawn before the picture";
        EXPECT_EQ(1u, c.RenderStateAtDraw(RenderState::ScissorTestEnable)) << i;
        EXPECT_TRUE(isRegion(SurfaceRect{c.statesAtDraw->scissor})) << i;
        if (c.RenderStateAtDraw(RenderState::TwoSidedStencilMode) == 1) {
            ++volumeDraws;
            volumeTriangles += c.count;
        } else if (c.program != 0 && c.RenderStateAtDraw(RenderState::ColorWriteEnable) == ColorWrite::All &&
                   c.program != renderer.Folded()->MaskProgram()) {
            ++shadedInRegion;
        }
    }
    ASSERT_LT(pictureAt, calls.size());
    EXPECT_EQ(0u, wholeCopies);
    EXPECT_EQ(1u, rectCopies);  // one light: one mask
    // Only the lit quad's own volume: the caster's lies far from the region.
    const ShadowVolume* own = lit->ShadowVolumes().empty() ? nullptr : lit->ShadowVolumes()[0];
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(1u, volumeDraws);
    EXPECT_TRUE(volumeTriangles == size_t(own->triangleCount) ||
                volumeTriangles == size_t(own->triangleCount - own->capTriangles))
        << volumeTriangles;
    EXPECT_GE(shadedInRegion, 1u);  // the lit quad, and the ground behind it
    EXPECT_EQ(0u, RenderState(RenderState::ScissorTestEnable));

    // Standing still it goes into the picture, one quad as it is (its
    // region costs the shadow passes every frame), as soon as the picture
    // may be made again: kStillFrames frames after it was made, later than
    // it has stood kStillFramesShadowed. Then a frame is the picture alone.
    static_assert(FoldedSceneRenderer::kStillFramesShadowed < FoldedSceneRenderer::kStillFrames);
    for (int f = 0; f < FoldedSceneRenderer::kStillFrames - 2; ++f) Frame(renderer);
    EXPECT_EQ(0, renderer.Folded()->KeptLitObjects());
    Frame(renderer);
    EXPECT_EQ(1, renderer.Folded()->KeptLitObjects());
    const auto still = Frame(renderer);
    EXPECT_TRUE(renderer.Folded()->Regions().empty());
    EXPECT_EQ(1u, ProgramDraws(still).size());

    // Moving longer than that and then standing, it goes in once it has
    // stood kStillFramesShadowed frames.
    for (int f = 0; f < FoldedSceneRenderer::kStillFrames + 10; ++f) {
        lit->Translate({0.001f, 0.0f, 0.0f});
        scene.BuildShadowsOf({caster, lit});
        Frame(renderer);
    }
    EXPECT_EQ(0, renderer.Folded()->KeptLitObjects());
    for (int f = 0; f < FoldedSceneRenderer::kStillFramesShadowed - 1; ++f) Frame(renderer);
    EXPECT_EQ(0, renderer.Folded()->KeptLitObjects());
    Frame(renderer);
    EXPECT_EQ(1, renderer.Folded()->KeptLitObjects());
}

// With shadows, a frame drawn over the last shows the picture again where
// the last frame's region was, but not inside this frame's region: that is
// cleared and drawn whole anyway.
TEST_F(FoldedSceneRendererTest, WithShadowsOverTheLastThePictureIsShownAgainOnlyRoundThisFramesRegions) {
    CountBothFacesInOneDraw();
    device->SetPresentsKeepBackBuffer(true);
    FoldScene scene;
    scene.lights.SetAmbient(0x202020);
    scene.AddLight({0, 6, 4}, 0x406080);
    Texture* grey = MakeTexture(0xFF808080);
    RenderMesh* ground = scene.AddQuad(-6, 14, 0xFFFFFFFF, false);
    scene.StaticViews(ground, grey, {});
    RenderMesh* lit = scene.AddQuad(2, 10, 0xFF4080C0, true);
    scene.LitViews(lit, grey);
    lit->SetCastsShadow(true);
    SceneRenderer renderer(&scene);
    renderer.SetShadows(true);
    renderer.Prepare();
    Renderer* frames = GetRenderer();
    auto frame = [&] {
        device->ClearCalls();
        frames->AllowKeptTargets(true);
        EXPECT_TRUE(frames->BeginFrame());
        renderer.Draw();
        // What follows the scene leaves depth writes off and blends, as the
        // sprites do.
        frames->SetZWrite(false);
        frames->SetBlend(true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha);
        frames->EndFrame();
        frames->PresentFrame();
        return device->Calls();
    };
    scene.BuildShadowsOf({lit});
    frame();  // the picture is made
    lit->Translate({0.25f, 0.0f, 0.0f});
    scene.BuildShadowsOf({lit});
    frame();
    ASSERT_EQ(1u, renderer.Folded()->Regions().size());
    const auto last = renderer.Folded()->Regions()[0];
    lit->Translate({0.25f, 0.0f, 0.0f});
    scene.BuildShadowsOf({lit});
    const int overBefore = renderer.Folded()->FramesOverLast();
    const auto calls = frame();
    const auto shown = PictureRects(calls, renderer.Folded()->PictureProgram());
    EXPECT_TRUE(FlushedAfterTheLastDrawOf(calls, renderer.Folded()->PictureProgram()));
    EXPECT_TRUE(FlushedAfterTheLastDrawOf(calls, 0)) << "the regions are handed over before the frame goes on";
    EXPECT_EQ(overBefore + 1, renderer.Folded()->FramesOverLast());
    ASSERT_EQ(1u, renderer.Folded()->Regions().size());
    const auto now = renderer.Folded()->Regions()[0];
    ASSERT_TRUE(last.Meets(now)) << "the quad moved a little: the regions overlap";
    ASSERT_FALSE(shown.empty());
    auto inside = [](const SurfaceRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    // Every pixel of the last region outside this one is shown once, none of
    // this region is.
    for (int y = std::min(last.top, now.top); y < std::max(last.bottom, now.bottom); ++y)
        for (int x = std::min(last.left, now.left); x < std::max(last.right, now.right); ++x) {
            const bool inLast = x >= last.left && x < last.right && y >= last.top && y < last.bottom;
            const bool inNow = x >= now.left && x < now.right && y >= now.top && y < now.bottom;
            const auto times = std::count_if(shown.begin(), shown.end(), [&](const SurfaceRect& r) { return inside(r, x, y); });
            if (inNow) {
                ASSERT_EQ(0, times) << x << "," << y << " lies in this frame's region";
            } else if (inLast) {
                ASSERT_EQ(1, times) << x << "," << y << " lay in the last frame's region";
            }
        }
}

// A moving shadow over most of a small kept object, one of its faces
// crossing the object: the object is darkened from that face up to its far
// side, and the regions must hold all of that, not only the face's slice.
TEST_F(FoldedSceneRendererTest, AShadowOverMostOfAKeptObjectGetsARegionOverAllItDarkens) {
    CountBothFacesInOneDraw();
    FoldScene scene;
    // Only the shadow's left face crosses the kept quad (x in [-0.5, 0.5]);
    // the volume ends past it, where it leaves the receivers' box at
    // z = 12.5.
    RenderMesh* lit = scene.AddLitCasterOverKept(MakeTexture(0xFF808080));
    ASSERT_EQ(1u, scene.volumes.size());
    SceneRenderer renderer(&scene);
    renderer.SetShadows(true);
    renderer.Prepare();
    FrameAfterTheCasterMoved(renderer, scene, lit);
    ASSERT_TRUE(renderer.DrewFolded());
    // Where points of the kept quad land on the screen: row vectors through
    // the device's transforms, as the renderer reads them.
    float world[16], view[16], projection[16];
    Viewport viewport;
    ASSERT_EQ(Result::Ok, device->GetTransform(TransformType::World, world));
    ASSERT_EQ(Result::Ok, device->GetTransform(TransformType::View, view));
    ASSERT_EQ(Result::Ok, device->GetTransform(TransformType::Projection, projection));
    ASSERT_EQ(Result::Ok, device->GetViewport(&viewport));
    auto pixel = [&](const Vector3& p) {
        float in[4] = {p.x, p.y, p.z, 1.0f}, a[4] = {}, b[4] = {}, c[4] = {};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i) a[k] += in[i] * world[i * 4 + k];
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i) b[k] += a[i] * view[i * 4 + k];
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i) c[k] += b[i] * projection[i * 4 + k];
        return std::pair<float, float>(float(viewport.x) + (c[0] / c[3] + 1.0f) * 0.5f * float(viewport.width),
                                       float(viewport.y) + (1.0f - c[1] / c[3]) * 0.5f * float(viewport.height));
    };
    auto inRegion = [&](const Vector3& p) {
        const auto [x, y] = pixel(p);
        for (const auto& r : renderer.Folded()->Regions())
            if (x >= float(r.left) && x < float(r.right) && y >= float(r.top) && y < float(r.bottom)) return true;
        return false;
    };
    // Shadowed points of the kept quad: next to the crossing face, half
    // way, at its far side.
    EXPECT_TRUE(inRegion({-0.25f, 0.5f, 12})) << "by the crossing face";
    EXPECT_TRUE(inRegion({0.1f, 0.5f, 12})) << "half way";
    EXPECT_TRUE(inRegion({0.45f, 0.9f, 12})) << "at the far side";
    // Still the two quads and the shadow, not the screen.
    EXPECT_LT(renderer.Folded()->RegionPixels(), 640LL * 480 / 8);
}

// What a moving volume can darken of the kept objects is worked out with
// the two halves of each side of its shell cut as one quad: the regions are
// the same as with every triangle cut on its own (as where the halves come
// in the other order, which does not make a quad).
TEST_F(FoldedSceneRendererTest, AVolumesSidesCutAsQuadsGiveTheRegionsTheirHalvesGive) {
    CountBothFacesInOneDraw();
    FoldScene scene;
    RenderMesh* lit = scene.AddLitCasterOverKept(MakeTexture(0xFF808080));
    ASSERT_EQ(1u, scene.volumes.size());
    SceneRenderer renderer(&scene);
    renderer.SetShadows(true);
    renderer.Prepare();
    FrameAfterTheCasterMoved(renderer, scene, lit);
    ASSERT_TRUE(renderer.DrewFolded());
    const auto asQuads = renderer.Folded()->Regions();
    ASSERT_FALSE(asQuads.empty());

    ShadowVolume& volume = *scene.volumes[0];
    ASSERT_GT(volume.triangleCount, volume.capTriangles);
    int swapped = 0;
    for (int t = volume.capTriangles; t + 1 < volume.triangleCount; t += 2) {
        Vector3* first = &volume.corners[size_t(3 * t)];
        ASSERT_EQ(first[0], first[3]) << "halves of one side share their first corner";
        std::swap_ranges(first, first + 3, first + 3);
        ++swapped;
    }
    ASSERT_GT(swapped, 0);
    Frame(renderer);  // the same shell, every triangle cut on its own
    ASSERT_TRUE(renderer.DrewFolded());
    const auto asHalves = renderer.Folded()->Regions();
    ASSERT_EQ(asHalves.size(), asQuads.size());
    for (size_t i = 0; i < asQuads.size(); ++i) {
        EXPECT_EQ(asHalves[i].left, asQuads[i].left) << i;
        EXPECT_EQ(asHalves[i].top, asQuads[i].top) << i;
        EXPECT_EQ(asHalves[i].right, asQuads[i].right) << i;
        EXPECT_EQ(asHalves[i].bottom, asQuads[i].bottom) << i;
    }
    EXPECT_LT(renderer.Folded()->RegionPixels(), 640LL * 480 / 8);
}

// A lit object outside the box of the other receivers that no other
// caster's volume can reach (as a knocked ant blinking far below the
// ground) does not lengthen the other volumes: they end past the ground,
// while its own volume ends past itself. Moved into the caster's shadow it
// lengthens them again.
TEST_F(FoldedSceneRendererTest, AReceiverNoOtherVolumeCanReachLeavesTheOtherVolumesShort) {
    CountBothFacesInOneDraw();
    FoldScene scene;
    const Vector3 light(0.5f, 0.5f, 2);
    scene.AddLight(light, 0x406080);
    Texture* grey = MakeTexture(0xFF808080);
    RenderMesh* caster = scene.AddCasterOverGround(grey);
    // Far behind the ground and to the side of the caster's shadow, which at
    // z = 30 spans x from -1.8 to 2.8.
    RenderMesh* far = scene.AddQuad(6, 30, 0xFF4080C0, true);
    scene.LitViews(far, grey);
    far->SetCastsShadow(true);
    SceneRenderer renderer(&scene);
    renderer.SetShadows(true);
    renderer.Prepare();
    scene.BuildShadowsOf({caster, far});
    Frame(renderer);
    ASSERT_NE(nullptr, renderer.Folded());
    renderer.Folded()->SetKeptPictures(false);  // then every volume in one draw
    // The farthest corner along z of the drawn volumes, left and right of
    // x = 5: the caster's and the far quad's.
    auto farthest = [&](const std::vector<DeviceCall>& calls) {
        std::pair<float, float> out(-1.0f, -1.0f);
        for (const DeviceCall& c : calls) {
            if (c.kind != DeviceCallKind::DrawPrimitive || c.RenderStateAtDraw(RenderState::TwoSidedStencilMode) != 1)
                continue;
            for (const Vector3& p : DrawnCorners(c)) {
                float& side = p.x < 5.0f ? out.first : out.second;
                side = std::max(side, p.z);
            }
        }
        return out;
    };
    const float margin = 0.01f * scene.GetSceneSize();
    scene.BuildShadowsOf({caster, far});
    auto [casterEnd, farEnd] = farthest(Frame(renderer));
    ASSERT_TRUE(renderer.DrewFolded());
    EXPECT_NEAR(12.0f + margin, casterEnd, 0.05f) << "the caster's volume ends past the ground";
    EXPECT_NEAR(30.0f + margin, farEnd, 0.05f) << "the far quad's own volume ends past it";

    // In the caster's shadow: the far quad is a receiver like the others.
    far->Translate({-6.0f, 0.0f, 0.0f});
    scene.BuildShadowsOf({caster, far});
    std::tie(casterEnd, farEnd) = farthest(Frame(renderer));
    EXPECT_NEAR(30.0f + margin, casterEnd, 0.05f) << "the caster's volume reaches past the far quad";
}

// A kept object's volume drawn again in a region ends past the receivers
// as they are, also after one has moved out of the box the volume was cut
// to before: then past it by the room the box grows by, and a receiver
// moving on within that room leaves the volume as it was cut.
TEST_F(FoldedSceneRendererTest, AKeptVolumeInARegionEndsPastTheReceiversAsTheyMove) {
    CountBothFacesInOneDraw();
    FoldScene scene;
    const Vector3 light(0.5f, 0.5f, 2);
    scene.AddLight(light, 0x406080);
    Texture* grey = MakeTexture(0xFF808080);
    RenderMesh* caster = scene.AddCasterOverGround(grey);
    // In the caster's shadow; it casts none, so the region is its own.
    RenderMesh* lit = scene.AddQuad(0.5f, 11, 0xFF4080C0, true);
    scene.LitViews(lit, grey);
    scene.volumes.clear();
    ShadowVolume* built = caster->BuildShadowVolume(0, light, 50.0f, 0);
    ASSERT_NE(nullptr, built);
    scene.volumes.push_back(built);
    const float margin = 0.01f * scene.GetSceneSize();
    SceneRenderer renderer(&scene);
    renderer.SetShadows(true);
    renderer.Prepare();
    Frame(renderer);  // the picture is made

    // The farthest corner of the caster's volume as the region draws it.
    auto farthestDrawn = [&](const std::vector<DeviceCall>& calls) {
        float farthest = -1.0f;
        size_t draws = 0;
        for (const DeviceCall& c : calls) {
            if (c.kind != DeviceCallKind::DrawPrimitive || c.RenderStateAtDraw(RenderState::TwoSidedStencilMode) != 1)
                continue;
            EXPECT_EQ(1u, c.RenderStateAtDraw(RenderState::ScissorTestEnable));
            ++draws;
            const std::vector<Vector3> corners = DrawnCorners(c);
            if (corners.empty()) return -2.0f;
            for (const Vector3& p : corners) farthest = std::max(farthest, p.z);
        }
        EXPECT_EQ(1u, draws);
        return farthest;
    };
    // The farthest corner of the caster's volume cut to the receivers'
    // box as it stands, grown by the margin.
    auto farthestCut = [&]() {
        Vector3 low = scene.objects[0]->BoundsMin(), high = scene.objects[0]->BoundsMax();
        for (const auto& object : scene.objects) {
            const Vector3 a = object->BoundsMin(), b = object->BoundsMax();
            low = Vector3(std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z));
            high = Vector3(std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z));
        }
        low = low - Vector3(margin, margin, margin);
        high = high + Vector3(margin, margin, margin);
        float farthest = -1.0f;
        for (const Vector3& corner : built->corners)
            farthest = std::max(farthest, FoldedSceneRenderer::Shortened(corner, light, low, high).z);
        return farthest;
    };
    const float room = FoldedSceneRenderer::kKeptBoxRoom * scene.GetSceneSize();
    ASSERT_GT(room, 0.5f);
    enum Box { kHolds, kGrows, kHoldsWithRoom };
    struct Move {
        Vector3 by;
        Box box;
    };
    // Seen from the light the volume leaves the receivers' box through its
    // sides in y: the lit quad moving out in y lengthens it.
    const Move moves[] = {
        {{0.01f, 0, 0}, kHolds},             // within the box
        {{0.01f, 0, 0}, kHolds},             // again
        {{0, 0, 9}, kGrows},                 // the lit quad goes behind the ground
        {{0, 0.25f, 0}, kGrows},             // and out of the box in y
        {{0, 0.25f, 0}, kHoldsWithRoom},     // on in y, within the room
        {{0, 0, 1.5f * room}, kGrows},       // out of the room in z
    };
    float before = 0.0f, exactBefore = 0.0f;
    for (size_t i = 0; i < std::size(moves); ++i) {
        lit->Translate(moves[i].by);
        const auto calls = Frame(renderer);
        ASSERT_TRUE(renderer.DrewFolded()) << i;
        ASSERT_EQ(1u, renderer.Folded()->Regions().size()) << i;
        const float drawn = farthestDrawn(calls);
        const float exact = farthestCut();
        switch (moves[i].box) {
            case kHolds:
                EXPECT_NEAR(exact, drawn, 1e-4f) << i;
                break;
            case kGrows:
                EXPECT_GE(drawn, exact - 1e-4f) << i << ": past the receivers";
                EXPECT_GT(drawn, before + 0.5f) << i << ": the cut moved with the box";
                break;
            case kHoldsWithRoom:
                EXPECT_GT(exact, exactBefore + 0.5f) << i << ": the receivers moved on";
                EXPECT_GE(drawn, exact - 1e-4f) << i << ": past them";
                EXPECT_EQ(before, drawn) << i << ": cut as before";
                break;
        }
        before = drawn;
        exactBefore = exact;
    }
}
