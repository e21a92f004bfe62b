// Projectile: a thrown piece of food or a rock. It flies from the aim point
// along the line from the camera, tumbling, down to the ground height 2;
// food bounces off ants and enemies, lands, and is picked up by the first
// ant that comes within 3 units (the ant is fed: 25 points, a popup, maybe
// a coin); rocks knock ants over, stun enemies, collect bonus objects and
// stop at scenery.
//
// Contract:
// - Construction copies the shared food or rock mesh ("Data\food.3ds",
//   "Data\rock.3ds", loaded once for the run), turns it at random, puts it
//   at start in the host's scene (casting a shadow exactly when the host's
//   shadows are on) and plays "Sounds\throw1.wav". When a model file cannot
//   be read (one trace line for the run) its projectiles fly without a mesh.
// - Update(dt) is one frame (speeds 220 food, 190 rock); every ground
//   contact starts a dust burst in the host's dust manager, which owns it
//   from then on (the projectile keeps no pointer to it). Update on a done
//   projectile does nothing.
// - Food lying unclaimed disappears after 5 s, a rock 0.1 s after landing;
//   carried food follows its ant 4 units above it and is done when the ant
//   leaves. IsDone() is final: the level deletes the projectile then.
// - The mesh comes from the host's model pool (a spare of an earlier throw
//   of the kind, standing as a fresh copy would) when the host has one; the
//   destructor takes it out of the scene and gives it back to the pool, or
//   deletes it without a pool.
// - Shape(kind) is the shared mesh every projectile of that kind copies
//   (loading both on the first call), null when its file cannot be read; a
//   level loads its picture before play.
// - A projectile's own block is recycled (core/Recycled.h): a throw in
//   steady play makes nothing.
#pragma once

#include <memory>

#include "core/Recycled.h"
#include "scene/Vector3.h"

class ActorHost;
class Ant;
class RenderMesh;

enum class FoodKind : int { Food = 1, Rock = 2 };

class Projectile : public Recycled<Projectile> {
public:
    // Flight speeds in units per second, and the height every piece comes
    // down to; the scripted player leads its throws by them.
    static constexpr float kFoodSpeed = 220.0f;
    static constexpr float kRockSpeed = 190.0f;
    static constexpr float kGroundHeight = 2.0f;

    static const RenderMesh* Shape(FoodKind kind);

    Projectile(ActorHost& host, FoodKind kind, const Vector3& start, const Vector3& direction);
    virtual ~Projectile();
    Projectile(const Projectile&) = delete;
    Projectile& operator=(const Projectile&) = delete;

    void Update(float dt);
    bool IsDone() const { return done; }

    FoodKind Kind() const { return kind; }
    const Vector3& Position() const { return position; }
    const Vector3& Direction() const { return direction; }
    bool IsLanded() const { return landed; }
    bool IsBouncing() const { return bouncing; }
    const Ant* Carrier() const { return carrier; }
    RenderMesh* Mesh() const { return mesh.get(); }

private:
    void UpdateInFlight(float dt);
    void UpdateOnGround(float dt);
    // Back into the air with upwardSpeed, keeping `keep` of the horizontal
    // direction.
    void Bounce(float upwardSpeed, float keep);
    // Moves position and mesh by d, shadows following when they are on.
    void MoveBy(const Vector3& d);
    void StartDust();

    ActorHost& host;
    std::unique_ptr<RenderMesh> mesh;
    FoodKind kind;
    Vector3 position;
    Vector3 direction;
    Vector3 spinAxis;
    float spinAngle = 0.0f;
    bool landed = false;
    float groundTimer = 0.0f;
    bool done = false;
    float verticalSpeed = 0.0f;
    bool bouncing = false;
    Ant* carrier = nullptr;
};
