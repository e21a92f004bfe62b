// The butterfly is placed in the scene at once, far outside the field, so
// that releasing it later costs no scene change: it only starts moving.
#include "game/actors/Butterfly.h"

#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "game/rules/AntPath.h"
#include "render/RenderMesh.h"

namespace {

constexpr int kButterflyFrames = 30;
constexpr float kButterflyFrameRate = 120.0f;
constexpr float kFlightSpeed = 15.0f;
constexpr float kFlightHeight = 30.0f;
const Vector3 kWaitingPlace(300.0f, 0.0f, 300.0f);

}  // namespace

Butterfly::Butterfly(ActorHost& host, int pathNumber)
    : model(std::make_unique<GameModel>("Data\\butterfly1.3ds", host.Scene(),
                                        [](const RenderMesh&) { return false; })),
      walker(*model),
      path(host.Path(pathNumber)) {
    model->SetFrameCount(kButterflyFrames);
    model->SetFrameRate(kButterflyFrameRate);
    // It flies 30 above the ground, so a sun's shadow of it lands some 30
    // units away, often in the picture while the butterfly itself is not:
    // a shadow without a caster to be seen. It casts none.
    for (RenderMesh* mesh : model->Meshes()) mesh->MarkCastsShadow(false);
    model->SetPosition(kWaitingPlace);
    model->AddToScene();
}

Butterfly::~Butterfly() { model->RemoveFromScene(); }

void Butterfly::Update(float dt) {
    // Without a path it stays where it waits.
    if (!path) return;
    distance += dt * kFlightSpeed;
    // Past the end the path carries on along its last segment, which is
    // where the butterfly should go: it never lands by itself, so the
    // walker's answer does not matter here.
    walker.Step(dt, *path, distance, kFlightHeight);
}
