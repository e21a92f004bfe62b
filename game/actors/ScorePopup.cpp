#include "game/actors/ScorePopup.h"

#include <algorithm>

#include "game/actors/ActorHost.h"
#include "game/actors/Bursts.h"
#include "render/ParticleRenderer.h"
#include "scene/ParticleBehaviour.h"
#include "scene/ParticleEmitter.h"

namespace {

// Half the field's width (x) and depth (z): the popup places its digits as
// if the camera looked straight down on the whole field.
constexpr float kFieldHalfWidth = 47.0f;
constexpr float kFieldHalfDepth = 40.0f;
constexpr float kDigitHalfWidth = 0.017f;
constexpr float kDigitHalfHeight = 0.03f;
constexpr float kLifeSeconds = 2.0f;
constexpr float kSparkSeconds = 0.2f;

}  // namespace

ScorePopup::ScorePopup(ActorHost& host, const Vector3& p, int value) : position(p + Vector3(0.0f, 5.0f, 0.0f)) {
    float fx = (kFieldHalfWidth + p.x) / (2.0f * kFieldHalfWidth);
    float fy = 1.0f - (kFieldHalfDepth + p.z) / (2.0f * kFieldHalfDepth);
    digits = std::make_unique<NumberDisplay>(value, fx - kDigitHalfWidth, fy - kDigitHalfHeight, fx + kDigitHalfWidth,
                                             fy + kDigitHalfHeight, false);

    SphereEmitter* sparks = new SphereEmitter();
    sparks->SetSphere(position, 2.0f);
    sparks->SetRate(40.0f);
    sparks->SetSpeed(4.5f);
    sparks->SetLifetime(1.5f);
    sparks->SetGravity(0.002f);
    sparks->SetColour(0x329b9b9b);
    sparks->SetSize(1.7f);
    sparks->SetBehaviour(new BurstBehaviour());
    // The spark manager owns the burst from here on; it is alive until that
    // manager's next update, so the first sparks can still be made now and
    // show in the frame the points were scored.
    if (StartBurst(host.Sparks(), sparks, kSparkSeconds)) sparks->Emit(kSparkSeconds);
}

ScorePopup::~ScorePopup() = default;

void ScorePopup::Update(float dt) {
    age += dt;
    float faded = std::min(age / kLifeSeconds, 1.0f);
    digits->SetAlpha(int((1.0f - faded) * 255.0f));
    if (age > kLifeSeconds) done = true;
}
