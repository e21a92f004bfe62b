// PowerUp: appears at its appear time inside four shrinking glowing shells
// (its sound plays 0.4 s before), spins at 3 radians per second, and a rock
// hit bursts it into a cloud and starts its effect: ShowPaths (the host's
// path display), SlowMotion (the host's slow motion) or ExtraLife (one more
// life). It is deleted 0.2 s after the hit.
//
// Contract:
// - Create(host, position, kind) makes the power-up of kind 1, 2 or 3
//   ("Data\powerup1.3ds" .. "Data\powerup3.3ds"), out of the scene until it
//   appears; any other kind makes nothing (null).
// - Hit() starts the effect the first time (even before it has appeared)
//   and always answers false.
// - DrawExtra() draws the glow from 2 s before the appear time on.
#pragma once

#include <memory>

#include "game/actors/BonusObject.h"

enum class PowerUpKind : int { ShowPaths = 1, SlowMotion = 2, ExtraLife = 3 };

class PowerUp : public BonusObject {
public:
    static std::unique_ptr<PowerUp> Create(ActorHost& host, const Vector3& position, PowerUpKind kind);

    void DrawExtra() override;
    bool Hit() override;
    void Update(float dt) override;

    void SetAppearTime(float t) { appearTime = t; }
    float AppearTime() const { return appearTime; }
    PowerUpKind Kind() const { return kind; }
    bool IsShown() const { return shown; }
    bool IsWarned() const { return warned; }

private:
    PowerUp(ActorHost& host, const Vector3& position, PowerUpKind kind, const char* meshFile);

    PowerUpKind kind;
    bool shown = false;
    float appearTime = 0.0f;
    bool warned = false;
    int sound = -1;
};
