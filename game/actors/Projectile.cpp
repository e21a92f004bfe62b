#include "game/actors/Projectile.h"

#include <algorithm>

#include "core/TraceLog.h"
#include "game/actors/ActorHost.h"
#include "game/actors/Ant.h"
#include "game/actors/Bursts.h"
#include "game/actors/Enemy.h"
#include "game/actors/ModelPool.h"
#include "game/GameModel.h"
#include "render/ParticleRenderer.h"
#include "render/RenderMesh.h"
#include "scene/Geometry.h"
#include "scene/ModelScene.h"
#include "scene/ParticleBehaviour.h"
#include "scene/ParticleEmitter.h"
#include "scene/Quaternion.h"

namespace {

constexpr float kFoodSpin = 7.0f;
constexpr float kRockSpin = 2.0f;
constexpr float kFoodReach = 2.8f;
constexpr float kRockReach = 2.5f;
constexpr float kCollectRadius = 2.5f;
constexpr float kSceneryRadius = 0.1f;
constexpr float kPickUpRadius = 3.0f;
constexpr float kRockRestSeconds = 0.1f;
constexpr float kFoodWaitSeconds = 5.0f;
constexpr int kFedPoints = 25;
constexpr int kCoinValue = 50;
constexpr float kDustSeconds = 0.2f;

// The two meshes every projectile copies. They are read once for the whole
// run, and a file that cannot be read is not asked for again, so a missing
// model costs one trace line instead of one per throw.
struct SharedMeshes {
    bool tried = false;
    std::unique_ptr<RenderMeshList> food;
    std::unique_ptr<RenderMeshList> rock;
};

SharedMeshes& Shared() {
    static SharedMeshes shared;
    return shared;
}

std::unique_ptr<RenderMeshList> LoadShared(const char* path) {
    std::unique_ptr<RenderMeshList> list = RenderMesh::LoadMeshes(path, true, 1.0f);
    if (!list || list->empty() || !list->front()) {
        TraceError("Projectile: cannot read the model \"%s\"; these projectiles fly without a mesh", path);
        return nullptr;
    }
    RenderMesh* mesh = list->front().get();
    mesh->SetLit(true);
    mesh->SetCastsShadow(false);
    mesh->SetSmooth(true);
    return list;
}

const RenderMesh* SharedMesh(FoodKind kind) {
    SharedMeshes& shared = Shared();
    if (!shared.tried) {
        shared.tried = true;
        shared.food = LoadShared("Data\\food.3ds");
        shared.rock = LoadShared("Data\\rock.3ds");
    }
    const std::unique_ptr<RenderMeshList>& list = kind == FoodKind::Food ? shared.food : shared.rock;
    return list ? list->front().get() : nullptr;
}

}  // namespace

const RenderMesh* Projectile::Shape(FoodKind kind) { return SharedMesh(kind); }

namespace {

Quaternion Turn(float angle, const Vector3& axis) { return Quaternion::FromAngleAxis(angle, axis.x, axis.y, axis.z); }

}  // namespace

Projectile::Projectile(ActorHost& actorHost, FoodKind foodKind, const Vector3& start, const Vector3& aim)
    : host(actorHost), kind(foodKind), position(start), direction(Unit(aim)) {
    // The generator is read in a fixed order (axis x, y, z, then the two
    // turns) so a seeded run tumbles every throw the same way.
    float ax = Random01();
    float ay = Random01();
    float az = Random01();
    spinAxis = Unit(Vector3(ax, ay, az));
    // Three zero draws would give no axis, and a turn about it would shrink
    // the mesh instead of turning it.
    if (spinAxis.Length() == 0.0f) spinAxis = Vector3(0.0f, 1.0f, 0.0f);

    // A level keeps the meshes of finished pieces: a throw in steady play
    // reuses one with its views and volumes instead of copying the shape.
    if (const RenderMesh* shared = Shape(kind)) {
        ModelPool* pool = host.Models();
        mesh = pool ? pool->Take(shared) : std::unique_ptr<RenderMesh>(RenderMesh::CopyToRenderMesh(shared, true));
    }
    float yaw = Random01() * 7.0f;
    float pitch = Random01() * 0.2f;
    if (mesh) {
        mesh->SetLit(true);
        mesh->SetCastsShadow(host.ShadowsOn());
        mesh->SetSmooth(true);
        mesh->Rotate(Turn(yaw, Vector3(0.0f, 1.0f, 0.0f)));
        mesh->Rotate(Turn(pitch, Vector3(1.0f, 0.0f, 0.0f)));
        mesh->Translate(start);
        if (ModelScene* scene = host.Scene()) scene->AddDynamicObject(mesh.get());
    }
    host.PlaySound(host.LoadSound("Sounds\\throw1.wav"));
}

Projectile::~Projectile() {
    if (!mesh) return;
    if (ModelScene* scene = host.Scene()) scene->RemoveObject(mesh.get());
    if (ModelPool* pool = host.Models()) pool->Give(Shape(kind), std::move(mesh));
}

void Projectile::Update(float dt) {
    // The level deletes a finished projectile after this frame; until then
    // it must not act on anything again.
    if (done) return;
    if (landed)
        UpdateOnGround(dt);
    else
        UpdateInFlight(dt);
}

void Projectile::UpdateInFlight(float dt) {
    const bool food = kind == FoodKind::Food;
    Vector3 step = direction * (dt * (food ? kFoodSpeed : kRockSpeed));
    if (bouncing) {
        verticalSpeed -= dt * 100.0f;
        step.y = verticalSpeed * dt;
    }

    if (position.y + step.y >= kGroundHeight) {
        float da = dt * (food ? kFoodSpin : kRockSpin);
        spinAngle += da;
        if (mesh) mesh->Rotate(Turn(da, spinAxis));
    } else {
        // Shorten the step to where it meets the ground. From above the
        // ground the fraction lies in [0, 1); from below it (a throw that
        // starts under the ground, or one with no fall) it would point
        // elsewhere or divide by zero, and the piece just rises to the ground.
        float k = step.y < 0.0f ? (kGroundHeight - position.y) / step.y : 0.0f;
        if (!(k >= 0.0f)) k = 0.0f;
        k = std::min(k, 1.0f);
        step.x *= k;
        step.z *= k;
        step.y = kGroundHeight - position.y;
        StartDust();
        landed = true;
        // It comes to rest the way up it was thrown.
        if (mesh) mesh->Rotate(Turn(-spinAngle, spinAxis));
    }

    Vector3 next = position + step;
    if (!food && (host.CollectBonusNear(position, kCollectRadius) || host.CollectBonusNear(next, kCollectRadius))) {
        landed = true;
        done = true;
        step = step * 0.5f;
    }
    if (host.SceneryOnSegment(position, next, kSceneryRadius)) {
        landed = true;
        if (!food) done = true;
        step = step * 0.4f;
    }
    next = position + step;

    const float reach = food ? kFoodReach : kRockReach;
    Ant* ant = host.AntOnSegment(position, next, reach);
    if (!ant) ant = host.AntNear(position, reach);
    if (!ant) ant = host.AntNear(next, reach);
    if (ant) {
        if (food) {
            Bounce(30.0f, 0.2f);
            step = Vector3(0.0f, dt * 3.0f, 0.0f);
        } else {
            ant->KnockOver();
            done = true;
        }
    }

    if (Enemy* enemy = host.EnemyNear(next, reach)) {
        if (food) {
            Bounce(120.0f, 0.5f);
            step = Vector3(0.0f, dt * 120.0f, 0.0f);
        } else {
            enemy->Hit();
            done = true;
        }
    }

    MoveBy(step);
}

void Projectile::UpdateOnGround(float dt) {
    if (kind == FoodKind::Rock) {
        groundTimer += dt;
        if (groundTimer > kRockRestSeconds) done = true;
        return;
    }

    if (!carrier) {
        if (Ant* ant = host.AntNear(position, kPickUpRadius)) {
            carrier = ant;
            if (ant->IsFed()) {
                // An ant carries one piece at a time: a second one is lost.
                done = true;
            } else {
                MoveBy(Vector3(0.0f, 5.0f, 0.0f));
                ant->SetFed();
                host.AddFed();
                Vector3 spot = ant->Model().Position() + Vector3(0.0f, 3.0f, 0.0f);
                host.AddPopup(spot, kFedPoints);
                host.AddScore(kFedPoints);
                if (ant->DropsCoin()) host.AddBonus(spot, Unit(ant->Forward()), kCoinValue, "Data\\coin.3ds");
            }
        } else {
            groundTimer += dt;
            if (groundTimer > kFoodWaitSeconds) done = true;
            return;
        }
    }

    MoveBy(carrier->Model().Position() + Vector3(0.0f, 4.0f, 0.0f) - position);
    // The ant walked off its path and left the level, taking the food along.
    if (!carrier->IsActive()) done = true;
}

void Projectile::Bounce(float upwardSpeed, float keep) {
    landed = false;
    bouncing = true;
    verticalSpeed = upwardSpeed;
    direction.x *= keep;
    direction.z *= keep;
}

void Projectile::MoveBy(const Vector3& d) {
    position += d;
    if (!mesh) return;
    mesh->Translate(d);
    ModelScene* scene = host.Scene();
    if (scene && host.ShadowsOn()) scene->RebuildObjectShadows(mesh.get());
}

void Projectile::StartDust() {
    const bool food = kind == FoodKind::Food;
    PointEmitter* dust = new PointEmitter();
    dust->SetPosition(position);
    dust->SetRate(food ? 10.0f : 15.0f);
    dust->SetSpeed(food ? 10.0f : 12.0f);
    dust->SetLifetime(0.7f);
    dust->SetGravity(0.002f);
    dust->SetColour(0x469b6e3c);
    dust->SetSize(5.0f);
    dust->SetBehaviour(new BurstBehaviour());
    // The dust manager owns the burst from here on and lets it fade out
    // even after this projectile is gone.
    StartBurst(host.Dust(), dust, kDustSeconds);
}
