// AnimationTrack: keyframe tracks that move one scene object (their target)
// through its own transform operations: PositionTrack, RotationTrack and
// ScaleTrack.
//
// Contract:
// - ApplyAt(frame) interpolates between the first pair of keys that encloses
//   the frame; at or after the last key it applies the last key; before the
//   first key, without keys or without a target it does nothing. Two keys at
//   the same frame apply the first of them unchanged.
// - Every application undoes or compensates the previous one of the same
//   track (translate by the difference, rotate back, scale by the ratio), so
//   tracks and gameplay moves add up on one object. Applying the same frame
//   twice leaves the object where the first application left it.
// - Position keys are absolute world positions. Rotation keys are relative to
//   the previous key, as 3D Studio stores them, and must be set in ascending
//   index order; key 0 is the reference and leaves the object unchanged.
//   Scale keys are absolute; the target counts as being at key 0's scale.
// - SetKeyCount frees the old keys and resets the frame range to −1;
//   SetKeyFrame and SetKey ignore indices outside the key range.
// - Clone copies keys, values, target and frame range.
#pragma once

#include "scene/Quaternion.h"
#include "scene/Vector3.h"

#include <array>
#include <vector>

class SceneObject;

class AnimationTrack {
public:
    AnimationTrack() = default;
    virtual AnimationTrack* Clone() const = 0;
    virtual void ApplyKey(int index, float fraction);
    virtual void SetKeyCount(int n);
    virtual ~AnimationTrack() = default;

    void SetTarget(SceneObject* object) { target = object; }
    SceneObject* Target() const { return target; }
    int KeyCount() const { return keyCount; }
    int KeyFrame(int index) const { return ValidKey(index) ? keyFrames[index] : -1; }
    void SetKeyFrame(int index, int frame);
    int FirstFrame() const { return firstFrame; }
    int LastFrame() const { return lastFrame; }
    void ApplyAt(float frame);

protected:
    AnimationTrack(const AnimationTrack&) = default;
    bool ValidKey(int index) const { return index >= 0 && index < keyCount; }

    SceneObject* target = nullptr;
    int keyCount = 0;
    std::vector<int> keyFrames;
    int firstFrame = -1;
    int lastFrame = -1;
};

class PositionTrack : public AnimationTrack {
public:
    PositionTrack() = default;
    AnimationTrack* Clone() const override { return new PositionTrack(*this); }
    void ApplyKey(int index, float fraction) override;
    void SetKeyCount(int n) override;
    void SetKey(int index, const Vector3& p);
    Vector3 Key(int index) const { return ValidKey(index) ? positions[index] : Vector3(); }

private:
    std::vector<Vector3> positions;
};

class RotationTrack : public AnimationTrack {
public:
    // The reference orientation every rotation track starts from: a half
    // turn about X.
    static constexpr Quaternion kReference{0.0f, 1.0f, 0.0f, 0.0f};

    RotationTrack() = default;
    AnimationTrack* Clone() const override { return new RotationTrack(*this); }
    void ApplyKey(int index, float fraction) override;
    void SetKeyCount(int n) override;
    // A rotation by angle about (x, y, z) relative to the previous key.
    void SetKey(int index, float angle, float x, float y, float z);
    Quaternion Absolute(int index) const { return ValidKey(index) ? absolute[index] : Quaternion(); }
    const Quaternion& Current() const { return current; }

private:
    std::vector<std::array<float, 4>> rawKeys;
    std::vector<Quaternion> absolute;
    Quaternion current = kReference;
};

class ScaleTrack : public AnimationTrack {
public:
    ScaleTrack() = default;
    AnimationTrack* Clone() const override { return new ScaleTrack(*this); }
    void ApplyKey(int index, float fraction) override;
    void SetKeyCount(int n) override;
    // Key 0 also becomes the scale the target is taken to have.
    void SetKey(int index, const Vector3& s);
    const Vector3& LastScale() const { return lastScale; }

private:
    std::vector<Vector3> scales;
    Vector3 lastScale{1.0f, 1.0f, 1.0f};
};
