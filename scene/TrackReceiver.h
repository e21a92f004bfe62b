// TrackReceiver: whatever takes over the keyframe tracks of a loaded file
// (the animation player of a model).
//
// Contract: AddTrack hands the track over; the receiver owns it from then
// on. A null track is ignored.
#pragma once

class AnimationTrack;

class TrackReceiver {
public:
    virtual ~TrackReceiver() = default;
    virtual void AddTrack(AnimationTrack* track) = 0;
};
