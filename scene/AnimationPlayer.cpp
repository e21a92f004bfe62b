// Keyframe playback: the frame is derived from the total time each step, so
// rounding never accumulates.
#include "scene/AnimationPlayer.h"

#include <cmath>

void AnimationPlayer::AddTrack(AnimationTrack* track) {
    if (!track) return;
    tracks.emplace_back(track);
    if (track->LastFrame() > frameCount) frameCount = track->LastFrame();
}

void AnimationPlayer::Bind(const SceneObject* node, SceneObject* object) {
    for (auto& track : tracks)
        if (track->Target() == node) track->SetTarget(object);
}

void AnimationPlayer::Advance(float dt) {
    // A count of 0 or below has no frames to wrap into.
    if (frameCount <= 0) return;
    time += dt;
    int previous = static_cast<int>(frame);
    frame = time * static_cast<float>(framesPerSecond);
    // The remainder replaces repeated subtraction, which stops making
    // progress once the frame is too large for the count to change it.
    float count = static_cast<float>(frameCount);
    if (frame > count) {
        frame = std::fmod(frame, count);
        if (frame == 0.0f) frame = count;
    }
    for (auto& track : tracks)
        if (track->FirstFrame() <= frame && (track->LastFrame() >= frame || track->LastFrame() >= previous))
            track->ApplyAt(frame);
}
