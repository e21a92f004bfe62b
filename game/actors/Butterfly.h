// Butterfly: scenery in motion. It waits far off the field (300, 0, 300) in
// the scene until the level starts updating it, then flies its path 30 units
// above the ground at 15 units per second, and on past the end along the
// last segment. It takes part in no collision.
//
// Contract: "Data\butterfly1.3ds", 30 frames at 120 fps. The destructor takes
// the model out of the scene. Without a path (host.Path(n) null) it stays
// where it waits.
#pragma once

#include <memory>

#include "game/actors/PathWalker.h"

class ActorHost;
class AntPath;
class GameModel;

class Butterfly {
public:
    Butterfly(ActorHost& host, int pathNumber);
    virtual ~Butterfly();
    Butterfly(const Butterfly&) = delete;
    Butterfly& operator=(const Butterfly&) = delete;

    void Update(float dt);

    float Distance() const { return distance; }
    const AntPath* Path() const { return path; }
    GameModel& Model() { return *model; }

private:
    std::unique_ptr<GameModel> model;
    PathWalker walker;
    const AntPath* path = nullptr;
    float distance = 0.0f;
};
