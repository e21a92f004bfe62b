// ActorHost: what an actor of a level (ant, enemy, projectile, bonus object,
// popup) may reach of its level. The level implements it; an actor is
// handed its host at construction and keeps it for its life.
//
// Contract:
// - Scene() is where the actor's models are drawn (may be null: nothing is
//   drawn); SceneLights() its lights (may be null); ViewCamera() the
//   level's camera (may be null).
// - ShadowsOn() is the player's shadow option, read once per level.
// - LoadSound(name) gives a sound id (<= 0 when there is none, and
//   PlaySound ignores it); PlaySound plays it at full loudness.
// - AddScore(points) adds to the game's score and its counter shows it;
//   AddLife gives one more life (the lives counter follows); AddFed and
//   AddHit count toward the level's requirements.
// - AddPopup shows a score popup for points made at position; AddBonus
//   appends a popping coin-like bonus object to the level and returns it
//   (null when it could not be made).
// - CollectBonusNear hits every bonus object whose model touches the
//   sphere; true when at least one was collected (removed) by it.
// - The ant queries look at active ants only, the enemy query at active
//   enemies, in slot order; they return the first match or null.
// - Dust(), Sparks(), Clouds() are the shared particle managers for landing
//   dust, score sparks and hit clouds (may be null: nothing is emitted).
// - Path(n) is ant path n, null outside 0..39.
// - Models() keeps the spare projectile meshes of the level (may be null:
//   every projectile makes and deletes its own copy).
#pragma once

class Ant;
class AntPath;
class BonusObject;
class Camera;
class Enemy;
class GameModel;
class LightList;
class ModelPool;
class ModelScene;
class ParticleRenderer;
class Vector3;

class ActorHost {
public:
    virtual ModelScene* Scene() = 0;
    virtual LightList* SceneLights() = 0;
    virtual Camera* ViewCamera() = 0;
    virtual bool ShadowsOn() const = 0;

    virtual int LoadSound(const char* fileName) = 0;
    virtual void PlaySound(int id) = 0;

    virtual void AddScore(int points) = 0;
    virtual void AddLife() = 0;
    virtual void AddFed() = 0;
    virtual void AddHit() = 0;
    virtual void AddPopup(const Vector3& position, int value) = 0;
    virtual BonusObject* AddBonus(const Vector3& position, const Vector3& direction, int value,
                                  const char* meshFile) = 0;
    virtual bool CollectBonusNear(const Vector3& point, float radius) = 0;

    virtual Ant* AntOnSegment(const Vector3& start, const Vector3& end, float radius) = 0;
    virtual Ant* AntNear(const Vector3& point, float radius) = 0;
    virtual Ant* AntTouching(const GameModel& model) = 0;
    virtual Enemy* EnemyNear(const Vector3& point, float radius) = 0;
    virtual bool SceneryOnSegment(const Vector3& start, const Vector3& end, float radius) = 0;

    virtual void StartPathDisplay() = 0;
    virtual void StartSlowMotion() = 0;

    virtual ParticleRenderer* Dust() = 0;
    virtual ParticleRenderer* Sparks() = 0;
    virtual ParticleRenderer* Clouds() = 0;
    virtual const AntPath* Path(int n) = 0;
    virtual ModelPool* Models() = 0;

protected:
    ~ActorHost() = default;
};
