/*
 * Runs a bonus spider on one clock, age, with each phase set as an offset from appearTime. Update
 * puts the model into the scene once that moment comes, then lowers it, lets it hang or raises it.
 * Hit pays out once and leaves the ending to a timer that Update advances, so the level must go on
 * updating a spider that was hit.
 */
#include "game/actors/Spider.h"

#include "game/GameModel.h"
#include "game/actors/ActorHost.h"

namespace {

constexpr int kValue = 50;
constexpr float kDescentEnds = 4.0f;
constexpr float kClimbStarts = 5.0f;
constexpr float kGoneAfter = 9.0f;
constexpr float kDescentSpeed = 21.0f;
constexpr float kClimbSpeed = 22.0f;
constexpr float kDoneAfterHit = 0.2f;

}  // namespace

Spider::Spider(ActorHost& owner, const Vector3& position)
    : BonusObject(owner, kValue, position + Vector3(0.0f, kStartHeight, 0.0f), Vector3(), "Data\\spider.3ds",
                  false, false) {}

void Spider::Update(float dt) {
    age += dt;
    if (age < appearTime) return;
    if (!shown) {
        model->AddToScene();
        shown = true;
    }

    model->BeginBatch();
    Vector3 p = model->Position();
    // From 100, 21 × 4 = 84 down leaves about 16; between the two limits y stays put.
    if (age < appearTime + kDescentEnds)
        p.y -= dt * kDescentSpeed;
    else if (age > appearTime + kClimbStarts)
        p.y += dt * kClimbSpeed;
    model->SetPosition(p);
    model->Update(dt);
    model->EndBatch(true);

    if (age > appearTime + kGoneAfter) done = true;
    if (hit) {
        hitTimer += dt;
        if (hitTimer > kDoneAfterHit) done = true;
    }
}

bool Spider::Hit() {
    // Before it comes down it is out of sight above the field, and a hit
    // there would score for nothing the player saw.
    if (hit || !shown) return false;
    hit = true;
    hitTimer = 0.0f;
    host.AddPopup(model->Position(), value);
    host.AddScore(value);
    StartHitBurst();
    // shown stays true, so Update does not add the model again.
    model->RemoveFromScene();
    return false;
}
