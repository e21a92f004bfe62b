/*
 * Moves particles one time step at a time through three shared helpers: Age, Fly and Fade. Age
 * must run before Fade, because the alpha is worked out from the reduced life and the grown age. A
 * burst flies the particle's own position, while a falling one flies centre and then derives
 * position from it.
 */
#include "scene/ParticleBehaviour.h"

#include <new>

#include "scene/Geometry.h"
#include "scene/Particle.h"
#include "scene/Quaternion.h"

namespace {

constexpr float kFall = 9.8f;
constexpr float kShrinkPerSecond = 0.1f;

void Age(Particle& p, float dt) {
    p.life -= dt;
    p.age += dt;
}

// Clamped before the conversion: a particle whose life and age do not add
// up to a positive span (no lifetime) has faded out rather than divided by 0.
void Fade(Particle& p) {
    const float baseAlpha = static_cast<float>(p.baseColour >> 24);
    const float span = p.life + p.age;
    // With base alpha 255, life 1 and age 3, alpha is 1 / 4 × 255 = 63.75, stored as 63.
    float alpha = span > 0.0f ? p.life / span * baseAlpha : 0.0f;
    // The negated test also turns NaN into 0, which the integer conversion below could not take.
    if (!(alpha > 0.0f)) alpha = 0.0f;
    if (alpha > 255.0f) alpha = 255.0f;
    p.colour = (static_cast<uint32_t>(alpha) << 24) | (p.baseColour & 0x00FFFFFF);
}

// Gravity and shrinking applied to the point that travels.
void Fly(Particle& p, Vector3& point, float dt) {
    p.velocity.y -= dt * p.gravity * kFall;
    point += p.velocity * dt;
    p.size *= 1.0f - dt * kShrinkPerSecond;
}

}  // namespace

Particle* ParticleBehaviour::CreateParticle() const { return new (std::nothrow) Particle(); }

void BurstBehaviour::Move(Particle& p, float dt) {
    Age(p, dt);
    Fly(p, p.position, dt);
    Fade(p);
}

void FallingBehaviour::Start(Particle& p) {
    auto* f = dynamic_cast<FallingParticle*>(&p);
    if (f == nullptr) return;
    f->stuck = 0;
    f->spin = Random01() * 10.0f;
    f->spinSpeed = 3.0f;
    f->radius = Random01() * f->size;
    f->centre = f->position;
}

Particle* FallingBehaviour::CreateParticle() const { return new (std::nothrow) FallingParticle(); }

void FallingBehaviour::Move(Particle& p, float dt) {
    Age(p, dt);
    auto* f = dynamic_cast<FallingParticle*>(&p);
    if (f == nullptr) {
        Fly(p, p.position, dt);
    } else if (f->stuck == 0) {
        Fly(p, f->centre, dt);
        f->spin += dt * f->spinSpeed;
        Vector3 offset(f->radius, 0.0f, 0.0f);
        // Turning about the y axis keeps position at centre's height, so only Fly changes the
        // height.
        Quaternion::FromAngleAxis(f->spin, 0.0f, 1.0f, 0.0f).Rotate(offset);
        f->position = f->centre + offset;
    }
    Fade(p);
}

bool FallingBehaviour::Accepts(const Particle& p) const {
    return dynamic_cast<const FallingParticle*>(&p) != nullptr;
}
