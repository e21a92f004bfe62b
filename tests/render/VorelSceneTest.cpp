/*
 * Writes small 3DS, BSP and lightmap files with the tool writers, loads them through VorelScene
 * and checks the objects, lights, views, lightmaps and shadow volumes that come out. SceneFiles
 * holds the usual scene; the tests save it, load it by its relative name and pick objects out with
 * Named. Damaged files are made by altering the written bytes, and trace.txt shows what the loader
 * said about them. The scene borrows the camera and any dynamic object added to it, so those must
 * outlive their use there. The last test loads real level files and is skipped when there are
 * none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RenderFixture.h"
#include "render/RenderMesh.h"
#include "render/RenderView.h"
#include "render/SceneRenderer.h"
#include "render/TextureManager.h"
#include "render/StaticRenderView.h"
#include "render/VorelScene.h"
#include "scene/AnimationTrack.h"
#include "scene/AnimationPlayer.h"
#include "scene/Camera.h"
#include "scene/Geometry.h"
#include "scene/LightList.h"
#include "scene/TextureLayer.h"
#include "tools/formats/BspWriter.h"
#include "tools/formats/LightmapWriter.h"
#include "tools/formats/ThreeDSWriter.h"

using platform::DeviceCallKind;

namespace {

// Has no alpha and a different amount in each colour, so a mixed-up channel would show in the
// floor's base texel.
constexpr uint32_t kAmbient = 0x00304050;
constexpr int kLayers = 3;  // two lights + the base layer

// Corner i takes its high x, y and z from bits 0, 1 and 2: corner 5 is (hi.x, lo.y, hi.z). Every
// six indices form one side, wound so that (b - a) x (c - a) points outwards in engine
// coordinates. The loader can therefore sort the twelve triangles into six directions of two.
ThreeDSWriter::Mesh Box(const std::string& name, const Vector3& lo, const Vector3& hi) {
    ThreeDSWriter::Mesh mesh;
    mesh.name = name;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back(
            ThreeDSWriter::FromEngine(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    const uint16_t f[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                          2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    for (int i = 0; i < 36; i += 3) mesh.faces.push_back({f[i], f[i + 1], f[i + 2], 0});
    return mesh;
}

// A quad with the given corners, (b - a) x (c - a) its normal.
ThreeDSWriter::Mesh Quad(const std::string& name, const Vector3 (&v)[4]) {
    ThreeDSWriter::Mesh mesh;
    mesh.name = name;
    for (const Vector3& p : v) mesh.vertices.push_back(ThreeDSWriter::FromEngine(p.x, p.y, p.z));
    // Both triangles start at the first corner, so the four corners have to be given in order
    // around the edge.
    mesh.faces = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    return mesh;
}

// Every texel depends on seed, layer and position, so reading from the wrong place gives a wrong
// colour. Seed 1, layer 1, texel 2 is 0x01010101 + 0x100 + 2 = 0x01010203.
LightmapBlock Block(int w, int h, uint32_t seed) {
    LightmapBlock block;
    block.width = w;
    block.height = h;
    for (int layer = 0; layer < kLayers; ++layer) {
        LightmapLayer l;
        l.value = seed + layer;
        for (int t = 0; t < w * h; ++t) l.texels.push_back(seed * 0x01010101u + layer * 0x100u + t);
        block.layers.push_back(l);
    }
    return block;
}

// The floor's first base texel and first texel of layer 1.
constexpr uint32_t kFloorBase = 0x00E01008;
// Ambient is added to the base layer alone, so this must come back from layer 1 unchanged.
constexpr uint32_t kFloorLight = 0x12345678;

// A floor (lightmapped, facing up), a dynamic crate with a track, a wall
// without lightmap, and a shadow-casting block that splits into six
// lightmapped objects; two lights and a camera.
struct SceneFiles {
    ThreeDSWriter scene;
    LightmapWriter lightmaps;

    // The order of the meshes matters. Lightmap entries have no names and go in turn to the
    // objects that take one, so the floor gets the first and the block the second, with crate and
    // wall passed over. Other tests also rely on the crate being mesh 1 of the file.
    SceneFiles() {
        ThreeDSWriter::Material floorMaterial;
        floorMaterial.name = "floorMat";
        floorMaterial.textureFile = "floor.bmp";
        scene.AddMaterial(floorMaterial);
        const Vector3 floor[4] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
        ThreeDSWriter::Mesh floorMesh = Quad("floor", floor);
        floorMesh.material = "floorMat";
        floorMesh.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        scene.AddMesh(floorMesh);
        // The letters between the two x's are flags: d and s make the crate dynamic and a shadow
        // caster, the wall's n keeps it without a lightmap, and the block's s and c make it cast
        // shadows and not collide.
        scene.AddMesh(Box("crate_xdsx", {-4, 0, -4}, {-2, 2, -2}));
        const Vector3 wall[4] = {{-10, 0, 10}, {-10, 4, 10}, {10, 4, 10}, {10, 0, 10}};
        scene.AddMesh(Quad("wall_xnx", wall));
        scene.AddMesh(Box("block_xscx", {2, 0, 2}, {4, 2, 4}));

        ThreeDSWriter::Light sun;
        sun.name = ThreeDSWriter::LightName(200);
        sun.position = ThreeDSWriter::FromEngine(0, 30, 0);
        scene.AddLight(sun);
        ThreeDSWriter::Light fill;
        fill.name = ThreeDSWriter::LightName(150);
        fill.position = ThreeDSWriter::FromEngine(20, 30, 20);
        scene.AddLight(fill);

        ThreeDSWriter::Camera camera;
        camera.position = ThreeDSWriter::FromEngine(3, 20, -40);
        camera.target = ThreeDSWriter::FromEngine(0, 0, 0);
        scene.SetCamera(camera);

        ThreeDSWriter::Node node;
        // The node carries the mesh's name, which is how the track finds the object it moves. Its
        // two keys lift the crate from height 1 to height 5.
        node.name = "crate_xdsx";
        node.position = {{0, ThreeDSWriter::FromEngine(-3, 1, -3)}, {20, ThreeDSWriter::FromEngine(-3, 5, -3)}};
        scene.AddNode(node);

        LightmapEntry floorEntry;
        LightmapBlock up = Block(8, 8, 1);
        up.layers[0].texels[0] = kFloorBase;
        up.layers[1].texels[0] = kFloorLight;
        // The floor faces up, so its texels go in the PosY slot. Texel 0 of the base layer and of
        // layer 1 were given known values for the tests to look up.
        floorEntry.blocks[PosY] = up;
        lightmaps.AddEntry(floorEntry);
        LightmapEntry blockEntry;
        // All six directions are filled, each with its own seed, because the box has faces in
        // every one.
        for (int d = 0; d < 6; ++d) blockEntry.blocks[d] = Block(4, 4, 10 + d);
        lightmaps.AddEntry(blockEntry);
    }

    // Writes both files under the same stem, as the scene derives the lightmap's name from its
    // own. ASSERT_TRUE leaves only this function when it fails, so the calling test still goes on
    // to its Load.
    void Save(const std::vector<uint8_t>& lmp) const {
        ASSERT_TRUE(scene.Save("scene.3ds"));
        TempDir::WriteAll("scene.lmp", std::string(lmp.begin(), lmp.end()));
    }
    void Save() const { Save(lightmaps.Bytes()); }
};

// Writes the value low byte first, as the file formats here store it: 0x7FFFFFFF becomes FF FF FF
// 7F. It doesn't grow the vector, so four bytes must exist from the given position on.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class VorelSceneTest : public RenderFixture {
protected:
    // Each of mesh's volumes, one a light, is in the scene's list and is
    // what a build of a copy of mesh gives now, corner for corner.
    void ExpectVolumesAsBuiltNow(const RenderMesh& mesh) {
        const int lights = scene->GetLights()->Count();
        ASSERT_EQ(size_t(lights), mesh.ShadowVolumes().size());
        // The copy stands where mesh stands now, and building on it leaves mesh's own volumes
        // alone. Both go through the same arithmetic from the same input, so the corners are
        // compared for exact equality: even a tiny difference means the kept volume belongs to
        // another position.
        std::unique_ptr<RenderMesh> fresh(mesh.Clone());
        for (int i = 0; i < lights; ++i) {
            const ShadowVolume* expected =
                fresh->BuildShadowVolume(i, scene->GetLights()->Light(i)->Position(), scene->GetSceneSize(), 0);
            const ShadowVolume* built = mesh.ShadowVolumes()[size_t(i)];
            ASSERT_NE(nullptr, expected);
            EXPECT_NE(scene->ShadowVolumes().end(),
                      std::find(scene->ShadowVolumes().begin(), scene->ShadowVolumes().end(), built));
            ASSERT_EQ(expected->triangleCount, built->triangleCount);
            for (int k = 0; k < 3 * built->triangleCount; ++k) {
                EXPECT_EQ(expected->corners[size_t(k)].x, built->corners[size_t(k)].x) << i << " " << k;
                EXPECT_EQ(expected->corners[size_t(k)].y, built->corners[size_t(k)].y) << i << " " << k;
                EXPECT_EQ(expected->corners[size_t(k)].z, built->corners[size_t(k)].z) << i << " " << k;
            }
        }
    }
    // The base goes first because it sets up the renderer that the scene draws with. Ambient and
    // camera are set before any Load, which adds the one to the lightmaps and puts the file's view
    // into the other.
    void SetUp() override {
        RenderFixture::SetUp();
        scene = std::make_unique<VorelScene>();
        scene->SetAmbient(kAmbient);
        scene->SetCamera(&camera);
    }
    // The scene has to go while the renderer and its textures still exist. A test may have reset
    // it already; a second reset does nothing.
    void TearDown() override {
        scene.reset();
        RenderFixture::TearDown();
    }

    // Returns the matches in scene order. Names must agree exactly, and objects without a name are
    // passed over. Parts split off one mesh share its name, so a single name can give six objects.
    std::vector<RenderMesh*> Named(const char* name) const {
        std::vector<RenderMesh*> found;
        for (int i = 0; i < scene->ObjectCount(); ++i)
            if (scene->Object(i)->Name() && std::strcmp(scene->Object(i)->Name(), name) == 0)
                found.push_back(scene->Object(i));
        return found;
    }
    // Finds text anywhere in a line of the trace as it stands. Tests that load several files
    // delete the trace after each one, or an earlier case could satisfy a later check.
    bool TraceHas(const std::string& text) {
        for (const std::string& line : Lines("trace.txt"))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // Declared before the scene, which keeps a pointer to it, so it is destroyed after the scene.
    Camera camera;
    std::unique_ptr<VorelScene> scene;
};

// Follows each kind of object through one load: floor with lightmap, dynamic crate, wall lit per
// light, and block split by direction.
TEST_F(VorelSceneTest, SceneWithLightmapsGivesObjectsLightsCameraAndLightmaps) {
    SceneFiles files;
    files.Save();
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));

    EXPECT_EQ("scene.lmp", scene->LightmapFileName());
    ASSERT_EQ(2, scene->GetLights()->Count());
    EXPECT_NEAR(20.0f, scene->GetLights()->Light(1)->Position().x, 1e-4);
    EXPECT_NEAR(3.0f, camera.Position().x, 1e-4);
    EXPECT_NEAR(20.0f, camera.Position().y, 1e-4);
    EXPECT_NEAR(-40.0f, camera.Position().z, 1e-4);
    EXPECT_EQ(&camera, scene->GetCamera());

    // floor, crate, wall, then the block split by direction.
    ASSERT_EQ(9, scene->ObjectCount());
    ASSERT_EQ(1u, Named("floor").size());
    ASSERT_EQ(6u, Named("block_xscx").size());
    RenderMesh* floor = Named("floor")[0];
    RenderMesh* crate = Named("crate_xdsx")[0];
    RenderMesh* wall = Named("wall_xnx")[0];

    // The floor: its entry's block, ambient added to the base layer only.
    EXPECT_FALSE(floor->IsLit());
    EXPECT_FALSE(floor->CastsShadow());
    ASSERT_EQ(kLayers, floor->LightmapCount());
    ASSERT_TRUE(floor->GetLightmap(0)->isPage);
    // Ambient 0x304050 is added to 0xE01008 channel by channel with a limit of 0xFF: E0 + 30 stops
    // at FF, 10 + 40 = 50, 08 + 50 = 58. Alpha comes out as FF.
    EXPECT_EQ(0xFFFF5058u, floor->GetLightmap(0)->texels[0]);
    EXPECT_EQ(kFloorLight, floor->GetLightmap(1)->texels[0]);
    // Its coordinates land on the block's inner texels of the page.
    for (int j = 0; j < kLayers; ++j) {
        // The first three texture layers hold lightmap coordinates, one per lightmap. Times 128
        // they are texels of the page, and for the floor's 8 x 8 block they stay between 1 and 7,
        // with 0.01 to spare for rounding. That keeps one texel clear of the block's edge, where
        // filtering could pick up a neighbour.
        const TextureLayer* layer = floor->Layer(j);
        ASSERT_NE(nullptr, layer);
        EXPECT_STREQ("LightMap", layer->Name());
        for (int v = 0; v < layer->Count(); ++v) {
            EXPECT_GT(layer->U()[v] * 128.0f, 0.99f);
            EXPECT_LT(layer->U()[v] * 128.0f, 7.01f);
            EXPECT_GT(layer->V()[v] * 128.0f, 0.99f);
            EXPECT_LT(layer->V()[v] * 128.0f, 7.01f);
        }
    }
    // The material's own texture comes after the lightmap layers, at index 3 here.
    ASSERT_NE(nullptr, floor->Layer(kLayers));
    EXPECT_NE(nullptr, std::strstr(floor->Layer(kLayers)->Name(), "floor.bmp"));
    // The lightmap of light j is drawn by slot 6 + j, so two lights give 6 and 7. Slots from 31 on
    // are for objects lit one light at a time, and the floor must have none of those.
    for (int slot : {0, 2, 3, 30, 5, 6, 7}) EXPECT_NE(nullptr, floor->View(slot)) << slot;
    EXPECT_EQ(nullptr, floor->View(31));
    EXPECT_EQ(floor->GetLightmap(1)->texture, RenderViewAt(*floor, 6)->GetLayerTexture(0));
    EXPECT_EQ(1, RenderViewAt(*floor, 6)->LayerIndex());
    // What the passes draw of it is built by the load; its lit views are
    // not (only a lit object is drawn through them) until one is drawn.
    auto built = [floor](int slot) {
        // The cast gives null for a missing view or one of another class, and built then answers
        // false.
        auto* view = dynamic_cast<StaticRenderView*>(RenderViewAt(*floor, slot));
        return view && view->IsBuilt();
    };
    for (int slot : {2, 30, 5, 6, 7}) EXPECT_TRUE(built(slot)) << slot;
    for (int slot : {0, 3}) EXPECT_FALSE(built(slot)) << slot;
    RenderViewAt(*floor, 0)->Draw();
    EXPECT_TRUE(built(0));

    // The block: six lightmapped parts of two faces, shadows, not collidable.
    for (RenderMesh* part : Named("block_xscx")) {
        EXPECT_EQ(2, part->FaceCount());
        // The two triangles of a side share two corners, which leaves four vertices.
        EXPECT_EQ(4, part->VertexCount());
        EXPECT_EQ(kLayers, part->LightmapCount());
        EXPECT_TRUE(part->CastsShadow());
        EXPECT_FALSE(part->collidable);
        EXPECT_FALSE(part->IsLit());
    }

    // The crate is dynamic, casts shadows and is moved by its track.
    EXPECT_TRUE(crate->IsLit());
    EXPECT_TRUE(crate->CastsShadow());
    EXPECT_EQ(0, crate->LightmapCount());
    EXPECT_EQ(nullptr, crate->View(30));
    ASSERT_NE(nullptr, scene->Animation());
    ASSERT_EQ(1, scene->Animation()->TrackCount());
    // The track must point at this very object, not at a copy, or the animation would move
    // something that is never drawn.
    EXPECT_EQ(crate, scene->Animation()->Track(0)->Target());

    // The wall takes no lightmap and no index: one view per light instead.
    EXPECT_FALSE(wall->IsLit());
    EXPECT_FALSE(wall->CastsShadow());
    EXPECT_EQ(0, wall->LightmapCount());
    EXPECT_NE(nullptr, wall->View(31));
    EXPECT_NE(nullptr, wall->View(32));
    // Slot 31 + j draws the wall with light j, so 32 belongs to the second light.
    EXPECT_EQ(scene->GetLights()->Light(1), RenderViewAt(*wall, 32)->Light());

    // One volume per caster and light: the crate and the six block parts.
    EXPECT_EQ(14u, scene->ShadowVolumes().size());
    EXPECT_FALSE(scene->Atlases().empty());
    EXPECT_EQ(2, scene->GetSceneRenderer()->LightCount());
    // The box reaches from (-10, 0, -10) to (10, 4, 10).
    EXPECT_NEAR(1.1f * std::sqrt(20.0f * 20 + 4 * 4 + 20 * 20), scene->GetSceneSize(), 1e-3);
}

// A block of `layers` layers whose texel t of layer j is seed << 16 | j << 8 | t.
LightmapBlock LayeredBlock(int size, int layers, uint32_t seed) {
    // With at most 16 x 16 texels the position stays within the low byte, so the parts of a texel
    // can't run into each other: seed 1, layer 2, texel 3 is 0x00010203.
    LightmapBlock block;
    block.width = block.height = size;
    for (int j = 0; j < layers; ++j) {
        LightmapLayer layer;
        layer.value = seed * 100 + j;
        for (int t = 0; t < size * size; ++t) layer.texels.push_back(seed << 16 | uint32_t(j) << 8 | uint32_t(t));
        block.layers.push_back(layer);
    }
    return block;
}

// More lights than the view slots of an object hold: a lightmapped floor, a
// box split into six lightmapped parts (their six blocks one after another
// in one entry) and a wall without lightmaps; the file's blocks carry a
// layer for every light of the scene file.
TEST_F(VorelSceneTest, LightsPastTheViewSlotsAreDroppedAndTheLightmapsStillReadRight) {
    constexpr int kFileLights = 30;
    constexpr int kKept = kMaxSceneLights;
    // Should the limit ever reach 30, nothing would be dropped and the test would prove nothing,
    // so it stops compiling instead.
    static_assert(kKept < kFileLights);
    ThreeDSWriter file;
    const Vector3 floorCorners[4] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    file.AddMesh(Quad("floor", floorCorners));
    file.AddMesh(Box("block", {2, 0, 2}, {4, 2, 4}));
    const Vector3 wallCorners[4] = {{-10, 0, 10}, {-10, 4, 10}, {10, 4, 10}, {10, 0, 10}};
    file.AddMesh(Quad("wall_xnx", wallCorners));
    for (int i = 0; i < kFileLights; ++i) {
        ThreeDSWriter::Light light;
        light.name = ThreeDSWriter::LightName(100 + i);
        // Each light's x is its index, which lets the test tell later which lights were kept.
        light.position = ThreeDSWriter::FromEngine(float(i), 30, 0);
        file.AddLight(light);
    }
    LightmapWriter lightmaps;
    LightmapEntry floorEntry;
    // One base layer and one for each of the 30 lights, 31 in all. The loader must step over the
    // layers of dropped lights to reach the next block.
    floorEntry.blocks[PosY] = LayeredBlock(8, kFileLights + 1, 1);
    lightmaps.AddEntry(floorEntry);
    LightmapEntry blockEntry;
    for (int d = 0; d < 6; ++d) blockEntry.blocks[d] = LayeredBlock(4, kFileLights + 1, 10 + d);
    lightmaps.AddEntry(blockEntry);
    ASSERT_TRUE(file.Save("many.3ds"));
    ASSERT_TRUE(lightmaps.Save("many.lmp"));
    ASSERT_TRUE(scene->Load("many.3ds", 1.0f));

    // The first lights stay, each one past them leaves a trace line.
    ASSERT_EQ(kKept, scene->GetLights()->Count());
    EXPECT_NEAR(float(kKept - 1), scene->GetLights()->Light(kKept - 1)->Position().x, 1e-4);
    EXPECT_EQ(kKept, scene->GetSceneRenderer()->LightCount());
    int dropped = 0;
    // A position of 0 means the line begins with the text, and the comparison adds 1 for each such
    // line.
    for (const std::string& line : Lines("trace.txt")) dropped += line.find("* Scene light ") == 0;
    EXPECT_EQ(kFileLights - kKept, dropped);
    EXPECT_TRUE(TraceHas("* Scene light 24 dropped"));
    EXPECT_TRUE(TraceHas("* Scene light 29 dropped"));
    EXPECT_FALSE(TraceHas("Lightmap file:"));

    // The lightmaps keep the layers of the kept lights, read past the others.
    ASSERT_EQ(1u, Named("floor").size());
    RenderMesh* floor = Named("floor")[0];
    ASSERT_EQ(kKept + 1, floor->LightmapCount());
    // Starts at layer 1 because the ambient colour has changed the base layer. Any slip in
    // stepping over layers would show in the byte that holds j.
    for (int j = 1; j <= kKept; ++j) EXPECT_EQ(1u << 16 | uint32_t(j) << 8, floor->GetLightmap(j)->texels[0]) << j;
    ASSERT_EQ(6u, Named("block").size());
    // The box's entry holds six blocks in a row, so parts with all 25 lightmaps show that each
    // block was read to its real end.
    for (RenderMesh* part : Named("block")) EXPECT_EQ(kKept + 1, part->LightmapCount());

    // Every kept light has its own slots, none of them the ambient view's.
    ASSERT_NE(nullptr, floor->View(kViewAmbient));
    // The slots for lightmaps run up to just before the ambient view's. With every light slot in
    // use, a light numbered one too far would put its lightmap into this view.
    EXPECT_EQ(nullptr, RenderViewAt(*floor, kViewAmbient)->GetLayerTexture(0));
    EXPECT_EQ(floor->GetLightmap(kKept)->texture,
              RenderViewAt(*floor, kViewLightmapBase + kKept - 1)->GetLayerTexture(0));
    RenderMesh* wall = Named("wall_xnx")[0];
    for (int j = 0; j < kKept; ++j) {
        // The wall uses the other range: nothing in the lightmap slots, one view per kept light,
        // and nothing in the slot after the last one.
        EXPECT_EQ(nullptr, wall->View(kViewLightmapBase + j)) << j;
        ASSERT_NE(nullptr, wall->View(kViewSingleLightBase + j)) << j;
        EXPECT_EQ(scene->GetLights()->Light(j), RenderViewAt(*wall, kViewSingleLightBase + j)->Light()) << j;
    }
    EXPECT_EQ(nullptr, wall->View(kViewSingleLightBase + kKept));
}

TEST_F(VorelSceneTest, DrawingUsesTheSceneCameraAndClearReleasesLightmapTextures) {
    SceneFiles files;
    files.Save();
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
    scene->Draw();
    EXPECT_EQ(&camera, renderer->GetCamera());
    EXPECT_GT(device->Count(DeviceCallKind::DrawPrimitive), 0u);

    // The counts are taken before Clear, since it empties the list of lightmap textures. The total
    // may fall by exactly that number: other textures, such as the floor's own, remain with the
    // manager.
    const int textures = GetTextureManager()->Count();
    const int lightmapTextures = static_cast<int>(scene->LightmapTextures().size());
    EXPECT_EQ(kLayers, lightmapTextures);  // one per page, shared by all parts
    scene->Clear();
    EXPECT_EQ(textures - lightmapTextures, GetTextureManager()->Count());
    EXPECT_EQ(0, scene->ObjectCount());
    EXPECT_EQ(0, scene->GetLights()->Count());
    EXPECT_TRUE(scene->ShadowVolumes().empty());
}

// Saves only the scene file. A missing lightmap file is no error and leaves no trace line. The
// block then stays in one piece, which makes 4 objects and not 9.
TEST_F(VorelSceneTest, WithoutLightmapFileStaticObjectsHaveNoLightmaps) {
    SceneFiles files;
    ASSERT_TRUE(files.scene.Save("scene.3ds"));
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
    EXPECT_EQ("", scene->LightmapFileName());
    EXPECT_EQ(4, scene->ObjectCount());
    for (int i = 0; i < scene->ObjectCount(); ++i) EXPECT_EQ(0, scene->Object(i)->LightmapCount());
    EXPECT_FALSE(TraceHas("Lightmap file:"));
}

// A block in a direction the object has no faces in is skipped over, so the
// blocks after it and the next entry stay in place.
TEST_F(VorelSceneTest, BlockForDirectionWithoutFacesIsSkipped) {
    SceneFiles files;
    LightmapWriter lmp;
    LightmapEntry floorEntry = files.lightmaps.Entries()[0];
    // The floor has faces in PosY only. The extra block is 16 x 16, larger than the floor's own 8
    // x 8, so stepping over it by the wrong size would spoil what is read after it.
    floorEntry.blocks[NegX] = Block(16, 16, 77);
    lmp.AddEntry(floorEntry);
    lmp.AddEntry(files.lightmaps.Entries()[1]);
    files.Save(lmp.Bytes());
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
    ASSERT_EQ(1u, Named("floor").size());
    EXPECT_EQ(kFloorLight, Named("floor")[0]->GetLightmap(1)->texels[0]);
    EXPECT_EQ(6u, Named("block_xscx").size());
    for (RenderMesh* part : Named("block_xscx")) EXPECT_EQ(kLayers, part->LightmapCount());
}

// One way to spoil the good lightmap file: damage changes the bytes in place, the two flags say
// which objects still get their lightmaps, and trace is a piece of the line expected about it.
struct DamagedLightmap {
    const char* what;
    void (*damage)(std::vector<uint8_t>&);
    bool floorLightmapped;
    bool blockLightmapped;  // a damaged entry leaves the next one in place
    const char* trace;
};

// The file starts with the number of entries, and the offset of entry 0 is at byte 8. Damage to
// the count or header costs both objects their lightmaps, while damage within one entry costs only
// the object it belongs to, because each entry is reached through its own offset.
const DamagedLightmap kDamaged[] = {
    {"cut inside the second entry", [](std::vector<uint8_t>& b) { b.resize(b.size() - 100); }, true, false,
     "entry 1 of scene.lmp"},
    {"count larger than the file", [](std::vector<uint8_t>& b) { PutU32(b, 0, 1000000); }, false, false, "claims"},
    {"negative count", [](std::vector<uint8_t>& b) { PutU32(b, 0, 0xFFFFFFFF); }, false, false, "claims"},
    {"shorter than its header", [](std::vector<uint8_t>& b) { b.resize(6); }, false, false, "too short"},
    {"entry offset past the end", [](std::vector<uint8_t>& b) { PutU32(b, 8, 0x7FFFFFF0); }, false, true,
     "entry 0 of scene.lmp"},
    {"huge block width", [](std::vector<uint8_t>& b) {
         // Entry 0: offset table (2 words) then six direction words, then the block.
         const size_t entry = b[8] | b[9] << 8 | b[10] << 16 | size_t(b[11]) << 24;
         // Six direction words take the entry's first 24 bytes, so the block's width is at 24 and
         // its height at 28. This is the largest signed 32-bit value, which no file could hold the
         // texels for.
         PutU32(b, entry + 24, 0x7FFFFFFF);
     }, false, true, "entry 0 of scene.lmp"},
    {"zero block height", [](std::vector<uint8_t>& b) {
         const size_t entry = b[8] | b[9] << 8 | b[10] << 16 | size_t(b[11]) << 24;
         // A height of zero describes a block with no texels, and it must be refused like an
         // oversized one.
         PutU32(b, entry + 28, 0);
     }, false, true, "entry 0 of scene.lmp"},
};

// One scene object loads every case in turn, so each load must also clear away what the last one
// left.
TEST_F(VorelSceneTest, DamagedLightmapFileTracesAndLoadsWithoutThoseLightmaps) {
    for (const DamagedLightmap& c : kDamaged) {
        SCOPED_TRACE(c.what);
        SceneFiles files;
        std::vector<uint8_t> bytes = files.lightmaps.Bytes();
        c.damage(bytes);
        files.Save(bytes);
        ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
        EXPECT_TRUE(TraceHas(c.trace));
        ASSERT_EQ(1u, Named("floor").size());
        EXPECT_EQ(c.floorLightmapped ? kLayers : 0, Named("floor")[0]->LightmapCount());
        const std::vector<RenderMesh*> block = Named("block_xscx");
        if (c.blockLightmapped) {
            ASSERT_EQ(6u, block.size());
            EXPECT_EQ(kLayers, block[0]->LightmapCount());
        } else {
            // Without its lightmaps the block isn't split by direction: it stays a single object
            // and is drawn with one view per light, the first in slot 31.
            ASSERT_EQ(1u, block.size());
            EXPECT_EQ(0, block[0]->LightmapCount());
            EXPECT_NE(nullptr, block[0]->View(31));
        }
        std::filesystem::remove("trace.txt");
    }
}

// A good scene is loaded first on purpose: the failed load must leave nothing of it behind,
// neither objects nor lights.
TEST_F(VorelSceneTest, UnreadableSceneFileLeavesSceneEmpty) {
    SceneFiles files;
    files.Save();
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
    TempDir::WriteAll("broken.3ds", "not a scene");
    EXPECT_FALSE(scene->Load("broken.3ds", 1.0f));
    EXPECT_TRUE(TraceHas("No Objects or bad format in file."));
    EXPECT_EQ(0, scene->ObjectCount());
    EXPECT_EQ(0, scene->GetLights()->Count());
    EXPECT_FALSE(scene->Load("missing.bsp", 1.0f));
}

// A model visits the scene twice and belongs to its own list all the while. The scene's volume
// list must hold the model's volumes while it is there and none of them afterwards.
TEST_F(VorelSceneTest, DynamicObjectAddedAndRemovedKeepsShadowListSound) {
    SceneFiles files;
    files.Save();
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
    const int count = scene->ObjectCount();
    const size_t volumes = scene->ShadowVolumes().size();

    std::unique_ptr<RenderMeshList> model = RenderMesh::LoadMeshes("scene.3ds", true, 1.0f);
    ASSERT_TRUE(model);
    // Meshes come in file order, which puts the crate at index 1. Lit is switched off so the check
    // after AddDynamicObject can show that adding turns it on.
    RenderMesh* mesh = (*model)[1].get();  // the crate's shape
    mesh->SetCastsShadow(true);
    mesh->SetLit(false);
    // Pointers kept from the first visit. Finding the same ones on the second shows that volumes
    // and views were reused, not freed and made again.
    std::vector<ShadowVolume*> firstVolumes;
    std::vector<ObjectView*> firstViews;
    for (int round = 0; round < 2; ++round) {
        // Between its visits the model moves: the volumes it brings back
        // must be the ones of where it is now.
        if (round == 1) mesh->Translate(Vector3(3.0f, 0.0f, -2.0f));
        scene->AddDynamicObject(mesh);
        ASSERT_EQ(count + 1, scene->ObjectCount());
        EXPECT_EQ(mesh, scene->Object(count));
        EXPECT_FALSE(scene->IsOwned(count));
        EXPECT_TRUE(mesh->IsLit());
        EXPECT_NE(nullptr, mesh->View(0));
        ASSERT_EQ(2u, mesh->ShadowVolumes().size());
        EXPECT_EQ(volumes + 2, scene->ShadowVolumes().size());
        for (ShadowVolume* v : mesh->ShadowVolumes())
            EXPECT_NE(scene->ShadowVolumes().end(),
                      std::find(scene->ShadowVolumes().begin(), scene->ShadowVolumes().end(), v));
        // Coming back, the model brings its own volumes and views instead of
        // making new ones, and the volumes are those a fresh copy builds here.
        std::vector<ObjectView*> views;
        // Goes through every slot, empty ones too, so a view that turns up only on the second
        // visit is noticed as well.
        for (int slot = 0; slot < SceneObject::kViewCount; ++slot) views.push_back(mesh->View(slot));
        if (round == 0) {
            firstVolumes = mesh->ShadowVolumes();
            firstViews = views;
        } else {
            EXPECT_EQ(firstVolumes, mesh->ShadowVolumes());
            EXPECT_EQ(firstViews, views);
        }
        // The comparison is with a copy made at the present position. Reused volumes that had not
        // been rewritten after the move would still have the corners of the first round.
        std::unique_ptr<RenderMesh> fresh(mesh->Clone());
        for (int i = 0; i < scene->GetLights()->Count(); ++i) {
            const ShadowVolume* expected =
                fresh->BuildShadowVolume(i, scene->GetLights()->Light(i)->Position(), scene->GetSceneSize(), 0);
            ASSERT_NE(nullptr, expected);
            const ShadowVolume* kept = mesh->ShadowVolumes()[size_t(i)];
            ASSERT_EQ(expected->triangleCount, kept->triangleCount);
            for (int k = 0; k < 3 * kept->triangleCount; ++k) {
                EXPECT_EQ(expected->corners[size_t(k)].x, kept->corners[size_t(k)].x);
                EXPECT_EQ(expected->corners[size_t(k)].y, kept->corners[size_t(k)].y);
                EXPECT_EQ(expected->corners[size_t(k)].z, kept->corners[size_t(k)].z);
            }
        }
        // Drawn once with the model in the scene and once after its removal, so that a pointer
        // left in any list the draw walks has a chance to show.
        scene->Draw();

        scene->RemoveObject(mesh);
        EXPECT_EQ(count, scene->ObjectCount());
        EXPECT_EQ(volumes, scene->ShadowVolumes().size());
        // Removal takes the volumes out of the scene's list but leaves them with the mesh, ready
        // for its next visit.
        for (ShadowVolume* v : mesh->ShadowVolumes())
            EXPECT_EQ(scene->ShadowVolumes().end(),
                      std::find(scene->ShadowVolumes().begin(), scene->ShadowVolumes().end(), v));
        for (int i = 0; i < scene->ObjectCount(); ++i) EXPECT_NE(mesh, scene->Object(i));
        scene->Draw();
    }
    // Removing what is not in the scene changes nothing.
    scene->RemoveObject(mesh);
    EXPECT_EQ(count, scene->ObjectCount());

    // Not-owned objects outlive the scene (the list still owns the mesh).
    scene->AddDynamicObject(mesh);
    // Destroying the scene must neither delete the mesh nor leave it unusable, which moving it and
    // reading a view afterwards shows.
    scene.reset();
    mesh->Translate(Vector3(1, 1, 1));
    EXPECT_NE(nullptr, mesh->View(0));
}

// With shadows off a model added to the scene builds no volumes (nobody would
// draw them); when shadows are turned on the next Draw gives it the volumes
// it would have had.
TEST_F(VorelSceneTest, ModelAddedWithShadowsOffGetsItsVolumesWhenShadowsComeOn) {
    SceneFiles files;
    files.Save();
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
    const size_t volumes = scene->ShadowVolumes().size();
    std::unique_ptr<RenderMeshList> model = RenderMesh::LoadMeshes("scene.3ds", true, 1.0f);
    ASSERT_TRUE(model);
    RenderMesh* mesh = (*model)[1].get();
    mesh->SetCastsShadow(true);

    // Shadows go off after the load, so the scene's own volumes exist already and only the model's
    // are put off.
    scene->GetSceneRenderer()->SetShadows(false);
    scene->AddDynamicObject(mesh);
    EXPECT_TRUE(mesh->ShadowVolumes().empty());
    EXPECT_EQ(volumes, scene->ShadowVolumes().size());
    scene->Draw();
    EXPECT_EQ(volumes, scene->ShadowVolumes().size());

    scene->GetSceneRenderer()->SetShadows(true);
    scene->Draw();
    const int lights = scene->GetLights()->Count();
    // With no lights the size checks below would compare 0 with 0 and pass without proving
    // anything.
    ASSERT_GT(lights, 0);
    ASSERT_EQ(size_t(lights), mesh->ShadowVolumes().size());
    EXPECT_EQ(volumes + size_t(lights), scene->ShadowVolumes().size());
    ExpectVolumesAsBuiltNow(*mesh);
    // A second Draw adds nothing more.
    scene->Draw();
    EXPECT_EQ(volumes + size_t(lights), scene->ShadowVolumes().size());
    scene->RemoveObject(mesh);
    EXPECT_EQ(volumes, scene->ShadowVolumes().size());
}

// A model prepared before play has its views and, with shadows on, its
// volumes made then (not yet in the scene's list); its first addition, from
// wherever it has moved to, rewrites those in place, as a fresh build there
// would make them. With shadows off preparing builds no volumes.
TEST_F(VorelSceneTest, PreparedModelBringsItsVolumesToItsFirstAddition) {
    SceneFiles files;
    files.Save();
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
    const int count = scene->ObjectCount();
    const size_t volumes = scene->ShadowVolumes().size();
    const int lights = scene->GetLights()->Count();
    ASSERT_GT(lights, 0);
    // Each round loads a model of its own, as the first one's views and volumes would otherwise
    // carry over. That model dies at the end of the round, so both ways out must first remove the
    // mesh from the scene, which only borrows it.
    for (bool shadows : {false, true}) {
        SCOPED_TRACE(shadows ? "shadows on" : "shadows off");
        std::unique_ptr<RenderMeshList> model = RenderMesh::LoadMeshes("scene.3ds", true, 1.0f);
        ASSERT_TRUE(model);
        RenderMesh* mesh = (*model)[1].get();
        mesh->SetCastsShadow(true);
        scene->GetSceneRenderer()->SetShadows(shadows);

        // Preparing gives the mesh its views without adding it: neither the object count nor the
        // scene's volume list may change.
        scene->PrepareViewsOf(mesh);
        EXPECT_EQ(count, scene->ObjectCount());
        EXPECT_EQ(volumes, scene->ShadowVolumes().size());
        EXPECT_NE(nullptr, mesh->View(0));
        ASSERT_EQ(shadows ? size_t(lights) : 0u, mesh->ShadowVolumes().size());
        const std::vector<ShadowVolume*> prepared = mesh->ShadowVolumes();

        // Moved between preparing and adding, so the prepared volumes are out of date by the time
        // the mesh arrives.
        mesh->Translate(Vector3(3.0f, 0.0f, -2.0f));
        scene->AddDynamicObject(mesh);
        ASSERT_EQ(size_t(shadows ? lights : 0), mesh->ShadowVolumes().size());
        if (!shadows) {
            scene->RemoveObject(mesh);
            continue;
        }
        // The pointers are the same as before, so the volumes were rewritten in place; the corner
        // check after this shows that they fit the new position.
        EXPECT_EQ(prepared, mesh->ShadowVolumes());
        EXPECT_EQ(volumes + size_t(lights), scene->ShadowVolumes().size());
        ExpectVolumesAsBuiltNow(*mesh);
        scene->RemoveObject(mesh);
        EXPECT_EQ(volumes, scene->ShadowVolumes().size());
    }
}

TEST_F(VorelSceneTest, OwnedObjectRemovedWithDestroyIsDeleted) {
    SceneFiles files;
    files.Save();
    ASSERT_TRUE(scene->Load("scene.3ds", 1.0f));
    RenderMesh* part = Named("block_xscx")[0];
    const size_t volumes = scene->ShadowVolumes().size();
    // The second argument makes the scene delete the object it owns, so part must not be used
    // after this line.
    scene->RemoveObject(part, true);  // the sanitizer build catches a leak or double delete
    EXPECT_EQ(8, scene->ObjectCount());
    // The part had one volume for each of the two lights. The rebuild that follows must give the
    // same number, neither bringing those two back nor adding the others a second time.
    EXPECT_EQ(volumes - 2, scene->ShadowVolumes().size());
    scene->RebuildShadows();
    EXPECT_EQ(volumes - 2, scene->ShadowVolumes().size());
}

// --- BSP scenes -------------------------------------------------------------

BspWriter BspFixture() {
    BspWriter bsp;
    // Positions are x, y, z in a flat list, in file coordinates where z points up.
    bsp.AddTriangles({0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2});              // one triangle, floor
    bsp.AddTriangles({0, 0, 0, 0, 0, 10, 10, 0, 10, 10, 0, 0}, {0, 1, 2, 0, 2, 3});  // a wall
    // A face of another type is skipped.
    const int skipped = bsp.AddVertex(5, 5, 5);
    // The face would make a good triangle by its three mesh vertices, so it is its type, 2, that
    // keeps it out.
    const int first = bsp.AddMeshVertex(0);
    bsp.AddMeshVertex(0);
    bsp.AddMeshVertex(0);
    bsp.AddFace(2, skipped, 1, first, 3);
    // Type 3 with seven mesh vertices: two triangles over seven vertices.
    const int base = bsp.VertexCount();
    for (int i = 0; i < 7; ++i) bsp.AddVertex(float(i), 20.0f, float(i * i));
    const int mesh = bsp.AddMeshVertex(0);
    for (int i = 1; i < 7; ++i) bsp.AddMeshVertex(i);
    // Seven indices make two triangles with one left over, and that one must be ignored.
    bsp.AddFace(3, base, 7, mesh, 7);
    return bsp;
}

TEST_F(VorelSceneTest, BspSceneRoundTrip) {
    ASSERT_TRUE(BspFixture().Save("level.BSP"));
    ASSERT_TRUE(scene->Load("level.BSP", 1.0f));
    // Four faces were written and one is of a type that is skipped. The trace line checked at the
    // end still counts all four.
    ASSERT_EQ(3, scene->ObjectCount());
    EXPECT_EQ(1, scene->Object(0)->FaceCount());
    EXPECT_EQ(2, scene->Object(1)->FaceCount());
    EXPECT_EQ(2, scene->Object(2)->FaceCount());
    EXPECT_EQ(7, scene->Object(2)->VertexCount());
    // File (x, y, z) becomes (x, z, y) / 10.
    const Vector3& v = scene->Object(0)->WorldVertices()[1];
    EXPECT_NEAR(1.0f, v.x, 1e-5);
    EXPECT_NEAR(0.0f, v.y, 1e-5);
    const Vector3& w = scene->Object(2)->WorldVertices()[3];
    // Vertex 3 was written as (3, 20, 9). Swapping y and z and dividing by 10 gives (0.3, 0.9,
    // 2.0).
    EXPECT_NEAR(0.3f, w.x, 1e-5);
    EXPECT_NEAR(0.9f, w.y, 1e-5);
    EXPECT_NEAR(2.0f, w.z, 1e-5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(scene->Object(i)->IsLit());
        EXPECT_FALSE(scene->Object(i)->CastsShadow());
        EXPECT_EQ(0xFFFFFFFFu, scene->Object(i)->Colour());
        EXPECT_NE(nullptr, scene->Object(i)->View(0));
    }
    // The fixture writes no light, so the one found here comes from the loader itself. With
    // nothing casting shadows, the volume list stays empty despite it.
    ASSERT_EQ(1, scene->GetLights()->Count());
    const PointLight* light = scene->GetLights()->Light(0);
    EXPECT_EQ(Vector3(-1000, 1000, -1000).x, light->Position().x);
    EXPECT_EQ(1000.0f, light->Position().y);
    EXPECT_EQ(10000.0f, light->Range());
    EXPECT_EQ(0xFFFFFFFFu, light->Colour());
    EXPECT_TRUE(scene->ShadowVolumes().empty());
    EXPECT_TRUE(TraceHas("Total faces in file: 4"));
}

TEST_F(VorelSceneTest, TruncatedOrLyingBspTracesAndDoesNotCrash) {
    // All cases are cut or altered copies of one good file, so a failure comes from the damage and
    // not from the rest of the data.
    const std::vector<uint8_t> whole = BspFixture().Bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int objects;  // -1: the load fails
        const char* trace;
    };
    std::vector<Case> cases;
    // Sixty bytes end before the directory entry of lump 10, which begins at 8 + 10 * 8 = 88, so
    // the lumps the loader needs can't even be located.
    cases.push_back({"header cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 60), -1, "too short"});
    // Lumps are laid out in index order: the face lump (13) is cut short.
    cases.push_back({"face lump cut", std::vector<uint8_t>(whole.begin(), whole.end() - 120), 2, "lump 13"});
    std::vector<uint8_t> lying = whole;
    // The directory starts at byte 8 and gives each lump an offset and a length of four bytes
    // each. Lump 11's length is thus at 8 + 88 + 4 = 100, and 4 bytes leave room for a single
    // index while the faces name many more.
    PutU32(lying, 8 + 11 * 8 + 4, 4);  // mesh-vertex lump holds one index only
    cases.push_back({"mesh-vertex lump too short", lying, -1, "name vertices"});
    std::vector<uint8_t> outside = whole;
    // The same sum without the last 4 gives lump 10's offset, at byte 88.
    PutU32(outside, 8 + 10 * 8, 0x7FFFFF00);  // vertices far past the end
    cases.push_back({"vertex lump outside", outside, -1, "lump 10"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::WriteAll("cut.bsp", std::string(c.bytes.begin(), c.bytes.end()));
        const bool loaded = scene->Load("cut.bsp", 1.0f);
        // A cut face lump still loads with the faces that are whole, so that case expects success
        // and two objects; the other three must fail.
        EXPECT_EQ(c.objects >= 0, loaded);
        if (c.objects >= 0) {
            EXPECT_EQ(c.objects, scene->ObjectCount());
        }
        EXPECT_TRUE(TraceHas(c.trace));
        std::filesystem::remove("trace.txt");
    }
}

// --- names ------------------------------------------------------------------

TEST(VorelSceneNames, FlagsFromNames) {
    struct Case {
        const char* name;
        bool shadows, dynamic, noLightmap, collidable;
    } cases[] = {
        {"wall_xnx", false, false, true, true},   {"crate_xdsx", true, true, true, true},
        {"tree_xc", false, false, false, true},   {"box_xdsx", false, false, false, true},
        {"rock_XSCX", true, false, false, false}, {"post_xstx", false, false, false, true},
        {"lamp_xnsx", true, false, true, true},   {"lamp_xsnx", false, false, true, true},
        {"glow_xncx", false, false, true, false}, {"plain", false, false, false, true},
        {"a_xsx_xd", true, true, true, true},     {nullptr, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        const NameFlags f = VorelScene::ParseNameFlags(c.name);
        EXPECT_EQ(c.shadows, f.shadows);
        EXPECT_EQ(c.dynamic, f.dynamic);
        EXPECT_EQ(c.noLightmap, f.noLightmap);
        EXPECT_EQ(c.collidable, f.collidable);
    }
}

// Everything from the last dot on is replaced, so "a.b.c" becomes "a.b.lmp", and a name without a
// dot comes out as just ".lmp". For the BSP test case doesn't matter but the dot does: "bsp" alone
// is no BSP name, and "ab" is too short to hold the extension.
TEST(VorelSceneNames, LightmapNameAndSceneKind) {
    EXPECT_EQ("Data\\scene.lmp", VorelScene::MakeLightmapFileName("Data\\scene.3ds"));
    EXPECT_EQ(".lmp", VorelScene::MakeLightmapFileName("scene"));
    EXPECT_EQ("a.b.lmp", VorelScene::MakeLightmapFileName("a.b.c"));
    EXPECT_TRUE(VorelScene::IsBspName("level.BSP"));
    EXPECT_TRUE(VorelScene::IsBspName("level.bsp"));
    EXPECT_FALSE(VorelScene::IsBspName("a.3ds"));
    EXPECT_FALSE(VorelScene::IsBspName("ab"));
    EXPECT_FALSE(VorelScene::IsBspName("bsp"));
}

// --- the pack's level scenes ------------------------------------------------

TEST_F(VorelSceneTest, PackScenesLoadWithLightmapsAndCamera) {
    const std::filesystem::path data = std::filesystem::path(HM_BINARY_DIR) / "game" / "Data";
    // The level files are not part of every build, so their absence skips the test and doesn't
    // fail it.
    if (!std::filesystem::is_directory(data)) GTEST_SKIP() << "no asset pack in this build";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        // Finding the prefix at position 0 means that the name starts with it.
        if (name.rfind("lev0", 0) == 0 && entry.path().extension() == ".3ds") files.push_back(entry.path());
    }
    // A directory is listed in no fixed order; sorting makes the levels run in the same order
    // everywhere.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(5u, files.size());
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        // Without the reset, a file whose camera was not read could pass on the position left by
        // the level before.
        camera.Reset();
        scene->SetAmbient(0x55555555);
        ASSERT_TRUE(scene->Load(file.string().c_str(), 1.0f));
        EXPECT_FALSE(scene->LightmapFileName().empty());
        EXPECT_FALSE(TraceHas("Lightmap file:"));
        const int lightCount = scene->GetLights()->Count();
        EXPECT_GE(lightCount, 1);
        int lightmapped = 0;
        for (int i = 0; i < scene->ObjectCount(); ++i) {
            RenderMesh* object = scene->Object(i);
            if (object->LightmapCount() == 0) continue;
            ++lightmapped;
            // One lightmap for each light and one for the base layer. A lightmapped object with
            // any other number would mean that the scene file and its lightmap file disagree.
            EXPECT_EQ(lightCount + 1, object->LightmapCount());
            EXPECT_NE(nullptr, object->View(5));
        }
        // Guards the checks in the loop, which would pass without testing anything if no object
        // had a lightmap.
        EXPECT_GT(lightmapped, 10);
        EXPECT_FALSE(scene->Atlases().empty());
        EXPECT_FALSE(scene->ShadowVolumes().empty());
        // The file's camera sits above the field, looking down at it.
        EXPECT_GT(camera.Position().y, 5.0f);
        EXPECT_LT(camera.Look().y, 0.0f);
        // Removed so that the next level's search for lightmap complaints sees only its own lines.
        std::filesystem::remove("trace.txt");
    }
}

}  // namespace
