// The enemy walks its path's arc length downwards and faces against the
// path's direction; the walker places it as it places the ants.
#include "game/actors/Enemy.h"

#include "core/TraceLog.h"
#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "game/actors/Ant.h"
#include "game/rules/AntPath.h"

namespace {

constexpr int kEnemyFrames = 19;
constexpr float kEnemyFrameRate = 45.0f;
constexpr float kStunTime = 1.0f;
constexpr float kBlinkDepth = -200.0f;

}  // namespace

Enemy::Enemy(ActorHost& actorHost, int pathNumber)
    : host(actorHost), model(std::make_unique<GameModel>("Data\\en1.3ds", actorHost.Scene(), PathWalker::CastsFromBody)), walker(*model) {
    model->SetFrameCount(kEnemyFrames);
    model->SetFrameRate(kEnemyFrameRate);
    PathWalker::ShadowFromBodyOnly(*model);
    hitSound = host.LoadSound("Sounds\\hit2.wav");
    path = host.Path(pathNumber);
    if (path) model->SetPosition(path->Point(0));
}

Enemy::~Enemy() = default;

// The path is looked up before anything changes, so an unknown number leaves the enemy as it was.
// StandAt undoes any turn left from an earlier walk, and distance starts at the full length
// because Update counts it down.
void Enemy::Start(int pathNumber) {
    const AntPath* next = host.Path(pathNumber);
    if (!next) {
        TraceError("Enemy: there is no ant path %d", pathNumber);
        return;
    }
    path = next;
    walker.StandAt(path->Point(path->PointCount() - 1));
    model->AddToScene();
    distance = path->Length();
    active = true;
    stunned = false;
}

void Enemy::Update(float dt) {
    if (!path) return;
    if (!stunned) distance -= dt * speed;

    // The animation carries on while stunned; only the place blinks.
    float offset = 0.0f;
    if (stunned) {
        stunTimer += dt;
        // Fifteen steps a second: at 0.1 s, 1.5 truncates to 1, which is odd, so the model is
        // placed 200 below; at 0.14 s, 2.1 gives 2 and it is back on the ground.
        int k = static_cast<int>(stunTimer * 15.0f);
        if (k % 2 != 0) offset = kBlinkDepth;
    }

    bool onPath = walker.Step(dt, *path, distance, offset, PathWalker::Facing::Backwards);

    // Tested after Step, so the touch is judged at this frame's place.
    if (!stunned)
        if (Ant* ant = host.AntTouching(*model)) ant->KnockOver();

    // Leaving clears active and parks the model; Start can then reuse the same object.
    if (!onPath || (stunned && stunTimer > kStunTime)) {
        active = false;
        walker.Leave();
    }
}

void Enemy::Hit() {
    // Returning here keeps a second rock from restarting the timer or counting another hit.
    if (stunned) return;
    stunned = true;
    stunTimer = 0.0f;
    host.PlaySound(hitSound);
    host.AddHit();
}
