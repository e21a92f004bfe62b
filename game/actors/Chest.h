// Chest: stands still for the whole attempt ("Data\chest.3ds"), turned by
// its angle about the vertical axis; every rock hit, at most one per 0.2 s
// (the first one at once), makes a coin (value 50, vertical speed 60) pop
// out in a random direction through the host's AddBonus. Hit() always
// answers false: the chest stays and the rock flies on.
#pragma once

#include "game/actors/BonusObject.h"

class Chest : public BonusObject {
public:
    Chest(ActorHost& host, const Vector3& position, float angle);

    bool Hit() override;
    void Update(float dt) override;

    float HitCooldown() const { return hitCooldown; }

private:
    float hitCooldown = 1.0f;
};
