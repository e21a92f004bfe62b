// Enemy: a beetle that walks an ant's path backwards, from its last point to
// its first, knocking over every ant it touches, until a rock stuns it: it
// stops, blinks for a second, leaves, and the level counts a hit. The level
// keeps four and reuses them.
//
// Contract:
// - A new enemy ("Data\en1.3ds", 19 frames at 45 fps, speed 15) stands at
//   the first point of path 0, inactive and out of the scene; only its mesh
//   named "body" casts a shadow.
// - Start(n) puts it at the last point of path n, in the scene, walking back,
//   not stunned. When there is no path n it traces an error and changes
//   nothing.
// - Update(dt): walks back dt × 15, faces backwards along the path, knocks
//   over the first active ant whose model touches its own (not while
//   stunned); past the path's first point, or 1 s after being stunned, it
//   turns inactive and leaves the scene. Stunned it blinks 200 units below
//   the ground on odd fifteenths of a second.
// - Hit(): a rock hit; the first one stuns it, plays "Sounds\hit2.wav" and
//   counts one hit with the host; later ones change nothing.
#pragma once

#include <memory>

#include "game/actors/PathWalker.h"

class ActorHost;
class AntPath;
class GameModel;

class Enemy {
public:
    Enemy(ActorHost& host, int pathNumber);
    virtual ~Enemy();
    Enemy(const Enemy&) = delete;
    Enemy& operator=(const Enemy&) = delete;

    void Start(int pathNumber);
    void Update(float dt);
    void Hit();

    bool IsActive() const { return active; }
    bool IsStunned() const { return stunned; }
    float Distance() const { return distance; }
    // Walking speed in units per second (it walks back, towards distance 0).
    float Speed() const { return speed; }
    float Heading() const { return walker.Heading(); }
    const AntPath* Path() const { return path; }
    GameModel& Model() { return *model; }
    const GameModel& Model() const { return *model; }

private:
    ActorHost& host;
    std::unique_ptr<GameModel> model;
    PathWalker walker;
    const AntPath* path = nullptr;
    float distance = 0.0f;
    bool active = false;
    float speed = 15.0f;
    bool stunned = false;
    float stunTimer = 0.0f;
    int hitSound = -1;
};
