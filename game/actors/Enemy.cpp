// The enemy walks its path's arc length downwards and faces against the
// path's direction. As with the ants, each frame turns the model back,
// animates it at the origin and places and turns it again inside one batch.
#include "game/actors/Enemy.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/TraceLog.h"
#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "game/actors/Ant.h"
#include "game/rules/AntPath.h"
#include "render/RenderMesh.h"
#include "scene/Quaternion.h"

namespace {

constexpr int EnemyFrames = 19;
constexpr float EnemyFrameRate = 45.0f;
constexpr float StunTime = 1.0f;
constexpr float BlinkDepth = -200.0f;

Quaternion AboutVertical(float angle) { return Quaternion::FromAngleAxis(angle, 0.0f, 1.0f, 0.0f); }

// The turn that points the model's +x along d; see Ant.cpp.
float HeadingAlong(const Vector3& d, float previous) {
    float length = d.Length();
    if (length == 0.0f) return previous;
    float angle = std::acos(std::clamp(d.x / length, -1.0f, 1.0f));
    return d.z > 0.0f ? -angle : angle;
}

}  // namespace

Enemy::Enemy(ActorHost& actorHost, int pathNumber)
    : host(actorHost), model(std::make_unique<GameModel>("Data\\en1.3ds", actorHost.Scene())) {
    model->SetFrameCount(EnemyFrames);
    model->SetFrameRate(EnemyFrameRate);
    for (RenderMesh* mesh : model->Meshes()) {
        const char* name = mesh->Name();
        mesh->SetCastsShadow(name && std::strstr(name, "body"));
    }
    hitSound = host.LoadSound("Sounds\\hit2.wav");
    path = host.Path(pathNumber);
    if (path) model->SetPosition(path->Point(0));
}

Enemy::~Enemy() = default;

void Enemy::Start(int pathNumber) {
    const AntPath* next = host.Path(pathNumber);
    if (!next) {
        TraceError("Enemy: there is no ant path %d", pathNumber);
        return;
    }
    path = next;
    if (heading != 0.0f) model->Rotate(AboutVertical(-heading));
    model->SetPosition(path->Point(path->PointCount() - 1));
    model->AddToScene();
    distance = path->Length();
    heading = 0.0f;
    active = true;
    stunned = false;
}

void Enemy::Update(float dt) {
    if (!path) return;
    if (!stunned) distance -= dt * speed;

    model->BeginBatch();
    model->Rotate(AboutVertical(-heading));
    model->SetPosition(Vector3());
    model->Update(dt);

    float offset = 0.0f;
    if (stunned) {
        stunTimer += dt;
        int k = static_cast<int>(stunTimer * 15.0f);
        if (k % 2 != 0) offset = BlinkDepth;
    }

    Vector3 p, d;
    bool onPath = path->Evaluate(distance, p, d);
    p.y = offset;
    model->SetPosition(p);

    heading = HeadingAlong(-d, heading);
    model->Rotate(AboutVertical(heading));
    model->EndBatch(true);

    if (!stunned)
        if (Ant* ant = host.AntTouching(*model)) ant->KnockOver();

    if (!onPath || (stunned && stunTimer > StunTime)) {
        active = false;
        model->RemoveFromScene();
        model->BeginBatch();
        model->Rotate(AboutVertical(-heading));
        model->SetPosition(Vector3());
        model->EndBatch(false);
        heading = 0.0f;
    }
}

void Enemy::Hit() {
    if (stunned) return;
    stunned = true;
    stunTimer = 0.0f;
    host.PlaySound(hitSound);
    host.AddHit();
}
