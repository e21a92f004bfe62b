/*
 * Turns rock hits into coins: Update lets the cooldown grow each frame and Hit spends it, so hits
 * closer together than the interval give nothing.
 */
#include "game/actors/Chest.h"

#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "scene/Geometry.h"
#include "scene/Quaternion.h"

namespace {

// A rock stays in touch over several frames; this keeps one throw from
// emptying the chest.
constexpr float kHitInterval = 0.2f;
constexpr int kCoinValue = 50;
constexpr float kCoinLaunchSpeed = 60.0f;

}  // namespace

Chest::Chest(ActorHost& owner, const Vector3& position, float angle)
    : BonusObject(owner, 0, position, Vector3(), "Data\\chest.3ds", false) {
    Turn(angle);
}

bool Chest::Hit() {
    // The cooldown counts up from the last coin; it starts at 1.0, already past the interval.
    if (hitCooldown > kHitInterval) {
        hitCooldown = 0.0f;
        Vector3 d(1.0f, 0.0f, 0.0f);
        Quaternion::FromAngleAxis(Random01() * 6.2f, 0.0f, 1.0f, 0.0f).Rotate(d);
        // The launch speed is set only when AddBonus returns a coin.
        if (BonusObject* coin = host.AddBonus(model->Position(), d, kCoinValue, "Data\\coin.3ds"))
            coin->SetVerticalSpeed(kCoinLaunchSpeed);
    }
    return false;
}

void Chest::Update(float dt) { hitCooldown += dt; }
