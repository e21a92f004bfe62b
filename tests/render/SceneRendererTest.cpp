/*
 * Drives the scene renderer over small hand-built scenes on a recording device and checks the draw
 * calls that come out. TestScene supplies quads, views, lights and shadow volumes. A test builds
 * the scene, calls Prepare and then Draw. Draws turns the recorded calls into Drawn entries and
 * PassOf names each one by its blend, cull and stage state, so a frame reads as a list such as
 * ambient, front, back, light, texture. Quads are told apart by their x position alone, which is
 * why the tests place them more than a unit apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "render/DrawableScene.h"
#include "render/RenderMesh.h"
#include "render/RenderView.h"
#include "render/SceneRenderer.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "scene/Camera.h"
#include "scene/LightList.h"

using namespace platform;

namespace {

// A scene as the level's scene holds one: meshes with their views in the
// slots the scene renderer reads, lights, a camera at the origin looking
// along +z, and the shadow volumes of its casters.
class TestScene : public DrawableScene {
public:
    int ObjectCount() const override { return static_cast<int>(objects.size()); }
    RenderMesh* Object(int i) const override { return objects[i].get(); }
    // The interface is const but hands out mutable pointers, so the cast lets the renderer reach
    // the scene's own lights, not a copy.
    LightList* GetLights() const override { return const_cast<LightList*>(&lights); }
    Camera* GetCamera() const override { return const_cast<Camera*>(&camera); }
    float GetSceneSize() const override { return 50.0f; }
    const std::vector<ShadowVolume*>& ShadowVolumes() const override { return volumes; }

    // A unit quad facing the camera with its lower left corner at (x, y, z).
    RenderMesh* AddQuad(float x, float y, float z, uint32_t colour, bool lit) {
        // Both triangles, 0-1-2 and 2-1-3, run clockwise seen from the origin and share the edge
        // 1-2. They must keep the same winding, or culling would drop half the quad.
        const Vector3 v[] = {{x, y, z}, {x, y + 1, z}, {x + 1, y, z}, {x + 1, y + 1, z}};
        const int f[] = {0, 1, 2, 2, 1, 3};
        objects.push_back(std::make_unique<RenderMesh>(4, 2, v, f, true));
        // The pointer stays good while more quads are added: the vector moves its unique_ptrs when
        // it grows, not the meshes.
        RenderMesh* mesh = objects.back().get();
        mesh->colour = colour;
        mesh->SetLit(lit);
        return mesh;
    }
    PointLight* AddLight(const Vector3& p, uint32_t colour) {
        auto* light = new PointLight(p);
        // Wide enough to reach the quads ten units away, so range plays no part unless a test
        // shortens it. A light's index is the order of these calls, and the views and shadow
        // volumes depend on that index.
        light->SetRange(100.0f);
        light->SetColour(colour);
        lights.Add(light);
        return light;
    }

    // View 0 lit by the scene's lights, view 2 textured.
    void LitViews(RenderMesh* mesh, Texture* texture) {
        RenderView* solid = CreateView(0, false);
        // The view keeps the address of this scene's list, so the scene has to outlive its meshes'
        // use. The first test checks that the view holds this same list again after a frame.
        solid->SetLights(&lights);
        mesh->SetView(kViewSolidLit, solid);
        Textured(mesh, kViewTextured, texture);
    }
    // The views of a static object: ambient view 30, one view per light at
    // 31 + j (bound to light j), view 2 textured, lightmap views 6 + j for
    // the lights that have a lightmap texture.
    void StaticViews(RenderMesh* mesh, Texture* texture, const std::vector<Texture*>& lightmaps) {
        mesh->SetView(kViewAmbient, CreateView(0, false));
        // Runs over the lights present now, so add the lights before calling this. A light added
        // later gets no view for the object.
        for (int j = 0; j < lights.Count(); ++j) {
            RenderView* single = CreateView(0, false);
            single->SetLight(lights.Light(j));
            mesh->SetView(kViewSingleLightBase + j, single);
        }
        Textured(mesh, kViewTextured, texture);
        // Entry j belongs to light j. A null entry leaves the slot empty, and that light then
        // reaches the object through its single-light view: {lightmap, nullptr} fills only the
        // slot of light 0.
        for (size_t j = 0; j < lightmaps.size(); ++j)
            if (lightmaps[j]) Textured(mesh, kViewLightmapBase + static_cast<int>(j), lightmaps[j]);
    }
    // A null texture still makes a view, one whose layer 0 is empty. That is how a test gets an
    // object the texture pass must pass over.
    static void Textured(RenderMesh* mesh, int slot, Texture* texture) {
        RenderView* view = CreateView(1, false);
        view->SetLayerTexture(0, texture);
        mesh->SetView(slot, view);
    }
    // Call it last, once the lights are placed and the casters marked, because it reads both.
    // Volumes are listed object by object and light by light within each, so with a single caster
    // that yields a volume for each light, volumes[j] is the volume of light j. Disabled lights
    // get theirs too.
    void BuildShadows() {
        volumes.clear();
        for (auto& object : objects) {
            if (!object->CastsShadow()) continue;
            for (int j = 0; j < lights.Count(); ++j)
                if (ShadowVolume* v = object->BuildShadowVolume(j, lights.Light(j)->Position(), 50.0f, 0))
                    volumes.push_back(v);
        }
    }

    // Held by pointer so that a mesh keeps its address for the tests and the views.
    std::vector<std::unique_ptr<RenderMesh>> objects;
    LightList lights;
    Camera camera;
    std::vector<ShadowVolume*> volumes;
};

// One draw call as the device saw it.
struct Drawn {
    std::string pass;
    uint32_t triangles;
    float projection43;  // the depth-biased projection term in force
    // The texture on stage 0 at the time of the draw, as the device's own object; compare it with
    // Bound().
    const void* texture;
    // A copy, so it can be read after the device's call list has been cleared.
    std::vector<ViewVertex> vertices;
};

// Names the pass from the state in force at the draw. Each pass has its own blend pair, and the
// colour operation of stage 0 splits those that share one. Any other combination gives "?", which
// matches no expected list, so a wrong state shows up as a wrong pass name.
std::string PassOf(const DeviceCall& draw) {
    auto rs = [&](RenderState s) { return draw.RenderStateAtDraw(s); };
    const uint32_t op = draw.StageStateAtDraw(0, StageState::ColorOp);
    if (rs(RenderState::AlphaBlendEnable) == 0) return op == StageOp::SelectArg1 ? "ambient" : "?";
    // These factors give source × destination twice over, so a source of 0.5 leaves 0.6 at 0.3 +
    // 0.3 = 0.6. The texture thus modulates the light already gathered in the frame.
    if (rs(RenderState::SrcBlend) == Blend::DestColor && rs(RenderState::DestBlend) == Blend::SrcColor)
        return op == StageOp::SelectArg2 ? "texture" : "?";
    // Zero and one leave the colour buffer as it is, so such a draw can matter only to depth or
    // stencil. A shadow volume must not write depth either, or the passes after it would be tested
    // against the volume's faces.
    if (rs(RenderState::SrcBlend) == Blend::Zero && rs(RenderState::DestBlend) == Blend::One) {
        if (rs(RenderState::ZWriteEnable) != 0) return "?";
        // Culling the counter-clockwise faces leaves the clockwise ones, which are the front faces
        // here; the other setting leaves the back faces.
        if (rs(RenderState::CullMode) == Cull::CCW) return "front";
        if (rs(RenderState::CullMode) == Cull::CW) return "back";
        return "?";
    }
    // Adds to what is in the frame, so the lights sum up. Light and lightmap share this blend and
    // differ only in the stage argument they select.
    if (rs(RenderState::SrcBlend) == Blend::One && rs(RenderState::DestBlend) == Blend::One)
        return op == StageOp::SelectArg1 ? "light" : op == StageOp::SelectArg2 ? "lightmap" : "?";
    return "?";
}

// projection43: the term in force before the first call.
std::vector<Drawn> Draws(const std::vector<DeviceCall>& calls, float projection43 = 0.0f) {
    std::vector<Drawn> out;
    for (const DeviceCall& call : calls) {
        // Element 14 is row 3, column 2 of the matrix (3 × 4 + 2), the same term Bias() reads as
        // m[3][2]. It is carried along while walking the calls, so each draw gets the value last
        // set before it.
        if (call.kind == DeviceCallKind::SetTransform && call.state == uint32_t(TransformType::Projection))
            projection43 = call.matrix[14];
        if (call.kind != DeviceCallKind::DrawPrimitive) continue;
        Drawn d{PassOf(call), call.count, projection43, call.textures[0], {}};
        // The recorded bytes are read as ViewVertex, so this holds only for draws made in that
        // vertex format. The division turns the byte count into a vertex count.
        const auto* v = reinterpret_cast<const ViewVertex*>(call.vertices.data());
        d.vertices.assign(v, v + call.vertices.size() / sizeof(ViewVertex));
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<std::string> Passes(const std::vector<Drawn>& draws) {
    std::vector<std::string> out;
    for (const Drawn& d : draws) out.push_back(d.pass);
    return out;
}

// Vertices of the quad whose lower left corner is at x.
std::vector<ViewVertex> Of(const Drawn& d, float x) {
    std::vector<ViewVertex> out;
    // Both ends count, so quads at x = 0 and x = 1 would share their touching vertices. A whole
    // quad yields 6 vertices, three for each of its two triangles.
    for (const ViewVertex& v : d.vertices)
        if (v.x >= x && v.x <= x + 1.0f) out.push_back(v);
    return out;
}

size_t StencilClears(const RecordingDevice& device) {
    size_t n = 0;
    // Counts a clear only when stencil is its sole flag; one that also clears colour or depth is
    // not included.
    for (const DeviceCall& c : device.CallsOf(DeviceCallKind::Clear))
        if (c.state == ClearFlag::Stencil) ++n;
    return n;
}

// Multiplies colour by colour channel by channel and keeps the alpha of c. 0xFFC08040 by 0x404040
// gives 0xFF302010: 0xC0 × 0x40 = 0x3000, and the shift leaves 0x30. The shift divides by 256, not
// 255, so white by white gives 0xFE in each channel.
uint32_t Scaled(uint32_t c, uint32_t by) {
    uint32_t out = c & 0xFF000000u;
    for (int s = 0; s <= 16; s += 8) out |= ((((c >> s) & 0xFF) * ((by >> s) & 0xFF)) >> 8) << s;
    return out;
}

class SceneRendererTest : public RenderFixture {
protected:
    // All four texels are alike; the tests tell textures apart by the object bound, not by their
    // pixels.
    Texture* MakeTexture(uint32_t colour) {
        const uint32_t pixels[4] = {colour, colour, colour, colour};
        return GetTextureManager()->CreateFromMemory(pixels, 2, 2);
    }
    const void* Bound(Texture* t) { return t->GetD3DTexture(); }
    // Asks the renderer for the term of a bias level, so the tests compare levels without writing
    // the numbers down.
    float Bias(int b) { return renderer->PerspectiveMatrix(b).m[3][2]; }
    // Read this before ClearCalls and pass it to Draws. Otherwise draws made before the frame's
    // first projection change would be reported with 0.
    float CurrentProjection43() {
        float m[16] = {};
        device->GetTransform(TransformType::Projection, m);
        return m[14];
    }
};

class NoStencilSceneRendererTest : public SceneRendererTest {
protected:
    // Takes the stencil buffer away from the recording system; the test confirms through
    // HasStencil that the renderer noticed.
    void Configure(RecordingSystem& s) override { s.SetStencilAvailable(false); }
};

}  // namespace

// One caster lit per vertex and one static object with a lightmap for light 0 only, so the two
// lights take different routes: light 0 needs a vertex pass and a lightmap pass, light 1 a vertex
// pass for both objects.
TEST_F(SceneRendererTest, TwoShadowedLightsRunTheirPassesInOrder) {
    TestScene scene;
    scene.lights.SetAmbient(0x404040);
    PointLight* first = scene.AddLight({-2, 0, 0}, 0xFF8040);
    scene.AddLight({2, 1, 0}, 0x2040FF);
    Texture* bark = MakeTexture(0xFF804020);
    Texture* stone = MakeTexture(0xFF808080);
    Texture* lightmap = MakeTexture(0xFFFFFFFF);

    RenderMesh* lit = scene.AddQuad(-3, 0, 10, 0xFFC08040, true);
    scene.LitViews(lit, bark);
    lit->SetCastsShadow(true);
    RenderMesh* still = scene.AddQuad(2, 0, 10, 0xFF80FF20, false);
    scene.StaticViews(still, stone, {lightmap, nullptr});
    // Comes after the lights and SetCastsShadow. Only the lit quad casts, so two lights make two
    // volumes.
    scene.BuildShadows();
    ASSERT_EQ(2u, scene.volumes.size());

    SceneRenderer renderer3d(&scene);
    renderer3d.Prepare();
    EXPECT_EQ(2, renderer3d.LightCount());
    EXPECT_TRUE(renderer3d.Shadows());
    // Starts the frame with a bias left over from elsewhere. If Draw did not reset it, the ambient
    // draw would carry the term of level 1 and the check against Bias(0) would fail.
    renderer->SetDepthBias(1);
    const float before = CurrentProjection43();
    device->ClearCalls();
    renderer3d.Draw();

    std::vector<Drawn> draws = Draws(device->Calls(), before);
    // By index: 0 ambient; 1 to 4 light 0 with its lightmap; 5 to 7 light 1; 8 and 9 one draw for
    // each texture. The checks below rely on these positions.
    const std::vector<std::string> expected = {"ambient", "front", "back",  "light", "lightmap", "front",
                                               "back",    "light", "texture", "texture"};
    EXPECT_EQ(expected, Passes(draws));
    ASSERT_EQ(expected.size(), draws.size());
    // One clear for each light, so the shadows of light 0 do not darken light 1.
    EXPECT_EQ(2u, StencilClears(*device));

    // Ambient: both objects in one batch, their colours scaled by the ambient.
    EXPECT_EQ(4u, draws[0].triangles);
    // For the lit quad the expected colour works out as 0xFF302010.
    for (const ViewVertex& v : Of(draws[0], -3)) EXPECT_EQ(Scaled(0xFFC08040, 0x404040), v.colour);
    for (const ViewVertex& v : Of(draws[0], 2)) EXPECT_EQ(Scaled(0xFF80FF20, 0x404040), v.colour);

    // Each light's volumes: the lit object's volume of that light, both ways.
    for (int light = 0; light < 2; ++light) {
        const ShadowVolume* volume = scene.volumes[light];
        ASSERT_EQ(light, volume->lightIndex);
        for (int k : {1, 2}) {
            // Draws 1 and 2 for light 0, 5 and 6 for light 1.
            const Drawn& d = draws[light == 0 ? k : 4 + k];
            EXPECT_EQ(static_cast<uint32_t>(volume->triangleCount), d.triangles);
            // Stops here on a mismatch, since the loop below indexes the volume's corners by the
            // number of drawn vertices.
            ASSERT_EQ(d.vertices.size(), 3u * volume->triangleCount);
            for (size_t i = 0; i < d.vertices.size(); ++i) {
                EXPECT_EQ(volume->corners[i].x, d.vertices[i].x);
                EXPECT_EQ(volume->corners[i].z, d.vertices[i].z);
                EXPECT_EQ(0x646464u, d.vertices[i].colour);
            }
        }
    }

    // Light 0: only the lit object in the vertex pass (the static one has a
    // lightmap for it), lit by light 0 alone.
    ASSERT_EQ(2u, draws[3].triangles);
    for (const ViewVertex& v : draws[3].vertices) {
        // The quad is flat, so the normal of its first face serves all its vertices.
        uint32_t l = first->ColourAt({v.x, v.y, v.z}, lit->WorldFaceNormals()[0]);
        EXPECT_EQ(Scaled(0xFFC08040, l), v.colour);
    }
    EXPECT_EQ(2u, draws[4].triangles);
    EXPECT_EQ(Bound(lightmap), draws[4].texture);
    EXPECT_EQ(2u, Of(draws[4], 2).size() / 3);
    // Light 1: no lightmap, so the static object's view 32 joins the vertex pass.
    EXPECT_EQ(4u, draws[7].triangles);

    // Texture pass: depth bias 2 + two lights, one texture per batch.
    for (int k : {8, 9}) EXPECT_FLOAT_EQ(Bias(4), draws[k].projection43);
    EXPECT_FLOAT_EQ(Bias(0), draws[0].projection43);
    EXPECT_EQ(Bound(bark), draws[8].texture);
    EXPECT_EQ(Bound(stone), draws[9].texture);
    // Draw 8 is the first of the texture pass. Its stencil operation raises the value of each
    // pixel that passes.
    EXPECT_EQ(StencilOp::Incr, device->CallsOf(DeviceCallKind::DrawPrimitive)[8].RenderStateAtDraw(RenderState::StencilPass));

    // Afterwards: no texture bound, no bias, and the views have their own lights back.
    std::vector<DeviceCall> binds = device->CallsOf(DeviceCallKind::SetTexture);
    // Guards the call to back() on what might be an empty list.
    ASSERT_FALSE(binds.empty());
    EXPECT_EQ(0u, binds.back().stage);
    EXPECT_EQ(nullptr, binds.back().object);
    EXPECT_EQ(0, renderer->GetOptions().cache.depthBias);
    // The frame lights this view by one light at a time, so afterwards it must hold the whole list
    // again and no single light, or the next user of the view would see the last pass's setup.
    EXPECT_EQ(&scene.lights, RenderViewAt(*lit, kViewSolidLit)->Lights());
    EXPECT_EQ(nullptr, RenderViewAt(*lit, kViewSolidLit)->Light());
    EXPECT_EQ(nullptr, RenderViewAt(*still, kViewAmbient)->Lights());
    EXPECT_EQ(scene.lights.Light(1), RenderViewAt(*still, kViewSingleLightBase + 1)->Light());
    // The ambient scaling must not stay behind in the mesh, or the object would grow darker with
    // every frame.
    EXPECT_EQ(0xFFC08040u, lit->colour);
}

TEST_F(SceneRendererTest, DisabledLightAddsNoPassAndNoBias) {
    TestScene scene;
    scene.AddLight({-2, 0, 0}, 0xFFFFFF);
    // The disabled light sits between two enabled ones, so its index cannot be skipped by
    // accident.
    scene.AddLight({2, 0, 0}, 0xFFFFFF)->SetEnabled(false);
    scene.AddLight({0, 2, 0}, 0xFFFFFF);
    RenderMesh* lit = scene.AddQuad(0, 0, 10, 0xFFFFFFFF, true);
    scene.LitViews(lit, MakeTexture(0xFF00FF00));
    lit->SetCastsShadow(true);
    scene.BuildShadows();

    SceneRenderer renderer3d(&scene);
    renderer3d.Prepare();
    device->ClearCalls();
    renderer3d.Draw();
    std::vector<Drawn> draws = Draws(device->Calls());
    const std::vector<std::string> expected = {"ambient", "front", "back", "light", "front", "back", "light", "texture"};
    EXPECT_EQ(expected, Passes(draws));
    EXPECT_EQ(2u, StencilClears(*device));
    ASSERT_FALSE(draws.empty());
    EXPECT_FLOAT_EQ(Bias(4), draws.back().projection43);  // 2 + the two enabled lights
    // The second enabled light draws the volume of light 2, not of the disabled one.
    ASSERT_EQ(3u, scene.volumes.size());
    ASSERT_EQ(8u, draws.size());
    EXPECT_EQ(scene.volumes[2]->corners[0].x, draws[4].vertices[0].x);
    EXPECT_EQ(scene.volumes[2]->corners[0].y, draws[4].vertices[0].y);
}

TEST_F(SceneRendererTest, WithoutShadowsNoVolumesAreDrawnAndTheStencilIsLeftAlone) {
    TestScene scene;
    scene.AddLight({-2, 0, 0}, 0xFFFFFF);
    RenderMesh* lit = scene.AddQuad(0, 0, 10, 0xFFFFFFFF, true);
    scene.LitViews(lit, MakeTexture(0xFF00FF00));
    // The caster and its volume do exist, so their absence from the frame comes from the switch
    // alone.
    lit->SetCastsShadow(true);
    scene.BuildShadows();

    SceneRenderer renderer3d(&scene);
    renderer3d.SetShadows(false);
    renderer3d.Prepare();
    device->ClearCalls();
    renderer3d.Draw();
    std::vector<Drawn> draws = Draws(device->Calls());
    EXPECT_EQ((std::vector<std::string>{"ambient", "light", "texture"}), Passes(draws));
    EXPECT_EQ(0u, StencilClears(*device));
    ASSERT_EQ(3u, draws.size());
    // Draw 1 is the light pass, which must not touch the stencil on a depth failure.
    EXPECT_EQ(StencilOp::Keep,
              device->CallsOf(DeviceCallKind::DrawPrimitive)[1].RenderStateAtDraw(RenderState::StencilZFail));
    // The bias still counts the light: 2 + 1.
    EXPECT_FLOAT_EQ(Bias(3), draws[2].projection43);
}

TEST_F(NoStencilSceneRendererTest, NoStencilStatesWithoutAStencilBuffer) {
    ASSERT_FALSE(renderer->HasStencil());
    TestScene scene;
    scene.AddLight({-2, 0, 0}, 0xFFFFFF);
    scene.AddLight({2, 0, 0}, 0xFFFFFF);
    RenderMesh* lit = scene.AddQuad(0, 0, 10, 0xFFFFFFFF, true);
    scene.LitViews(lit, MakeTexture(0xFF00FF00));
    lit->SetCastsShadow(true);
    scene.BuildShadows();

    SceneRenderer renderer3d(&scene);
    renderer3d.Prepare();
    device->ClearCalls();
    renderer3d.Draw();

    // Goes through each stencil state by name and prints the number of the one that was set.
    for (platform::RenderState s : {platform::RenderState::StencilEnable, platform::RenderState::StencilFail, platform::RenderState::StencilZFail,
                          platform::RenderState::StencilPass, platform::RenderState::StencilFunc, platform::RenderState::StencilRef,
                          platform::RenderState::StencilMask, platform::RenderState::StencilWriteMask})
        EXPECT_EQ(0u, device->CountRenderStateSets(s)) << static_cast<int>(s);
    EXPECT_EQ(0u, StencilClears(*device));
    // The volumes still go to the device (into nothing), and each light lights everything.
    std::vector<Drawn> draws = Draws(device->Calls());
    EXPECT_EQ((std::vector<std::string>{"ambient", "front", "back", "light", "front", "back", "light", "texture"}),
              Passes(draws));
}

TEST_F(SceneRendererTest, ObjectsOutsideTheFrustumAreDrawnInNoPass) {
    TestScene scene;
    scene.AddLight({0, 0, 0}, 0xFFFFFF);
    Texture* t = MakeTexture(0xFFFFFFFF);
    RenderMesh* front = scene.AddQuad(0, 0, 10, 0xFFFFFFFF, true);
    // The three quads stand at x = 0, 20 and 40, so Of() can tell from any draw which of them took
    // part.
    RenderMesh* behind = scene.AddQuad(20, 0, -10, 0xFFFFFFFF, true);
    RenderMesh* farAway = scene.AddQuad(40, 0, 150, 0xFFFFFFFF, false);  // beyond 2 × scene size
    scene.LitViews(front, t);
    scene.LitViews(behind, t);
    scene.StaticViews(farAway, t, {t});

    SceneRenderer renderer3d(&scene);
    renderer3d.Prepare();
    renderer3d.Draw();
    EXPECT_NE(SceneRenderer::kNotVisible, renderer3d.ObjectMark(0));
    EXPECT_EQ(SceneRenderer::kNotVisible, renderer3d.ObjectMark(1));
    EXPECT_EQ(SceneRenderer::kNotVisible, renderer3d.ObjectMark(2));
    std::vector<Drawn> draws = Draws(device->Calls());
    ASSERT_FALSE(draws.empty());
    for (const Drawn& d : draws) {
        // No object casts a shadow here, so each draw is an ambient, light or texture draw and
        // must hold the front quad whole: 6 vertices.
        EXPECT_EQ(6u, Of(d, 0).size()) << d.pass;
        EXPECT_TRUE(Of(d, 20).empty()) << d.pass;
        EXPECT_TRUE(Of(d, 40).empty()) << d.pass;
    }

    // The next frame sees the object once the camera turns to it.
    scene.camera.LookAt({20.5f, 0.5f, -10});
    device->ClearCalls();
    renderer3d.Draw();
    EXPECT_EQ(SceneRenderer::kNotVisible, renderer3d.ObjectMark(0));
    EXPECT_NE(SceneRenderer::kNotVisible, renderer3d.ObjectMark(1));
}

TEST_F(SceneRendererTest, ObjectsBeyondTheLightsRangeAreLeftOutOfItsVertexPassOnly) {
    TestScene scene;
    PointLight* light = scene.AddLight({0, 0, 0}, 0xFFFFFF);
    // From the light at the origin the near quad reaches to about 10.1. The straddling one runs
    // from about 14.2 at (4, 4, 13) to 14.8 at (5, 5, 13), so 14.5 falls inside it. Both far quads
    // begin at about 17.2. A test of the centre or the far corner alone could leave out the
    // straddling quad, which still receives light.
    light->SetRange(14.5f);
    Texture* t = MakeTexture(0xFFFFFFFF);
    RenderMesh* near = scene.AddQuad(0, 0, 10, 0xFFFFFFFF, true);
    // Its nearest corner is in range, its far corner beyond.
    RenderMesh* straddling = scene.AddQuad(4, 4, 13, 0xFFFFFFFF, true);
    RenderMesh* farLit = scene.AddQuad(10, 0, 14, 0xFFFFFFFF, true);
    RenderMesh* farStatic = scene.AddQuad(-11, 0, 14, 0xFFFFFFFF, false);
    scene.LitViews(near, t);
    scene.LitViews(straddling, t);
    scene.LitViews(farLit, t);
    // No lightmaps, so only the range can keep this object out of the vertex pass.
    scene.StaticViews(farStatic, t, {});

    SceneRenderer renderer3d(&scene);
    renderer3d.SetShadows(false);
    renderer3d.Prepare();
    renderer3d.Draw();
    // All four must be in view, or a quad missing from the light pass could be put down to the
    // frustum.
    for (int i = 0; i < 4; ++i) ASSERT_NE(SceneRenderer::kNotVisible, renderer3d.ObjectMark(i)) << i;

    // What is left out would have added nothing: the light is black there.
    for (const RenderMesh* mesh : {farLit, farStatic})
        for (int k = 0; k < mesh->VertexCount(); ++k)
            EXPECT_EQ(0u, light->ColourAt(mesh->WorldVertices()[k], mesh->WorldFaceNormals()[0]));

    std::vector<Drawn> draws = Draws(device->Calls());
    bool lightPass = false, straddlingLit = false;
    for (const Drawn& d : draws) {
        if (d.pass == "light") {
            lightPass = true;
            EXPECT_EQ(6u, Of(d, 0).size());
            EXPECT_EQ(6u, Of(d, 4).size());
            EXPECT_TRUE(Of(d, 10).empty());
            EXPECT_TRUE(Of(d, -11).empty());
            // Shows that the straddling quad had to be kept: at least one of its vertices does get
            // light.
            for (const ViewVertex& v : Of(d, 4)) straddlingLit |= (v.colour & 0xFFFFFFu) != 0;
            continue;
        }
        // Every other pass still draws all four.
        const size_t seen = Of(d, 0).size() + Of(d, 4).size() + Of(d, 10).size() + Of(d, -11).size();
        if (d.pass == "ambient") {
            // Four quads of 6 vertices.
            EXPECT_EQ(24u, seen);
        }
    }
    // Without this the checks inside the loop would pass on a frame that had no light pass at all.
    EXPECT_TRUE(lightPass);
    EXPECT_TRUE(straddlingLit);
    size_t textured = 0;
    for (const Drawn& d : draws)
        if (d.pass == "texture") textured += d.triangles;
    // Four quads of two triangles, summed over the draws so that the way they are batched does not
    // matter.
    EXPECT_EQ(8u, textured);
}

TEST_F(SceneRendererTest, TexturePassBindsEachTextureOnceForAllItsObjects) {
    TestScene scene;
    Texture* grass = MakeTexture(0xFF00FF00);
    Texture* sand = MakeTexture(0xFFFFFF00);
    RenderMesh* a = scene.AddQuad(-4, 0, 10, 0xFFFFFFFF, true);
    RenderMesh* b = scene.AddQuad(-1, 0, 10, 0xFFFFFFFF, true);
    RenderMesh* c = scene.AddQuad(2, 0, 10, 0xFFFFFFFF, true);
    RenderMesh* bare = scene.AddQuad(5, 0, 10, 0xFFFFFFFF, true);
    scene.LitViews(a, grass);
    scene.LitViews(b, sand);
    // The same texture as the first quad with another in between, so drawing in object order would
    // bind grass twice.
    scene.LitViews(c, grass);
    scene.LitViews(bare, nullptr);

    SceneRenderer renderer3d(&scene);
    renderer3d.Prepare();
    device->ClearCalls();
    renderer3d.Draw();

    std::vector<Drawn> draws = Draws(device->Calls());
    std::vector<Drawn> texturePass;
    for (const Drawn& d : draws)
        if (d.pass == "texture") texturePass.push_back(d);
    ASSERT_EQ(2u, texturePass.size());
    EXPECT_EQ(Bound(grass), texturePass[0].texture);
    // Four triangles are 12 vertices, and the two quads below account for all of them, so nothing
    // else is in this batch.
    EXPECT_EQ(4u, texturePass[0].triangles);
    EXPECT_EQ(6u, Of(texturePass[0], -4).size());
    EXPECT_EQ(6u, Of(texturePass[0], 2).size());
    EXPECT_EQ(Bound(sand), texturePass[1].texture);
    EXPECT_EQ(2u, texturePass[1].triangles);
    EXPECT_TRUE(Of(texturePass[1], 5).empty());

    // Counts binds as well as draws: one batch could still have followed a needless second bind.
    size_t grassBinds = 0;
    for (const DeviceCall& call : device->CallsOf(DeviceCallKind::SetTexture))
        if (call.stage == 0 && call.object == Bound(grass)) ++grassBinds;
    EXPECT_EQ(1u, grassBinds);
    // No lights: the depth bias is 2 and the untextured object was drawn in the ambient pass only.
    EXPECT_FLOAT_EQ(Bias(2), texturePass[0].projection43);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(6u, Of(draws[0], 5).size());
}

TEST_F(SceneRendererTest, EmptySceneAndMissingViewsDrawNothing) {
    TestScene scene;
    scene.AddLight({0, 0, 0}, 0xFFFFFF);
    // The scene has a light but no objects, so a frame with only lights must draw nothing either.
    SceneRenderer empty(&scene);
    empty.Prepare();
    empty.Draw();
    EXPECT_EQ(0u, device->Count(DeviceCallKind::DrawPrimitive));

    // Objects without any view are skipped in every pass.
    scene.AddQuad(0, 0, 10, 0xFFFFFFFF, true);
    scene.AddQuad(2, 0, 10, 0xFFFFFFFF, false);
    empty.Draw();
    EXPECT_EQ(0u, device->Count(DeviceCallKind::DrawPrimitive));
    EXPECT_EQ(0, empty.ObjectMark(0));
}
