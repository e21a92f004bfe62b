// Spider: hangs out of sight 100 units above the spot it was placed on and,
// at its appear time, lets itself down on its thread (21 units per second
// for 4 s, to about 16 units up), hangs 1 s, climbs back at 22 units per
// second and is gone 9 s after it appeared. "Data\spider.3ds" has the
// spider at its origin, so the model's position is where the spider is:
// the popup and the cloud of a hit come out there.
//
// Contract:
// - Out of the scene until its appear time; its animation runs while it is
//   shown.
// - A rock hit while it is shown scores its value (50) once, with a popup
//   and a cloud burst, takes it out of the scene and makes it done 0.2 s
//   later. A spider that has not come down yet cannot be hit. Hit() always
//   answers false.
#pragma once

#include "game/actors/BonusObject.h"

class Spider : public BonusObject {
public:
    static constexpr float kStartHeight = 100.0f;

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
