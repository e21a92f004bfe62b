/*
 * Offers an emitter to a manager and deletes it when refused, so callers must not free it.
 */
#include "game/actors/Bursts.h"

#include "scene/ParticleEmitter.h"
#include "scene/ParticleManager.h"

bool StartBurst(ParticleManager* manager, ParticleEmitter* emitter, float seconds) {
    if (manager && emitter && manager->AddEmitter(emitter, seconds)) return true;
    delete emitter;
    return false;
}
