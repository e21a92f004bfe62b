// Particle: one point of a particle effect (snow, dust, sparks, clouds).
//
// Contract:
// - A new or Reset particle holds the hand-out values: position and
//   velocity (0, 0, 0), size 1, angle 0, life 0, age 0, inUse 1,
//   baseColour and colour 0xFF000000, gravity 1, visible 1, no behaviour.
//   FallingParticle adds stuck 0, centre (0, 0, 0), radius, spin and
//   spinSpeed 0.
// - The particle is dead when life <= 0; its behaviour (not owned) moves
//   it and writes colour. Emitters and behaviours write the fields
//   directly; drawing reads them through the getters.
// - Particles belong to a ParticleManager, which links them into its live
//   list or its pool; Next() is the following particle of that list.
#pragma once

#include <cstdint>

#include "scene/Vector3.h"

class ParticleBehaviour;
class ParticleManager;

class Particle {
public:
    Particle() = default;
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;
    virtual ~Particle() = default;

    // Back to the hand-out values.
    virtual void Reset();

    const Vector3& Position() const { return position; }
    float Size() const { return size; }
    float Angle() const { return angle; }
    uint32_t Colour() const { return colour; }
    bool Visible() const { return visible != 0; }
    const Particle* Next() const { return next; }

    Vector3 position;
    Vector3 velocity;
    float size = 1.0f;
    float angle = 0.0f;
    float life = 0.0f;
    float age = 0.0f;
    uint8_t inUse = 1;
    uint32_t baseColour = 0xFF000000;
    uint32_t colour = 0xFF000000;
    float gravity = 1.0f;
    uint8_t visible = 1;
    ParticleBehaviour* behaviour = nullptr;

private:
    friend class ParticleManager;
    Particle* next = nullptr;
};

// A particle that circles around the point that actually falls (snowflakes).
class FallingParticle : public Particle {
public:
    void Reset() override;

    int stuck = 0;
    Vector3 centre;
    float radius = 0.0f;
    float spin = 0.0f;
    float spinSpeed = 0.0f;
};
