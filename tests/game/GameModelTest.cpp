/*
 * Checks GameModel against small box models written to a temporary folder and a scene that only
 * records calls. The cases follow a model through its life: loading, entering the scene, moving,
 * colliding, animating, renewing and leaving. Others cover what models of one file share, namely
 * the cached file and its edge tables, and what they must not share, their meshes and tracks.
 * Shadow cases depend on the global setting, which has to be set before the model is built because
 * it decides whether edge tables are made at load.
 */
#include "game/GameModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../support/BoxModel.h"
#include "../support/TempDir.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "render/RenderMesh.h"
#include "scene/MeshObject.h"
#include "tools/formats/ThreeDSWriter.h"

namespace {

// Records what a model asks of its scene.
class FakeScene : public ModelScene {
public:
    void AddDynamicObject(MeshObject* mesh) override { objects.push_back(mesh); }
    // removals counts every call, including one for a mesh that is not in the list.
    void RemoveObject(MeshObject* mesh) override {
        auto it = std::find(objects.begin(), objects.end(), mesh);
        if (it != objects.end()) objects.erase(it);
        ++removals;
    }
    void RebuildObjectShadows(MeshObject* mesh) override { rebuilt.push_back(mesh); }

    std::vector<MeshObject*> objects;
    std::vector<MeshObject*> rebuilt;
    int removals = 0;
};

class GameModelTest : public ::testing::Test {
protected:
    // The setting is global and some tests turn shadows off, so it is switched on again for each
    // test. The trace is opened here because later tests read back the lines that loading writes.
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        InitTrace();
        GetSettings()->SetShadows(true);
        // body: a 2-unit box at the origin, drawn; bbox: a 4-unit box at (10, 0, 0), the collision volume.
        ASSERT_TRUE(WriteModel("boxed.3ds", {Box("body", {0, 0, 0}, 1.0f), Box("bbox", {10, 0, 0}, 2.0f)}));
        ASSERT_TRUE(WriteModel("plain.3ds", {Box("body", {0, 0, 0}, 1.0f), Box("leg", {10, 0, 0}, 2.0f)}));
    }

    // Gives null when no mesh has the name; meshes without a name are passed over.
    static MeshObject* Named(const GameModel& model, const char* name) {
        for (RenderMesh* mesh : model.Meshes())
            if (mesh->Name() && std::string(mesh->Name()) == name) return mesh;
        return nullptr;
    }

    TempDir folder;
    FakeScene scene;
};

TEST_F(GameModelTest, ABbMeshIsTheCollisionVolumeAndIsNeverDrawn) {
    GameModel model("boxed.3ds", &scene);
    ASSERT_EQ(model.Meshes().size(), 2u);
    EXPECT_TRUE(model.HasCollisionMeshes());
    // Loading alone puts nothing in the scene; that takes AddToScene.
    EXPECT_TRUE(scene.objects.empty());
    EXPECT_FALSE(model.InScene());
    model.AddToScene();
    EXPECT_TRUE(model.InScene());
    // The collision box stays out of the scene's list, so one object stands for a model of two
    // meshes.
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_STREQ(scene.objects[0]->Name(), "body");

    // A throw straight through the body misses; one through the box hits.
    EXPECT_FALSE(model.SegmentHits({0, 0, -10}, {0, 0, 10}, 0.5f));
    EXPECT_TRUE(model.SegmentHits({10, 0, -10}, {10, 0, 10}, 0.5f));
    EXPECT_FALSE(model.SphereTouches({0, 0, 0}, 0.5f));
    // The point is 3 units from the box's face, more than the radius of 2, yet it touches: the
    // test is between bounding spheres, 5 apart against 2 + 3.46.
    EXPECT_TRUE(model.SphereTouches({10, 0, 5}, 2.0f));
}

TEST_F(GameModelTest, WithoutBbEveryMeshIsDrawnAndCollides) {
    GameModel model("plain.3ds", &scene);
    EXPECT_FALSE(model.HasCollisionMeshes());
    model.AddToScene();
    EXPECT_EQ(scene.objects.size(), 2u);
    // The same throw missed in boxed.3ds. With no bb mesh the body itself collides.
    EXPECT_TRUE(model.SegmentHits({0, 0, -10}, {0, 0, 10}, 0.5f));
    EXPECT_TRUE(model.SegmentHits({10, 0, -10}, {10, 0, 10}, 0.5f));
    EXPECT_TRUE(model.SphereTouches({0, 0, 0}, 0.5f));
}

TEST_F(GameModelTest, ASweptSphereCountsOnlyContactsWithinTheSegment) {
    GameModel model("boxed.3ds", &scene);
    // The box's near face is at z = -2; a sphere of radius 1 touches it at z = -3.
    EXPECT_FALSE(model.SegmentHits({10, 0, -10}, {10, 0, -5}, 1.0f));
    // Contact comes after 7 units of a 7.5 unit motion. The motion before it is only 5 units long,
    // so the same contact lies beyond its end.
    EXPECT_TRUE(model.SegmentHits({10, 0, -10}, {10, 0, -2.5f}, 1.0f));
    // A sphere that already cuts the face backs up (a negative distance above
    // -radius): a hit however short the motion.
    EXPECT_TRUE(model.SegmentHits({10, 0, -2.5f}, {10, 0, -2.4f}, 1.0f));
    // Without motion the length is 0 and the sweep reports no backing up, so
    // nothing counts, not even a sphere cutting the box.
    EXPECT_FALSE(model.SegmentHits({10, 0, -2.5f}, {10, 0, -2.5f}, 1.0f));
    EXPECT_FALSE(model.SegmentHits({10, 0, -5}, {10, 0, -5}, 1.0f));
}

TEST_F(GameModelTest, MovingTurningAndScalingActOnTheWholeModel) {
    GameModel model("boxed.3ds", &scene);
    MeshObject* box = Named(model, "bbox");
    ASSERT_NE(box, nullptr);
    model.SetPosition({0, 0, 20});
    EXPECT_EQ(model.Position().z, 20.0f);
    // The box has moved along to (10, 0, 20) and spans z from 18 to 22, so the second segment,
    // which ends at z = 10, no longer reaches it.
    EXPECT_TRUE(model.SegmentHits({10, 0, 10}, {10, 0, 30}, 0.5f));
    EXPECT_FALSE(model.SegmentHits({10, 0, -10}, {10, 0, 10}, 0.5f));

    // A quarter turn about the vertical axis swings the box round the model's origin.
    model.Rotate(Quaternion::FromAngleAxis(float(M_PI / 2), 0, 1, 0));
    // The offset (10, 0, 0) becomes (0, 0, 10) or (0, 0, -10) about the origin at z = 20. The
    // absolute value leaves the sense of the turn open.
    EXPECT_NEAR(box->position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(box->position.z - 20.0f), 10.0f, 1e-3f);
    EXPECT_NEAR(box->position.y, 0.0f, 1e-4f);

    Vector3 c;
    float r0 = 0, r1 = 0, r2 = 0;
    box->BoundingSphere(c, r0);
    model.SetScale(0.5f);
    box->BoundingSphere(c, r1);
    EXPECT_NEAR(r1, r0 * 0.5f, 1e-4f);
    // Scales multiply: 0.5 followed by 2 returns to the first radius, where an absolute scale
    // would give twice that.
    model.SetScale(2.0f);
    box->BoundingSphere(c, r2);
    EXPECT_NEAR(r2, r0, 1e-4f);
}

TEST_F(GameModelTest, ModelsTouchWhenTheirCollisionSpheresOverlap) {
    GameModel a("boxed.3ds", &scene);
    GameModel b("boxed.3ds", &scene);
    b.SetPosition({100, 0, 0});
    EXPECT_FALSE(a.Touches(b));
    // The boxes' spheres have radius 2·sqrt(3) ≈ 3.46: 6 apart they overlap, 7 apart not.
    b.SetPosition({6, 0, 0});
    // Boxes 4 units wide and 6 apart leave a gap of 2, but their spheres reach 3.46 each, 6.93
    // together, and so overlap.
    EXPECT_TRUE(a.Touches(b));
    EXPECT_TRUE(b.Touches(a));
    b.SetPosition({7, 0, 0});
    EXPECT_FALSE(a.Touches(b));
}

TEST_F(GameModelTest, ShadowsAreRebuiltOnlyInTheSceneOutsideBatchesWithShadowsOn) {
    GameModel model("boxed.3ds", &scene);
    // A model outside the scene has no shadow on show, so moving it asks for no rebuild.
    model.SetPosition({1, 0, 0});
    EXPECT_TRUE(scene.rebuilt.empty());  // not in the scene yet
    model.AddToScene();
    model.SetPosition({2, 0, 0});
    ASSERT_EQ(scene.rebuilt.size(), 1u);  // the drawn mesh only
    EXPECT_STREQ(scene.rebuilt[0]->Name(), "body");
    model.Rotate(Quaternion::FromAngleAxis(0.3f, 0, 1, 0));
    // Scaling by 1 changes nothing in size but still asks for a rebuild, so the turn and the scale
    // bring the count from 1 to 3.
    model.SetScale(1.0f);
    EXPECT_EQ(scene.rebuilt.size(), 3u);

    model.BeginBatch();
    EXPECT_TRUE(Named(model, "body")->UpdatesSuspended());
    model.SetPosition({3, 0, 0});
    model.Rotate(Quaternion::FromAngleAxis(0.3f, 0, 1, 0));
    EXPECT_EQ(scene.rebuilt.size(), 3u);
    // The flag decides only about shadows. Passing false ends the suspension without a rebuild,
    // while true asks for one rebuild for the whole batch, however many moves it held.
    model.EndBatch(false);
    EXPECT_FALSE(Named(model, "body")->UpdatesSuspended());
    EXPECT_EQ(scene.rebuilt.size(), 3u);
    model.BeginBatch();
    model.EndBatch(true);
    EXPECT_EQ(scene.rebuilt.size(), 4u);

    GetSettings()->SetShadows(false);
    // The model is in the scene and outside a batch here, so the switched-off setting is the only
    // thing left that can hold the rebuild back.
    model.SetPosition({4, 0, 0});
    model.EndBatch(true);
    EXPECT_EQ(scene.rebuilt.size(), 4u);
}

TEST_F(GameModelTest, BatchedMovesCatchUpAtTheEndOfTheBatch) {
    GameModel model("boxed.3ds", &scene);
    model.BeginBatch();
    model.SetPosition({0, 0, 20});
    // The meshes' updates were suspended during the move. Ending the batch must bring the
    // collision data to the new place even when no shadow rebuild is asked for.
    model.EndBatch(false);
    EXPECT_TRUE(model.SegmentHits({10, 0, 10}, {10, 0, 30}, 0.5f));
    EXPECT_FALSE(model.SegmentHits({10, 0, -10}, {10, 0, 10}, 0.5f));
}

TEST_F(GameModelTest, RemovingFromTheSceneKeepsTheMeshesAndDeletingTakesThemOut) {
    auto* model = new GameModel("boxed.3ds", &scene);
    model->AddToScene();
    model->RemoveFromScene();
    EXPECT_FALSE(model->InScene());
    EXPECT_TRUE(scene.objects.empty());
    // Removal must leave the model able to come back, so it is added again after each
    // RemoveFromScene.
    model->AddToScene();
    model->AddToScene();  // already there: not added a second time
    ASSERT_EQ(scene.objects.size(), 1u);
    model->RemoveFromScene();
    model->AddToScene();
    ASSERT_EQ(scene.objects.size(), 1u);
    // The meshes survived every removal.
    EXPECT_TRUE(model->SegmentHits({10, 0, -10}, {10, 0, 10}, 0.5f));
    // Deleting a model that is still in the scene must take its meshes out first, or the scene
    // would keep dangling pointers.
    delete model;
    EXPECT_TRUE(scene.objects.empty());
}

TEST_F(GameModelTest, AModelWithoutASceneOrAFileIsHarmless) {
    GameModel lonely("boxed.3ds", nullptr);
    // With no scene, adding and removing do nothing, and the model can still be moved.
    lonely.AddToScene();
    lonely.SetPosition({1, 2, 3});
    lonely.RemoveFromScene();
    // A file that cannot be read gives a model with no meshes instead of a failed construction, so
    // each call below must cope with an empty list.
    GameModel missing("nowhere.3ds", &scene);
    EXPECT_TRUE(missing.Meshes().empty());
    missing.AddToScene();
    missing.Update(1.0f);
    EXPECT_FALSE(missing.SegmentHits({-100, 0, 0}, {100, 0, 0}, 5.0f));
    EXPECT_FALSE(missing.SphereTouches({0, 0, 0}, 100.0f));
    EXPECT_FALSE(missing.Touches(lonely));
    EXPECT_TRUE(scene.objects.empty());
    // The missing file's name has to appear in the trace, since the constructor reports no error
    // to its caller.
    EXPECT_NE(TempDir::ReadAll("trace.txt").find("nowhere.3ds"), std::string::npos);
}

TEST_F(GameModelTest, TheFilesKeyframesAnimateTheCopiedMeshes) {
    ThreeDSWriter writer;
    writer.AddMesh(Box("body", {0, 0, 0}, 1.0f));
    writer.AddMesh(Box("bbox", {0, 0, 0}, 2.0f));
    ThreeDSWriter::Node node;
    node.name = "body";
    // The keys run from y = 0 at frame 0 to y = 10 at frame 10, so the body's height equals the
    // frame number.
    node.position = {{0, ThreeDSWriter::FromEngine(0, 0, 0)}, {10, ThreeDSWriter::FromEngine(0, 10, 0)}};
    writer.AddNode(node);
    ASSERT_TRUE(writer.Save("hopper.3ds"));

    GameModel model("hopper.3ds", &scene);
    MeshObject* body = Named(model, "body");
    MeshObject* box = Named(model, "bbox");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(model.Animation().TrackCount(), 1);
    // The track has to point at this model's own mesh. A track still aimed at the loader's mesh
    // would leave the model standing still.
    EXPECT_EQ(model.Animation().Track(0)->Target(), body);
    EXPECT_EQ(model.Animation().FrameCount(), 10);

    model.Update(1.0f / 6.0f);  // frame 5 at 30 frames per second
    EXPECT_NEAR(body->position.y, 5.0f, 1e-3f);
    EXPECT_NEAR(box->position.y, 0.0f, 1e-6f);
    // A third of a second adds 10 frames to the 5 already passed, and 15 wraps to 5 in a cycle of
    // 10. Time() does not wrap: 1/6 + 1/3 = 0.5.
    model.Update(1.0f / 3.0f);  // frame 15 wraps to 5
    EXPECT_NEAR(model.Animation().Frame(), 5.0f, 1e-3f);
    EXPECT_NEAR(body->position.y, 5.0f, 1e-3f);
    EXPECT_NEAR(model.Time(), 0.5f, 1e-6f);

    // The rate is cut to a whole number, not rounded, so 60.9 becomes 60.
    model.SetFrameRate(60.9f);
    EXPECT_EQ(model.Animation().FramesPerSecond(), 60);
    model.SetFrameCount(0);  // no animation: nothing moves
    // Time goes on from 0.5 to 0.6 although no frame is shown.
    model.Update(0.1f);
    EXPECT_NEAR(body->position.y, 5.0f, 1e-3f);
    EXPECT_NEAR(model.Time(), 0.6f, 1e-6f);
}

// Everything a model's mesh carries, face-neighbour links as face numbers.
void ExpectSameMesh(const RenderMesh& a, const RenderMesh& b) {
    // The counts are asserted before the loops, which index both meshes by a's counts. A failed
    // ASSERT leaves only this function, so the calling test goes on.
    ASSERT_EQ(a.VertexCount(), b.VertexCount());
    ASSERT_EQ(a.FaceCount(), b.FaceCount());
    EXPECT_STREQ(a.Name(), b.Name());
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.IsSmooth(), b.IsSmooth());
    // Flags and radius are compared exactly, as are the vertices: a copy has to be identical, not
    // merely close.
    EXPECT_EQ(a.IsLit(), b.IsLit());
    EXPECT_EQ(a.CastsShadow(), b.CastsShadow());
    EXPECT_EQ(a.Radius(), b.Radius());
    for (int i = 0; i < a.VertexCount(); ++i) {
        EXPECT_EQ(a.LocalVertices()[i], b.LocalVertices()[i]) << i;
        EXPECT_EQ(a.WorldVertices()[i], b.WorldVertices()[i]) << i;
        EXPECT_EQ(a.LocalVertexNormals()[i], b.LocalVertexNormals()[i]) << i;
        EXPECT_EQ(a.WorldVertexNormals()[i], b.WorldVertexNormals()[i]) << i;
    }
    // Both meshes must have an edge table, so this helper suits only meshes that cast shadows and
    // were loaded with shadows on.
    ASSERT_NE(a.EdgeTable(), nullptr);
    ASSERT_NE(b.EdgeTable(), nullptr);
    // Neighbour links point into each mesh's own table, so the addresses differ between copies.
    // Subtracting the table's start turns a link into a face number, and -1 stands for an edge
    // without a neighbour.
    auto face = [](const RenderMesh& m, const EdgeRecord* r) { return r ? int(r - m.EdgeTable()) : -1; };
    for (int f = 0; f < a.FaceCount(); ++f) {
        EXPECT_EQ(a.Faces()[f], b.Faces()[f]) << f;
        EXPECT_EQ(a.LocalFaceNormals()[f], b.LocalFaceNormals()[f]) << f;
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(face(a, a.EdgeTable()[f].Neighbour(e)), face(b, b.EdgeTable()[f].Neighbour(e))) << f << " " << e;
        EXPECT_EQ(b.EdgeTable()[f].faceIndex, f);
    }
    for (int l = 0; l < MeshObject::LayerCapacity; ++l) {
        // A layer must be present in both meshes or in neither; the next line then skips the empty
        // slots.
        ASSERT_EQ(a.Layer(l) == nullptr, b.Layer(l) == nullptr) << l;
        if (!a.Layer(l)) continue;
        EXPECT_STREQ(a.Layer(l)->Name(), b.Layer(l)->Name());
        ASSERT_EQ(a.Layer(l)->Count(), b.Layer(l)->Count());
        for (int k = 0; k < a.Layer(l)->Count(); ++k) EXPECT_EQ(a.Layer(l)->U()[k], b.Layer(l)->U()[k]);
    }
}

TEST_F(GameModelTest, LaterModelsOfAFileAreCopiesOfTheFirstAndAnimateTheirOwnMeshes) {
    ThreeDSWriter writer;
    writer.AddMesh(Box("body", {0, 0, 0}, 1.0f));
    writer.AddMesh(Box("leg", {3, 0, 0}, 0.5f));
    ThreeDSWriter::Node node;
    node.name = "body";
    node.position = {{0, ThreeDSWriter::FromEngine(0, 0, 0)}, {10, ThreeDSWriter::FromEngine(0, 10, 0)}};
    writer.AddNode(node);
    ASSERT_TRUE(writer.Save("walker.3ds"));

    GameModel first("walker.3ds", &scene);
    GameModel second("walker.3ds", &scene);
    ASSERT_EQ(first.Meshes().size(), 2u);
    ASSERT_EQ(second.Meshes().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Equal contents are not enough: two models sharing one mesh would move each other.
        EXPECT_NE(first.Meshes()[i], second.Meshes()[i]);
        ExpectSameMesh(*first.Meshes()[i], *second.Meshes()[i]);
    }
    // The file is read once; the copy still writes the loader's lines.
    const std::string trace = TempDir::ReadAll("trace.txt");
    size_t loads = 0;
    // Each search starts one character after the last match, so every load line is counted once
    // and the loop ends when find gives npos.
    for (size_t at = trace.find("*** Loading file: walker.3ds"); at != std::string::npos;
         at = trace.find("*** Loading file: walker.3ds", at + 1))
        ++loads;
    EXPECT_EQ(loads, 2u);

    // Each model's track drives its own body only.
    ASSERT_EQ(second.Animation().TrackCount(), 1);
    EXPECT_EQ(second.Animation().Track(0)->Target(), Named(second, "body"));
    EXPECT_EQ(second.Animation().FrameCount(), 10);
    // Five frames lift the second body to y = 5. The first model was not updated, so its body must
    // stay at 0.
    second.Update(1.0f / 6.0f);
    EXPECT_NEAR(Named(second, "body")->position.y, 5.0f, 1e-3f);
    EXPECT_NEAR(Named(first, "body")->position.y, 0.0f, 1e-6f);
    // Moving one model leaves the other where it was.
    second.SetPosition({5, 0, 0});
    EXPECT_NEAR(Named(first, "leg")->position.x, 3.0f, 1e-5f);
}

TEST_F(GameModelTest, AFileChangedOnDiskIsReadAgain) {
    ASSERT_TRUE(WriteModel("changing.3ds", {Box("body", {0, 0, 0}, 1.0f)}));
    GameModel before("changing.3ds", &scene);
    // Written under the same name with a second mesh, so a model taken from the stale cache would
    // show up as having only one.
    ASSERT_TRUE(WriteModel("changing.3ds", {Box("body", {0, 0, 0}, 1.0f), Box("bbox", {10, 0, 0}, 2.0f)}));
    GameModel after("changing.3ds", &scene);
    // The earlier model keeps the single mesh it was built with; rereading the file does not reach
    // models already made.
    EXPECT_EQ(before.Meshes().size(), 1u);
    EXPECT_FALSE(before.HasCollisionMeshes());
    EXPECT_EQ(after.Meshes().size(), 2u);
    EXPECT_TRUE(after.HasCollisionMeshes());
}

// A coin's model is renewed for the next coin instead of copied again: after
// being scaled, turned, moved and in the scene, it must stand exactly as a
// new model of the file does, out of the scene, and come back in when added.
TEST_F(GameModelTest, ARenewedModelStandsAsANewModelOfItsFile) {
    GameModel used("plain.3ds", &scene);
    // Scaling by 0.1 here and by 10 below restores the size only up to rounding. The exact
    // comparisons further down therefore need the file's own values put back, not the moves
    // undone.
    used.SetScale(0.1f);
    used.Rotate(Quaternion::FromAngleAxis(0.7f, 0.3f, 0.8f, 0.1f));
    used.SetPosition({12.5f, 3.0f, -7.25f});
    used.SetScale(10.0f);
    used.AddToScene();
    used.Update(0.4f);
    ASSERT_EQ(scene.objects.size(), 2u);

    // Renew also takes the model out of the scene, so the next user has to add it again.
    ASSERT_TRUE(used.Renew());
    EXPECT_TRUE(scene.objects.empty());
    EXPECT_FALSE(used.InScene());
    EXPECT_EQ(used.Position(), Vector3());
    EXPECT_EQ(used.Time(), 0.0f);
    EXPECT_STREQ(used.CachedFile(), "plain.3ds");

    GameModel fresh("plain.3ds", &scene);
    // Checked first because the loop indexes both lists by the fresh model's size.
    ASSERT_EQ(used.Meshes().size(), fresh.Meshes().size());
    for (size_t i = 0; i < fresh.Meshes().size(); ++i) {
        ExpectSameMesh(*fresh.Meshes()[i], *used.Meshes()[i]);
        // The bounds are not part of ExpectSameMesh, so they are compared here; stale ones would
        // still describe the scaled and turned mesh.
        EXPECT_EQ(used.Meshes()[i]->BoundsMin(), fresh.Meshes()[i]->BoundsMin());
        EXPECT_EQ(used.Meshes()[i]->BoundsMax(), fresh.Meshes()[i]->BoundsMax());
    }
    // The same moves from there give the same places.
    used.SetPosition({1, 2, 3});
    fresh.SetPosition({1, 2, 3});
    for (size_t i = 0; i < fresh.Meshes().size(); ++i) ExpectSameMesh(*fresh.Meshes()[i], *used.Meshes()[i]);
    used.AddToScene();
    // The fresh model was never added, so the two objects are the renewed model's own body and
    // leg.
    EXPECT_EQ(scene.objects.size(), 2u);
}

// An animated model, or one whose file was never cached, is not renewed.
TEST_F(GameModelTest, OnlyAStillCachedModelIsRenewed) {
    ThreeDSWriter writer;
    writer.AddMesh(Box("body", {0, 0, 0}, 1.0f));
    ThreeDSWriter::Node node;
    node.name = "body";
    node.position = {{0, ThreeDSWriter::FromEngine(0, 0, 0)}, {10, ThreeDSWriter::FromEngine(0, 10, 0)}};
    writer.AddNode(node);
    ASSERT_TRUE(writer.Save("hopper.3ds"));
    GameModel animated("hopper.3ds", &scene);
    ASSERT_EQ(animated.Animation().TrackCount(), 1);
    // The track's target has moved in step with the animation, and Renew declines such a model;
    // the caller then has to make a new one.
    EXPECT_FALSE(animated.Renew());

    GameModel missing("no-such-file.3ds", &scene);
    // Nothing was loaded, so there is no cached file to name and nothing to renew from.
    EXPECT_EQ(missing.CachedFile(), nullptr);
    EXPECT_FALSE(missing.Renew());
}

}  // namespace

namespace {

// A caster rule for the GameModel constructor: true lets a mesh cast. A mesh without a name does
// not.
bool BodyOnly(const RenderMesh& mesh) { return mesh.Name() && std::string(mesh.Name()) == "body"; }

// Free functions cannot use the fixture's Named, so the same search stands here for use beside
// BodyOnly.
RenderMesh* MeshNamed(const GameModel& model, const char* name) {
    for (RenderMesh* mesh : model.Meshes())
        if (mesh->Name() && std::string(mesh->Name()) == name) return mesh;
    return nullptr;
}

// The corners of the volume a light at (0, 20, 5) casts from the mesh.
std::vector<Vector3> VolumeCorners(RenderMesh& mesh) {
    // The corners are copied because the volume is reached only through a pointer, and only the
    // first 3 * triangleCount entries are taken, three per triangle. No volume gives an empty
    // list, which the caller must rule out before comparing.
    const ShadowVolume* volume = mesh.BuildShadowVolume(0, Vector3(0, 20, 5), 100.0f, 0);
    if (!volume) return {};
    return std::vector<Vector3>(volume->corners.begin(), volume->corners.begin() + 3 * volume->triangleCount);
}

}  // namespace

TEST_F(GameModelTest, OnlyDrawnCastersGetEdgeTablesAndOnlyWhileShadowsAreOn) {
    const std::vector<ThreeDSWriter::Mesh> parts = {Box("body", {0, 0, 0}, 1.0f), Box("leg", {3, 0, 0}, 0.5f),
                                                    Box("bbox", {0, 0, 0}, 2.0f)};
    // Two files with the same parts, since the cache remembers what was made at the first load.
    // One file for both settings would let tables built with shadows on show up in the rows with
    // shadows off.
    ASSERT_TRUE(WriteModel("rule-on.3ds", parts));
    ASSERT_TRUE(WriteModel("rule-off.3ds", parts));
    struct Case {
        const char* file;
        bool shadows;
        GameModel::CasterRule rule;
        bool legCasts, bodyTable, legTable;
    };
    // The order of the rows matters: the first loads the file, the second copies it under the same
    // rule, and the third asks for a table that the first load did not make.
    const Case cases[] = {
        {"rule-on.3ds", true, BodyOnly, false, true, false},
        {"rule-on.3ds", true, BodyOnly, false, true, false},  // the run's copy of the first
        {"rule-on.3ds", true, nullptr, true, true, true},     // another rule: the leg's table is made then
        {"rule-off.3ds", false, BodyOnly, false, false, false},
        {"rule-off.3ds", false, nullptr, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.rule ? " body only" : " every mesh"));
        GetSettings()->SetShadows(c.shadows);
        GameModel model(c.file, &scene, c.rule);
        RenderMesh* body = MeshNamed(model, "body");
        RenderMesh* leg = MeshNamed(model, "leg");
        RenderMesh* box = MeshNamed(model, "bbox");
        ASSERT_TRUE(body && leg && box);
        // Casting follows the rule alone and tables also need the setting: with shadows off the
        // body still counts as a caster but has no table.
        EXPECT_TRUE(body->CastsShadow());
        EXPECT_EQ(leg->CastsShadow(), c.legCasts);
        EXPECT_EQ(body->EdgeTable() != nullptr, c.bodyTable);
        EXPECT_EQ(leg->EdgeTable() != nullptr, c.legTable);
        EXPECT_EQ(box->EdgeTable(), nullptr);  // never drawn, never casts
    }
}

TEST_F(GameModelTest, AModelMadeWhileShadowsWereOffCastsTheSameVolumesOnceTheyAreOn) {
    const std::vector<ThreeDSWriter::Mesh> parts = {Box("body", {0, 0, 0}, 1.0f), Box("leg", {3, 0, 0}, 0.5f)};
    ASSERT_TRUE(WriteModel("late-off.3ds", parts));
    ASSERT_TRUE(WriteModel("late-on.3ds", parts));
    GetSettings()->SetShadows(true);
    // This model gives the reference volumes, as it had its edge table from the start.
    GameModel lit("late-on.3ds", &scene, BodyOnly);
    GetSettings()->SetShadows(false);
    GameModel first("late-off.3ds", &scene, BodyOnly);
    ASSERT_EQ(MeshNamed(first, "body")->EdgeTable(), nullptr);

    // Shadows come on in play: a later model of the file gets the table the
    // first copy did not have, and the first model builds its own.
    GetSettings()->SetShadows(true);
    GameModel later("late-off.3ds", &scene, BodyOnly);
    EXPECT_NE(MeshNamed(later, "body")->EdgeTable(), nullptr);
    // All three go to the same place, because the volume depends on where the mesh stands relative
    // to the light.
    for (GameModel* model : {&lit, &first, &later}) model->SetPosition({1, 0, 2});
    const std::vector<Vector3> expected = VolumeCorners(*MeshNamed(lit, "body"));
    // An empty reference would equal two other empty results, and the comparisons below would
    // prove nothing.
    ASSERT_FALSE(expected.empty());
    // Building the volume is what gives the first model its table, so the check for that table has
    // to come after this line.
    EXPECT_EQ(VolumeCorners(*MeshNamed(first, "body")), expected);
    EXPECT_EQ(VolumeCorners(*MeshNamed(later, "body")), expected);
    EXPECT_NE(MeshNamed(first, "body")->EdgeTable(), nullptr);
    // BodyOnly keeps the leg from casting, so turning shadows on must not give it a table.
    EXPECT_EQ(MeshNamed(later, "leg")->EdgeTable(), nullptr);
}
