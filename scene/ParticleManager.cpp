/*
 * Keeps particles in two singly linked lists, live and pool, and moves nodes between them instead
 * of freeing them. TakeParticle pulls a node from the pool, refilling it if needed, and HandOut
 * resets it and appends it to the live list; Update and ReleaseParticlesOf send nodes back. Heads,
 * tails and counts must change together, and a particle must leave the live list before its
 * behaviour is deleted.
 */
#include "scene/ParticleManager.h"

#include "scene/ParticleBehaviour.h"
#include "scene/ParticleEmitter.h"

#include <new>

ParticleManager::~ParticleManager() {
    DeleteList(liveHead);
    DeleteList(poolHead);
    for (ParticleEmitter*& emitter : emitters) {
        delete emitter;
        emitter = nullptr;
    }
}

void ParticleManager::DeleteList(Particle* head) {
    while (head != nullptr) {
        Particle* next = head->next;
        delete head;
        head = next;
    }
}

bool ParticleManager::AddEmitter(ParticleEmitter* emitter, float remaining) {
    // A second slot for the same emitter would delete it twice.
    if (emitter == nullptr || emitter->manager != nullptr) return false;
    for (ParticleEmitter*& slot : emitters) {
        if (slot != nullptr) continue;
        slot = emitter;
        emitter->manager = this;
        emitter->remaining = remaining;
        return true;
    }
    return false;
}

void ParticleManager::RemoveEmitter(ParticleEmitter* emitter) {
    if (emitter == nullptr) return;
    for (ParticleEmitter*& slot : emitters) {
        if (slot != emitter) continue;
        slot = nullptr;
        // Live particles point at the behaviour, which the caller may delete with the emitter, so
        // they leave first.
        ReleaseParticlesOf(emitter->behaviour);
        emitter->manager = nullptr;
        return;
    }
}

bool ParticleManager::Refill(const ParticleBehaviour* maker) {
    int made = 0;
    for (; made < kPoolBatch; ++made) {
        Particle* p = maker != nullptr ? maker->CreateParticle() : new (std::nothrow) Particle();
        // A batch cut short by lack of memory still counts as success if it holds one particle.
        if (p == nullptr) break;
        p->inUse = 0;
        p->next = nullptr;
        if (poolTail != nullptr)
            poolTail->next = p;
        else
            poolHead = p;
        poolTail = p;
        ++poolCount;
    }
    return made > 0;
}

Particle* ParticleManager::TakePooled(const ParticleBehaviour* mover) {
    Particle* previous = nullptr;
    for (Particle* p = poolHead; p != nullptr; previous = p, p = p->next) {
        if (mover != nullptr && !mover->Accepts(*p)) continue;
        if (previous != nullptr)
            previous->next = p->next;
        else
            poolHead = p->next;
        // Taking the last node moves the tail back; it becomes null when that node was the only
        // one.
        if (poolTail == p) poolTail = previous;
        p->next = nullptr;
        --poolCount;
        return p;
    }
    return nullptr;
}

Particle* ParticleManager::HandOut(Particle* p) {
    p->Reset();
    if (liveTail != nullptr)
        liveTail->next = p;
    else
        liveHead = p;
    liveTail = p;
    ++liveCount;
    return p;
}

void ParticleManager::UnlinkLive(Particle* previous, Particle* p) {
    if (previous != nullptr)
        previous->next = p->next;
    else
        liveHead = p->next;
    if (liveTail == p) liveTail = previous;
    --liveCount;
}

void ParticleManager::ReturnToPool(Particle* p) {
    p->inUse = 0;
    p->next = nullptr;
    if (poolTail != nullptr)
        poolTail->next = p;
    else
        poolHead = p;
    poolTail = p;
    ++poolCount;
}

Particle* ParticleManager::TakeParticle() { return TakeParticle(nullptr); }

Particle* ParticleManager::TakeParticle(const ParticleBehaviour* mover) {
    // This batch follows slot 0 and may be of a kind mover rejects; the second refill then adds a
    // batch from mover itself.
    if (poolHead == nullptr)
        Refill(emitters[0] != nullptr ? emitters[0]->behaviour : nullptr);
    Particle* p = TakePooled(mover);
    // A falling behaviour given a plain particle would write past its end:
    // make a batch of the kind the mover needs.
    if (p == nullptr && mover != nullptr && Refill(mover))
        p = TakePooled(mover);
    return p != nullptr ? HandOut(p) : nullptr;
}

void ParticleManager::ReleaseParticlesOf(const ParticleBehaviour* behaviour) {
    if (behaviour == nullptr) return;
    Particle* previous = nullptr;
    Particle* p = liveHead;
    while (p != nullptr) {
        // Read first, because ReturnToPool clears p->next.
        Particle* next = p->next;
        if (p->behaviour == behaviour) {
            UnlinkLive(previous, p);
            ReturnToPool(p);
        } else {
            previous = p;
        }
        p = next;
    }
}

void ParticleManager::Update(float dt) {
    Particle* previous = nullptr;
    Particle* p = liveHead;
    while (p != nullptr) {
        Particle* next = p->next;
        // Life is tested before the move, so a particle that dies in this step stays listed until
        // the next one: life 0.1 with dt 0.2 ends at -0.1 and is pooled on the following Update.
        if (p->life > 0.0f) {
            if (p->behaviour != nullptr) {
                p->behaviour->Move(*p, dt);
            } else {
                p->life -= dt;
                p->age += dt;
            }
            previous = p;
        } else {
            UnlinkLive(previous, p);
            ReturnToPool(p);
        }
        p = next;
    }

    // Emitters run after the live list, so a newborn, already moved inside Emit, is not moved
    // twice in one step.
    for (ParticleEmitter*& emitter : emitters) {
        if (emitter == nullptr) continue;
        emitter->remaining -= dt;
        if (emitter->remaining > 0.0f) emitter->Emit(dt);
        // With lifetime 2 and dt 0.1 the emitter goes once remaining is below -3.1. Its particles
        // are released first because its destructor deletes the behaviour they use.
        if (emitter->remaining < -emitter->lifetime - 1.0f - dt) {
            ReleaseParticlesOf(emitter->behaviour);
            emitter->manager = nullptr;
            delete emitter;
            emitter = nullptr;
        }
    }
}
