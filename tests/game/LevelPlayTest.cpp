// Real levels of the asset pack played by the scripted player, headless: the
// game manager, the level, its layout and its actors together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/PackPlayTest.h"
#include "core/Settings.h"
#include "game/GameManager.h"
#include "game/GameModel.h"
#include "game/Hud.h"
#include "game/MenuManager.h"
#include "game/OverlayManager.h"
#include "game/actors/BonusObject.h"
#include "game/level/GameLevel.h"
#include "platform/RecordingDevice.h"
#include "render/Font.h"
#include "render/SceneRenderer.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "render/VorelDXRenderer.h"
#include "render/VorelScene.h"
#include "tools/player/ScriptedPlayer.h"

namespace {

class LevelPlayTest : public PackPlayTest {
protected:
    // What a restart must rebuild exactly: every model's place and the
    // schedule.
    struct Snapshot {
        std::vector<Vector3> scenery;
        std::vector<Vector3> bonuses;
        std::vector<int> paths;
        std::vector<float> releases;
        std::vector<uint8_t> enemies;
        int butterflyPath = 0;
    };
    static Snapshot Take(const GameLevel& level) {
        Snapshot s;
        for (const auto& model : level.Scenery()) s.scenery.push_back(model->Position());
        for (const auto& bonus : level.Bonuses()) s.bonuses.push_back(bonus->Model().Position());
        s.paths = level.Layout().antPath;
        s.releases = level.Layout().releaseTime;
        s.enemies = level.Layout().withEnemy;
        s.butterflyPath = level.Layout().butterflyPath;
        return s;
    }
    static void ExpectSame(const Snapshot& a, const Snapshot& b) {
        ASSERT_EQ(a.scenery.size(), b.scenery.size());
        for (size_t i = 0; i < a.scenery.size(); ++i) {
            EXPECT_EQ(a.scenery[i].x, b.scenery[i].x);
            EXPECT_EQ(a.scenery[i].z, b.scenery[i].z);
        }
        ASSERT_EQ(a.bonuses.size(), b.bonuses.size());
        for (size_t i = 0; i < a.bonuses.size(); ++i) {
            EXPECT_EQ(a.bonuses[i].x, b.bonuses[i].x);
            EXPECT_EQ(a.bonuses[i].z, b.bonuses[i].z);
        }
        EXPECT_EQ(a.paths, b.paths);
        EXPECT_EQ(a.releases, b.releases);
        EXPECT_EQ(a.enemies, b.enemies);
        EXPECT_EQ(a.butterflyPath, b.butterflyPath);
    }
};

class LevelOneOnEveryDifficulty : public LevelPlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelOneOnEveryDifficulty, GoodPlayWinsAndTheNextLevelLoads) {
    ASSERT_TRUE(player->StartGame(1, GetParam()));
    PlayResult r = player->PlayLevel(ScriptedPlayer::Style::Good);
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.won) << "fed " << r.fed << " of " << r.requiredFed << " needed";
    EXPECT_GE(r.fed, r.requiredFed);
    // 25 a fed ant, plus the waste bonus, at least.
    EXPECT_GE(player->Game()->Score(), 25 * r.fed);
    player->ClickOutcome();
    EXPECT_EQ(player->Game()->State(), GM_PLAYING | GM_NEXT_LEVEL);
    player->Run(3.0f);
    EXPECT_EQ(player->Game()->LevelNumber(), 2);
    ASSERT_NE(player->Level(), nullptr);
    EXPECT_EQ(player->Level()->LevelNumber(), 2);
}

INSTANTIATE_TEST_SUITE_P(Difficulties, LevelOneOnEveryDifficulty, ::testing::Values(0, 1, 2));

// Games one after another in one process, each on a new recording device, as
// a device lost and made again would meet them: when a game's device goes,
// nothing made on it may stay behind (the menu's font with its state blocks,
// the renderer's font, the textures' images), and the next game brings them
// back on its own device.
class GamesInOneProcess : public LevelPlayTest, public ::testing::WithParamInterface<int> {};

TEST_P(GamesInOneProcess, EachPlaysLevelOneOnADeviceOfItsOwn) {
    const char* kMenuPicture = "Data\\menu-start.bmp";
    int sprites = 0;
    int startItem = 0;
    for (int game = 1; game <= GetParam(); ++game) {
        SCOPED_TRACE("game " + std::to_string(game));
        if (game > 1) player = std::make_unique<ScriptedPlayer>();
        platform::RecordingDevice* device = player->Device();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(GetDXRenderer()->GetDevice(), device);
        const Font* menuFont = GetMenuManager()->MenuFont();
        ASSERT_NE(menuFont, nullptr);
        EXPECT_EQ(menuFont->Device(), device);
        EXPECT_EQ(GetDXRenderer()->GetFont()->Device(), device);
        // The menu's pictures are on this game's device, loaded again after the last one went.
        platform::DeviceTexture* picture = GetTextureManager()->Load(kMenuPicture, false)->GetD3DTexture();
        ASSERT_NE(picture, nullptr);
        auto* resource = dynamic_cast<platform::StatefulDevice::Resource*>(picture);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->Owner(), device);
        // The menu's pictures are made once, not again for every game, and
        // the last game's level has gone with its sprites: from the second
        // game on (the first play made the display's own once), every game
        // starts with the same sprites.
        const int startPicture = GetMenuManager()->MainItem(MenuManager::kStartRow).normal;
        if (game == 1) startItem = startPicture;
        EXPECT_EQ(startPicture, startItem);
        if (game == 2) sprites = player->Game()->Overlay()->GetSpriteCount();
        if (game > 2) {
            EXPECT_EQ(player->Game()->Overlay()->GetSpriteCount(), sprites);
        }
        EXPECT_EQ(player->Game()->CurrentLevel(), nullptr);

        ASSERT_TRUE(player->StartGame(1, 1));
        PlayResult r = player->PlayLevel(ScriptedPlayer::Style::Good);
        ASSERT_TRUE(r.finished);
        EXPECT_TRUE(r.won) << "fed " << r.fed << " of " << r.requiredFed << " needed";
        player->ClickOutcome();
        player->Run(3.0f);
        EXPECT_EQ(player->Game()->LevelNumber(), 2);

        player.reset();
        EXPECT_EQ(GetDXRenderer()->GetDevice(), nullptr);
        EXPECT_EQ(GetMenuManager()->MenuFont()->Device(), nullptr);
        EXPECT_EQ(GetMenuManager()->MenuFont()->GetTexture(), nullptr);
        EXPECT_EQ(GetDXRenderer()->GetFont()->GetTexture(), nullptr);
        EXPECT_EQ(GetTextureManager()->Load(kMenuPicture, false)->GetD3DTexture(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoAndThree, GamesInOneProcess, ::testing::Values(2, 3));

TEST_F(LevelPlayTest, DoingNothingLosesALifeAndTheRestartLaysOutTheSameLevel) {
    ASSERT_TRUE(player->StartGame(4, 1));
    const Snapshot first = Take(*player->Level());
    ASSERT_FALSE(first.scenery.empty());
    PlayResult r = player->PlayLevel(ScriptedPlayer::Style::Idle);
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.fed, 0);
    EXPECT_EQ(player->Level()->WastedPercent(), 100);
    EXPECT_EQ(player->Level()->WasteBonus(), 0);
    EXPECT_EQ(player->Game()->Lives(), 3);

    player->ClickOutcome();
    EXPECT_EQ(player->Game()->Lives(), 2);
    ASSERT_NE(player->Level(), nullptr);
    EXPECT_FALSE(player->Level()->IsOver());
    EXPECT_EQ(player->Level()->FoodLeft(), player->Level()->AntCount() * 3);
    EXPECT_EQ(player->Level()->NextAnt(), 0);
    ExpectSame(first, Take(*player->Level()));

    // The second attempt plays out like the first.
    PlayResult again = player->PlayLevel(ScriptedPlayer::Style::Idle);
    EXPECT_TRUE(again.finished);
    EXPECT_FALSE(again.won);
    EXPECT_NEAR(again.gameSeconds, r.gameSeconds, 0.05f);
}

TEST_F(LevelPlayTest, ThreeLostLevelsEndTheGameInTheNameEntry) {
    // Level 2 asks for a beetle hit; feeding alone scores but cannot win.
    ASSERT_TRUE(player->StartGame(2, 1));
    for (int life = 3; life >= 1; --life) {
        PlayResult r = player->PlayLevel(ScriptedPlayer::Style::FeedOnly);
        ASSERT_TRUE(r.finished);
        ASSERT_FALSE(r.won);
        EXPECT_GT(r.fed, 0);
        player->ClickOutcome();
    }
    EXPECT_EQ(player->Game()->Lives(), 0);
    EXPECT_GT(player->Game()->Score(), GetSettings()->HighScore(Settings::kHighScoreCount - 1));
    player->Run(4.0f);
    EXPECT_TRUE(player->Game()->IsNameEntryActive());
    EXPECT_EQ(player->Game()->CurrentLevel(), nullptr);
    EXPECT_FALSE(GetHud()->CountersVisible());
}

TEST_F(LevelPlayTest, HoldingOWinsTheLevelWithoutAThrow) {
    ASSERT_TRUE(player->StartGame(3, 1));
    player->HoldKey(KeyIndex::kO, true);
    PlayResult r = player->PlayLevel(ScriptedPlayer::Style::Idle);
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.won);
    EXPECT_EQ(r.foodThrown, 0);
}

// The device the headless game draws on decides the way scenes are drawn:
// one offering shader programs gets the folded path, one without them the
// reference passes; either way, a device that keeps no calls keeps none.
TEST_F(LevelPlayTest, TheHeadlessDeviceDecidesTheWayTheLevelIsDrawn) {
    for (bool shaders : {false, true}) {
        SCOPED_TRACE(shaders ? "shader programs" : "no shader programs");
        HeadlessDevice device;
        device.shaders = shaders;
        device.keepCalls = shaders;
        player.reset();
        player = std::make_unique<ScriptedPlayer>(800, 600, 0.02f, device);
        player->SetDrawing(true);
        ASSERT_TRUE(player->StartGame(1, 1));
        ASSERT_TRUE(player->DismissBanner());
        player->Run(0.5f);
        GameLevel* level = player->Level();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->GetScene()->GetSceneRenderer()->DrewFolded(), shaders);
        platform::RecordingDevice* recorder = player->Device();
        EXPECT_EQ(recorder->KeepsCalls(), shaders);
        // The last tick's calls: a program draw on the device with programs.
        if (shaders)
            EXPECT_GT(recorder->Count(platform::DeviceCallKind::SetShaderProgram), 0u);
        else
            EXPECT_TRUE(recorder->Calls().empty());
    }
}

}  // namespace
