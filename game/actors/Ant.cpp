// The ant's own rules on top of the walker's placing: its speed, the jump
// after a knock and the blink while it is in the air.
#include "game/actors/Ant.h"

#include "core/TraceLog.h"
#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "game/rules/AntPath.h"

namespace {

constexpr int kAntFrames = 19;
constexpr float kAntFrameRate = 60.0f;
constexpr float kJumpSpeed = 50.0f;
constexpr float kGravity = 90.0f;
constexpr float kBlinkDepth = -200.0f;

}  // namespace

Ant::Ant(ActorHost& actorHost, int pathNumber)
    : host(actorHost), model(std::make_unique<GameModel>("Data\\ant1.3ds", actorHost.Scene(), PathWalker::CastsFromBody)), walker(*model) {
    model->SetFrameCount(kAntFrames);
    model->SetFrameRate(kAntFrameRate);
    PathWalker::ShadowFromBodyOnly(*model);
    hitSound = host.LoadSound("Sounds\\hit.wav");
    path = host.Path(pathNumber);
    if (path) model->SetPosition(path->Point(0));
}

Ant::~Ant() = default;

void Ant::Start(int pathNumber) {
    const AntPath* next = host.Path(pathNumber);
    if (!next) {
        TraceError("Ant: there is no ant path %d", pathNumber);
        return;
    }
    path = next;
    walker.StandAt(path->Point(0));
    model->AddToScene();
    distance = 0.0f;
    active = true;
    fed = false;
    knocked = false;
    verticalSpeed = 0.0f;
    height = 0.0f;
    dropsCoin = false;
}

void Ant::SetSpeed(float s) {
    speed = s;
    model->SetFrameRate(s * 4.0f);
}

void Ant::Update(float dt) {
    if (!path) return;
    distance += dt * speed;

    // In the air the ant drops far below the ground on odd tenths of a
    // second: a 5 Hz blink without touching its meshes' colours.
    float offset = 0.0f;
    if (knocked) {
        knockTimer += dt;
        int k = static_cast<int>(knockTimer * 10.0f);
        offset = (k % 2 != 0) ? kBlinkDepth : 0.0f;
        verticalSpeed -= dt * kGravity;
        height += dt * verticalSpeed;
        if (height < 0.0f) {
            offset = 0.0f;
            knocked = false;
            height = 0.0f;
        }
    }

    if (!walker.Step(dt, *path, distance, offset + height)) {
        active = false;
        walker.Leave();
    }
}

void Ant::KnockOver() {
    if (knocked) return;
    host.PlaySound(hitSound);
    knocked = true;
    verticalSpeed = kJumpSpeed;
    knockTimer = 0.0f;
}
