// A level stand-in for actor tests: a scene that records what models ask of
// it, counters for what actors report, and the ant, enemy and scenery lists
// the queries look at (filled by the test).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/GameModel.h"
#include "game/actors/ActorHost.h"
#include "game/actors/Ant.h"
#include "game/actors/BonusObject.h"
#include "game/actors/Enemy.h"
#include "game/actors/ModelPool.h"
#include "game/rules/AntPath.h"
#include "render/ParticleRenderer.h"
#include "scene/Camera.h"
#include "scene/LightList.h"
#include "scene/MeshObject.h"
#include "scene/ModelScene.h"

// Keeps plain pointers and owns no mesh. A mesh added twice is listed twice, so a test that counts
// objects notices a double add.
class RecordingModelScene : public ModelScene {
public:
    void AddDynamicObject(MeshObject* mesh) override { objects.push_back(mesh); }
    // Drops the first entry only, and a mesh that is not listed is ignored.
    void RemoveObject(MeshObject* mesh) override {
        auto it = std::find(objects.begin(), objects.end(), mesh);
        if (it != objects.end()) objects.erase(it);
    }
    // Only notes the request; no shadow is built.
    void RebuildObjectShadows(MeshObject* mesh) override { rebuilt.push_back(mesh); }
    bool Holds(const MeshObject* mesh) const {
        return std::find(objects.begin(), objects.end(), mesh) != objects.end();
    }

    std::vector<MeshObject*> objects;
    std::vector<MeshObject*> rebuilt;
};

// Answers the queries from public lists and records the reports in public counters, so a test can
// set up and inspect both directly. The ants, enemies and scenery belong to the test and must
// outlive their use here.
class FakeActorHost : public ActorHost {
public:
    ModelScene* Scene() override { return &scene; }
    LightList* SceneLights() override { return &lights; }
    Camera* ViewCamera() override { return &camera; }
    bool ShadowsOn() const override { return shadows; }

    // Ids count from 1, which leaves 0 free to mean no sound. Loading a name again gives a new id,
    // but TimesPlayed counts by name and so adds them up.
    int LoadSound(const char* fileName) override {
        sounds.emplace_back(fileName);
        return int(sounds.size());
    }
    void PlaySound(int id) override {
        // Id 1 plays sounds[0]; 0, negative ids and ids beyond the last loaded sound are ignored.
        if (id > 0 && id <= int(sounds.size())) played.push_back(sounds[size_t(id - 1)]);
    }
    int TimesPlayed(const std::string& name) const { return int(std::count(played.begin(), played.end(), name)); }

    void AddScore(int points) override { score += points; }
    void AddLife() override { ++lives; }
    void AddFed() override { ++fed; }
    void AddHit() override { ++hits; }
    void AddPopup(const Vector3& position, int value) override {
        popupPositions.push_back(position);
        popupValues.push_back(value);
    }
    // The host owns the object. The returned pointer survives growth of the list, since only the
    // unique_ptrs move, but not a collection that erases the object.
    BonusObject* AddBonus(const Vector3& position, const Vector3& direction, int value,
                          const char* meshFile) override {
        bonuses.push_back(std::make_unique<BonusObject>(*this, value, position, direction, meshFile, true));
        return bonuses.back().get();
    }
    // Collects every object in reach, not just the first. collectCalls goes up even when nothing
    // is found.
    bool CollectBonusNear(const Vector3& point, float radius) override {
        ++collectCalls;
        bool collected = false;
        size_t count = bonuses.size();  // objects added by the hits are not walked
        // The index moves on only when nothing was erased. With three objects and the middle one
        // taken, i stays 1, count drops to 2 and the former third object is looked at next. An
        // index also stays usable if a hit adds objects and the vector reallocates, where an
        // iterator would not.
        for (size_t i = 0; i < count;) {
            // Hit is called only on objects the sphere touches; one that returns false stays in
            // the list and does not count as collected.
            if (bonuses[i]->Model().SphereTouches(point, radius) && bonuses[i]->Hit()) {
                bonuses.erase(bonuses.begin() + long(i));
                --count;
                collected = true;
            } else {
                ++i;
            }
        }
        return collected;
    }

    // The first active ant in list order wins, not the one closest to the start; the other ant and
    // enemy queries choose the same way.
    Ant* AntOnSegment(const Vector3& start, const Vector3& end, float radius) override {
        for (Ant* ant : ants)
            if (ant->IsActive() && ant->Model().SegmentHits(start, end, radius)) return ant;
        return nullptr;
    }
    Ant* AntNear(const Vector3& point, float radius) override {
        for (Ant* ant : ants)
            if (ant->IsActive() && ant->Model().SphereTouches(point, radius)) return ant;
        return nullptr;
    }
    Ant* AntTouching(const GameModel& model) override {
        for (Ant* ant : ants)
            if (ant->IsActive() && ant->Model().Touches(model)) return ant;
        return nullptr;
    }
    Enemy* EnemyNear(const Vector3& point, float radius) override {
        for (Enemy* enemy : enemies)
            if (enemy->IsActive() && enemy->Model().SphereTouches(point, radius)) return enemy;
        return nullptr;
    }
    // Scenery has no active state, so each listed model counts.
    bool SceneryOnSegment(const Vector3& start, const Vector3& end, float radius) override {
        for (GameModel* model : scenery)
            if (model->SegmentHits(start, end, radius)) return true;
        return false;
    }

    void StartPathDisplay() override { ++pathDisplayStarts; }
    void StartSlowMotion() override { ++slowMotionStarts; }

    ParticleRenderer* Dust() override { return &dust; }
    ParticleRenderer* Sparks() override { return &sparks; }
    ParticleRenderer* Clouds() override { return &clouds; }
    // Paths of the game's set (the test builds it), or the test's own.
    ModelPool* Models() override { return withPool ? &pool : nullptr; }
    // One path of the test's own replaces the whole game set: with two in ownPaths, n = 2 gives
    // null instead of a game path.
    const AntPath* Path(int n) override {
        if (!ownPaths.empty()) return n >= 0 && n < int(ownPaths.size()) ? &ownPaths[size_t(n)] : nullptr;
        return GetAntPathSet()->Path(n);
    }

    RecordingModelScene scene;
    ModelPool pool;
    // Set to false to make Models() return null, for actors that have to work without a pool.
    bool withPool = true;
    LightList lights;
    Camera camera;
    bool shadows = true;
    std::vector<std::string> sounds;
    std::vector<std::string> played;
    int score = 0, lives = 0, fed = 0, hits = 0;
    std::vector<Vector3> popupPositions;
    std::vector<int> popupValues;
    // Declared after scene and pool, so it is destroyed before them and the objects' models can
    // still leave the scene.
    std::vector<std::unique_ptr<BonusObject>> bonuses;
    int collectCalls = 0;
    std::vector<Ant*> ants;
    std::vector<Enemy*> enemies;
    std::vector<GameModel*> scenery;
    int pathDisplayStarts = 0;
    int slowMotionStarts = 0;
    ParticleRenderer dust, sparks, clouds;
    // Path hands out addresses of these elements, so fill the list before an actor starts; later
    // growth would leave those pointers dangling.
    std::vector<AntPath> ownPaths;
};
