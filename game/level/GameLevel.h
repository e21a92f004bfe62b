// GameLevel: one level in play. It owns the level's scene and camera, its
// random stream, the six ant slots, the four enemy slots, the butterfly,
// the scenery, the thrown projectiles, the popups, the bonus objects, the
// release meter, the outcome screen, the snow and the two timed power-up
// effects; and it is the host its actors reach the level through.
//
// Contract (what the game manager, the Hud and the actors rely on):
// - GameLevel(n) builds level n: the scene named by record n of
//   "Data\levels.bck" with its lightmaps and camera, then the layout of
//   record n of "Data\levels.dat" (game/rules/LevelLayout.h). A missing
//   table is the fatal error "GameLevel" / "File is missing" / its name; a
//   scene or model that cannot be read leaves its part empty (trace lines),
//   and the level still plays.
// - Restart() lays the same level out again after a loss: same scenery,
//   schedule, enemies and bonus objects; counts, food, clocks and effects
//   back to their start.
// - Update(dt) is frozen while the Hud shows the level-start banner. Ants
//   leave on the schedule (at most six at once, at most four enemies), the
//   level ends when the last ant has left and no ant or enemy is active,
//   and shows its outcome screen; OutcomeReady() 1.5 s later, Won() when the
//   fed and hit requirements were both met.
// - HandleInput() reads the mouse through the game manager: the left button
//   throws food (every 0.5 s, while food is left), the right one rocks
//   (every 0.5 s); holding O meets the requirements.
// - SceneKind(n) is 1..5 by the first of "lev01".."lev05" in level n's scene
//   file name (1 when none); a missing "Data\levels.bck" is a fatal error.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "game/Level.h"
#include "game/LevelRecord.h"
#include "game/actors/ActorHost.h"
#include "game/actors/ModelPool.h"
#include "game/rules/LevelLayout.h"
#include "game/rules/RandomTable.h"
#include "scene/Camera.h"

class Ant;
class BonusObject;
class Butterfly;
class Enemy;
class GameModel;
class NumberDisplay;
class ParticleRenderer;
class Projectile;
class ScorePopup;
class Texture;
class VorelScene;

class GameLevel : public Level, public ActorHost {
public:
    static constexpr int kAntSlots = 6;
    static constexpr int kEnemySlots = 4;
    static constexpr int kOutcomeSlots = 8;
    static constexpr int kMeterSlots = 6;
    static constexpr float kPathDisplaySeconds = 12.0f;
    static constexpr float kSlowMotionSeconds = 6.0f;
    // A throw starts on a plane kAimDistance in front of the eye, across
    // 2 kAimHalfHeight units of height (times the aspect ratio of width), and
    // the same button throws again once kThrowCooldown seconds have passed.
    static constexpr float kAimDistance = 20.0f;
    static constexpr float kAimHalfHeight = 10.0f;
    static constexpr float kThrowCooldown = 0.5f;

    explicit GameLevel(int levelNumber);
    ~GameLevel() override;
    GameLevel(const GameLevel&) = delete;
    GameLevel& operator=(const GameLevel&) = delete;

    // Level
    void Restart() override;
    void Update(float dt) override;
    void Draw() override;
    void HandleInput() override;
    bool OutcomeReady() const override { return over && outcomeTimer >= 1.5f; }
    bool Won() const override { return over && WonCheck(); }
    int AntCount() const override { return antCount; }
    int RequiredFed() const override { return record.requiredFed; }
    int RequiredHits() const override { return record.requiredHits; }
    int FoodLeft() const override { return foodLeft; }

    // ActorHost
    ModelScene* Scene() override;
    LightList* SceneLights() override;
    Camera* ViewCamera() override { return &camera; }
    bool ShadowsOn() const override { return shadows; }
    int LoadSound(const char* fileName) override;
    void PlaySound(int id) override;
    void AddScore(int points) override;
    void AddLife() override;
    void AddFed() override { ++fed; }
    void AddHit() override { ++hits; }
    void AddPopup(const Vector3& position, int value) override;
    BonusObject* AddBonus(const Vector3& position, const Vector3& direction, int value,
                          const char* meshFile) override;
    bool CollectBonusNear(const Vector3& point, float radius) override;
    Ant* AntOnSegment(const Vector3& start, const Vector3& end, float radius) override;
    Ant* AntNear(const Vector3& point, float radius) override;
    Ant* AntTouching(const GameModel& model) override;
    Enemy* EnemyNear(const Vector3& point, float radius) override;
    bool SceneryOnSegment(const Vector3& start, const Vector3& end, float radius) override;
    void StartPathDisplay() override;
    void StartSlowMotion() override;
    ParticleRenderer* Dust() override;
    ParticleRenderer* Sparks() override;
    ParticleRenderer* Clouds() override;
    const AntPath* Path(int n) override;
    ModelPool* Models() override { return &models; }

    void ConsumeFood();
    // Deletes a finished bonus object, keeping a coin's model for the next.
    void RetireBonus(std::list<std::unique_ptr<BonusObject>>::iterator at);
    static int SceneKind(int levelNumber);

    // For tests, the scripted player and the benchmarks.
    VorelScene* GetScene() const { return scene.get(); }
    const Camera& GetCamera() const { return camera; }
    int LevelNumber() const { return levelNumber; }
    const LevelRecord& Record() const { return record; }
    const LevelLayout& Layout() const { return layout; }
    int Fed() const { return fed; }
    int Hits() const { return hits; }
    int Throws() const { return throws; }
    int NextAnt() const { return nextAnt; }
    bool IsOver() const { return over; }
    float LevelTime() const { return levelTime; }
    float OutcomeTimer() const { return outcomeTimer; }
    bool PathDisplayOn() const { return pathDisplay; }
    float PathDisplayLeft() const { return pathDisplayLeft; }
    bool SlowMotionOn() const { return slowMotion; }
    float SlowMotionLeft() const { return slowMotionLeft; }
    const Ant* AntSlot(int i) const;
    const Enemy* EnemySlot(int i) const;
    const Butterfly* GetButterfly() const { return butterfly.get(); }
    const std::list<std::unique_ptr<GameModel>>& Scenery() const { return scenery; }
    const std::list<std::unique_ptr<Projectile>>& Projectiles() const { return projectiles; }
    const std::list<std::unique_ptr<ScorePopup>>& Popups() const { return popups; }
    const std::list<std::unique_ptr<BonusObject>>& Bonuses() const { return bonusObjects; }
    const ParticleRenderer* Snow() const { return snow.get(); }
    int OutcomeSprite(int slot) const { return slot >= 0 && slot < kOutcomeSlots ? outcomeSprites[slot] : -1; }
    int MeterSprite(int slot) const { return slot >= 0 && slot < kMeterSlots ? meterSprites[slot] : -1; }
    // The outcome screen's wasted percentage and bonus (once shown).
    int WastedPercent() const { return wastedPercent; }
    int WasteBonus() const { return wasteBonus; }
    // The aim of a throw at cursor (x, y) in screen fractions.
    void AimAt(float x, float y, Vector3& start, Vector3& direction) const;

private:
    void Generate(bool restart);
    void CreateSnow();
    void LoadActorTextures();
    // Has the pictures LoadActorTextures loads without a model decoded on
    // the workers once the scene is loaded (its pictures decode first).
    static void PrefetchPlayPictures();
    void FrameStep(float dt);
    void ReleaseStep();
    void DrawReleaseMeter(bool atRelease);
    void RemoveReleaseMeter();
    void ShowOutcome();
    void ShowWastedLine();
    void RemoveOutcome();
    void DrawPathDisplay();
    bool WonCheck() const { return fed >= record.requiredFed && hits >= record.requiredHits; }

    int levelNumber = 0;
    LevelRecord record;
    LevelLayout layout;
    RandomTable random;
    Camera camera;
    std::unique_ptr<VorelScene> scene;
    bool shadows = false;
    // Before the projectiles, which give their meshes back to it; emptied
    // before the scene goes, its spares holding views of that scene.
    ModelPool models;

    std::list<std::unique_ptr<GameModel>> scenery;
    std::list<std::unique_ptr<Projectile>> projectiles;
    std::list<std::unique_ptr<ScorePopup>> popups;
    std::list<std::unique_ptr<BonusObject>> bonusObjects;
    // The list nodes of items already deleted, empty, for the next items:
    // a throw, a popup or a coin in steady play takes one instead of a new
    // node.
    std::list<std::unique_ptr<Projectile>> spareProjectileNodes;
    std::list<std::unique_ptr<ScorePopup>> sparePopupNodes;
    std::list<std::unique_ptr<BonusObject>> spareBonusNodes;
    // The models of finished coins, renewed, for the next coins (emptied
    // before the scene goes: they hold views of it).
    std::vector<std::unique_ptr<GameModel>> spareCoinModels;
    static constexpr size_t kSpareCoins = 8;
    std::unique_ptr<Ant> ants[kAntSlots];
    std::unique_ptr<Enemy> enemies[kEnemySlots];
    std::unique_ptr<Butterfly> butterfly;

    float levelTime = 0.0f;
    int antCount = 0;
    int nextAnt = 0;
    int fed = 0;
    int hits = 0;
    int throws = 0;
    bool over = false;
    bool wastedShown = false;
    int foodLeft = 0;
    float antSpeed = 0.0f;
    int outcomeSprites[kOutcomeSlots];
    float outcomeTimer = 0.0f;
    std::unique_ptr<NumberDisplay> outcomeNumbers[kOutcomeSlots];
    int wastedPercent = 0;
    int wasteBonus = 0;
    float foodCooldown = 0.0f;
    float rockCooldown = 0.0f;
    int meterSprites[kMeterSlots];
    bool pathDisplay = false;
    float pathDisplayLeft = 0.0f;
    Texture* sparkTexture = nullptr;
    bool slowMotion = false;
    float slowMotionLeft = 0.0f;
    std::unique_ptr<ParticleRenderer> snow;
};

// The game's level factory for the game manager.
std::unique_ptr<Level> MakeGameLevel(int levelNumber);
