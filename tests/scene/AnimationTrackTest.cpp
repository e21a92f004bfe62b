/*
 * Drives position, rotation and scale tracks frame by frame and checks what they do to a scene
 * object, then checks that a track list only refers to its tracks. A test sizes a track with
 * SetKeyCount, fills in frames and keys, calls ApplyAt and reads the result off a box mesh.
 * Position tests read the box position, rotation tests its axes and scale tests its local
 * vertices. The box is declared before the track that targets it, so the target outlives the
 * track.
 */
#include "SceneTestSupport.h"

#include "scene/AnimationTrack.h"
#include "scene/TrackList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void ExpectNear(const Vector3& expected, const Vector3& actual, float tolerance = 1e-4f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Takes ownership of the raw pointer from MakeBoxMesh. With corners at -1 and 1, vertex 7 starts
// at (1, 1, 1), so the scale tests can read the net scale straight off it.
std::unique_ptr<MeshObject> Box() { return std::unique_ptr<MeshObject>(MakeBoxMesh({-1, -1, -1}, {1, 1, 1})); }

// Ten frames cover a move of (10, 20, 0), so one frame adds (1, 2, 0) and expected values can be
// worked out by hand. A null target is allowed.
PositionTrack TwoPositions(SceneObject* target) {
    PositionTrack track;
    track.SetTarget(target);
    track.SetKeyCount(2);
    track.SetKeyFrame(0, 0);
    track.SetKeyFrame(1, 10);
    track.SetKey(0, {0, 0, 0});
    track.SetKey(1, {10, 20, 0});
    return track;
}

TEST(AnimationTrackTest, FrameRangeWidensAndResets) {
    PositionTrack track;
    track.SetKeyCount(3);
    // Sizing the track gives it no range yet: -1 means that no key frame has been set.
    EXPECT_EQ(-1, track.FirstFrame());
    track.SetKeyFrame(0, 5);
    EXPECT_EQ(5, track.FirstFrame());
    EXPECT_EQ(5, track.LastFrame());
    // Frames may arrive out of order: 2 lowers the first frame below 5, and 30 raises the last.
    track.SetKeyFrame(1, 2);
    track.SetKeyFrame(2, 30);
    track.SetKeyFrame(3, 99);  // outside: ignored
    EXPECT_EQ(2, track.FirstFrame());
    EXPECT_EQ(30, track.LastFrame());
    // A new key count throws the old range away, even though it leaves room for one key.
    track.SetKeyCount(1);
    EXPECT_EQ(-1, track.LastFrame());
    EXPECT_EQ(1, track.KeyCount());
}

TEST(AnimationTrackTest, PositionTrackInterpolatesAndHoldsTheLastKey) {
    auto box = Box();
    PositionTrack track = TwoPositions(box.get());
    struct Case {
        float frame;
        // The frames jump back and forth on purpose, so a result can't depend on the frame applied
        // before it. Frame 2.5 is a quarter of the way, giving (2.5, 5, 0); frame 12 lies past the
        // last key and holds it.
        Vector3 expected;
    } cases[] = {{5, {5, 10, 0}}, {12, {10, 20, 0}}, {0, {0, 0, 0}}, {2.5f, {2.5f, 5, 0}}, {10, {10, 20, 0}}};
    for (const Case& c : cases) {
        track.ApplyAt(c.frame);
        ExpectNear(c.expected, box->position);
    }
    // The last case left the box at (10, 20, 0), so this moves it to 110 on x, a place the track
    // would never put it. Any write by the next call would show.
    box->Translate({100, 0, 0});
    track.ApplyAt(-1);  // before the first key: nothing
    ExpectNear({110, 20, 0}, box->position);
}

TEST(AnimationTrackTest, NothingHappensWithoutATargetOrKeys) {
    auto box = Box();
    // Two separate gaps are tried: keys without a target, then a target without keys.
    PositionTrack track = TwoPositions(nullptr);
    track.ApplyAt(5);
    PositionTrack empty;
    empty.SetTarget(box.get());
    empty.ApplyAt(5);
    EXPECT_EQ(Vector3(), box->position);
}

TEST(AnimationTrackTest, EqualKeyFramesApplyTheFirstKey) {
    auto box = Box();
    PositionTrack track;
    track.SetTarget(box.get());
    track.SetKeyCount(3);
    // Keys 1 and 2 share frame 4, so the span between them is zero and a plain division for the
    // fraction would be 0 / 0.
    const int frames[] = {0, 4, 4};
    for (int i = 0; i < 3; ++i) track.SetKeyFrame(i, frames[i]);
    track.SetKey(0, {0, 0, 0});
    track.SetKey(1, {4, 0, 0});
    track.SetKey(2, {8, 0, 0});
    track.ApplyAt(4);  // first pair (0, 4) already encloses it: key 0 at fraction 1
    ExpectNear({4, 0, 0}, box->position);
    // Frame 5 is past the last key frame, so key 2 is held and the jump from 4 to 8 becomes
    // visible.
    track.ApplyAt(5);
    ExpectNear({8, 0, 0}, box->position);
    // Only the zero-width pair encloses frame 4 once key 0 moves to 4 too.
    track.SetKeyFrame(0, 4);
    // All three keys now sit on frame 4; the first one wins, which puts the box at x = 0 rather
    // than 4 or 8.
    track.ApplyAt(4);
    EXPECT_FALSE(std::isnan(box->position.x));
    ExpectNear({0, 0, 0}, box->position);
}

TEST(AnimationTrackTest, PositionTrackAddsToOtherMoves) {
    auto box = Box();
    PositionTrack track = TwoPositions(box.get());
    track.ApplyAt(5);
    box->MoveLocal({0, 0, 3});  // a gameplay move in between
    track.ApplyAt(5);
    // Positions are absolute: the track puts the object back on its path.
    ExpectNear({5, 10, 0}, box->position);
}

TEST(AnimationTrackTest, RotationKeyZeroLeavesTheObjectUnchanged) {
    auto box = Box();
    RotationTrack track;
    track.SetTarget(box.get());
    track.SetKeyCount(2);
    track.SetKeyFrame(0, 0);
    track.SetKeyFrame(1, 10);
    track.SetKey(0, 1.0f, 0, 0, 1);  // replaced by the reference
    track.SetKey(1, static_cast<float>(M_PI / 2), 0, 1, 0);
    track.ApplyAt(0);
    ExpectNear({1, 0, 0}, box->axisX);
    ExpectNear({0, 1, 0}, box->axisY);
    // Key 0 reads back as the reference, a half turn about x (w = 0, x = 1), and not as the one
    // radian about z passed to SetKey.
    Quaternion a0 = track.Absolute(0);
    EXPECT_EQ(0.0f, a0.w);
    EXPECT_EQ(1.0f, a0.x);
}

TEST(AnimationTrackTest, RotationAppliedTwiceAtOneFrameStaysPut) {
    auto box = Box();
    RotationTrack track;
    track.SetTarget(box.get());
    track.SetKeyCount(2);
    track.SetKeyFrame(0, 0);
    track.SetKeyFrame(1, 10);
    track.SetKey(0, 0, 1, 0, 0);
    track.SetKey(1, static_cast<float>(M_PI / 2), 0, 1, 0);
    track.ApplyAt(10);
    Vector3 x1 = box->axisX, z1 = box->axisZ;
    // A track that added its turn on each call would reach a half turn here; only the difference
    // from the turn already applied may be added.
    track.ApplyAt(10);
    ExpectNear(x1, box->axisX);
    ExpectNear(z1, box->axisZ);
    // The net turn is C ⊗ R ⊗ C*: a quarter turn about y seen through a half
    // turn about x is a quarter turn about −y, taking +x to +z.
    ExpectNear({0, 0, 1}, x1);
    // Half way: an eighth turn.
    track.ApplyAt(5);
    // The cosine and sine of 45° are both √0.5, so the x axis now points midway between +x and +z.
    float h = std::sqrt(0.5f);
    ExpectNear({h, 0, h}, box->axisX);
    // Going back to key 0 restores the loaded orientation.
    track.ApplyAt(0);
    ExpectNear({1, 0, 0}, box->axisX);
    ExpectNear({0, 0, 1}, box->axisZ);
}

TEST(AnimationTrackTest, RotationKeysAccumulate) {
    RotationTrack track;
    track.SetKeyCount(3);
    track.SetKey(0, 0, 1, 0, 0);
    track.SetKey(1, 0.5f, 0, 1, 0);
    track.SetKey(2, 0.25f, 0, 1, 0);
    // Each later key turns on from the one before it: 0.5 + 0.25 gives 0.75 radians about y,
    // applied after the reference on the left.
    Quaternion expected = RotationTrack::kReference * Quaternion::FromAngleAxis(0.75f, 0, 1, 0);
    Quaternion a2 = track.Absolute(2);
    EXPECT_NEAR(expected.w, a2.w, 1e-6f);
    EXPECT_NEAR(expected.y, a2.y, 1e-6f);
    EXPECT_NEAR(expected.z, a2.z, 1e-6f);
}

TEST(AnimationTrackTest, ScaleTrackScalesByTheRatioOnce) {
    auto box = Box();
    ScaleTrack track;
    track.SetTarget(box.get());
    track.SetKeyCount(2);
    track.SetKeyFrame(0, 0);
    track.SetKeyFrame(1, 10);
    track.SetKey(0, {1, 1, 1});
    track.SetKey(1, {2, 2, 2});
    track.ApplyAt(0);
    ExpectNear({1, 1, 1}, box->LocalVertices()[7]);
    track.ApplyAt(10);
    ExpectNear({2, 2, 2}, box->LocalVertices()[7]);
    // The vertices themselves are changed, so the step is new scale over last scale. Here that is
    // 2 / 2 = 1; the following call at frame 5 uses 1.5 / 2 = 0.75 and shrinks 2 to 1.5.
    track.ApplyAt(10);
    ExpectNear({2, 2, 2}, box->LocalVertices()[7]);
    track.ApplyAt(5);
    ExpectNear({1.5f, 1.5f, 1.5f}, box->LocalVertices()[7]);
}

TEST(AnimationTrackTest, ScaleTrackStartsAtKeyZerosScaleAndSurvivesZeroKeys) {
    auto box = Box();
    ScaleTrack track;
    track.SetTarget(box.get());
    track.SetKeyCount(3);
    track.SetKeyFrame(0, 0);
    track.SetKeyFrame(1, 10);
    track.SetKeyFrame(2, 20);
    track.SetKey(0, {2, 2, 2});
    track.SetKey(1, {0, 4, 4});
    track.SetKey(2, {2, 2, 2});
    // The mesh counts as already having key 0's scale, so applying frame 0 is a ratio of 1 and
    // must not double the box.
    EXPECT_EQ(Vector3(2, 2, 2), track.LastScale());
    track.ApplyAt(0);  // already at key 0's scale
    ExpectNear({1, 1, 1}, box->LocalVertices()[7]);
    track.ApplyAt(10);
    track.ApplyAt(20);
    for (int i = 0; i < box->VertexCount(); ++i) {
        Vector3 v = box->LocalVertices()[i];
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
    }
    // Key 1 flattens x to 0, and no ratio can bring it back, so x stays 0. On y the steps are 4 /
    // 2 and then 2 / 4, which return to 1.
    ExpectNear({0, 1, 1}, box->LocalVertices()[7]);
}

TEST(AnimationTrackTest, CloneCopiesKeysAndTarget) {
    auto box = Box();
    PositionTrack track = TwoPositions(box.get());
    std::unique_ptr<AnimationTrack> copy(track.Clone());
    // Changing the original after the copy shows whether the two share key storage: the copy must
    // still reach (10, 20, 0).
    track.SetKey(1, {0, 0, 0});
    EXPECT_EQ(box.get(), copy->Target());
    EXPECT_EQ(10, copy->LastFrame());
    copy->ApplyAt(10);
    ExpectNear({10, 20, 0}, box->position);
}

TEST(TrackListTest, HoldsButDoesNotOwnTracks) {
    // Both tracks are locals, so a list that deleted its tracks would free memory that never came
    // from new.
    PositionTrack a, b;
    {
        TrackList list;
        list.Append(&a);
        list.Append(nullptr);
        list.Append(&b);
        EXPECT_EQ(2, list.Count());
        EXPECT_EQ(&a, *list.begin());
        // Remove tells whether the track was found, so a second removal of the same one returns
        // false and leaves b in place.
        EXPECT_TRUE(list.Remove(&a));
        EXPECT_FALSE(list.Remove(&a));
        EXPECT_EQ(&b, *list.begin());
    }
    EXPECT_EQ(0, a.KeyCount());  // still alive after the list is gone
}

}  // namespace
