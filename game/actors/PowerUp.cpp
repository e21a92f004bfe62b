/*
 * Runs a power-up from its glow and warning sound through its appearance to its hit. Update
 * advances age, which drives the sound, the model's entry into the scene and the glow's size and
 * brightness in DrawExtra. Hit applies the effect through the host and leaves the object alive;
 * Update then counts hitTimer and sets done.
 */
#include "game/actors/PowerUp.h"

#include <algorithm>
#include <cstdint>

#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "render/DrawableScene.h"
#include "render/RenderMesh.h"
#include "render/RenderView.h"
#include "render/Renderer.h"

namespace {

constexpr float kWarnAhead = 0.4f;
constexpr float kGlowAhead = 2.0f;
constexpr float kSpinSpeed = 3.0f;
constexpr float kDoneAfterHit = 0.2f;
constexpr int kShells = 4;

const char* MeshFileOf(PowerUpKind kind) {
    switch (kind) {
        case PowerUpKind::ShowPaths: return "Data\\powerup1.3ds";
        case PowerUpKind::SlowMotion: return "Data\\powerup2.3ds";
        case PowerUpKind::ExtraLife: return "Data\\powerup3.3ds";
    }
    return nullptr;
}

}  // namespace

std::unique_ptr<PowerUp> PowerUp::Create(ActorHost& host, const Vector3& position, PowerUpKind kind) {
    const char* meshFile = MeshFileOf(kind);
    if (meshFile == nullptr) return nullptr;
    // The constructor is private, so make_unique cannot reach it and new is used directly.
    return std::unique_ptr<PowerUp>(new PowerUp(host, position, kind, meshFile));
}

PowerUp::PowerUp(ActorHost& owner, const Vector3& position, PowerUpKind powerUpKind, const char* meshFile)
    : BonusObject(owner, 0, position, Vector3(), meshFile, false, false), kind(powerUpKind),
      sound(owner.LoadSound("Sounds\\powerup1.wav")) {}

void PowerUp::Update(float dt) {
    age += dt;
    // With an appear time under 0.4 s the threshold is negative and the sound plays on the first
    // update.
    if (!warned && age > appearTime - kWarnAhead) {
        host.PlaySound(sound);
        warned = true;
    }
    // Counted before the appear check: a power-up hit before it appeared
    // goes 0.2 s after the hit, not after its appear time.
    if (hit) {
        hitTimer += dt;
        if (hitTimer > kDoneAfterHit) done = true;
    }
    if (age < appearTime) return;
    if (!shown && !hit) {
        model->AddToScene();
        shown = true;
    }
    Turn(dt * kSpinSpeed);
}

bool PowerUp::Hit() {
    // A further hit must not start the effect twice or restart hitTimer.
    if (hit) return false;
    hit = true;
    hitTimer = 0.0f;
    StartHitBurst();
    model->RemoveFromScene();
    switch (kind) {
        case PowerUpKind::ShowPaths: host.StartPathDisplay(); break;
        case PowerUpKind::SlowMotion: host.StartSlowMotion(); break;
        case PowerUpKind::ExtraLife: host.AddLife(); break;
    }
    return false;
}

void PowerUp::DrawExtra() {
    const float glowStart = appearTime - kGlowAhead;
    if (age < glowStart) return;
    const float x = std::clamp(age - glowStart, 0.0f, kGlowAhead);
    // With appear time 10 and age 9, x = 1, h = 201 and each shell adds 80.4; from age 10 on, x
    // stays at 2, h = 1 and each adds 0.4.
    const float h = (2.0f - x) * 200.0f + 1.0f;
    // x is at most 2, so a is at most 10 and fits its byte: at x = 1, 2.5 truncates to 2 and grey
    // is 0x02020202.
    const uint32_t a = static_cast<uint32_t>(x * x * 2.5f);
    const uint32_t grey = (a << 24) | (a << 16) | (a << 8) | a;

    Renderer* renderer = GetRenderer();
    renderer->SetStageTexture(0, nullptr);
    renderer->SetBlend(true, BlendFactor::DestColor, BlendFactor::One);
    RenderView* batch = nullptr;
    for (RenderMesh* mesh : model->Meshes()) {
        if (!model->IsDrawn(mesh)) continue;
        RenderView* view = RenderViewAt(*mesh, kViewSolidLit);
        if (view == nullptr) {
            view = CreateView(0, false);
            mesh->SetView(kViewSolidLit, view);
        }
        mesh->SetLit(false);
        view->SetLights(nullptr);
        mesh->SetColour(grey);
        // Inflating back by the sum would not land on the same floats, and
        // over a level the power-up would creep; the copy restores it exactly.
        savedVertices.assign(mesh->LocalVertices(), mesh->LocalVertices() + mesh->VertexCount());
        // Each pass inflates the already inflated mesh, so the shells lie at 1, 2, 3 and 4 times
        // the step.
        for (int shell = 0; shell < kShells; ++shell) {
            mesh->Inflate(0.4f * h);
            view->Draw();
        }
        mesh->SetLocalVertices(savedVertices.data());
        view->SetLights(host.SceneLights());
        mesh->SetColour(0xFFFFFFFF);
        mesh->SetLit(true);
        batch = view;
    }
    // Flushed while the glow's blending is still set, since the next call turns it off; batch is
    // null when no mesh was drawn.
    if (batch != nullptr) batch->Flush();
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
}
