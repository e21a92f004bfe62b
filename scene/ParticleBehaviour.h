// ParticleBehaviour: how a particle moves once an emitter has made it.
//
// Contract:
// - Start(p) runs once when a box or sphere emitter has placed p; Move(p, dt)
//   runs every step while p lives (and once at birth, with what is left of
//   the emitting step). Both take the random numbers they need from
//   Random01, so a seeded generator gives the same effect every time.
// - CreateParticle() makes a particle of the kind the behaviour moves, or
//   null when no memory is left; Accepts(p) says whether p is of that kind
//   (the manager hands a behaviour only particles it accepts).
// - Every Move: life -= dt, age += dt, and colour = the low 24 bits of
//   baseColour under alpha trunc(life / (life + age) × baseAlpha) clamped to
//   0-255 (0 when life + age is not positive), so the opacity falls linearly
//   from the starting alpha to 0 over the particle's life.
// - BurstBehaviour: velocity.y falls by dt × gravity × 9.8, position moves
//   by dt × velocity, size shrinks by the factor (1 − dt × 0.1).
// - FallingBehaviour (FallingParticle): the same motion applied to centre;
//   position circles centre at radius, turning spinSpeed radians per second
//   about the y axis. Start gives spin = r × 10, spinSpeed 3, radius =
//   r × size (r from Random01, in that order) and centre = position. A stuck
//   particle only ages and fades. Given a plain particle it moves it like
//   the burst behaviour.
// - A burst behaviour's block is recycled (core/Recycled.h): every burst
//   makes one.
#pragma once

#include "core/Recycled.h"

class Particle;

class ParticleBehaviour {
public:
    ParticleBehaviour() = default;
    ParticleBehaviour(const ParticleBehaviour&) = delete;
    ParticleBehaviour& operator=(const ParticleBehaviour&) = delete;

    virtual void Start(Particle&) {}
    virtual Particle* CreateParticle() const;
    virtual void Move(Particle& p, float dt) = 0;
    virtual ~ParticleBehaviour() = default;
    virtual bool Accepts(const Particle&) const { return true; }
};

class BurstBehaviour : public ParticleBehaviour, public Recycled<BurstBehaviour> {
public:
    void Move(Particle& p, float dt) override;
};

class FallingBehaviour : public ParticleBehaviour {
public:
    void Start(Particle& p) override;
    Particle* CreateParticle() const override;
    void Move(Particle& p, float dt) override;
    bool Accepts(const Particle& p) const override;
};
