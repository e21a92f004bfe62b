// Ant: walks one ant path from its first point to its end, facing the way it
// walks; can be knocked over (jumps, blinks, lands walking on), carries at
// most one piece of food and may drop a coin when fed. The level keeps six
// and reuses them for every ant it releases.
//
// Contract:
// - A new ant ("Data\ant1.3ds", 19 frames at 60 fps) stands at the first
//   point of path 0, inactive and out of the scene; only its mesh named
//   "body" casts a shadow. Speed 20 until SetSpeed.
// - Start(n) puts it on path n (host.Path(n)), in the scene, walking from
//   distance 0, not fed, not knocked, dropping no coin. When there is no
//   path n it traces an error and changes nothing.
// - SetSpeed(s): s units per second, animation at trunc(s × 4) fps.
// - Update(dt) walks dt × speed along the path; once past the path's end the
//   ant turns inactive and leaves the scene.
// - KnockOver() while not in the air plays "Sounds\hit.wav" and throws the
//   ant up (vertical speed 50, gravity 90); it blinks 200 units below the
//   ground on odd tenths of a second until it lands. In the air it is
//   ignored.
// - The heading turns the model's +x along the walking direction d:
//   acos(d.x / |d|), negated when d.z > 0 (so (0, 0, 1) gives -pi/2). Where
//   the path gives no direction the heading stays as it was.
// - Forward() is (1, 0, 0) turned by the heading, in the ground plane.
#pragma once

#include <memory>

#include "game/actors/PathWalker.h"
#include "scene/Vector3.h"

class ActorHost;
class AntPath;
class GameModel;

class Ant {
public:
    Ant(ActorHost& host, int pathNumber);
    virtual ~Ant();
    Ant(const Ant&) = delete;
    Ant& operator=(const Ant&) = delete;

    void Start(int pathNumber);
    void SetSpeed(float s);
    void SetDropsCoin() { dropsCoin = true; }
    void Update(float dt);
    void KnockOver();

    bool IsActive() const { return active; }
    bool IsFed() const { return fed; }
    void SetFed() { fed = true; }
    bool DropsCoin() const { return dropsCoin; }
    bool IsKnocked() const { return knocked; }
    float Distance() const { return distance; }
    float Heading() const { return walker.Heading(); }
    float Speed() const { return speed; }
    float Height() const { return height; }
    const AntPath* Path() const { return path; }
    Vector3 Forward() const { return walker.Forward(); }
    GameModel& Model() { return *model; }
    const GameModel& Model() const { return *model; }

private:
    ActorHost& host;
    std::unique_ptr<GameModel> model;
    PathWalker walker;
    const AntPath* path = nullptr;
    float distance = 0.0f;
    bool active = false;
    bool fed = false;
    bool knocked = false;
    float knockTimer = 0.0f;
    float verticalSpeed = 0.0f;
    float height = 0.0f;
    float speed = 20.0f;
    bool dropsCoin = false;
    int hitSound = -1;
};
