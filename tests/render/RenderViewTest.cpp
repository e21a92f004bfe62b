/*
 * Checks the mesh views against a device that records its calls. A dynamic view turns faces into
 * vertices on RefreshView, draws whenever a buffer fills and draws the remainder on Flush. A
 * static view writes its vertices into a slice of a pooled buffer once, with Build, and later
 * refreshes just draw that slice. The usual pattern is to attach a view to a mesh slot, clear the
 * recorded calls, act, then read back the draws with the vertex bytes they carried. Staged
 * vertices and static pools belong to the view classes and not to single views, so tests that
 * build static views set the pool size first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "RenderFixture.h"
#include "render/VorelViewDXSolid.h"
#include "render/VorelViewDXStaticSolid.h"
#include "render/VorelViewDXStaticTextured1.h"
#include "render/VorelViewDXTextured1.h"
#include "scene/LightList.h"
#include "scene/MeshObject.h"

using namespace platform;

namespace {

// faces triangles over three shared corners; vertex i of face f is never
// reused, so the staged vertices read back in face order.
std::unique_ptr<MeshObject> MakeMesh(int faces, uint32_t colour = 0xFFFFFFFF) {
    // Faces are laid out in rows of 100, so positions differ from face to face and a misplaced
    // vertex shows up. Face 2799, for example, starts at x = 99, y = 27.
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    for (int f = 0; f < faces; ++f) {
        float x = static_cast<float>(f % 100);
        float y = static_cast<float>(f / 100);
        vertices.push_back({x, y, 1.0f});
        vertices.push_back({x, y + 1.0f, 1.0f});
        vertices.push_back({x + 1.0f, y, 1.0f});
        indices.push_back(3 * f);
        indices.push_back(3 * f + 1);
        indices.push_back(3 * f + 2);
    }
    auto mesh = std::make_unique<MeshObject>(static_cast<int>(vertices.size()), faces, vertices.data(),
                                             indices.data(), false);
    mesh->colour = colour;
    return mesh;
}

// A mesh of `faces` triangles all over the same three vertices (cheap, for the pools).
std::unique_ptr<MeshObject> MakeSharedMesh(int faces) {
    // Sharing saves corners, not drawn vertices: a view still writes three per face, so 10000
    // faces take 30000 vertices of a pool buffer.
    const Vector3 vertices[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    std::vector<int> indices;
    for (int f = 0; f < faces; ++f) indices.insert(indices.end(), {0, 1, 2});
    return std::make_unique<MeshObject>(3, faces, vertices, indices.data(), false);
}

// The result points into the bytes held by the recorded call. It dangles once the vector holding
// that call is reassigned or destroyed, so fetch it again after each new CallsOf.
const ViewVertex* DrawnVertices(const DeviceCall& draw) {
    return reinterpret_cast<const ViewVertex*>(draw.vertices.data());
}

}  // namespace

using RenderViewTest = RenderFixture;

// 3000 faces exceed one dynamic buffer: the refresh itself draws 2799 and leaves 201 staged, which
// go out only with the flush.
TEST_F(RenderViewTest, SolidViewDrawsFullBuffersAndTheRestOnFlush) {
    auto mesh = MakeMesh(3000, 0xFF336699);
    VorelViewDXSolid* view = new VorelViewDXSolid();
    // The mesh takes the view over and destroys it with itself, so the tests never delete a view
    // they have attached.
    mesh->SetView(0, view);
    // Counters and recorded calls are cleared after the set-up, so the exact numbers below cover
    // the refresh and the flush alone.
    renderer->GetStatistics() = RenderStatistics{};
    device->ClearCalls();

    mesh->RefreshView(0);
    auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    // An assertion that stops the test, since draws[0] is read next and would be out of range on
    // an empty list.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 2799u);
    EXPECT_EQ(VorelViewDXSolid::StagedVertices(), 201 * 3);

    view->Flush();
    draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].count, 201u);
    EXPECT_EQ(draws[0].fvf, kViewVertexFormat);
    EXPECT_EQ(draws[0].stride, sizeof(ViewVertex));

    const RenderStatistics& stats = renderer->GetStatistics();
    EXPECT_EQ(stats.dynamicTriangles, 3000);
    EXPECT_EQ(stats.dynamicVertices, 9000);
    EXPECT_EQ(stats.drawCalls, 2);
    EXPECT_EQ(stats.staticTriangles, 0);

    // The two batches went through different buffers, in face order.
    auto streams = device->CallsOf(DeviceCallKind::SetStreamSource);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_NE(streams[0].object, streams[1].object);
    // Vertex 4 is the second corner of face 1. Looking past the first face also checks the stride
    // and the order of the corners.
    const ViewVertex* first = DrawnVertices(draws[0]);
    const Vector3* world = mesh->WorldVertices();
    EXPECT_EQ(first[4].x, world[4].x);
    EXPECT_EQ(first[4].y, world[4].y);
    EXPECT_EQ(first[4].colour, 0xFF336699u);
    const ViewVertex* second = DrawnVertices(draws[1]);
    // World vertex 2799 * 3 = 8397 is the first corner of the first face that missed the full
    // buffer, so the second batch must carry on exactly there, with no face skipped or drawn
    // twice.
    EXPECT_EQ(second[0].x, world[2799 * 3].x);
    EXPECT_EQ(second[0].y, world[2799 * 3].y);

    // Nothing staged: a flush does nothing.
    device->ClearCalls();
    view->Flush();
    EXPECT_EQ(device->Count(DeviceCallKind::DrawPrimitive), 0u);
}

// A flush whose lock fails must neither draw nor drop anything. The 10 faces stay staged as 30
// vertices, and as only the next lock is made to fail, the second flush draws them and empties the
// stage.
TEST_F(RenderViewTest, LockFailureKeepsTheStagedVertices) {
    auto mesh = MakeMesh(10);
    VorelViewDXSolid* view = new VorelViewDXSolid();
    mesh->SetView(0, view);
    mesh->RefreshView(0);
    device->ClearCalls();
    device->FailNext(DeviceCallKind::LockVertexBuffer);
    view->Flush();
    EXPECT_EQ(device->Count(DeviceCallKind::DrawPrimitive), 0u);
    EXPECT_EQ(VorelViewDXSolid::StagedVertices(), 30);
    view->Flush();
    EXPECT_EQ(device->Count(DeviceCallKind::DrawPrimitive), 1u);
    EXPECT_EQ(VorelViewDXSolid::StagedVertices(), 0);
}

TEST_F(RenderViewTest, SuppressedDrawingCountsButMakesNoDeviceCalls) {
    auto mesh = MakeMesh(5);
    VorelViewDXSolid* view = new VorelViewDXSolid();
    mesh->SetView(0, view);
    renderer->GetStatistics() = RenderStatistics{};
    device->ClearCalls();
    SetViewDrawSuppressed(true);
    mesh->RefreshView(0);
    view->Flush();
    // The switch is not tied to this view, so it is turned off before the checks. Left on, it
    // would silence the draws of later tests.
    SetViewDrawSuppressed(false);
    EXPECT_EQ(device->Count(DeviceCallKind::DrawPrimitive), 0u);
    EXPECT_EQ(device->Count(DeviceCallKind::LockVertexBuffer), 0u);
    EXPECT_EQ(renderer->GetStatistics().dynamicTriangles, 5);
}

// Each channel is the mesh colour times the ambient, plus the mesh colour times each light's
// colour at that vertex, with the sum capped at 255. Alpha comes from the mesh colour alone.
TEST_F(RenderViewTest, VerticesAreLitByAmbientAndEveryLightClamped) {
    const Vector3 corners[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    const int indices[3] = {0, 1, 2};
    MeshObject mesh(3, 1, corners, indices, true);
    mesh.colour = 0x80808080;
    const Vector3 normal = mesh.WorldFaceNormals()[0];

    LightList lights;
    lights.SetAmbient(0x00C0C0C0);
    // Both lights sit on the normal through corner 0, which is the origin, so they shine on the
    // front of the face.
    auto* red = new PointLight(normal * 1.0f);
    red->SetRange(4.0f);
    red->SetColour(0x00FF2000);
    auto* strongRed = new PointLight(normal * 0.5f);
    strongRed->SetRange(100.0f);
    strongRed->SetColour(0x00FF0000);
    lights.Add(red);
    lights.Add(strongRed);

    VorelViewDXSolid* view = new VorelViewDXSolid();
    view->SetLights(&lights);
    mesh.SetView(0, view);
    device->ClearCalls();
    mesh.RefreshView(0);
    view->Flush();
    auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    const ViewVertex* v = DrawnVertices(draws[0]);
    for (int i = 0; i < 3; ++i) {
        const Vector3& p = mesh.WorldVertices()[i];
        uint32_t a = red->ColourAt(p, normal);
        uint32_t b = strongRed->ColourAt(p, normal);
        auto ch = [](uint32_t c, int shift) { return (c >> shift) & 0xFFu; };
        // Ambient 0xC0 times mesh 0x80 gives 192 * 128 / 256 = 96 = 0x60. Each light is scaled and
        // rounded down on its own before the sum: a full 0xFF adds 255 * 128 / 256 = 127, so two
        // full reds would reach 350 and need the cap.
        uint32_t r = 0x60 + ch(a, 16) * 0x80 / 256 + ch(b, 16) * 0x80 / 256;
        uint32_t g = 0x60 + ch(a, 8) * 0x80 / 256 + ch(b, 8) * 0x80 / 256;
        // Blue stays at the ambient 0x60 because neither light has any blue.
        uint32_t expected = 0x80000000u | ((r > 255 ? 255 : r) << 16) | (g << 8) | 0x60;
        EXPECT_EQ(v[i].colour, expected) << i;
    }
    EXPECT_EQ(v[0].colour >> 16 & 0xFF, 0xFFu);  // the two reds saturate

    // Without the list the single light modulates the colour; the textured
    // class ignores it.
    view->SetLights(nullptr);
    view->SetLight(red);
    device->ClearCalls();
    mesh.RefreshView(0);
    view->Flush();
    draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    uint32_t l = red->ColourAt(mesh.WorldVertices()[0], normal);
    // No ambient term here: the light's channel is scaled by 0x80 / 256, so 0xFF becomes 0x7F.
    // Blue is left out of the expected value because this light has none.
    uint32_t expected = 0x80000000u | ((((l >> 16) & 0xFF) * 0x80 >> 8) << 16) |
                        ((((l >> 8) & 0xFF) * 0x80 >> 8) << 8);
    EXPECT_EQ(DrawnVertices(draws[0])[0].colour, expected);
}

// The coordinates are put in layer 2 only, so the view finds them only if it honours its layer
// index. The arrays hold 6 entries, one for each corner of the 2 faces.
TEST_F(RenderViewTest, TexturedViewTakesCoordinatesFromItsLayer) {
    auto mesh = MakeMesh(2);
    std::vector<float> u(6), v(6);
    for (int i = 0; i < 6; ++i) {
        u[i] = 0.1f * i;
        v[i] = 1.0f - 0.1f * i;
    }
    mesh->SetLayer(2, new TextureLayer("x.png", u.data(), v.data(), 6));
    VorelViewDXTextured1* view = new VorelViewDXTextured1();
    view->SetLayerIndex(2);
    mesh->SetView(0, view);
    device->ClearCalls();
    mesh->RefreshView(0);
    view->Flush();
    auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 2u);
    const ViewVertex* out = DrawnVertices(draws[0]);
    // Vertex 5 is the last corner of face 1: u = 0.1 * 5 and v = 1 - 0.1 * 5.
    EXPECT_FLOAT_EQ(out[5].u, 0.5f);
    EXPECT_FLOAT_EQ(out[5].v, 0.5f);
}

// 1000 faces split into 799 and 201. The mesh has no texture layer here, and its faces must be
// drawn all the same.
TEST_F(RenderViewTest, TexturedClassDrawsFullBuffersOf799Triangles) {
    auto mesh = MakeMesh(1000);
    VorelViewDXTextured1* view = new VorelViewDXTextured1();
    mesh->SetView(0, view);
    device->ClearCalls();
    mesh->RefreshView(0);
    view->Flush();
    auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 799u);
    EXPECT_EQ(draws[1].count, 201u);
}

// Each view needs 30000 vertices, and a buffer has room for two of them but not three. Three
// buffers therefore take six views, and the seventh stays unbuilt with pool index and start both
// at -1.
TEST_F(RenderViewTest, StaticPoolPlacesViewsInTheFirstBufferWithRoom) {
    SetStaticPoolSize(3);
    std::vector<std::unique_ptr<MeshObject>> meshes;
    std::vector<VorelViewDXStaticSolid*> views;
    for (int i = 0; i < 7; ++i) {
        meshes.push_back(MakeSharedMesh(10000));
        auto* view = new VorelViewDXStaticSolid();
        meshes.back()->SetView(30, view);
        view->Build();
        views.push_back(view);
    }
    const int expectedPool[7] = {0, 0, 1, 1, 2, 2, -1};
    const int expectedStart[7] = {0, 30000, 0, 30000, 0, 30000, -1};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(views[i]->GetPoolIndex(), expectedPool[i]) << i;
        EXPECT_EQ(views[i]->GetStart(), expectedStart[i]) << i;
        EXPECT_EQ(views[i]->IsBuilt(), i < 6) << i;
    }

    renderer->GetStatistics() = RenderStatistics{};
    device->ClearCalls();
    // Mesh 3 holds the second slice of buffer 1, so its draw starts at vertex 30000. Mesh 6 found
    // no room, and its refresh must add neither a draw nor anything to the statistics.
    meshes[3]->RefreshView(30);
    meshes[6]->RefreshView(30);
    auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 30000u);  // first vertex of the slice
    EXPECT_EQ(draws[0].count, 10000u);
    EXPECT_EQ(renderer->GetStatistics().staticTriangles, 10000);
    EXPECT_EQ(renderer->GetStatistics().staticVertices, 30000);
    EXPECT_EQ(renderer->GetStatistics().drawCalls, 1);
}

// A buffer hands out space from its end only. A slice freed below that end stays lost until
// everything above it is freed too.
TEST_F(RenderViewTest, FreedSlicesAreReusedOnlyFromTheEndOfABuffer) {
    SetStaticPoolSize(3);
    // The returned view belongs to the mesh, so the pointer is good only while that mesh lives.
    auto build = [](MeshObject& mesh) {
        auto* view = new VorelViewDXStaticSolid();
        mesh.SetView(30, view);
        view->Build();
        return view;
    };
    auto a = MakeSharedMesh(10000);
    auto b = MakeSharedMesh(10000);
    build(*a);
    build(*b);
    // Buffer 0 was filled up to 60000. Freeing its last slice moves the end back to 30000, where c
    // must land.
    b.reset();  // the last slice of buffer 0

    auto c = MakeSharedMesh(10000);
    VorelViewDXStaticSolid* cView = build(*c);
    EXPECT_EQ(cView->GetPoolIndex(), 0);
    EXPECT_EQ(cView->GetStart(), 30000);

    a.reset();  // a slice in the middle: not reclaimed yet
    // c still ends at 60000, so the hole at 0 to 30000 can't be used and d goes to buffer 1.
    auto d = MakeSharedMesh(10000);
    VorelViewDXStaticSolid* dView = build(*d);
    EXPECT_EQ(dView->GetPoolIndex(), 1);

    c.reset();  // now both slices of buffer 0 come back
    // 20000 faces need 60000 vertices, which fit in buffer 0 only if the space of both a and c has
    // come back.
    auto e = MakeSharedMesh(20000);
    VorelViewDXStaticSolid* eView = build(*e);
    EXPECT_EQ(eView->GetPoolIndex(), 0);
    EXPECT_EQ(eView->GetStart(), 0);

    // A rebuild keeps the slice.
    eView->Build();
    EXPECT_EQ(eView->GetStart(), 0);
    // Still 60000 after the second build: the view wrote over its own slice and took no further
    // space.
    EXPECT_EQ(VorelViewDXStaticSolid::Pool().Used(0), 60000);
}

TEST_F(RenderViewTest, StaticTexturedViewsComeBackFromTheirCopyAfterAReset) {
    SetStaticPoolSize(3);
    auto mesh = MakeMesh(4, 0xFF00FF00);
    std::vector<float> u(12, 0.25f), v(12, 0.75f);
    mesh->SetLayer(0, new TextureLayer("x.png", u.data(), v.data(), 12));
    auto* view = new VorelViewDXStaticTextured1();
    mesh->SetView(2, view);  // builds at once
    ASSERT_TRUE(view->IsBuilt());

    device->ClearCalls();
    mesh->RefreshView(2);
    // The list is a copy of the recorded calls, so these bytes survive the later ClearCalls and
    // can be compared after the reset.
    auto before = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].vertices.size(), 12 * sizeof(ViewVertex));

    const char* const lines[] = {"VorelViewDXStaticTextured1: Released VertexBuffers.",
                                 "VorelViewDXStaticTextured1: Restored VertexBuffers.",
                                 "VorelViewDXSolid: Restored VertexBuffer ok."};
    // The trace file can already hold these lines from earlier work, so the test compares counts
    // before and after. One reset must add each line exactly once.
    int linesBefore[3];
    for (int i = 0; i < 3; ++i) linesBefore[i] = CountLines("trace.txt", lines[i]);
    device->SetStrictReset(true);
    device->LoseDevice();
    // The frame can't begin while the device is lost. The first BeginFrame after it comes back
    // does the reset and restores the buffers, so it must run before anything is drawn.
    EXPECT_FALSE(renderer->BeginFrame());
    device->RegainDevice();
    ASSERT_TRUE(renderer->BeginFrame());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CountLines("trace.txt", lines[i]), linesBefore[i] + 1) << lines[i];

    device->ClearCalls();
    mesh->RefreshView(2);
    auto after = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].vertices, before[0].vertices);
    EXPECT_EQ(DrawnVertices(after[0])[0].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(DrawnVertices(after[0])[11].v, 0.75f);
    EXPECT_EQ(device->Count(DeviceCallKind::LockVertexBuffer), 0u);  // not rebuilt
}

// Kind 7 stands for any kind without a class of its own: it gets the dynamic solid view, even when
// static storage is asked for.
TEST_F(RenderViewTest, CreateViewPicksTheClassByKindAndStorage) {
    struct Case {
        int kind;
        bool isStatic;
        const char* expected;
    };
    const Case cases[] = {
        {0, false, "solid"}, {1, false, "textured"}, {7, false, "solid"},
        {0, true, "static solid"}, {1, true, "static textured"}, {7, true, "solid"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RenderView> view(CreateView(c.kind, c.isStatic));
        // A dynamic_cast also succeeds for a base class, so the static classes are asked first. A
        // plain class tested earlier could claim a view derived from it.
        const char* got = dynamic_cast<VorelViewDXStaticSolid*>(view.get())        ? "static solid"
                          : dynamic_cast<VorelViewDXStaticTextured1*>(view.get()) ? "static textured"
                          : dynamic_cast<VorelViewDXTextured1*>(view.get())       ? "textured"
                          : dynamic_cast<VorelViewDXSolid*>(view.get())           ? "solid"
                                                                                  : "none";
        EXPECT_STREQ(got, c.expected) << c.kind << " " << c.isStatic;
    }
}

TEST_F(RenderViewTest, InitialisingAgainMovesEverythingToTheNewDevice) {
    SetStaticPoolSize(3);
    auto mesh = MakeMesh(6);
    auto* dynamicView = new VorelViewDXSolid();
    auto* staticView = new VorelViewDXStaticSolid();
    mesh->SetView(0, dynamicView);
    mesh->SetView(30, staticView);
    mesh->RefreshView(0);
    dynamicView->Flush();
    mesh->RefreshView(30);
    // Leaves the renderer remembering this state as already set. If that memory outlived the old
    // device, the same call at the end of the test would be skipped.
    renderer->SetZWrite(false);
    RecordingDevice* old = device;

    ASSERT_TRUE(renderer->Initialise(nullptr, 800, 600, false, false));
    // The fixture's pointer still names the old device, so it has to be moved by hand before calls
    // are read from the new one.
    device = system->LastDevice();
    ASSERT_NE(device, old);
    // Everything in the default pool must have been released on the old device, since such objects
    // belong to the device that created them.
    EXPECT_EQ(old->LiveDefaultPoolObjects(), 0u);
    EXPECT_FALSE(staticView->IsBuilt());

    device->ClearCalls();
    mesh->RefreshView(0);
    // Flushing before the static refresh fixes the order of the draws: the dynamic one is first,
    // the static one second. The static view lost its slice with the old device, so its refresh
    // also has to build it again.
    dynamicView->Flush();
    mesh->RefreshView(30);
    auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 6u);
    EXPECT_EQ(draws[1].count, 6u);
    EXPECT_TRUE(staticView->IsBuilt());
    EXPECT_EQ(staticView->GetStart(), 0);
    // The caches start again with the new device.
    renderer->SetZWrite(false);
    EXPECT_EQ(device->CountRenderStateSets(RenderState::ZWriteEnable, 0), 1u);
}

// A batch writes what plain builds write, slice for slice, large slices cut
// over several jobs included, and fills the textured pool's copy too; a view
// built twice in the batch, or destroyed in it, is no trouble.
TEST_F(RenderViewTest, ABuildBatchWritesWhatPlainBuildsWrite) {
    SetStaticPoolSize(3);
    // Declared ahead of the meshes so that it outlives the views that point to it.
    LightList lights;
    lights.SetAmbient(0x00303030);
    auto* light = new PointLight(Vector3(40.0f, 5.0f, -20.0f));
    light->SetRange(200.0f);
    light->SetColour(0x00FFC080);
    lights.Add(light);
    struct Built {
        std::vector<std::unique_ptr<MeshObject>> meshes;
    };
    // Builds the same scene with or without a batch. Views are used only after
    // EndStaticBuildBatch, when the batch's writes must be finished.
    auto build = [&](bool batch) {
        Built made;
        if (batch) BeginStaticBuildBatch();
        for (int faces : {5, 3000, 7000, 1}) {
            auto mesh = MakeMesh(faces, 0xFF8090A0);
            std::vector<float> u(size_t(faces) * 3), v(size_t(faces) * 3);
            for (size_t i = 0; i < u.size(); ++i) {
                // The two periods, 997 and 499, are both prime, so a pair of u and v comes back
                // only after 497503 vertices. The largest mesh has 21000, so no two of its
                // vertices share coordinates and a wrongly placed job can't go unseen.
                u[i] = 0.001f * float(i % 997);
                v[i] = 1.0f - 0.002f * float(i % 499);
            }
            mesh->SetLayer(0, new TextureLayer("x.png", u.data(), v.data(), faces * 3));
            auto* solid = new VorelViewDXStaticSolid();
            solid->SetLights(&lights);
            mesh->SetView(0, solid);
            solid->Build();
            auto* textured = new VorelViewDXStaticTextured1();
            textured->SetLights(&lights);
            mesh->SetView(3, textured);  // builds at once
            textured->Build();           // and again
            made.meshes.push_back(std::move(mesh));
        }
        auto gone = MakeMesh(10);
        auto* doomed = new VorelViewDXStaticSolid();
        gone->SetView(0, doomed);
        doomed->Build();
        // Destroys the view while its build may still be waiting in the batch. The batch must not
        // write through it afterwards.
        gone.reset();
        if (batch) EndStaticBuildBatch();
        return made;
    };
    // Returns the drawn bytes mesh by mesh, slot 0 before slot 3, so mesh m has its solid view at
    // 2 * m and its textured one at 2 * m + 1.
    auto drawn = [&](const Built& made) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& mesh : made.meshes)
            for (int slot : {0, 3}) {
                device->ClearCalls();
                mesh->RefreshView(slot);
                auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
                // Anything but a single draw gives an empty entry, which keeps the numbering
                // intact and fails the check for empty entries below.
                out.push_back(draws.size() == 1 ? draws[0].vertices : std::vector<uint8_t>());
            }
        return out;
    };
    // The plain meshes stay alive while the batch is built, so the two sets lie in different
    // slices. That is why vertex bytes are compared and not pool positions.
    const Built plain = build(false);
    const Built batched = build(true);
    const auto plainVertices = drawn(plain);
    const auto batchedVertices = drawn(batched);
    ASSERT_EQ(plainVertices.size(), 8u);
    ASSERT_EQ(batchedVertices.size(), 8u);
    for (size_t i = 0; i < plainVertices.size(); ++i) {
        // Without this check, two views that both drew nothing would count as equal.
        EXPECT_FALSE(plainVertices[i].empty()) << i;
        EXPECT_EQ(plainVertices[i], batchedVertices[i]) << i;
    }
    // The lit colour is really in there (not the mesh's own).
    EXPECT_NE(reinterpret_cast<const ViewVertex*>(batchedVertices[2].data())[0].colour, 0xFF8090A0u);

    // The textured pool's copy holds the batch's vertices: after a reset the
    // views draw them without a build.
    device->SetStrictReset(true);
    device->LoseDevice();
    EXPECT_FALSE(renderer->BeginFrame());
    device->RegainDevice();
    ASSERT_TRUE(renderer->BeginFrame());
    for (size_t m = 0; m < batched.meshes.size(); ++m) {
        device->ClearCalls();
        batched.meshes[m]->RefreshView(3);
        auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
        ASSERT_EQ(draws.size(), 1u);
        // The odd entries are the textured views, the ones in slot 3.
        EXPECT_EQ(draws[0].vertices, batchedVertices[2 * m + 1]) << m;
    }
}
