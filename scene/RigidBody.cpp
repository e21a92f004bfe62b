/*
 * Keeps a body's mass, inertia block and inverse inertia in step, and puts its placement back to
 * the start.
 */
#include "scene/RigidBody.h"

RigidBody::RigidBody() { SetInertiaDiagonal(mass / 12.0f, mass / 12.0f, mass / 12.0f); }

void RigidBody::SetMass(float m) {
    mass = m;
    SetInertiaDiagonal(m / 12.0f, m / 12.0f, m / 12.0f);
}

void RigidBody::SetInertiaDiagonal(float a, float b, float c) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) inertia.m[r][k] = 0.0f;
    inertia.m[0][0] = a;
    inertia.m[1][1] = b;
    inertia.m[2][2] = c;
    // Invert3 works in place, so inverting a copy leaves inertia intact.
    inverseInertia = inertia;
    inverseInertia.Invert3();
}

void RigidBody::ResetTransform() {
    position = {};
    previousPosition = {};
    axisX = {1.0f, 0.0f, 0.0f};
    axisY = {0.0f, 1.0f, 0.0f};
    axisZ = {0.0f, 0.0f, 1.0f};
}
