/*
 * Checks how an AnimationPlayer turns elapsed seconds into a wrapped frame number and moves its
 * tracks' targets. Most tests attach tracks to small meshes, set a rate, advance the clock and
 * read back the target's height. Time accumulates across Advance calls, so each expected value
 * depends on the calls before it.
 */
#include "scene/AnimationPlayer.h"

#include <gtest/gtest.h>

#include <memory>

#include "scene/MeshObject.h"

namespace {

// The shape is incidental, since the tests only use the mesh as a track target. They do rely on
// its height starting at 0.
std::unique_ptr<MeshObject> Triangle() {
    const Vector3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const int f[3] = {0, 1, 2};
    return std::make_unique<MeshObject>(3, 1, v, f, true);
}

// A position track moving its target from height `from` at `first` to
// height `to` at `last`.
PositionTrack* Lift(SceneObject* target, int first, int last, float from, float to) {
    // Callers pass the returned pointer straight to AddTrack and never delete it themselves.
    auto* track = new PositionTrack();
    track->SetKeyCount(2);
    track->SetKeyFrame(0, first);
    track->SetKey(0, {0, from, 0});
    track->SetKeyFrame(1, last);
    track->SetKey(1, {0, to, 0});
    track->SetTarget(target);
    return track;
}

TEST(AnimationPlayerTest, ANewPlayerHasNoAnimation) {
    AnimationPlayer player;
    EXPECT_EQ(player.TrackCount(), 0);
    EXPECT_EQ(player.FramesPerSecond(), 30);
    EXPECT_EQ(player.FrameCount(), 0);
    player.AddTrack(nullptr);
    EXPECT_EQ(player.TrackCount(), 0);
    // With a frame count of 0 there is nothing to play, so the clock must stay at 0.
    player.Advance(1.0f);
    EXPECT_EQ(player.Time(), 0.0f);
}

TEST(AnimationPlayerTest, TracksRaiseTheFrameCountToTheirLastFrame) {
    AnimationPlayer player;
    auto mesh = Triangle();
    player.AddTrack(Lift(mesh.get(), 0, 20, 0, 1));
    EXPECT_EQ(player.FrameCount(), 20);
    // A shorter track must not lower the count set by a longer one.
    player.AddTrack(Lift(mesh.get(), 0, 12, 0, 1));
    EXPECT_EQ(player.FrameCount(), 20);
    EXPECT_EQ(player.TrackCount(), 2);
}

TEST(AnimationPlayerTest, FramesWrapIntoTheCountAndAMultipleGivesTheLastFrame) {
    AnimationPlayer player;
    auto mesh = Triangle();
    player.AddTrack(Lift(mesh.get(), 0, 10, 0, 10));
    player.SetFramesPerSecond(10);
    // 0.4 s at 10 frames per second is frame 4. The keys run from 0 to 10 over frames 0 to 10, so
    // height equals frame number.
    player.Advance(0.4f);
    EXPECT_FLOAT_EQ(player.Frame(), 4.0f);
    EXPECT_NEAR(mesh->position.y, 4.0f, 1e-4f);
    player.Advance(0.8f);  // frame 12 -> 2
    EXPECT_NEAR(player.Frame(), 2.0f, 1e-4f);
    EXPECT_NEAR(mesh->position.y, 2.0f, 1e-4f);
    player.Advance(0.8f);  // frame 20 -> 10, not 0
    EXPECT_NEAR(player.Frame(), 10.0f, 1e-4f);
    EXPECT_NEAR(mesh->position.y, 10.0f, 1e-4f);
}

TEST(AnimationPlayerTest, TracksPlayOnlyFromTheirFirstFrame) {
    AnimationPlayer player;
    auto early = Triangle(), late = Triangle();
    player.AddTrack(Lift(early.get(), 0, 10, 0, 10));
    // The first key is at height 100, so applying this track too early would show up as a jump
    // away from 0. It also raises the frame count to 30, which keeps frame 25 from wrapping.
    player.AddTrack(Lift(late.get(), 20, 30, 100, 110));
    player.SetFramesPerSecond(10);
    player.Advance(0.5f);  // frame 5
    EXPECT_NEAR(early->position.y, 5.0f, 1e-4f);
    EXPECT_EQ(late->position.y, 0.0f);
    player.Advance(2.0f);  // frame 25
    EXPECT_NEAR(late->position.y, 105.0f, 1e-3f);
}

TEST(AnimationPlayerTest, ATrackThatHasJustEndedIsAppliedOnceMore) {
    // Frames 0..30; the track ends at 10. Jumping from frame 9 to 15 still
    // applies it (its last frame is past the previous frame) so the target
    // reaches the final key; from 15 on it is left alone.
    AnimationPlayer player;
    auto mesh = Triangle(), other = Triangle();
    player.AddTrack(Lift(mesh.get(), 0, 10, 0, 10));
    // Keeps the frame count at 30; with the first track alone, frame 15 would wrap to 5.
    player.AddTrack(Lift(other.get(), 0, 30, 0, 30));
    player.SetFramesPerSecond(10);
    player.Advance(0.9f);
    EXPECT_NEAR(mesh->position.y, 9.0f, 1e-4f);
    player.Advance(0.6f);
    EXPECT_NEAR(mesh->position.y, 10.0f, 1e-4f);
    // Moves the target off its final key, to 7, so that another application of the track would be
    // visible as a return to 10.
    mesh->Translate({0, -3, 0});
    player.Advance(0.5f);  // frame 20: the track is left alone
    EXPECT_NEAR(mesh->position.y, 7.0f, 1e-4f);
}

TEST(AnimationPlayerTest, BindingMovesTracksToAnotherObject) {
    AnimationPlayer player;
    auto node = Triangle(), copy = Triangle();
    player.AddTrack(Lift(node.get(), 0, 10, 0, 10));
    player.Bind(node.get(), copy.get());
    player.SetFramesPerSecond(10);
    player.Advance(0.3f);
    EXPECT_EQ(node->position.y, 0.0f);
    EXPECT_NEAR(copy->position.y, 3.0f, 1e-4f);
    // Clears the target but leaves the track in the player, still reachable at index 0.
    player.DropTarget(copy.get());
    EXPECT_EQ(player.Track(0)->Target(), nullptr);
}

TEST(AnimationPlayerTest, CountsBelowOneAndHugeTimesDoNotHang) {
    AnimationPlayer player;
    auto mesh = Triangle();
    player.AddTrack(Lift(mesh.get(), 0, 10, 0, 10));
    player.SetFrameCount(-5);
    player.Advance(1.0f);
    EXPECT_EQ(player.Time(), 0.0f);
    // An explicit count may be lower than the last frame of a track already added, here 10.
    player.SetFrameCount(1);
    // At the default 30 frames per second this is 3e10 frames, more than a 32-bit int holds. Only
    // the range is checked, because a float this large is too coarse to predict an exact frame.
    player.Advance(1.0e9f);
    EXPECT_GE(player.Frame(), 0.0f);
    EXPECT_LE(player.Frame(), 1.0f);
}

}  // namespace
