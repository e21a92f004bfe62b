// The level: creation, the frame step, the release schedule and meter, the
// outcome screen, the queries its actors ask and its drawing. The layout
// itself comes from the rules library (LevelLayout); LevelGenerate.cpp turns
// it into models.
#include "game/level/GameLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <memory>

#include "audio/SoundManager.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameManager.h"
#include "game/GameModel.h"
#include "game/Hud.h"
#include "game/NumberDisplay.h"
#include "game/OverlayManager.h"
#include "game/actors/Ant.h"
#include "game/actors/BonusObject.h"
#include "game/actors/Butterfly.h"
#include "game/actors/Enemy.h"
#include "game/actors/Projectile.h"
#include "game/actors/ScorePopup.h"
#include "game/level/LevelEffects.h"
#include "game/rules/AntPath.h"
#include "input/InputManager.h"
#include "platform/Timing.h"
#include "render/FacingSquare.h"
#include "render/ParticleRenderer.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/TextureManager.h"
#include "render/VorelScene.h"
#include "render/VorelViewDXTextured1.h"

namespace {

// Compared with the straight distance from a path's first point to its last, not with its walked
// length: a long path that curls back to within 50 units of its start gets no enemy.
constexpr float kEnemyPathMinimum = 50.0f;

OverlayManager* Overlay() { return GetGameManager()->Overlay(); }

void RemoveSprite(int& id) {
    // Ids of zero and below mean no sprite. Writing -1 back through the reference makes a second
    // removal of the same slot harmless, so callers can clear whole arrays without knowing which
    // slots were filled.
    if (id > 0) Overlay()->RemoveSprite(id);
    id = -1;
}

int CreateSprite(float left, float top, float right, float bottom, const char* file, uint32_t colour) {
    OverlayManager* overlay = Overlay();
    int id = overlay->CreateSprite(left, top, right, bottom, file);
    if (SceneObject* sprite = overlay->GetSprite(id)) sprite->SetColour(colour);
    return id;
}

template <typename Item>
using ItemList = std::list<std::unique_ptr<Item>>;

// Deletes the item at `at` as erase would (out of the list first, then
// deleted), keeping its node in spare for a later Append.
template <typename Item>
void Retire(ItemList<Item>& items, typename ItemList<Item>::iterator at, ItemList<Item>& spare) {
    // Splicing relinks the node without allocating, and iterators to the other items stay valid.
    // The item has left items by the time its destructor runs, so nothing called from there can
    // find it in the list. The reset leaves a null pointer in the node, so spare lists hold empty
    // nodes only.
    spare.splice(spare.end(), items, at);
    spare.back().reset();
}

// Appends item at the end of items, in a spare node when there is one.
template <typename Item>
void Append(ItemList<Item>& items, ItemList<Item>& spare, std::unique_ptr<Item> item) {
    if (spare.empty()) {
        items.push_back(std::move(item));
        return;
    }
    // The reused node holds null, so the assignment below deletes nothing.
    items.splice(items.end(), spare, spare.begin());
    items.back() = std::move(item);
}

// Walks a list, letting the visitor answer whether the item is done; done
// items are deleted. The next node is kept before the item is updated.
template <typename Item, typename Visit>
void UpdateAndPrune(ItemList<Item>& items, ItemList<Item>& spare, Visit visit) {
    for (auto it = items.begin(); it != items.end();) {
        // Retire moves the node into another list, where stepping on from it would walk the spares
        // instead. An item appended while the last one is being visited waits for the next frame,
        // because next is already the end by then.
        auto next = std::next(it);
        if (visit(**it)) Retire(items, it, spare);
        it = next;
    }
}

}  // namespace

std::unique_ptr<Level> MakeGameLevel(int levelNumber) { return std::make_unique<GameLevel>(levelNumber); }

GameLevel::GameLevel(int n) : levelNumber(n), random(0) {
    TraceTo("tracegame.txt", 0, "BEGIN - Creating Level.");
    const uint32_t started = platform::TickCount();
    // RemoveSprite skips -1, so both arrays can be cleared before any sprite has been made.
    for (int& id : outcomeSprites) id = -1;
    for (int& id : meterSprites) id = -1;
    // More coins than are ever out at once.
    spareCoinModels.reserve(16);

    scene = std::make_unique<VorelScene>();
    scene->SetAmbient(0x55555555);
    scene->SetCamera(&camera);

    SceneRecord sceneRecord = LoadSceneRecord(levelNumber);
    // A scene that fails to load is traced and not fatal: construction goes on with the scene
    // object as it is.
    if (!scene->Load(sceneRecord.sceneName, 1.0f))
        TraceError("GameLevel: level %d: the scene \"%s\" could not be loaded; the level plays without it",
                   levelNumber, sceneRecord.sceneName);
    shadows = GetSettings()->Shadows();
    scene->GetSceneRenderer()->SetShadows(shadows);

    // The pictures play shows without a model decode while the level is laid
    // out, after the scene's own.
    PrefetchPlayPictures();
    sparkTexture = GetTextureManager()->Load("Data\\spark.bmp", false);
    over = false;

    Generate(false);
    GetTextureManager()->DropPrefetched();
    TraceTo("tracegame.txt", 0, "END - Creating Level (done in %d ms).", int(platform::TickCount() - started));
}

// Takes down everything that stands in the scene before the scene itself goes. The outcome's
// sprites and numbers are removed only when over is set, since ShowOutcome is what makes them.
GameLevel::~GameLevel() {
    GetHud()->ShowCounters(false);
    if (over) RemoveOutcome();
    for (auto& ant : ants) ant.reset();
    for (auto& enemy : enemies) enemy.reset();
    butterfly.reset();
    scenery.clear();
    // A projectile's destructor gives its mesh back to the pool, so the projectiles must go before
    // the pool is emptied; in the other order meshes would land in a pool already cleared.
    projectiles.clear();
    // The spares hold views of this scene: they go before it.
    models.Clear();
    popups.clear();
    bonusObjects.clear();
    spareCoinModels.clear();
    snow.reset();
    RemoveReleaseMeter();
    // The shared managers outlive the level; its camera does not.
    LevelEffects::AttachCamera(nullptr);
    scene.reset();
}

void GameLevel::Restart() { Generate(true); }

// --- frame -------------------------------------------------------------------

void GameLevel::Update(float dt) {
    // An active banner holds back everything below, the outcome's timer included.
    if (GetHud()->IsBannerActive()) return;
    if (!over) FrameStep(dt);
    // Tested again instead of using else, because FrameStep may have just ended the level; the
    // outcome's first second then starts counting in this same frame. Once over is set FrameStep
    // no longer runs, so actors and particles stand still behind the outcome. wastedShown keeps
    // the bonus from being paid again on later frames.
    if (over) {
        outcomeTimer += dt;
        if (outcomeTimer > 1.0f && !wastedShown) {
            wastedShown = true;
            ShowWastedLine();
        }
    }
}

// Advances play by one frame on two clocks: step, halved in slow motion, drives the level time,
// the throw cooldowns, ants, enemies and the butterfly, while dt drives the rest. Projectiles are
// updated before popups and bonus objects, so what a landing piece adds to those lists gets its
// first update in the same frame.
void GameLevel::FrameStep(float dt) {
    float step = dt;
    if (slowMotion) {
        // The remaining time is counted in unslowed dt. The frame that takes it below zero already
        // runs at full step. With dt = 0.02 the slowed step is 0.01, so a cooldown of a given
        // length takes twice as long to pass.
        slowMotionLeft -= dt;
        if (slowMotionLeft < 0.0f) slowMotion = false;
        if (slowMotion) step = dt * 0.5f;
    }
    levelTime += step;
    foodCooldown += step;
    rockCooldown += step;

    // Comes before the ants are walked, so an ant released now is updated and counted as active in
    // the same frame. After the walk, releasing the last ant on an empty field would meet the end
    // condition below at once.
    ReleaseStep();

    bool anyActive = false;
    for (auto& ant : ants)
        if (ant && ant->IsActive()) {
            ant->Update(step);
            // Set even if the update has just made the ant inactive, so the level ends at the
            // earliest on the following frame.
            anyActive = true;
        }
    for (auto& enemy : enemies)
        if (enemy && enemy->IsActive()) {
            enemy->Update(step);
            anyActive = true;
        }
    // The butterfly waits for a number of released ants, not for a time, and it does not set
    // anyActive, so it cannot hold the level open.
    if (butterfly && nextAnt >= layout.butterflyAfter) butterfly->Update(step);

    // From here on the full step: throws, popups and bonus objects never
    // slow down.
    UpdateAndPrune(projectiles, spareProjectileNodes, [dt](Projectile& p) {
        p.Update(dt);
        return p.IsDone();
    });
    UpdateAndPrune(popups, sparePopupNodes, [dt](ScorePopup& p) {
        p.Update(dt);
        return p.IsDone();
    });
    // Not done through UpdateAndPrune because a finished bonus object leaves by RetireBonus, which
    // may save its model first.
    for (auto it = bonusObjects.begin(); it != bonusObjects.end();) {
        auto next = std::next(it);
        (*it)->Update(dt);
        if ((*it)->IsDone()) RetireBonus(it);
        it = next;
    }

    // Ends the level when the whole schedule has been released and neither an ant nor an enemy was
    // active this frame. Pieces in flight, popups and coins still lying about do not delay it.
    if (!anyActive && nextAnt >= antCount) ShowOutcome();

    for (int i = 0; i < 3; ++i)
        if (ParticleRenderer* manager = LevelEffects::Existing(i)) manager->Update(dt);
    if (snow) snow->Update(dt * 1.2f);

    if (pathDisplay) {
        pathDisplayLeft -= dt;
        if (pathDisplayLeft < 0.0f) pathDisplay = false;
    }
}

// Releases at most one ant a frame. levelTime keeps running while all slots are taken, so several
// ants can fall due; they then leave one per frame as slots allow, in schedule order.
void GameLevel::ReleaseStep() {
    // The count is tested first because nextAnt equals antCount after the last release and must
    // not be used as an index then.
    if (nextAnt >= antCount || levelTime < layout.releaseTime[size_t(nextAnt)]) return;
    Ant* ant = nullptr;
    for (auto& slot : ants)
        if (slot && !slot->IsActive()) {
            ant = slot.get();
            break;
        }
    // All six walking: the ant waits, and leaves as soon as a slot frees.
    if (!ant) return;

    const int pathNumber = layout.antPath[size_t(nextAnt)];
    ant->Start(pathNumber);
    // Drawn before nextAnt is raised, so the meter sees the index of the ant now leaving: 0 for
    // the first and antCount - 1, a full column, for the last.
    DrawReleaseMeter(true);
    if (random.Next() > 0.5f) ant->SetDropsCoin();
    ant->SetSpeed(antSpeed);

    // The enemy gets this one chance. When no enemy slot is free, the path is missing or its ends
    // lie too close, the ant walks alone, and the enemy is not tried again because nextAnt moves
    // on.
    if (layout.withEnemy[size_t(nextAnt)]) {
        Enemy* enemy = nullptr;
        for (auto& slot : enemies)
            if (slot && !slot->IsActive()) {
                enemy = slot.get();
                break;
            }
        const AntPath* path = Path(pathNumber);
        if (enemy && path && (path->Point(path->PointCount() - 1) - path->Point(0)).Length() > kEnemyPathMinimum)
            enemy->Start(pathNumber);
    }
    ++nextAnt;
}

// --- release meter -------------------------------------------------------------

void GameLevel::RemoveReleaseMeter() {
    for (int& id : meterSprites) RemoveSprite(id);
}

void GameLevel::DrawReleaseMeter(bool atRelease) {
    // The column fills as the ants leave: empty before the first, full at the
    // last. A level of one ant has no steps between, so its column is full
    // from its release on.
    float fraction = 0.0f;
    // With 5 ants the third leaves at nextAnt = 2, giving 2 / 4 = 0.5. The test also keeps a
    // single ant from dividing by zero.
    if (antCount > 1)
        fraction = float(nextAnt) / float(antCount - 1);
    else if (atRelease || nextAnt >= antCount)
        fraction = antCount > 0 ? 1.0f : 0.0f;
    // Drawn after the last release, nextAnt equals antCount, and 5 / 4 would push the column out
    // of its frame.
    if (fraction > 1.0f) fraction = 1.0f;
    // Screen y grows downwards and the column's foot is fixed at 0.275. Fraction 0 puts the top
    // there too, for no height; 0.5 gives 0.21 and 1 gives 0.145.
    const float top = (1.0f - fraction) * 0.13f + 0.145f;
    struct Piece {
        float left, top, right, bottom;
        const char* file;
        uint32_t colour;
    };
    // The order matters, as the sprites are made and renewed in it: the three faint pieces of the
    // frame first, then the stronger filling over them. Only the last piece changes with the
    // fraction.
    const Piece pieces[5] = {
        {0.01f, 0.12f, 0.05f, 0.145f, "Data\\metter3.bmp", 0x5affffff},
        {0.01f, 0.275f, 0.05f, 0.30f, "Data\\metter1.bmp", 0x5affffff},
        {0.01f, 0.143f, 0.05f, 0.275f, "Data\\metter2.bmp", 0x5affffff},
        {0.015f, 0.275f, 0.045f, 0.29f, "Data\\metter1.bmp", 0xc8ffffff},
        {0.015f, top, 0.045f, 0.275f, "Data\\metter2.bmp", 0xc8ffffff},
    };
    // At a release the meter's sprites are there already: they go to the end
    // of the drawing order under new ids, as if made again, without making
    // anything mid-play.
    OverlayManager* overlay = Overlay();
    bool present = true;
    // All five must be there for the quick way. If even one is missing, the remaining ones are
    // removed and the whole set is made again, which keeps the drawing order intact.
    for (int i = 0; i < 5; ++i) present = present && overlay->GetSprite(meterSprites[i]) != nullptr;
    if (present) {
        for (int i = 0; i < 5; ++i)
            meterSprites[i] =
                overlay->RenewSprite(meterSprites[i], pieces[i].left, pieces[i].top, pieces[i].right, pieces[i].bottom);
        return;
    }
    RemoveReleaseMeter();
    for (int i = 0; i < 5; ++i)
        meterSprites[i] =
            CreateSprite(pieces[i].left, pieces[i].top, pieces[i].right, pieces[i].bottom, pieces[i].file, pieces[i].colour);
}

// --- outcome -------------------------------------------------------------------

void GameLevel::ShowOutcome() {
    // Stops FrameStep and HandleInput from the next call on, so the figures shown below stay as
    // they are.
    over = true;
    outcomeSprites[0] = CreateSprite(0.1f, 0.25f, 0.9f, 0.75f, "Data\\black.bmp", 0x32ffffff);
    outcomeSprites[1] = CreateSprite(0.1f, 0.28f, 0.39f, 0.63f, "Data\\menu-level.png", 0xffffffff);
    outcomeSprites[2] = CreateSprite(0.52f, 0.41f, 0.77f, 0.49f, "Data\\menu-level2.bmp", 0xffffffff);
    outcomeSprites[3] = CreateSprite(0.52f, 0.51f, 0.77f, 0.59f, "Data\\menu-level2.bmp", 0xffffffff);
    outcomeSprites[4] = CreateSprite(0.65f, 0.55f, 1.0f, 1.0f, "Data\\antlevel.png", 0xffffffff);
    const bool won = WonCheck();
    if (won)
        outcomeSprites[5] = CreateSprite(0.4f, 0.6f, 0.6f, 0.75f, "Data\\ok.bmp", 0xffffffff);
    else
        outcomeSprites[5] = CreateSprite(0.32f, 0.61f, 0.68f, 0.74f, "Data\\tryagain.bmp", 0xffffffff);
    // The left column shows what happened (ants, fed, hits), the right one what the level asks
    // for. Numbers 6 and 7 and sprite 6 are filled later by ShowWastedLine.
    outcomeNumbers[0] = std::make_unique<NumberDisplay>(antCount, 0.4f, 0.31f, 0.44f, 0.39f, false);
    outcomeNumbers[1] = std::make_unique<NumberDisplay>(fed, 0.4f, 0.41f, 0.44f, 0.49f, false);
    outcomeNumbers[2] = std::make_unique<NumberDisplay>(hits, 0.4f, 0.51f, 0.44f, 0.59f, false);
    outcomeNumbers[3] = std::make_unique<NumberDisplay>(record.requiredFed, 0.75f, 0.41f, 0.79f, 0.49f, false);
    outcomeNumbers[4] = std::make_unique<NumberDisplay>(record.requiredHits, 0.75f, 0.51f, 0.79f, 0.59f, false);
    PlaySound(LoadSound(won ? "Sounds\\winlevel.wav" : "Sounds\\loselevel.wav"));
    outcomeTimer = 0.0f;
}

void GameLevel::ShowWastedLine() {
    // With 8 throws and 6 fed, 2 × 100 / 8 = 25 percent is wasted and the bonus is (100 - 25) × 2
    // = 150. The division drops fractions: 1 wasted of 3 gives 33 and a bonus of 134. No throws at
    // all count as 100 percent wasted, which avoids dividing by zero and pays nothing.
    wastedPercent = throws <= 0 ? 100 : (throws - fed) * 100 / throws;
    // A piece that an already fed ant took away counts as eaten by nobody,
    // but more feedings than throws (the O key) must not give a bonus above
    // 200.
    if (wastedPercent < 0) wastedPercent = 0;
    wasteBonus = (100 - wastedPercent) * 2;
    outcomeSprites[6] = CreateSprite(0.55f, 0.26f, 0.77f, 0.41f, "Data\\wasted.bmp", 0xffffffff);
    outcomeNumbers[6] = std::make_unique<NumberDisplay>(wastedPercent, 0.79f, 0.265f, 0.82f, 0.31f, false);
    outcomeNumbers[7] = std::make_unique<NumberDisplay>(wasteBonus, 0.7f, 0.32f, 0.74f, 0.4f, false);
    // Paid whether the level was won or lost; only the share of food wasted decides.
    if (wasteBonus > 0) AddScore(wasteBonus);
    PlaySound(LoadSound("Sounds\\pop.wav"));
}

void GameLevel::RemoveOutcome() {
    // Works before the wasted line has appeared as well: its sprite slot still holds -1 and its
    // numbers are null, and both are passed over.
    for (int& id : outcomeSprites) RemoveSprite(id);
    for (auto& number : outcomeNumbers) number.reset();
}

// --- input ---------------------------------------------------------------------

void GameLevel::AimAt(float x, float y, Vector3& start, Vector3& direction) const {
    int width = 0;
    int height = 0;
    GetRenderer()->GetSize(width, height);
    // A window without height falls back to a square view instead of dividing by zero.
    const float aspect = height > 0 ? float(width) / float(height) : 1.0f;
    const Vector3 eye = camera.Position();
    // Maps the mouse, 0 to 1 from the top left corner, onto a rectangle kAimDistance in front of
    // the camera. The middle (0.5, 0.5) cancels both side terms and aims along the view; x = 1
    // shifts by the full half width, kAimHalfHeight × aspect; y is turned round because the screen
    // counts downwards.
    start = eye + camera.Look() * kAimDistance + camera.Right() * (kAimHalfHeight * aspect * (2.0f * x - 1.0f)) +
            camera.Up() * (kAimHalfHeight * (1.0f - 2.0f * y));
    // Not normalised: its length is the distance from the eye to the aim point, which is greater
    // towards the edges of the view.
    direction = start - eye;
}

void GameLevel::HandleInput() {
    if (over) return;
    // Sets both counts to exactly what the level requires, on each frame the key is held. Play
    // goes on until the ants are through; the outcome then reads these counts.
    if (GetInputManager()->IsKeyDown(KeyIndex::kO)) {
        fed = record.requiredFed;
        hits = record.requiredHits;
    }
    float x = 0.0f;
    float y = 0.0f;
    int left = 0;
    int right = 0;
    GetGameManager()->GetMouse(x, y, left, right);
    if (!left && !right) return;
    Vector3 start;
    Vector3 direction;
    AimAt(x, y, start, direction);
    // Food and rock have separate cooldowns, so holding both buttons can throw both in one frame
    // from the same aim. A press that comes too early or without food left changes nothing, and
    // the cooldown keeps growing. Only food has a supply and enters the throws behind the waste
    // figure.
    if (left && foodCooldown > kThrowCooldown && foodLeft > 0) {
        Append(projectiles, spareProjectileNodes, std::make_unique<Projectile>(*this, FoodKind::Food, start, direction));
        foodCooldown = 0.0f;
        ConsumeFood();
    }
    if (right && rockCooldown > kThrowCooldown) {
        Append(projectiles, spareProjectileNodes, std::make_unique<Projectile>(*this, FoodKind::Rock, start, direction));
        rockCooldown = 0.0f;
    }
}

// Does not check foodLeft itself; HandleInput calls it only with at least one piece left.
void GameLevel::ConsumeFood() {
    ++throws;
    --foodLeft;
    GetHud()->SetFood(foodLeft);
}

// --- drawing -------------------------------------------------------------------

void GameLevel::Draw() {
    // The scene goes first, since the path squares are added onto the colours already on screen
    // and would be painted over if they came before it.
    if (scene) scene->Draw();
    for (int i = 0; i < 3; ++i)
        if (ParticleRenderer* manager = LevelEffects::Existing(i)) manager->DrawParticles();
    for (auto& bonus : bonusObjects) bonus->DrawExtra();
    if (pathDisplay) DrawPathDisplay();
    if (snow) snow->DrawParticles();
}

void GameLevel::DrawPathDisplay() {
    const float t = pathDisplayLeft;
    float alpha = 50.0f;
    // Fades in while the time left runs from 12 to 11, stays at 50, and fades out over the last 4
    // seconds. At 11.5 the alpha is 0.5 × 50 = 25; at 4 it is 4 × 12.5 = 50, so the pieces join
    // without a jump. The clamp below keeps times outside 0 to 12 from spoiling the colour's top
    // byte.
    if (t > 11.0f)
        alpha = (12.0f - t) * 50.0f;
    else if (t < 4.0f)
        alpha = t * 12.5f;
    const uint32_t a = uint32_t(std::clamp(int(alpha), 0, 255));
    const uint32_t colour = (a << 24) | 0x00ffffff;

    Renderer* renderer = GetRenderer();
    // Overlapping squares must not hide each other, so they leave no depth behind and their light
    // adds up.
    renderer->SetZWrite(false);
    renderer->SetStageTexture(0, sparkTexture);
    renderer->SetBlend(true, BlendFactor::SrcAlpha, BlendFactor::One);

    const Vector3 r = camera.Right() * 2.0f;
    const Vector3 u = camera.Up() * 2.0f;
    VorelViewDXTextured1 batch;
    // Works per ant, not per path: two active ants on one path draw its squares twice, and these
    // look brighter there.
    for (auto& ant : ants) {
        if (!ant || !ant->IsActive() || !ant->Path()) continue;
        const AntPath& path = *ant->Path();
        for (int i = 0; i < path.PointCount(); ++i) {
            const Vector3 c = path.Point(i) + Vector3(0.0f, 2.0f, 0.0f);
            Vector3 corners[6];
            FacingSquare::Corners(c, r, u, corners);
            batch.AddTriangles(corners, FacingSquare::kU, FacingSquare::kV, 2, colour);
        }
    }
    // The batch has to be flushed while the blending, depth and texture set above still hold; the
    // lines after it put them back for whatever is drawn next.
    batch.Flush();

    renderer->SetZWrite(true);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    renderer->SetStageTexture(0, nullptr);
}

// --- what the actors reach -----------------------------------------------------

ModelScene* GameLevel::Scene() { return scene.get(); }
LightList* GameLevel::SceneLights() { return scene ? scene->GetLights() : nullptr; }

int GameLevel::LoadSound(const char* fileName) { return GetSoundManager()->LoadSound(fileName, false); }
void GameLevel::PlaySound(int id) { GetSoundManager()->PlaySound(id, 1.0f); }

void GameLevel::AddScore(int points) {
    GameManager* game = GetGameManager();
    game->AddScore(points);
    // Shows the manager's own total instead of adding here, so the display cannot drift from the
    // real score.
    GetHud()->SetScore(game->Score());
}

void GameLevel::AddLife() { GetGameManager()->AddLife(); }

void GameLevel::AddPopup(const Vector3& position, int value) {
    Append(popups, sparePopupNodes, std::make_unique<ScorePopup>(*this, position, value));
}

BonusObject* GameLevel::AddBonus(const Vector3& position, const Vector3& direction, int value,
                                 const char* meshFile) {
    std::unique_ptr<GameModel> model;
    // Looks for a kept model made from the same file; a null meshFile skips the search. The strcmp
    // relies on RetireBonus keeping only models that have a file name. erase invalidates the
    // iterator, so the loop must be left right after it.
    for (auto spare = spareCoinModels.begin(); meshFile && spare != spareCoinModels.end(); ++spare)
        if (std::strcmp((*spare)->CachedFile(), meshFile) == 0) {
            model = std::move(*spare);
            spareCoinModels.erase(spare);
            break;
        }
    if (model)
        Append(bonusObjects, spareBonusNodes,
               std::make_unique<BonusObject>(*this, value, position, direction, std::move(model), true));
    else
        Append(bonusObjects, spareBonusNodes,
               std::make_unique<BonusObject>(*this, value, position, direction, meshFile, true));
    // The list keeps ownership; the pointer is good only until the object is retired.
    return bonusObjects.back().get();
}

void GameLevel::RetireBonus(std::list<std::unique_ptr<BonusObject>>::iterator at) {
    // Only the plain coin's model stands again as a new one; the others
    // (spiders, chests, power-ups) come once per level.
    if (BonusObject& bonus = **at; typeid(bonus) == typeid(BonusObject)) {
        // The model must be taken before Retire deletes the object. If it has no file name or
        // cannot be renewed, it is deleted at the end of this block. The object is left without
        // its model, so nothing may use it between here and Retire.
        std::unique_ptr<GameModel> model = bonus.GiveUpModel();
        if (model && model->CachedFile() && model->Renew()) spareCoinModels.push_back(std::move(model));
    }
    Retire(bonusObjects, at, spareBonusNodes);
}

bool GameLevel::CollectBonusNear(const Vector3& point, float radius) {
    // Objects a hit adds (a chest's coin) join the list after this walk.
    size_t remaining = bonusObjects.size();
    bool collected = false;
    for (auto it = bonusObjects.begin(); remaining > 0 && it != bonusObjects.end(); --remaining) {
        auto next = std::next(it);
        // Hit has its effect even when it answers false. Such an object, a spider for one, stays
        // in the list until its own IsDone and does not count as collected.
        if ((*it)->Model().SphereTouches(point, radius) && (*it)->Hit()) {
            RetireBonus(it);
            collected = true;
        }
        it = next;
    }
    return collected;
}

// Answers the first match in slot order, not the one nearest to start. Inactive ants are passed
// over because their objects stay in the slots between walks.
Ant* GameLevel::AntOnSegment(const Vector3& start, const Vector3& end, float radius) {
    for (auto& ant : ants)
        if (ant && ant->IsActive() && ant->Model().SegmentHits(start, end, radius)) return ant.get();
    return nullptr;
}

Ant* GameLevel::AntNear(const Vector3& point, float radius) {
    for (auto& ant : ants)
        if (ant && ant->IsActive() && ant->Model().SphereTouches(point, radius)) return ant.get();
    return nullptr;
}

Ant* GameLevel::AntTouching(const GameModel& model) {
    for (auto& ant : ants)
        if (ant && ant->IsActive() && ant->Model().Touches(model)) return ant.get();
    return nullptr;
}

Enemy* GameLevel::EnemyNear(const Vector3& point, float radius) {
    for (auto& enemy : enemies)
        if (enemy && enemy->IsActive() && enemy->Model().SphereTouches(point, radius)) return enemy.get();
    return nullptr;
}

// Scenery slots are not tested for null, unlike those of ants and enemies, so the list must hold
// real models only.
bool GameLevel::SceneryOnSegment(const Vector3& start, const Vector3& end, float radius) {
    for (auto& model : scenery)
        if (model->SegmentHits(start, end, radius)) return true;
    return false;
}

void GameLevel::StartPathDisplay() {
    pathDisplay = true;
    // Starting again while the paths are showing sets the full time anew and does not add to it.
    pathDisplayLeft = kPathDisplaySeconds;
}

void GameLevel::StartSlowMotion() {
    slowMotion = true;
    // Likewise set anew, so two starts in quick succession do not add up to a longer slow motion.
    slowMotionLeft = kSlowMotionSeconds;
}

ParticleRenderer* GameLevel::Dust() { return LevelEffects::Dust(); }
ParticleRenderer* GameLevel::Sparks() { return LevelEffects::Sparks(); }
ParticleRenderer* GameLevel::Clouds() { return LevelEffects::Clouds(); }
const AntPath* GameLevel::Path(int n) { return GetAntPathSet()->Path(n); }

// Null stands both for an index out of range and for an empty slot; a returned ant may be
// inactive.
const Ant* GameLevel::AntSlot(int i) const { return i >= 0 && i < kAntSlots ? ants[i].get() : nullptr; }
const Enemy* GameLevel::EnemySlot(int i) const { return i >= 0 && i < kEnemySlots ? enemies[i].get() : nullptr; }
