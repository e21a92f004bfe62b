// ParticleManager: the live particles of one effect owner, their spare pool
// and up to 50 emitters.
//
// Contract:
// - The manager owns every particle (live or pooled) and every emitter it
//   accepted; its destructor deletes them all. Particles are made in
//   batches of 1024 and never freed before then: a dead particle goes back
//   to the end of the pool and is handed out again, reset.
// - AddEmitter(e, remaining) puts e into the first empty slot with that
//   emission time and returns true; false (the caller keeps e) when all 50
//   slots are used, for null, or when e already belongs to a manager.
// - RemoveEmitter(e) empties e's slot and gives e back to the caller
//   undeleted; the particles its behaviour was moving leave the live list
//   at once (the behaviour may go with the emitter).
// - TakeParticle() hands out the first pooled particle, reset and appended
//   to the live list; an empty pool is first refilled with 1024 particles
//   of the kind the behaviour of the emitter in slot 0 makes (plain ones
//   when that slot is empty). Null when no particle can be made.
//   TakeParticle(mover) hands out only a particle that mover accepts,
//   making a batch of mover's kind when the pool holds none.
// - Update(dt): first every live particle with life > 0 is moved by its
//   behaviour (one without a behaviour only ages) and every dead one goes
//   back to the pool, in list order; then every emitter, in slot order,
//   loses dt of remaining time, emits while time remains, and is deleted
//   once remaining < −lifetime − 1 − dt, when its particles have had time
//   to die (any still alive leave with it).
// - ReleaseParticlesOf(b) returns every live particle moved by b to the pool.
// - Main thread only.
#pragma once

#include "scene/Particle.h"

class ParticleEmitter;

class ParticleManager {
public:
    static constexpr int kEmitterSlots = 50;
    static constexpr int kPoolBatch = 1024;

    ParticleManager() = default;
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;
    virtual ~ParticleManager();

    bool AddEmitter(ParticleEmitter* emitter, float remaining);
    void RemoveEmitter(ParticleEmitter* emitter);
    Particle* TakeParticle();
    Particle* TakeParticle(const ParticleBehaviour* mover);
    void Update(float dt);
    void ReleaseParticlesOf(const ParticleBehaviour* behaviour);

    int LiveCount() const { return liveCount; }
    int PoolCount() const { return poolCount; }
    // The oldest live particle; Next() walks the rest in order.
    const Particle* FirstLive() const { return liveHead; }
    // Null for empty slots and for slots outside 0-49.
    ParticleEmitter* Emitter(int slot) const {
        return slot >= 0 && slot < kEmitterSlots ? emitters[slot] : nullptr;
    }

private:
    // Appends a batch of particles made by maker (plain ones for null); false
    // when not one could be made.
    bool Refill(const ParticleBehaviour* maker);
    // Unlinks and returns the first pooled particle mover accepts, or null.
    Particle* TakePooled(const ParticleBehaviour* mover);
    Particle* HandOut(Particle* p);
    // Unlinks p, which follows previous (null: p is the head) in the live list.
    void UnlinkLive(Particle* previous, Particle* p);
    void ReturnToPool(Particle* p);
    void DeleteList(Particle* head);

    Particle* liveHead = nullptr;
    Particle* liveTail = nullptr;
    Particle* poolHead = nullptr;
    Particle* poolTail = nullptr;
    int liveCount = 0;
    int poolCount = 0;
    ParticleEmitter* emitters[kEmitterSlots] = {};
};
