// The ant's model is built facing +x at the origin. Every frame it is turned
// back, brought to the origin for its animation (the keyframe tracks are in
// model space), then placed and turned again, all inside one batch so each
// mesh and its shadow are brought up to date once.
#include "game/actors/Ant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/TraceLog.h"
#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "game/rules/AntPath.h"
#include "render/RenderMesh.h"
#include "scene/Quaternion.h"

namespace {

constexpr int AntFrames = 19;
constexpr float AntFrameRate = 60.0f;
constexpr float JumpSpeed = 50.0f;
constexpr float Gravity = 90.0f;
constexpr float BlinkDepth = -200.0f;

Quaternion AboutVertical(float angle) { return Quaternion::FromAngleAxis(angle, 0.0f, 1.0f, 0.0f); }

// The turn about the vertical axis that points the model's +x along d. A
// zero direction (a degenerate path) keeps the previous heading, and the
// cosine is clamped so rounding never hands acos a value just past ±1.
float HeadingAlong(const Vector3& d, float previous) {
    float length = d.Length();
    if (length == 0.0f) return previous;
    float angle = std::acos(std::clamp(d.x / length, -1.0f, 1.0f));
    return d.z > 0.0f ? -angle : angle;
}

}  // namespace

Ant::Ant(ActorHost& actorHost, int pathNumber)
    : host(actorHost), model(std::make_unique<GameModel>("Data\\ant1.3ds", actorHost.Scene())) {
    model->SetFrameCount(AntFrames);
    model->SetFrameRate(AntFrameRate);
    // The legs are too thin to be worth a shadow volume each.
    for (RenderMesh* mesh : model->Meshes()) {
        const char* name = mesh->Name();
        mesh->SetCastsShadow(name && std::strstr(name, "body"));
    }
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
    // A slot restarted while still walking would otherwise keep its old turn
    // baked into the meshes.
    if (heading != 0.0f) model->Rotate(AboutVertical(-heading));
    model->SetPosition(path->Point(0));
    model->AddToScene();
    distance = 0.0f;
    heading = 0.0f;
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

    model->BeginBatch();
    model->Rotate(AboutVertical(-heading));
    model->SetPosition(Vector3());
    model->Update(dt);

    Vector3 p, d;
    bool onPath = path->Evaluate(distance, p, d);

    // In the air the ant drops far below the ground on odd tenths of a
    // second: a 5 Hz blink without touching its meshes' colours.
    float offset = 0.0f;
    if (knocked) {
        knockTimer += dt;
        int k = static_cast<int>(knockTimer * 10.0f);
        offset = (k % 2 != 0) ? BlinkDepth : 0.0f;
        verticalSpeed -= dt * Gravity;
        height += dt * verticalSpeed;
        if (height < 0.0f) {
            offset = 0.0f;
            knocked = false;
            height = 0.0f;
        }
    }
    p.y = offset + height;
    model->SetPosition(p);

    heading = HeadingAlong(d, heading);
    model->Rotate(AboutVertical(heading));
    model->EndBatch(true);

    if (!onPath) {
        active = false;
        model->RemoveFromScene();
        model->BeginBatch();
        model->Rotate(AboutVertical(-heading));
        model->SetPosition(Vector3());
        model->EndBatch(false);
        heading = 0.0f;
    }
}

void Ant::KnockOver() {
    if (knocked) return;
    host.PlaySound(hitSound);
    knocked = true;
    verticalSpeed = JumpSpeed;
    knockTimer = 0.0f;
}

Vector3 Ant::Forward() const {
    Vector3 forward(1.0f, 0.0f, 0.0f);
    AboutVertical(heading).Rotate(forward);
    forward.y = 0.0f;
    forward.Normalise();
    return forward;
}
