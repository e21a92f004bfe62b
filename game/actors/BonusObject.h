// BonusObject: what the player hits with rocks for points or effects. The
// plain one is the coin: it pops out (of a chest or a fed ant) growing from
// a tenth of its size, flies off tumbling and drifting, lands, lies up to
// 10 s in all, and a rock collects it for its value. Chest, PowerUp and
// Spider derive from it.
//
// Contract:
// - Construction loads the model in the host's scene at position, in the
//   scene (power-ups and spiders wait out of it until they appear);
//   direction keeps only x and z, normalised (zero stays zero); vertical
//   speed 40; pop plays "Sounds\pop.wav".
// - Update(dt) for the coin: scale min(age + 0.1, 1); vertical speed falls
//   by 50 per second; until it lands it drifts against direction at 5 units
//   per second, rises or falls by its vertical speed and tumbles about
//   direction at 10 radians per second (no tumbling without a direction);
//   below y = 0 it lies at y = 0, untumbled, for good. Done after age 10.
// - Hit() is a rock's touch: the coin scores its value once (popup and
//   score) and answers true, so the level deletes it at once; later hits
//   answer false, and so do hits in its first 0.2 s (it pops out inside the
//   reach of the rock that freed it). Derived objects answer false (they stay or leave by
//   themselves).
// - DrawExtra() draws what the object adds to the scene's drawing (the
//   power-up's glow); the coin adds nothing.
// - IsDone(): the level deletes the object after this frame.
// - Hit bursts go to the host's cloud manager, which owns them from the
//   start; the object keeps no pointer to them.
#pragma once

#include <memory>

#include "core/Recycled.h"
#include "scene/Vector3.h"

class ActorHost;
class GameModel;

class BonusObject : public Recycled<BonusObject> {
public:
    BonusObject(ActorHost& host, int value, const Vector3& position, const Vector3& direction,
                const char* meshFile, bool pop);
    // The same with a model the host kept from an earlier coin and renewed
    // (GameModel::Renew): it stands as a new model of its file would.
    BonusObject(ActorHost& host, int value, const Vector3& position, const Vector3& direction,
                std::unique_ptr<GameModel> renewed, bool pop);
    BonusObject(const BonusObject&) = delete;
    BonusObject& operator=(const BonusObject&) = delete;

    virtual void DrawExtra() {}
    virtual bool Hit();
    virtual void Update(float dt);
    virtual ~BonusObject();

    void SetVerticalSpeed(float v) { verticalSpeed = v; }
    // Turns the model by angle radians about the vertical axis.
    void Turn(float angle);
    bool IsDone() const { return done; }
    bool IsHit() const { return hit; }
    bool IsLanded() const { return landed; }
    int Value() const { return value; }
    float Age() const { return age; }
    float Scale() const { return scale; }
    float VerticalSpeed() const { return verticalSpeed; }
    const Vector3& Direction() const { return direction; }
    GameModel& Model() { return *model; }
    const GameModel& Model() const { return *model; }
    // Hands the model over for a later coin, out of the scene; a finished
    // object that is deleted next has no further use for it.
    std::unique_ptr<GameModel> GiveUpModel();

protected:
    // inScene false: the model is made out of the scene (it appears later).
    BonusObject(ActorHost& host, int value, const Vector3& position, const Vector3& direction,
                const char* meshFile, bool pop, bool inScene);

    // The cloud a hit power-up or spider bursts into, at the model's position.
    void StartHitBurst();

    ActorHost& host;
    std::unique_ptr<GameModel> model;
    int value = 0;
    Vector3 direction;
    float age = 0.0f;
    bool done = false;
    float scale = 1.0f;
    float verticalSpeed = 40.0f;
    float spinAngle = 0.0f;
    bool landed = false;
    bool hit = false;
    float hitTimer = 0.0f;
};
