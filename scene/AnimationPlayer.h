// AnimationPlayer: plays the keyframe tracks of one 3D Studio file on the
// objects they drive.
//
// Contract:
// - A new player has no tracks, 30 frames per second, time 0, frame 0 and
//   frame count 0 (no animation).
// - AddTrack takes ownership of the track (null is ignored) and raises the
//   frame count to the track's last frame when that is larger. The player
//   deletes its tracks when it is destroyed.
// - Bind(node, object): every track whose target is node now drives object.
//   DropTarget(node): tracks driving node drive nothing any more (used when
//   node is about to be deleted).
// - Advance(dt) does nothing while the frame count is 0 or below. Otherwise
//   time grows by dt, frame = time × framesPerSecond wrapped into
//   0 .. frameCount (a positive multiple of the count gives the count itself),
//   and every track whose first frame is at or before frame and whose last
//   frame is at or after frame, or at or after the previous frame (truncated),
//   is applied at frame.
#pragma once

#include <memory>
#include <vector>

#include "scene/AnimationTrack.h"
#include "scene/TrackReceiver.h"

class SceneObject;

class AnimationPlayer : public TrackReceiver {
public:
    AnimationPlayer() = default;
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;
    ~AnimationPlayer() override = default;

    void AddTrack(AnimationTrack* track) override;
    int TrackCount() const { return static_cast<int>(tracks.size()); }
    AnimationTrack* Track(int i) const {
        return i >= 0 && i < TrackCount() ? tracks[size_t(i)].get() : nullptr;
    }
    void Bind(const SceneObject* node, SceneObject* object);
    void DropTarget(const SceneObject* node) { Bind(node, nullptr); }

    void SetFrameCount(int n) { frameCount = n; }
    void SetFramesPerSecond(int fps) { framesPerSecond = fps; }
    int FrameCount() const { return frameCount; }
    int FramesPerSecond() const { return framesPerSecond; }
    float Time() const { return time; }
    float Frame() const { return frame; }

    void Advance(float dt);

private:
    std::vector<std::unique_ptr<AnimationTrack>> tracks;
    int framesPerSecond = 30;
    float time = 0.0f;
    float frame = 0.0f;
    int frameCount = 0;
};
