// Spider: lets itself down on its thread at its appear time (from where it
// was placed, 21 units per second for 4 s), hangs 1 s, climbs back at 22
// units per second and is gone 9 s after it appeared. A rock hit scores its
// value (50) once, with a popup and a cloud burst, and it vanishes 0.2 s
// later. Hit() always answers false. "Data\spider.3ds".
#pragma once

#include "game/actors/BonusObject.h"

class Spider : public BonusObject {
public:
    Spider(ActorHost& host, const Vector3& position);

    bool Hit() override;
    void Update(float dt) override;

    void SetAppearTime(float t) { appearTime = t; }
    float AppearTime() const { return appearTime; }
    bool IsShown() const { return shown; }

private:
    float appearTime = 0.0f;
    bool shown = false;
};
