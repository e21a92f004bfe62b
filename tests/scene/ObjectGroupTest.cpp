/*
 * Exercises a scene group through its public calls: boxes go in, the group is moved, turned,
 * scaled or measured, and the effect is read back from the members. The group is itself the first
 * node of a chain, so its own Member() is the first object added and Next() leads to the nodes
 * holding the rest. Added objects belong to the group and die with it, which is why the tests
 * never delete them and use their raw pointers only while the group lives.
 */
#include "SceneTestSupport.h"

#include "scene/ObjectGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The tolerance absorbs rounding from the quarter turns: M_PI / 2 cast to float is not exactly a
// right angle, so turned axes miss 0 and 1 by a tiny amount.
void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A box member whose view reports when the member is destroyed.
MeshObject* TrackedBox(const Vector3& lo, const Vector3& hi, bool* destroyed,
                       RecordingView** viewOut = nullptr) {
    // The box takes over the view in slot 0, so the view's destruction stands for the box's own.
    // The flag behind destroyed must outlive the box, and a pointer returned through viewOut is
    // good only as long as the box is.
    MeshObject* box = MakeBoxMesh(lo, hi);
    auto* view = new RecordingView(destroyed);
    box->SetView(0, view);
    if (viewOut) *viewOut = view;
    return box;
}

TEST(ObjectGroupTest, AddBuildsTheChainInOrderAndIgnoresNull) {
    ObjectGroup group;
    EXPECT_EQ(0, group.MemberCount());
    group.Add(nullptr);
    EXPECT_EQ(nullptr, group.Member());
    MeshObject* a = MakeBoxMesh({0, 0, 0}, {1, 1, 1});
    MeshObject* b = MakeBoxMesh({2, 0, 0}, {3, 1, 1});
    MeshObject* c = MakeBoxMesh({4, 0, 0}, {5, 1, 1});
    group.Add(a);
    EXPECT_EQ(a, group.Member());
    // One member needs no second node, because the group itself is the first link.
    EXPECT_EQ(nullptr, group.Next());
    group.Add(b);
    // A null between two real members must not leave an empty node, or c would sit one link
    // further along and the count would be 4.
    group.Add(nullptr);
    group.Add(c);
    ASSERT_NE(nullptr, group.Next());
    EXPECT_EQ(b, group.Next()->Member());
    ASSERT_NE(nullptr, group.Next()->Next());
    EXPECT_EQ(c, group.Next()->Next()->Member());
    EXPECT_EQ(nullptr, group.Next()->Next()->Next());
    EXPECT_EQ(3, group.MemberCount());
}

// The sphere is centred on the middle of the joint box, (-1 + 11) / 2 = 5 in x and (-1 + 2) / 2 =
// 0.5 in y and z, not on an average of the member centres.
TEST(ObjectGroupTest, BoundsCoverEveryMember) {
    ObjectGroup group;
    group.Add(MakeBoxMesh({-1, -1, -1}, {1, 1, 1}));
    group.Add(MakeBoxMesh({9, 0, 0}, {11, 2, 2}));
    Vector3 lo, hi, centre;
    float radius;
    group.BoundingBox(lo, hi);
    EXPECT_EQ(Vector3(-1, -1, -1), lo);
    EXPECT_EQ(Vector3(11, 2, 2), hi);
    group.BoundingSphere(centre, radius);
    EXPECT_EQ(Vector3(5, 0.5f, 0.5f), centre);
    // Farthest member: centre (10, 1, 1), radius √3, at √(25 + 0.25 + 0.25) from the group centre.
    EXPECT_NEAR(std::sqrt(25.5f) + std::sqrt(3.0f), radius, 1e-5f);
    EXPECT_EQ(Vector3(12, 3, 3), group.size);
}

TEST(ObjectGroupTest, NestedGroupsAreMembersLikeAnyOther) {
    auto* inner = new ObjectGroup();
    inner->Add(MakeBoxMesh({0, 0, 0}, {1, 1, 1}));
    inner->Add(MakeBoxMesh({0, 5, 0}, {1, 6, 1}));
    ObjectGroup outer;
    outer.Add(MakeBoxMesh({-3, 0, 0}, {-2, 1, 1}));
    outer.Add(inner);
    Vector3 lo, hi;
    outer.BoundingBox(lo, hi);
    EXPECT_EQ(Vector3(-3, 0, 0), lo);
    EXPECT_EQ(Vector3(1, 6, 1), hi);
    outer.Translate({0, 0, 10});
    // The second box added to inner started at (0, 5, 0), so a minimum of (0, 5, 10) shows that
    // the move passed through the nested group. The cast holds because that member was made as a
    // MeshObject.
    EXPECT_EQ(Vector3(0, 5, 10), static_cast<MeshObject*>(inner->Next()->Member())->BoundsMin());
    outer.BoundingBox(lo, hi);
    EXPECT_EQ(Vector3(-3, 0, 10), lo);
}

TEST(ObjectGroupTest, DestroyingTheGroupDestroysEveryMember) {
    // The flags are declared outside the block because the views write to them while the group is
    // being destroyed. The fourth belongs to a box one level down, in the nested group.
    bool gone[4] = {};
    {
        ObjectGroup group;
        for (int i = 0; i < 3; ++i) group.Add(TrackedBox({float(i), 0, 0}, {i + 1.0f, 1, 1}, &gone[i]));
        auto* inner = new ObjectGroup();
        inner->Add(TrackedBox({0, 0, 0}, {1, 1, 1}, &gone[3]));
        group.Add(inner);
    }
    for (bool g : gone) EXPECT_TRUE(g);
}

TEST(ObjectGroupTest, TranslateAndMoveLocalReachEveryMember) {
    ObjectGroup group;
    MeshObject* a = MakeBoxMesh({0, 0, 0}, {2, 2, 2});
    MeshObject* b = MakeBoxMesh({4, 0, 0}, {6, 2, 2});
    group.Add(a);
    group.Add(b);
    group.Translate({1, 0, 0});
    EXPECT_EQ(Vector3(2, 1, 1), a->position);
    EXPECT_EQ(Vector3(6, 1, 1), b->position);
    EXPECT_EQ(Vector3(1, 0, 0), group.position);
    // Centre() follows the members' joint box, now x from 1 to 7, while position starts at the
    // origin and merely adds up the moves, so the two differ.
    EXPECT_EQ(Vector3(4, 1, 1), group.Centre());
    group.Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0));
    group.MoveLocal({2, 0, 0});  // along the group's turned x axis (0, 0, −1)
    ExpectNear({2, 1, -1}, a->position);
    ExpectNear({6, 1, -1}, b->position);
    ExpectNear({1, 0, -2}, group.position);
    // Before the local move, position was (1, 0, 0). Both points shift by (0, 0, -2), leaving the
    // previous one a unit behind in x.
    ExpectNear({0, 0, -2}, group.previousPosition);  // keeps its offset
}

// A turn about the group's origin would carry the box from (5, 1, 1) to another place. Here its
// position stays and only its axes turn, together with the group's.
TEST(ObjectGroupTest, RotateTurnsMembersInPlace) {
    ObjectGroup group;
    MeshObject* a = MakeBoxMesh({4, 0, 0}, {6, 2, 2});
    group.Add(a);
    group.Rotate(Quaternion::FromAngleAxis(static_cast<float>(M_PI / 2), 0, 1, 0));
    ExpectNear({5, 1, 1}, a->position);
    ExpectNear({0, 0, -1}, a->axisX);
    ExpectNear({0, 0, -1}, group.axisX);
}

TEST(ObjectGroupTest, ColourAndRefreshGoToMembers) {
    ObjectGroup group;
    RecordingView *viewA = nullptr, *viewB = nullptr;
    MeshObject* a = TrackedBox({0, 0, 0}, {1, 1, 1}, nullptr, &viewA);
    MeshObject* b = TrackedBox({0, 0, 0}, {1, 1, 1}, nullptr, &viewB);
    auto* fifth = new RecordingView();
    a->SetView(5, fifth);
    group.Add(a);
    group.Add(b);
    group.SetColour(0x80FFFFFF);
    EXPECT_EQ(0x80FFFFFFu, a->Colour());
    EXPECT_EQ(0x80FFFFFFu, b->Colour());
    // The colour is passed on and not kept: the group's own value remains opaque white.
    EXPECT_EQ(0xFFFFFFFFu, group.Colour());
    group.RefreshView(5);  // members draw their view 0 whatever the slot
    EXPECT_EQ(1, viewA->draws);
    EXPECT_EQ(1, viewB->draws);
    EXPECT_EQ(0, fifth->draws);
}

// Members grow about their own centres, and the distance of 10 between them stays. The second box
// spans 10 - 2 to 10 + 2 in x, so the joint box runs from -2 to 12, a width of 14.
TEST(ObjectGroupTest, ScaleUniformScalesMembersAndSize) {
    ObjectGroup group;
    MeshObject* a = MakeBoxMesh({-1, -1, -1}, {1, 1, 1});
    MeshObject* b = MakeBoxMesh({9, -1, -1}, {11, 1, 1});
    group.Add(a);
    group.Add(b);
    group.ScaleUniform(2.0f);
    EXPECT_EQ(Vector3(4, 4, 4), a->size);
    Vector3 lo, hi;
    group.BoundingBox(lo, hi);
    EXPECT_EQ(Vector3(-2, -2, -2), lo);
    EXPECT_EQ(Vector3(12, 2, 2), hi);
    EXPECT_EQ(Vector3(14, 4, 4), group.size);
}

}  // namespace

namespace {

TEST(ObjectGroupTest, BoundsOfManyMembersMatchAFoldOverTheMembers) {
    ObjectGroup group;
    std::vector<MeshObject*> members;
    uint32_t seed = 99;
    auto random = [&]() {
        seed = seed * 1103515245u + 12345u;
        // Sixteen bits of the seed, 0 to 65535, divided by 655.35 give 0 to 100, shifted to -50 to
        // 50. The fixed seed repeats the same boxes on every run.
        return float((seed >> 8) & 0xFFFF) / 655.35f - 50.0f;
    };
    for (int i = 0; i < 3000; ++i) {
        Vector3 lo(random(), random(), random());
        Vector3 hi = lo + Vector3(std::fabs(random()) * 0.1f, 0.5f, std::fabs(random()) * 0.05f);
        members.push_back(MakeBoxMesh(lo, hi));
        group.Add(members.back());
        // Comparing at 8, 1501 and 3000 members, with more added in between, shows that bounds
        // asked for earlier do not hide later members.
        if (i != 7 && i != 1500 && i != 2999) continue;
        // The definition: box, centre and radius from every member so far.
        Vector3 lo0, hi0;
        // Starting from the first member instead of zero keeps the origin out of the box unless a
        // member reaches it.
        members[0]->BoundingBox(lo0, hi0);
        for (MeshObject* m : members) {
            Vector3 a, b;
            m->BoundingBox(a, b);
            lo0 = {std::min(lo0.x, a.x), std::min(lo0.y, a.y), std::min(lo0.z, a.z)};
            hi0 = {std::max(hi0.x, b.x), std::max(hi0.y, b.y), std::max(hi0.z, b.z)};
        }
        const Vector3 centre = (lo0 + hi0) * 0.5f;
        float radius = 0.0f;
        for (MeshObject* m : members) radius = std::max(radius, (m->Centre() - centre).Length() + m->Radius());
        Vector3 lo1, hi1, centre1;
        float radius1;
        group.BoundingBox(lo1, hi1);
        group.BoundingSphere(centre1, radius1);
        // These comparisons are exact, with no tolerance, so the group's arithmetic has to round
        // just as the plain fold does.
        EXPECT_EQ(lo0, lo1) << i;
        EXPECT_EQ(hi0, hi1) << i;
        EXPECT_EQ(hi0 - lo0, group.size) << i;
        EXPECT_EQ(centre, centre1) << i;
        EXPECT_EQ(radius, radius1) << i;
        EXPECT_EQ(radius, group.Radius()) << i;
    }
}

TEST(ObjectGroupTest, AMovedGroupKeepsTheRadiusOfItsMembers) {
    ObjectGroup group;
    group.Add(MakeBoxMesh({-1, -1, -1}, {1, 1, 1}));
    group.Add(MakeBoxMesh({9, 0, 0}, {11, 2, 2}));
    // Moving by 100 takes the centre from 5 to 105 in x. The radius stays √25.5 + √3, about 6.78,
    // since distances between members are unchanged.
    group.Translate({100, 0, 0});
    Vector3 centre;
    float radius;
    group.BoundingSphere(centre, radius);
    EXPECT_EQ(Vector3(105, 0.5f, 0.5f), centre);
    // The radius reaches the far corner of either box, as before the move.
    Vector3 farCentre(110, 1, 1);
    EXPECT_NEAR((farCentre - centre).Length() + std::sqrt(3.0f), radius, 1e-4f);
}

}  // namespace
