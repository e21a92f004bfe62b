#include "scene/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "scene/Geometry.h"
#include "scene/Particle.h"
#include "scene/ParticleBehaviour.h"
#include "scene/ParticleManager.h"

namespace {

// One draw in [min, max]; the draws of a point are taken x, y, z in turn.
float Between(float low, float high) { return low + Random01() * (high - low); }

}  // namespace

ParticleEmitter::~ParticleEmitter() { delete behaviour; }

void ParticleEmitter::SetBehaviour(ParticleBehaviour* newBehaviour) {
    if (newBehaviour == behaviour) return;
    if (behaviour != nullptr && manager != nullptr) manager->ReleaseParticlesOf(behaviour);
    delete behaviour;
    behaviour = newBehaviour;
}

void ParticleEmitter::Emit(float dt) {
    accumulator += dt;
    // A negative interval would never be used up.
    if (!(rate > 0.0f)) return;
    const float interval = 1.0f / rate;
    float left = dt;  // what is left of this step after the birth
    while (accumulator > interval) {
        const float before = accumulator;
        accumulator -= interval;
        left -= interval;
        // An interval below the accumulator's precision cannot be used up either.
        if (accumulator == before) {
            accumulator = 0.0f;
            break;
        }
        if (manager == nullptr || behaviour == nullptr) continue;
        Particle* p = manager->TakeParticle(behaviour);
        if (p == nullptr) continue;

        Place(*p);
        const float dx = Random01() - 0.5f;
        const float dy = Random01() - 0.5f;
        const float dz = Random01() - 0.5f;
        const Vector3 direction = Unit(Vector3(dx, dy, dz));
        const float k = 1.0f + (Random01() - 0.5f) * 0.2f;
        p->baseColour = colour;
        p->velocity = direction * speed * k;
        p->gravity = k * gravity;
        p->angle = Random01() * 6.28f;
        p->size = k * size;
        p->life = lifetime;
        p->behaviour = behaviour;
        if (StartsParticles()) behaviour->Start(*p);
        behaviour->Move(*p, left);
    }
}

void PointEmitter::Place(Particle& p) { p.position = position; }

void BoxEmitter::SetBox(const Vector3& a, const Vector3& b) {
    boxMin = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    boxMax = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

void BoxEmitter::Place(Particle& p) {
    const float x = Between(boxMin.x, boxMax.x);
    const float y = Between(boxMin.y, boxMax.y);
    const float z = Between(boxMin.z, boxMax.z);
    p.position = {x, y, z};
}

void SphereEmitter::Emit(float dt) {
    remaining -= dt;
    ParticleEmitter::Emit(dt);
}

void SphereEmitter::Place(Particle& p) {
    const float squared = radius * radius;
    // No point lies strictly inside a sphere of radius 0: the draws would never end.
    if (!(squared > 0.0f) || !std::isfinite(squared)) {
        p.position = centre;
        return;
    }
    Vector3 offset;
    do {
        const float x = Between(-radius, radius);
        const float y = Between(-radius, radius);
        const float z = Between(-radius, radius);
        offset = {x, y, z};
    } while (!(Dot(offset, offset) < squared));
    p.position = centre + offset;
}
