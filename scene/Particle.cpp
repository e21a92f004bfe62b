/*
 * Puts reused particles back to their starting values but leaves next alone, since that link
 * belongs to the manager's lists.
 */
#include "scene/Particle.h"

void Particle::Reset() {
    position = Vector3();
    velocity = Vector3();
    size = 1.0f;
    angle = 0.0f;
    life = 0.0f;
    age = 0.0f;
    inUse = 1;
    baseColour = 0xFF000000;
    colour = 0xFF000000;
    gravity = 1.0f;
    visible = 1;
    behaviour = nullptr;
}

void FallingParticle::Reset() {
    Particle::Reset();
    stuck = 0;
    centre = Vector3();
    radius = 0.0f;
    spin = 0.0f;
    spinSpeed = 0.0f;
}
