// PathWalker: how everything that goes along an ant path (the ants, the
// beetles, the butterfly) is placed on it each frame. Their models are built
// facing +x about their origin; the walker keeps the turn about the vertical
// axis that is baked into the meshes (the heading), and each frame turns the
// model back, brings it to the origin for its animation (the keyframe tracks
// are in model space), then places it and turns it to face along the path,
// all inside one batch so each mesh and its shadow are brought up to date
// once. How far along the path the actor is, how high it stands, which way
// it faces and when it leaves stay the actor's own rules.
//
// Contract:
// - HeadingAlong(d, previous) is the turn that points +x along d:
//   acos(d.x / |d|), negated when d.z > 0 (so (0, 0, 1) gives -pi/2); a zero
//   d gives `previous`.
// - Step(dt, path, distance, height, facing) animates the model by dt, puts
//   it at the path's place at `distance` with y = height, turns it along the
//   path's direction there (against it for Facing::Backwards; where the path
//   gives no direction the heading stays) and ends the batch with a shadow
//   refresh. It returns the path's answer: false off the path (before its
//   start, past its end, or a path of fewer than two points).
// - StandAt(p), outside a frame: the model back to heading 0 and at p.
// - Leave(): the model out of the scene and back to heading 0 at the origin,
//   without a shadow refresh.
// - Forward() is (1, 0, 0) turned by the heading, in the ground plane.
// - ShadowFromBodyOnly(model): only the meshes whose name contains "body"
//   cast a shadow (legs are too thin to be worth a shadow volume each);
//   it sets the switches alone (a body's edge table is built when a volume
//   first needs it). CastsFromBody is that rule, for the model's
//   constructor, so that the legs never get an edge table.
#pragma once

#include "scene/Vector3.h"

class AntPath;
class GameModel;
class RenderMesh;

class PathWalker {
public:
    enum class Facing { Forwards, Backwards };

    explicit PathWalker(GameModel& walkerModel) : model(walkerModel) {}
    PathWalker(const PathWalker&) = delete;
    PathWalker& operator=(const PathWalker&) = delete;

    bool Step(float dt, const AntPath& path, float distance, float height, Facing facing = Facing::Forwards);
    void StandAt(const Vector3& p);
    void Leave();

    float Heading() const { return heading; }
    Vector3 Forward() const;

    static float HeadingAlong(const Vector3& d, float previous);
    static void ShadowFromBodyOnly(GameModel& model);
    static bool CastsFromBody(const RenderMesh& mesh);

private:
    GameModel& model;
    float heading = 0.0f;
};
