// Camera: the viewpoint a scene is drawn from.
//
// Contract:
// - View() is a Direct3D view matrix: its first three columns are the right,
//   up and look axes, its fourth row (−right·eye, −up·eye, −look·eye, 1).
//   A new or Reset camera sits at the origin looking along +Z with +Y up;
//   both fields of view are 1.57 radians.
// - SetPosition and Rotate keep the fourth row in step with the position.
// - LookAt turns the look axis onto the target and keeps the right axis
//   horizontal; a target at the eye point leaves the camera looking along +Z.
// - BoxVisible never rejects a box that reaches into the view frustum
//   (between the eye plane and `far`), but may accept one lying just outside
//   it near a frustum corner.
#pragma once

#include <cmath>

#include "scene/Matrix4.h"
#include "scene/Quaternion.h"
#include "scene/Vector3.h"

class SceneObject;

class Camera {
public:
    Camera();
    virtual ~Camera() = default;

    const Vector3& Position() const { return position; }
    const Matrix4& View() const { return view; }
    Vector3 Right() const { return {view.m[0][0], view.m[1][0], view.m[2][0]}; }
    Vector3 Up() const { return {view.m[0][1], view.m[1][1], view.m[2][1]}; }
    Vector3 Look() const { return {view.m[0][2], view.m[1][2], view.m[2][2]}; }
    float FovX() const { return fovX; }
    float FovY() const { return fovY; }
    void SetFov(float horizontal, float vertical) {
        fovX = horizontal;
        fovY = vertical;
        slopeX = Slope(fovX);
        slopeY = Slope(fovY);
    }

    void SetPosition(float x, float y, float z);
    void SetPosition(const Vector3& p) { SetPosition(p.x, p.y, p.z); }
    void Reset();
    // Turns the three axes by q (renormalising each) about the eye point.
    void Rotate(const Quaternion& q);
    void LookAt(const Vector3& target);

    // p in view space: p·view with the translation.
    Vector3 ToView(const Vector3& p) const;

    bool BoxVisible(const Vector3& boxMin, const Vector3& boxMax, float far) const;
    // The object's world bounding box against the frustum.
    bool BoxVisible(const SceneObject& object, float far) const;

private:
    void UpdateTranslation();
    void SetAxes(const Vector3& right, const Vector3& up, const Vector3& look);

    // 1 / tan(fov / 2): how far ahead a point one unit off the axis lies on
    // the frustum's side. Kept with the angle, as every box asks for it.
    static float Slope(float fov) { return 1.0f / std::tan(fov * 0.5f); }

    Vector3 position;
    Matrix4 view;
    float fovX = 1.57f;
    float fovY = 1.57f;
    float slopeX = Slope(1.57f);
    float slopeY = Slope(1.57f);
};
