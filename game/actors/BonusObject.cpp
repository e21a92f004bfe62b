#include "game/actors/BonusObject.h"

#include <algorithm>

#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "game/actors/Bursts.h"
#include "render/ParticleRenderer.h"
#include "scene/ParticleBehaviour.h"
#include "scene/ParticleEmitter.h"
#include "scene/Quaternion.h"

namespace {

constexpr float kGrowFrom = 0.1f;
constexpr float kGravity = 50.0f;
constexpr float kDriftSpeed = 5.0f;
constexpr float kTumbleSpeed = 10.0f;
constexpr float kLifetime = 10.0f;
// A coin pops out right where the rock that freed it from a chest is
// passing; until it has flown clear no rock collects it.
constexpr float kCollectableAfter = 0.2f;

Quaternion AboutAxis(float angle, const Vector3& axis) {
    return Quaternion::FromAngleAxis(angle, axis.x, axis.y, axis.z);
}

}  // namespace

BonusObject::BonusObject(ActorHost& owner, int points, const Vector3& position, const Vector3& dir,
                         const char* meshFile, bool pop)
    : BonusObject(owner, points, position, dir, meshFile, pop, true) {}

BonusObject::BonusObject(ActorHost& owner, int points, const Vector3& position, const Vector3& dir,
                         const char* meshFile, bool pop, bool inScene)
    : host(owner), model(std::make_unique<GameModel>(meshFile, owner.Scene())), value(points),
      direction(Unit(Vector3(dir.x, 0.0f, dir.z))) {
    model->SetPosition(position);
    if (inScene) model->AddToScene();
    if (pop) host.PlaySound(host.LoadSound("Sounds\\pop.wav"));
}

BonusObject::BonusObject(ActorHost& owner, int points, const Vector3& position, const Vector3& dir,
                         std::unique_ptr<GameModel> renewed, bool pop)
    : host(owner), model(std::move(renewed)), value(points), direction(Unit(Vector3(dir.x, 0.0f, dir.z))) {
    model->SetPosition(position);
    model->AddToScene();
    if (pop) host.PlaySound(host.LoadSound("Sounds\\pop.wav"));
}

BonusObject::~BonusObject() = default;

std::unique_ptr<GameModel> BonusObject::GiveUpModel() {
    if (model) model->RemoveFromScene();
    return std::move(model);
}

void BonusObject::Turn(float angle) { model->Rotate(AboutAxis(angle, Vector3(0.0f, 1.0f, 0.0f))); }

void BonusObject::Update(float dt) {
    model->BeginBatch();
    Vector3 p = model->Position();
    age += dt;

    // One factor for undoing the old scale and applying the new one; at full
    // size nothing changes, which spares the normals being recomputed.
    const float next = std::min(age + kGrowFrom, 1.0f);
    if (next != scale) {
        model->SetScale(next / scale);
        scale = next;
    }

    verticalSpeed -= dt * kGravity;
    if (!landed) {
        p -= direction * (dt * kDriftSpeed);
        p.y += dt * verticalSpeed;
        // A turn about a zero axis would not be a rotation: it would pull the
        // meshes in towards the model's origin.
        const bool tumbles = direction.x != 0.0f || direction.z != 0.0f;
        if (p.y < 0.0f) {
            p.y = 0.0f;
            if (tumbles) model->Rotate(AboutAxis(-spinAngle, direction));
            landed = true;
        } else if (tumbles) {
            model->Rotate(AboutAxis(dt * kTumbleSpeed, direction));
            spinAngle += dt * kTumbleSpeed;
        }
    }
    if (age > kLifetime) done = true;

    model->SetPosition(p);
    model->EndBatch(true);
}

bool BonusObject::Hit() {
    if (hit || age < kCollectableAfter) return false;
    hit = true;
    host.AddPopup(model->Position(), value);
    host.AddScore(value);
    return true;
}

void BonusObject::StartHitBurst() {
    auto* emitter = new SphereEmitter();
    emitter->SetRate(60.0f);
    emitter->SetSpeed(7.0f);
    emitter->SetLifetime(1.5f);
    emitter->SetGravity(0.002f);
    emitter->SetColour(0x289b6e3c);
    emitter->SetSize(3.0f);
    emitter->SetSphere(model->Position(), 7.0f);
    emitter->SetBehaviour(new BurstBehaviour());
    StartBurst(host.Clouds(), emitter, 0.2f);
}
