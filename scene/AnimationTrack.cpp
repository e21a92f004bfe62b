/*
 * Turns a frame number into a key index and a fraction, then moves, turns or scales the target by
 * the change needed to reach that pose. ApplyAt does the search and the derived ApplyKey the
 * blending. SetKeyCount must come first, because it sizes the arrays and the setters ignore
 * indices beyond them.
 */
#include "scene/AnimationTrack.h"

#include "scene/SceneObject.h"

void AnimationTrack::ApplyKey(int, float) {}

void AnimationTrack::SetKeyCount(int n) {
    keyCount = n > 0 ? n : 0;
    keyFrames.assign(keyCount, 0);
    firstFrame = -1;
    lastFrame = -1;
}

void AnimationTrack::SetKeyFrame(int index, int frame) {
    if (!ValidKey(index)) return;
    keyFrames[index] = frame;
    // The range only widens: giving a key a new frame does not shrink it until SetKeyCount resets
    // it.
    if (firstFrame == -1 || frame < firstFrame) firstFrame = frame;
    if (lastFrame == -1 || frame > lastFrame) lastFrame = frame;
}

void AnimationTrack::ApplyAt(float frame) {
    if (!target || keyCount == 0) return;
    for (int i = 0; i + 1 < keyCount; ++i) {
        float from = static_cast<float>(keyFrames[i]);
        float to = static_cast<float>(keyFrames[i + 1]);
        // Both ends count, so the earlier pair wins on a shared key. With keys at 0, 10 and 20,
        // frame 10 gives key 0 with fraction 1, and frame 15 gives key 1 with fraction 0.5.
        if (from <= frame && frame <= to) {
            // Two keys at one frame: the first applies as it stands.
            ApplyKey(i, to > from ? (frame - from) / (to - from) : 0.0f);
            return;
        }
    }
    // Also serves a track with a single key, for which the loop has no pair.
    if (frame >= static_cast<float>(keyFrames[keyCount - 1])) ApplyKey(keyCount - 1, 0.0f);
}

void PositionTrack::SetKeyCount(int n) {
    AnimationTrack::SetKeyCount(n);
    positions.assign(keyCount, Vector3());
}

void PositionTrack::SetKey(int index, const Vector3& p) {
    if (ValidKey(index)) positions[index] = p;
}

void PositionTrack::ApplyKey(int index, float t) {
    if (!target || !ValidKey(index)) return;
    Vector3 p = positions[index];
    if (t > 0.0f && index < keyCount - 1) p = positions[index] + (positions[index + 1] - positions[index]) * t;
    // Translate takes an offset, so the absolute key position becomes the distance from where the
    // target stands now.
    target->Translate(p - target->position);
}

void RotationTrack::SetKeyCount(int n) {
    AnimationTrack::SetKeyCount(n);
    rawKeys.assign(keyCount, {0.0f, 1.0f, 0.0f, 0.0f});
    absolute.assign(keyCount, Quaternion());
}

void RotationTrack::SetKey(int index, float angle, float x, float y, float z) {
    if (!ValidKey(index)) return;
    if (index == 0) {
        rawKeys[0] = {0.0f, 1.0f, 0.0f, 0.0f};
        absolute[0] = kReference;
        return;
    }
    rawKeys[index] = {angle, x, y, z};
    // Builds on the previous product, hence the ascending order; changing an earlier key later
    // does not update those after it.
    absolute[index] = absolute[index - 1] * Quaternion::FromAngleAxis(angle, x, y, z);
}

void RotationTrack::ApplyKey(int index, float t) {
    if (!target || !ValidKey(index)) return;
    // The conjugate of a unit quaternion is its inverse, so this takes back the rotation this
    // track applied last.
    target->Rotate(current.Conjugate(), Vector3());
    Quaternion partial;
    if (index < keyCount - 1) {
        const auto& next = rawKeys[index + 1];
        // The next key holds a relative turn, so only its angle is scaled: 1.2 radians at fraction
        // 0.25 turns by 0.3. At fraction 1 the product equals the next key's absolute rotation.
        partial = Quaternion::FromAngleAxis(t * next[0], next[1], next[2], next[3]);
    }
    Quaternion q = absolute[index] * partial;
    target->Rotate(q, Vector3());
    current = q;
}

void ScaleTrack::SetKeyCount(int n) {
    AnimationTrack::SetKeyCount(n);
    scales.assign(keyCount, Vector3());
}

void ScaleTrack::SetKey(int index, const Vector3& s) {
    if (!ValidKey(index)) return;
    scales[index] = s;
    if (index == 0) lastScale = s;
}

void ScaleTrack::ApplyKey(int index, float t) {
    if (!target || !ValidKey(index)) return;
    Vector3 s = scales[index];
    if (t > 0.0f && index < keyCount - 1) s = scales[index] + (scales[index + 1] - scales[index]) * t;
    // A zero scale (damaged key) cannot be divided out again: that axis is
    // left as it is rather than blown up to infinity.
    Vector3 ratio{lastScale.x != 0.0f ? s.x / lastScale.x : 1.0f, lastScale.y != 0.0f ? s.y / lastScale.y : 1.0f,
                  lastScale.z != 0.0f ? s.z / lastScale.z : 1.0f};
    // Stored before the early return, since an axis whose old scale was zero gives ratio 1 even
    // when the new scale differs. Going from 2 to 3 scales by 1.5, and the next ratio is then
    // taken from 3.
    lastScale = s;
    // Scaling by one changes nothing but costs a normal recomputation.
    if (ratio == Vector3(1.0f, 1.0f, 1.0f)) return;
    target->Scale(ratio);
}
