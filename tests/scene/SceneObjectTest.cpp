/*
 * Checks what scene objects share: body defaults, names, rotation, the no-contact answers of the
 * base class and a fixed row of view slots. PlainObject supplies just the bounding queries, so its
 * other answers come from SceneObject itself. The slot tests use recording views that count attach
 * and draw calls and report their destruction through a flag, which makes ownership visible. An
 * object destroys a view it holds only if that view is marked as owned.
 */
#include "SceneTestSupport.h"

#include "scene/Geometry.h"
#include "scene/ObjectGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The smallest concrete object: only the two bounding queries.
class PlainObject : public SceneObject {
public:
    void BoundingSphere(Vector3& c, float& r) const override {
        c = position;
        r = 0.0f;
    }
    void BoundingBox(Vector3& lo, Vector3& hi) const override { lo = hi = position; }
};

TEST(SceneObjectTest, NewBodyDefaults) {
    PlainObject object;
    EXPECT_EQ(1.0f, object.mass);
    EXPECT_TRUE(object.collidable);
    // The diagonal is mass / 12 and the inverse 12 / mass. SetMass has to renew both matrices:
    // mass 6 gives 0.5 and 2.
    EXPECT_FLOAT_EQ(1.0f / 12, object.inertia.m[1][1]);
    EXPECT_FLOAT_EQ(12.0f, object.inverseInertia.m[2][2]);
    EXPECT_EQ(0, object.Tag());
    EXPECT_EQ(0xFFFFFFFFu, object.colour);
    object.SetMass(6.0f);
    EXPECT_FLOAT_EQ(0.5f, object.inertia.m[0][0]);
    EXPECT_FLOAT_EQ(2.0f, object.inverseInertia.m[0][0]);
}

TEST(SceneObjectTest, BaseQueriesAnswerNoContact) {
    PlainObject object, other;
    Vector3 contact, point, normal, buffer[3];
    float distance = 5.0f;
    // Starts at 7 so that the 0 below proves ClipAgainst wrote it. The call returns true even
    // though it delivers no points.
    int count = 7;
    EXPECT_EQ(kNoHitDistance, object.SweepSphere({0, 0, 0}, {1, 0, 0}, 1.0f, contact, point, normal));
    EXPECT_TRUE(object.ClipAgainst(&other, buffer, 3, count));
    EXPECT_EQ(0, count);
    EXPECT_FALSE(object.ContainsPoint({0, 0, 0}));
    EXPECT_FALSE(object.IntersectSegment({0, 0, 0}, {1, 0, 0}, point, normal, distance));
    object.size = {-2, 3, -4};
    // The size queries drop the sign, while scaling keeps it: -2 * 0.5 is stored as -1.
    EXPECT_EQ(2.0f, object.SizeX());
    EXPECT_EQ(3.0f, object.SizeY());
    EXPECT_EQ(4.0f, object.SizeZ());
    object.ScaleUniform(0.5f);
    EXPECT_EQ(Vector3(-1, 1.5f, -2), object.size);
}

TEST(SceneObjectTest, NamesAreCopies) {
    PlainObject object;
    char text[] = "enabled";
    object.SetName(text);
    text[0] = 'X';
    EXPECT_STREQ("enabled", object.Name());
    object.SetName("disabled");
    EXPECT_STREQ("disabled", object.Name());
    object.SetName(nullptr);
    EXPECT_EQ(nullptr, object.Name());
}

TEST(SceneObjectTest, RotationsKeepTheAxesOrthonormal) {
    PlainObject object;
    Quaternion q = Quaternion::FromAngleAxis(0.7f, 0.3f, 0.8f, -0.2f);
    // About 0.8775, the root of 0.77. Dividing by it gives a unit axis and so a unit quaternion,
    // which turns the axes without stretching them.
    float length = std::sqrt(0.09f + 0.64f + 0.04f);
    q = Quaternion::FromAngleAxis(0.7f, 0.3f / length, 0.8f / length, -0.2f / length);
    // Fifty turns let rounding errors add up, so lost length or skew would exceed the tolerance.
    for (int i = 0; i < 50; ++i) object.Rotate(q);
    EXPECT_NEAR(1.0f, object.axisX.Length(), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(object.axisX, object.axisY), 1e-5f);
    EXPECT_NEAR(0.0f, Dot(object.axisY, object.axisZ), 1e-5f);
    ExpectNear(Cross(object.axisX, object.axisY), object.axisZ);
}

TEST(SceneObjectTest, SetViewAttachesAndReplaces) {
    auto mesh = std::unique_ptr<MeshObject>(MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
    bool firstGone = false, secondGone = false;
    auto* first = new RecordingView(&firstGone);
    mesh->SetView(3, first);
    EXPECT_EQ(first, mesh->View(3));
    EXPECT_EQ(mesh.get(), first->attachedTo);
    EXPECT_EQ(mesh.get(), first->Owner());
    mesh->SetView(3, nullptr);  // ignored
    EXPECT_EQ(first, mesh->View(3));
    mesh->SetView(3, first);  // the same view again is only re-attached
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(2, first->attaches);
    auto* second = new RecordingView(&secondGone);
    mesh->SetView(3, second);
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(second, mesh->View(3));
    // Lives on the stack, so the mesh must not take it over. Valid slots are 0 to 99, and both
    // calls are dropped without attaching.
    RecordingView outside;
    mesh->SetView(100, &outside);  // ignored
    mesh->SetView(-1, &outside);
    EXPECT_EQ(0, outside.attaches);
    EXPECT_EQ(nullptr, mesh->View(100));
}

TEST(SceneObjectTest, ViewsSetInAnyOrderStayInTheirOwnSlots) {
    auto mesh = std::unique_ptr<MeshObject>(MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
    for (int i = 0; i < SceneObject::kViewCount; ++i) EXPECT_EQ(nullptr, mesh->View(i)) << i;
    std::vector<RenderView*> expected(SceneObject::kViewCount, nullptr);
    for (int slot : {99, 0, 50, 31, 30, 2, 98, 1}) {
        expected[slot] = new RecordingView();
        mesh->SetView(slot, expected[slot]);
    }
    bool replacedGone = false;
    auto* replaced = new RecordingView(&replacedGone);
    // Replacing a view between occupied slots must leave the others alone; the final loop compares
    // the whole row, empty slots included.
    mesh->SetView(40, replaced);
    expected[40] = new RecordingView();
    mesh->SetView(40, expected[40]);
    EXPECT_TRUE(replacedGone);
    for (int i = 0; i < SceneObject::kViewCount; ++i) EXPECT_EQ(expected[i], mesh->View(i)) << i;
}

TEST(SceneObjectTest, RefreshViewDrawsOnlyThatSlot) {
    auto mesh = std::unique_ptr<MeshObject>(MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
    auto* zero = new RecordingView();
    auto* five = new RecordingView();
    mesh->SetView(0, zero);
    mesh->SetView(5, five);
    mesh->RefreshView(5);
    mesh->RefreshView(5);
    mesh->RefreshView(7);    // empty slot
    mesh->RefreshView(100);  // outside
    mesh->RefreshView(-1);
    EXPECT_EQ(0, zero->draws);
    EXPECT_EQ(2, five->draws);
}

TEST(SceneObjectTest, DestructionDestroysOwnedViewsOnly) {
    bool ownedGone = false, keptGone = false;
    // The false marks the view as not owned. It sits in two objects at once and must survive being
    // replaced in one and the destruction of both, so the test deletes it at the end.
    RecordingView* kept = new RecordingView(&keptGone, false);
    {
        auto mesh = std::unique_ptr<MeshObject>(MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
        mesh->SetView(0, new RecordingView(&ownedGone));
        mesh->SetView(99, kept);
        // A view that is not owned is not destroyed when replaced either.
        auto* other = new RecordingView();
        PlainObject holder;
        holder.SetView(1, kept);
        holder.SetView(1, other);
        EXPECT_FALSE(keptGone);
    }
    EXPECT_TRUE(ownedGone);
    EXPECT_FALSE(keptGone);
    delete kept;
}

TEST(SceneObjectTest, AttachToAGroupHasNoMeshOwner) {
    ObjectGroup group;
    auto* view = new RecordingView();
    group.SetView(0, view);
    EXPECT_EQ(&group, view->attachedTo);
    // Owner gives meshes only: the view is attached to the group, yet reports null here.
    EXPECT_EQ(nullptr, view->Owner());
}

TEST(RenderViewTest, LayerTexturesAreGuarded) {
    RenderView view;
    // An invented address that is only stored and compared. It must not be dereferenced, not even
    // when the view is destroyed. Slots 0 to 19 exist; writes outside them are ignored.
    auto* texture = reinterpret_cast<Texture*>(0x1000);
    view.SetLayerTexture(19, texture);
    view.SetLayerTexture(20, texture);
    view.SetLayerTexture(-1, texture);
    EXPECT_EQ(texture, view.GetLayerTexture(19));
    EXPECT_EQ(nullptr, view.GetLayerTexture(0));
    EXPECT_EQ(nullptr, view.GetLayerTexture(20));
    EXPECT_TRUE(view.IsOwned());
}

}  // namespace
