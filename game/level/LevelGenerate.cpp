// Laying a level out: the record is read again from the table, the rules
// library decides every place, turn and time from the level's random stream,
// and this turns the layout into models. The first time and every restart
// read the same record and draw the same values, so a restart rebuilds the
// level exactly.
#include <memory>
#include <vector>

#include "core/FatalError.h"
#include "core/FileStream.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameManager.h"
#include "game/GameModel.h"
#include "game/actors/Ant.h"
#include "game/actors/BonusObject.h"
#include "game/actors/Butterfly.h"
#include "game/actors/Chest.h"
#include "game/actors/Enemy.h"
#include "game/actors/PowerUp.h"
#include "game/actors/Projectile.h"
#include "game/actors/ScorePopup.h"
#include "game/actors/Spider.h"
#include "game/level/GameLevel.h"
#include "game/level/LevelEffects.h"
#include "game/rules/AntPath.h"
#include "render/ParticleRenderer.h"
#include "render/RenderMesh.h"
#include "render/TextureManager.h"
#include "render/VorelScene.h"
#include "scene/ParticleBehaviour.h"
#include "scene/ParticleEmitter.h"
#include "scene/Quaternion.h"

namespace {

Quaternion TurnAboutVertical(float angle) { return Quaternion::FromAngleAxis(angle, 0.0f, 1.0f, 0.0f); }

// The pictures play shows without a model: bursts, the outcome screen and
// the digits of popups and counters.
constexpr const char* kPlayPictures[] = {
    "Data\\particlecloud.bmp", "Data\\spark.bmp",       "Data\\black.bmp",       "Data\\menu-level.png",
    "Data\\menu-level2.bmp",   "Data\\antlevel.png",    "Data\\ok.bmp",          "Data\\tryagain.bmp",
    "Data\\wasted.bmp",        "Data\\text-digit0.bmp", "Data\\text-digit1.bmp", "Data\\text-digit2.bmp",
    "Data\\text-digit3.bmp",   "Data\\text-digit4.bmp", "Data\\text-digit5.bmp", "Data\\text-digit6.bmp",
    "Data\\text-digit7.bmp",   "Data\\text-digit8.bmp", "Data\\text-digit9.bmp"};

}  // namespace

void GameLevel::PrefetchPlayPictures() {
    for (const char* picture : kPlayPictures) GetTextureManager()->Prefetch(picture);
}

void GameLevel::Generate(bool restart) {
    TraceTo("tracegame.txt", 0, "BEGIN - Restarting Level.");
    LevelEffects::AttachCamera(&camera);

    if (restart) {
        projectiles.clear();
        scenery.clear();
        popups.clear();
        bonusObjects.clear();
        butterfly.reset();
    }

    {
        std::unique_ptr<FileStream> file(OpenFileStream(kLevelTableFile, 1));
        if (!file) ShowFatalError("GameLevel", "File is missing", kLevelTableFile);
        TraceTo("tracegame.txt", 0, "\t* Level: %d", levelNumber);
        ReadLevelRecord(file.get(), levelNumber, record, true);
    }
    antSpeed = record.antSpeed;
    const int difficulty = GetSettings()->Difficulty();
    if (difficulty == 0) antSpeed -= 5.0f;
    if (difficulty == 2) antSpeed += 5.0f;
    TraceTo("tracegame.txt", 0, "\t* Ant count: %d", record.antCount);
    TraceTo("tracegame.txt", 0, "\t* Ant speed: %f", antSpeed);

    const Vector3 field = GetGameManager()->FieldExtents();
    layout = LayOutLevel(record, *GetAntPathSet(), field.x, field.z, random);
    if (layout.placementsCut > 0)
        TraceError("GameLevel: level %d: %d objects found no free ground and stand where the last try fell",
                   levelNumber, layout.placementsCut);
    if (layout.scheduleCut > 0)
        TraceError("GameLevel: level %d: %d ants walk the path of an ant before them (no other path could be drawn)",
                   levelNumber, layout.scheduleCut);

    butterfly = std::make_unique<Butterfly>(*this, layout.butterflyPath);

    // All the scenery is read before any joins the scene, so that its
    // pictures decode side by side.
    std::vector<GameModel*> standing;
    standing.reserve(layout.scenery.size());
    for (const ScenerySpot& spot : layout.scenery) {
        auto model = std::make_unique<GameModel>(spot.meshFile, scene.get());
        if (spot.scale != 1.0f) model->SetScale(spot.scale);
        model->Rotate(TurnAboutVertical(spot.angle));
        model->SetPosition(spot.position);
        for (const RenderMesh* mesh : model->Meshes())
            if (model->IsDrawn(mesh)) scene->PrefetchTexturesOf(mesh);
        standing.push_back(model.get());
        scenery.push_back(std::move(model));
    }
    for (GameModel* model : standing) model->AddToScene();

    if (!restart) {
        antCount = record.antCount;
        for (auto& ant : ants) ant = std::make_unique<Ant>(*this, 0);
        for (auto& enemy : enemies) enemy = std::make_unique<Enemy>(*this, 0);
        // Their pictures decode while the bonus objects are made.
        auto prefetch = [this](const GameModel& model) {
            for (const RenderMesh* mesh : model.Meshes())
                if (model.IsDrawn(mesh)) scene->PrefetchTexturesOf(mesh);
        };
        for (const auto& ant : ants) prefetch(ant->Model());
        for (const auto& enemy : enemies) prefetch(enemy->Model());
    }
    nextAnt = 0;
    fed = 0;
    hits = 0;

    if (restart && over) RemoveOutcome();

    for (const BonusSpot& spot : layout.bonuses) {
        switch (spot.kind) {
            case BonusKind::Spider: {
                auto spider = std::make_unique<Spider>(*this, spot.position);
                spider->SetAppearTime(spot.appearTime);
                spider->Turn(spot.angle);
                bonusObjects.push_back(std::move(spider));
                break;
            }
            case BonusKind::PowerUp: {
                auto powerUp = PowerUp::Create(*this, spot.position, PowerUpKind(spot.powerUpKind));
                if (!powerUp) break;
                powerUp->SetAppearTime(spot.appearTime);
                bonusObjects.push_back(std::move(powerUp));
                break;
            }
            case BonusKind::Snow:
                if (!snow) CreateSnow();
                break;
            case BonusKind::Chest:
                bonusObjects.push_back(std::make_unique<Chest>(*this, spot.position, spot.angle));
                break;
        }
    }

    LoadActorTextures();
    DrawReleaseMeter(false);

    throws = 0;
    foodLeft = antCount * 3;
    over = false;
    levelTime = 0.0f;
    outcomeTimer = 0.0f;
    wastedShown = false;
    wastedPercent = 0;
    wasteBonus = 0;
    foodCooldown = 0.0f;
    rockCooldown = 0.0f;
    pathDisplay = false;
    pathDisplayLeft = 0.0f;
    slowMotion = false;
    slowMotionLeft = 0.0f;
    TraceTo("tracegame.txt", 0, "END - Restarting Level.");
}

// Actors join the scene well after the level starts (a beetle with a late
// ant, a spider at its time); their pictures are decoded here so that play
// never waits on a texture.
void GameLevel::LoadActorTextures() {
    // Everything below is named to the decoders first and loaded after, so
    // that the pictures decode side by side.
    auto prefetch = [this](const GameModel& model) {
        for (const RenderMesh* mesh : model.Meshes())
            if (model.IsDrawn(mesh)) scene->PrefetchTexturesOf(mesh);
    };
    for (const auto& ant : ants)
        if (ant) prefetch(ant->Model());
    for (const auto& enemy : enemies)
        if (enemy) prefetch(enemy->Model());
    if (butterfly) prefetch(butterfly->Model());
    for (const auto& bonus : bonusObjects) prefetch(bonus->Model());
    for (FoodKind kind : {FoodKind::Food, FoodKind::Rock}) scene->PrefetchTexturesOf(Projectile::Shape(kind));
    const GameModel coin("Data\\coin.3ds", nullptr);
    prefetch(coin);

    auto load = [this](const GameModel& model) {
        for (const RenderMesh* mesh : model.Meshes())
            if (model.IsDrawn(mesh)) scene->LoadTexturesOf(mesh);
    };
    // The ants and beetles come and go all level long: their views are made
    // now, so that setting off makes nothing.
    auto prepare = [this](GameModel& model) {
        for (RenderMesh* mesh : model.Meshes())
            if (model.IsDrawn(mesh)) scene->PrepareViewsOf(mesh);
    };
    for (const auto& ant : ants)
        if (ant) prepare(ant->Model());
    for (const auto& enemy : enemies)
        if (enemy) prepare(enemy->Model());
    if (butterfly) load(butterfly->Model());
    // Spiders and power-ups join the scene at their time: their views are
    // made now as well.
    for (const auto& bonus : bonusObjects) {
        load(bonus->Model());
        prepare(bonus->Model());
    }

    // What play makes later: the thrown pieces, the coins that fed ants and
    // chests give (their file read once, so later coins copy it), the dust,
    // spark and cloud bursts, the digits of popups and counters and the
    // outcome screen's pictures.
    for (FoodKind kind : {FoodKind::Food, FoodKind::Rock})
        if (const RenderMesh* shape = Projectile::Shape(kind)) {
            scene->LoadTexturesOf(shape);
            models.Prepare(shape, shadows);
        }
    // The coins fed ants and chests give take the models of earlier coins;
    // a few are made now, with their views, so that the first coins of
    // play copy nothing either.
    while (spareCoinModels.size() < kSpareCoins) {
        auto coin = std::make_unique<GameModel>("Data\\coin.3ds", scene.get());
        load(*coin);
        prepare(*coin);
        if (!coin->Renew()) break;
        spareCoinModels.push_back(std::move(coin));
    }
    for (const char* picture : kPlayPictures) GetTextureManager()->Load(picture, false);
}

void GameLevel::CreateSnow() {
    snow = std::make_unique<ParticleRenderer>();
    snow->SetParticleTexture("Data\\particlesnow.bmp");
    snow->SetCamera(&camera);
    auto* emitter = new BoxEmitter;
    emitter->SetRate(10.0f);
    emitter->SetSpeed(0.0f);
    emitter->SetLifetime(10.0f);
    emitter->SetGravity(0.2f);
    emitter->SetColour(0x78ffffff);
    emitter->SetSize(0.8f);
    emitter->SetBehaviour(new FallingBehaviour);
    emitter->SetBox(Vector3(-40.0f, 80.0f, -40.0f), Vector3(40.0f, 90.0f, 40.0f));
    if (!snow->AddEmitter(emitter, 1000.0f)) delete emitter;
    // Snow is already falling when the level first shows.
    for (int i = 0; i < 10; ++i) snow->Update(1.0f);
}
