// BonusObject: what the player hits with rocks for points or effects. The
// plain one is the coin: it pops out (of a chest or a fed ant) growing from
// a tenth of its size, flies off tumbling and drifting, lands, lies up to
// 10 s in all, and a rock collects it for its value. Chest, PowerUp and
// Spider derive from it.
//
// Contract:
// - Construction loads the model in the host's scene at position, in the
//   scene; direction keeps only x and z, normalised (zero stays zero);
//   vertical speed 40; pop plays "Sounds\pop.wav".
// - Hit() is a rock's touch: the coin scores its value once (popup and
//   score) and answers true, so the level deletes it at once; later hits
//   answer false. Derived objects answer false (they stay or leave by
//   themselves).
// - DrawExtra() draws what the object adds to the scene's drawing (the
//   power-up's glow); the coin adds nothing.
// - IsDone(): the level deletes the object after this frame.
#pragma once

#include <memory>

#include "scene/Vector3.h"

class ActorHost;
class GameModel;

class BonusObject {
public:
    BonusObject(ActorHost& host, int value, const Vector3& position, const Vector3& direction,
                const char* meshFile, bool pop);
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
    GameModel& Model() { return *model; }
    const GameModel& Model() const { return *model; }

protected:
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
