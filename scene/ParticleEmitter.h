// ParticleEmitter: makes particles at a fixed rate at a point, in a box or
// in a sphere.
//
// Contract:
// - Configure with the setters, then hand the emitter to a ParticleManager
//   (AddEmitter), which keeps its remaining time, calls Emit every step
//   while time remains and deletes it afterwards. An emitter held by a
//   manager is deleted by that manager only.
// - The emitter owns its behaviour: SetBehaviour deletes the previous one
//   (the particles it was moving leave the manager at once); the destructor
//   deletes the current one. An emitter without a behaviour makes nothing.
// - Emit(dt) adds dt to the accumulator and makes one particle for every
//   whole 1/rate seconds in it; a rate of 0 or below makes nothing. Each
//   particle gets: a position from the emitter's shape; a random direction
//   times speed × k, size × k and gravity × k with k = 1 ± 10 %; a random
//   angle 0-6.28; life = lifetime; baseColour = colour; the behaviour.
//   Box and sphere emitters then call the behaviour's Start; every new
//   particle is then moved by what is left of the step after its birth.
//   When the manager has no particle, that particle is skipped.
// - Random numbers come from Random01 in a fixed order (shape, direction
//   x y z, k, angle), so a seeded generator repeats the effect.
// - SetBox(a, b) stores the box with boxMin <= boxMax on every axis
//   whatever the order of its corners.
// - A SphereEmitter places particles strictly inside its sphere (at the
//   centre when the radius is 0) and takes dt off its own remaining time
//   in every Emit too, so its emission time runs out twice as fast.
// - Point and sphere emitters are the bursts play starts at every landing
//   and every score: their blocks are recycled (core/Recycled.h).
#pragma once

#include <cstdint>

#include "core/Recycled.h"
#include "scene/Vector3.h"

class Particle;
class ParticleBehaviour;
class ParticleManager;

class ParticleEmitter {
public:
    ParticleEmitter() = default;
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    virtual void Emit(float dt);
    virtual ~ParticleEmitter();

    void SetRate(float particlesPerSecond) { rate = particlesPerSecond; }
    void SetLifetime(float seconds) { lifetime = seconds; }
    void SetSpeed(float unitsPerSecond) { speed = unitsPerSecond; }
    void SetSize(float newSize) { size = newSize; }
    void SetGravity(float multiplier) { gravity = multiplier; }
    void SetColour(uint32_t argb) { colour = argb; }
    void SetRemaining(float seconds) { remaining = seconds; }
    void SetBehaviour(ParticleBehaviour* newBehaviour);
    void SetPosition(const Vector3& p) { position = p; }

    float Remaining() const { return remaining; }
    float Lifetime() const { return lifetime; }
    ParticleBehaviour* Behaviour() const { return behaviour; }
    float Rate() const { return rate; }
    float Accumulator() const { return accumulator; }
    ParticleManager* Manager() const { return manager; }

protected:
    // Puts a new particle where this kind of emitter makes them.
    virtual void Place(Particle& p) = 0;
    // Whether new particles go through the behaviour's Start.
    virtual bool StartsParticles() const { return true; }

    float remaining = 0.0f;
    Vector3 position;

private:
    friend class ParticleManager;

    ParticleManager* manager = nullptr;
    float rate = 0.0f;
    float lifetime = 0.0f;
    float accumulator = 0.0f;
    uint32_t colour = 0;
    float speed = 1.0f;
    float size = 1.0f;
    float gravity = 1.0f;
    ParticleBehaviour* behaviour = nullptr;
};

class PointEmitter : public ParticleEmitter, public Recycled<PointEmitter> {
protected:
    void Place(Particle& p) override;
    bool StartsParticles() const override { return false; }
};

class BoxEmitter : public ParticleEmitter {
public:
    void SetBox(const Vector3& a, const Vector3& b);
    const Vector3& BoxMin() const { return boxMin; }
    const Vector3& BoxMax() const { return boxMax; }

protected:
    void Place(Particle& p) override;

private:
    Vector3 boxMin;
    Vector3 boxMax;
};

class SphereEmitter : public ParticleEmitter, public Recycled<SphereEmitter> {
public:
    void Emit(float dt) override;
    void SetSphere(const Vector3& newCentre, float newRadius) {
        centre = newCentre;
        radius = newRadius;
    }

protected:
    void Place(Particle& p) override;

private:
    Vector3 centre;
    float radius = 1.0f;
};
