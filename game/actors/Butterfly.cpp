// The butterfly is placed in the scene at once, far outside the field, so
// that releasing it later costs no scene change: it only starts moving.
#include "game/actors/Butterfly.h"

#include <algorithm>
#include <cmath>

#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "game/rules/AntPath.h"
#include "scene/Quaternion.h"

namespace {

constexpr int ButterflyFrames = 30;
constexpr float ButterflyFrameRate = 120.0f;
constexpr float FlightSpeed = 15.0f;
constexpr float FlightHeight = 30.0f;
const Vector3 WaitingPlace(300.0f, 0.0f, 300.0f);

Quaternion AboutVertical(float angle) { return Quaternion::FromAngleAxis(angle, 0.0f, 1.0f, 0.0f); }

// The turn that points the model's +x along d; see Ant.cpp.
float HeadingAlong(const Vector3& d, float previous) {
    float length = d.Length();
    if (length == 0.0f) return previous;
    float angle = std::acos(std::clamp(d.x / length, -1.0f, 1.0f));
    return d.z > 0.0f ? -angle : angle;
}

}  // namespace

Butterfly::Butterfly(ActorHost& host, int pathNumber)
    : model(std::make_unique<GameModel>("Data\\butterfly1.3ds", host.Scene())), path(host.Path(pathNumber)) {
    model->SetFrameCount(ButterflyFrames);
    model->SetFrameRate(ButterflyFrameRate);
    model->SetPosition(WaitingPlace);
    model->AddToScene();
}

Butterfly::~Butterfly() { model->RemoveFromScene(); }

void Butterfly::Update(float dt) {
    // Without a path it stays where it waits.
    if (!path) return;
    distance += dt * FlightSpeed;

    model->BeginBatch();
    model->Rotate(AboutVertical(-heading));
    model->SetPosition(Vector3());
    model->Update(dt);

    // Past the end Evaluate carries on along the last segment, which is
    // where the butterfly should go: it never lands by itself.
    Vector3 p, d;
    path->Evaluate(distance, p, d);
    p.y = FlightHeight;
    model->SetPosition(p);

    heading = HeadingAlong(d, heading);
    model->Rotate(AboutVertical(heading));
    model->EndBatch(true);
}
