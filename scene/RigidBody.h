// RigidBody: mass, inertia, position and orientation of a scene object.
//
// Contract:
// - A new body has mass 1, sits at the origin with the identity axes, is
//   collidable, and has the inertia block diag(1/12, 1/12, 1/12).
// - The axes are the body's local axes in world space, kept unit length and
//   mutually orthogonal by the rotations of SceneObject.
// - inverseInertia is recomputed whenever inertia changes; only the
//   upper-left 3×3 blocks are meaningful.
#pragma once

#include "scene/Matrix4.h"
#include "scene/Vector3.h"

class RigidBody {
public:
    RigidBody();
    virtual ~RigidBody() = default;

    // Stores m and sets the inertia block to diag(m/12, m/12, m/12).
    virtual void SetMass(float m);

    float mass = 1.0f;
    Vector3 position;
    Vector3 previousPosition;
    Vector3 axisX{1.0f, 0.0f, 0.0f};
    Vector3 axisY{0.0f, 1.0f, 0.0f};
    Vector3 axisZ{0.0f, 0.0f, 1.0f};
    bool collidable = true;
    Matrix4 inertia;
    Matrix4 inverseInertia;

protected:
    // Sets the inertia block to diag(a, b, c) and inverts it.
    void SetInertiaDiagonal(float a, float b, float c);
    // Back to the origin with the identity axes.
    void ResetTransform();
};
