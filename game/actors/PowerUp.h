// PowerUp: appears at its appear time inside four shrinking glowing shells
// (its sound plays 0.4 s before), spins at 3 radians per second, and a rock
// hit bursts it into a cloud and starts its effect: ShowPaths (the host's
// path display), SlowMotion (the host's slow motion) or ExtraLife (one more
// life). It is deleted 0.2 s after the hit.
//
// Contract:
// - Create(host, position, kind) makes the power-up of kind 1, 2 or 3
//   ("Data\powerup1.3ds" .. "Data\powerup3.3ds"), out of the scene until it
//   appears; any other kind makes nothing (null). "Sounds\powerup1.wav" is
//   loaded once, here.
// - Hit() starts the effect the first time (even before it has appeared:
//   its model is there, only not drawn) and always answers false. A hit
//   power-up leaves the scene and never enters it again; it is done 0.2 s
//   after the hit, whether it had appeared or not.
// - DrawExtra() draws the glow from 2 s before the appear time on: with
//   x = age - (appearTime - 2) up to 2, every drawn mesh four times, blown
//   up along its normals by 0.4, 0.8, 1.2 and 1.6 times (2 - x) × 200 + 1,
//   unlit in the grey trunc(x² × 2.5) on all four channels, blended source
//   × destination colour plus destination, untextured, in one batch.
//   Afterwards every mesh has its exact geometry back, its lit switch on,
//   the scene's lights on its solid view and colour 0xFFFFFFFF, and blending
//   is off. A mesh without a solid view (slot 0) is given a dynamic one,
//   which the scene keeps using when the power-up appears.
#pragma once

#include <memory>
#include <vector>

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
    std::vector<Vector3> savedVertices;  // one mesh's geometry while it glows
};
