/*
 * Keeps a view matrix in step with an eye position and tests boxes against the frustum it
 * describes. The axes sit in the matrix columns and the fourth row is derived from both axes and
 * position, so a change to either must be followed by UpdateTranslation. LookAt is composed of
 * Reset, SetPosition and up to two Rotate calls. The box tests carry corners through ToView and
 * compare them with the slopes kept beside the fields of view.
 */
#include "scene/Camera.h"

#include "scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace {
// Rounding can push the cosine of two unit vectors slightly past 1, where acos returns NaN and
// would spoil the whole matrix.
float SafeAcos(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }
}  // namespace

Camera::Camera() { view.SetIdentity(); }

void Camera::UpdateTranslation() {
    view.m[3][0] = -Dot(Right(), position);
    view.m[3][1] = -Dot(Up(), position);
    view.m[3][2] = -Dot(Look(), position);
    view.m[3][3] = 1.0f;
}

// Leaves the fourth row as it was, so the caller has to run UpdateTranslation afterwards.
void Camera::SetAxes(const Vector3& right, const Vector3& up, const Vector3& look) {
    const Vector3* axes[3] = {&right, &up, &look};
    for (int c = 0; c < 3; ++c) {
        view.m[0][c] = axes[c]->x;
        view.m[1][c] = axes[c]->y;
        view.m[2][c] = axes[c]->z;
    }
}

void Camera::SetPosition(float x, float y, float z) {
    position = {x, y, z};
    UpdateTranslation();
}

void Camera::Reset() {
    view.SetIdentity();
    position = {};
}

void Camera::Rotate(const Quaternion& q) {
    Vector3 right = Right(), up = Up(), look = Look();
    q.Rotate(right);
    q.Rotate(up);
    q.Rotate(look);
    right.Normalise();
    up.Normalise();
    look.Normalise();
    SetAxes(right, up, look);
    UpdateTranslation();
}

void Camera::LookAt(const Vector3& target) {
    // Copied first because Reset sets the position to the origin.
    Vector3 eye = position;
    Reset();
    SetPosition(eye);
    Vector3 direction = Unit(target - eye);
    if (direction == Vector3()) return;

    // Yaw about +Y, signed by the side of the target so that the right axis
    // stays horizontal; the pitch step below then needs no roll.
    Vector3 flatLook = Look();
    flatLook.y = 0.0f;
    flatLook.Normalise();
    Vector3 flatDirection = direction;
    flatDirection.y = 0.0f;
    flatDirection.Normalise();
    // A target straight above or below has no horizontal direction; the yaw is skipped and the
    // pitch does all the turning.
    if (flatDirection != Vector3()) {
        float yaw = SafeAcos(Dot(flatLook, flatDirection));
        // acos gives 0 to pi without a side. From +Z, a target towards +X gives a cross product
        // with y = 1 and keeps the yaw positive; one towards -X gives -1 and negates it.
        if (Cross(flatLook, flatDirection).y < 0.0f) yaw = -yaw;
        Rotate(Quaternion::FromAngleAxis(yaw, 0.0f, 1.0f, 0.0f));
    }

    // Read again because the yaw has moved the look axis.
    Vector3 look = Look();
    Vector3 axis = Unit(Cross(look, direction));
    if (axis == Vector3()) return;  // already aligned
    float pitch = SafeAcos(CosAngle(look, direction));
    Rotate(Quaternion::FromAngleAxis(pitch, axis.x, axis.y, axis.z));
}

Vector3 Camera::ToView(const Vector3& p) const {
    const auto& m = view.m;
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

bool Camera::BoxVisible(const Vector3& boxMin, const Vector3& boxMax, float far) const {
    const float cx = slopeX;
    const float cy = slopeY;
    int bits = 0;
    // Visible when every side of the frustum has a corner on its inner
    // side: a box whose first corners show that needs no more.
    for (int corner = 0; corner < 8 && bits != 63; ++corner) {
        // The three bits of corner pick min or max per axis: corner 5 (binary 101) takes max x,
        // min y, max z.
        Vector3 p = ToView({corner & 1 ? boxMax.x : boxMin.x, corner & 2 ? boxMax.y : boxMin.y,
                            corner & 4 ? boxMax.z : boxMin.z});
        if (p.x * cx < p.z) bits |= 1;
        if (-p.x * cx < p.z) bits |= 2;
        if (p.y * cy < p.z) bits |= 4;
        if (-p.y * cy < p.z) bits |= 8;
        if (p.z > 0.0f) bits |= 16;
        if (p.z < far) bits |= 32;
    }
    // The bits are gathered over different corners, so a box enclosing the whole frustum passes
    // although none of its corners lies inside.
    return bits == 63;
}

bool Camera::BoxVisible(const SceneObject& object, float far) const {
    Vector3 boxMin, boxMax;
    object.BoundingBox(boxMin, boxMax);
    return BoxVisible(boxMin, boxMax, far);
}
