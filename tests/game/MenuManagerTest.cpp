// The front-end menu: hit-testing, the activation gate, the option rows, the
// difficulty and level arrows and Escape, driven through the game manager.
#include <gtest/gtest.h>

#include <cstring>

#include "GameTestSupport.h"
#include "platform/RecordingDevice.h"
#include "audio/SoundManager.h"
#include "audio/Volume.h"
#include "game/MenuManager.h"
#include "game/OverlayManager.h"
#include "scene/SceneObject.h"

namespace {

bool Visible(int id) {
    SceneObject* sprite = GetGameManager()->Overlay()->GetSprite(id);
    return sprite && !(sprite->Name() && std::strstr(sprite->Name(), "disabled"));
}

class MenuManagerTest : public ::testing::Test {
protected:
    MenuManager* menu = GetMenuManager();

    void OpenPage(float rowY, MenuManager::MenuPage expectedPage) {
        f.Run(0.4);
        f.Click(0.15f, rowY);
        ASSERT_EQ(menu->Page(), expectedPage);
        f.Run(0.4);
    }

    GameFixture f;
};

TEST_F(MenuManagerTest, HoldingTheButtonActivatesOnceUntilItWasUpForAThirdOfASecond) {
    f.Run(0.4);
    f.PointAt(0.15f, 0.35f, true);  // "start" on the main page, held down
    f.Run(1.0);
    EXPECT_EQ(menu->Page(), MenuManager::kNewGamePage);
    // Still held over the new-game page's own "start": nothing more happens.
    EXPECT_EQ(f.game->State(), GM_MENU);
    f.PointAt(0.15f, 0.35f, false);
    f.Run(0.2);
    f.PointAt(0.15f, 0.35f, true);
    f.Run(0.1);
    EXPECT_EQ(f.game->State(), GM_MENU);  // up for 0.2 s only
    f.PointAt(0.15f, 0.35f, false);
    f.Run(0.15);
    f.PointAt(0.15f, 0.35f, true);
    f.Tick(0.02);
    EXPECT_EQ(f.game->State(), GM_MENU | GM_TRANSITION);  // 0.35 s in total: the game starts
}

struct VolumeTarget {
    float x;
    int expected;  // -1: the setting stays as it was
};

class VolumeRowTest : public MenuManagerTest, public ::testing::WithParamInterface<VolumeTarget> {};

TEST_P(VolumeRowTest, SoundAndMusicRowsSetTheirVolumeInStepsOfTwo) {
    GetSettings()->SetSoundVolume(3);
    GetSettings()->SetMusicVolume(7);
    OpenPage(0.45f, MenuManager::kOptionsPage);
    f.Click(GetParam().x, 0.45f);
    int sound = GetParam().expected < 0 ? 3 : GetParam().expected;
    EXPECT_EQ(GetSettings()->SoundVolume(), sound);
    EXPECT_EQ(GetSettings()->MusicVolume(), 7);
    if (GetParam().expected >= 0) {
        EXPECT_EQ(GetSoundManager()->EffectsVolume(), VolumeFromSetting(sound));
    }
    // The pips show the volume in steps of two.
    for (int i = 0; i < 5; ++i) {
        bool on = i < sound / 2;
        EXPECT_TRUE(Visible(menu->SoundPip(i, on))) << "pip " << i;
        EXPECT_FALSE(Visible(menu->SoundPip(i, !on))) << "pip " << i;
    }

    f.Run(0.4);
    f.Click(GetParam().x, 0.65f);
    EXPECT_EQ(GetSettings()->MusicVolume(), GetParam().expected < 0 ? 7 : GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Targets, VolumeRowTest,
                         ::testing::Values(VolumeTarget{0.07f, 0},     // right end of the min picture
                                           VolumeTarget{0.0925f, 2},   // pip 0
                                           VolumeTarget{0.1425f, 6},   // pip 2
                                           VolumeTarget{0.1925f, 10},  // pip 4
                                           VolumeTarget{0.245f, -1},   // the max picture does not react
                                           VolumeTarget{0.03f, -1}));  // left part of the min picture

TEST_F(MenuManagerTest, OptionsBackSavesTheVolumes) {
    OpenPage(0.45f, MenuManager::kOptionsPage);
    f.Click(0.0925f, 0.45f);
    f.Run(0.4);
    f.Click(0.15f, 0.77f);  // back
    EXPECT_EQ(menu->Page(), MenuManager::kMainPage);
    std::string file = TempDir::ReadAll("data.cfg");
    ASSERT_EQ(file.size(), size_t(Settings::kFileSize));
    EXPECT_EQ(file[186], 2);  // sound volume
}

TEST_F(MenuManagerTest, DifficultyArrowsWrapAndSave) {
    GetSettings()->SetDifficulty(2);
    OpenPage(0.35f, MenuManager::kNewGamePage);
    f.Click(0.26f, 0.8f);  // right from 2
    EXPECT_EQ(GetSettings()->Difficulty(), 0);
    EXPECT_EQ(TempDir::ReadAll("data.cfg")[205], 0);
    f.Run(0.1);
    f.Click(0.04f, 0.8f);  // left from 0
    EXPECT_EQ(GetSettings()->Difficulty(), 2);
    EXPECT_EQ(TempDir::ReadAll("data.cfg")[205], 2);
}

TEST_F(MenuManagerTest, LevelArrowsStayWithinOneAndTheHighestLevelReached) {
    OpenPage(0.35f, MenuManager::kNewGamePage);  // highest level reached: 1
    f.PointAt(0.26f, 0.55f, true);
    f.Run(2.0);
    EXPECT_EQ(menu->SelectedLevel(), 1);
    f.PointAt(0.04f, 0.55f, true);
    f.Run(2.0);
    EXPECT_EQ(menu->SelectedLevel(), 1);
}

TEST_F(MenuManagerTest, HoldingALevelArrowStepsOnceAtOnceThenFasterAndFaster) {
    GetSettings()->RaiseHighestLevel(99);
    GetSettings()->SetLastStartLevel(1);
    OpenPage(0.35f, MenuManager::kNewGamePage);
    f.PointAt(0.26f, 0.55f, false);  // hover first: the repeat starts from its rest values
    f.Tick(0.05);
    f.PointAt(0.26f, 0.55f, true);
    f.Tick(0.05);
    EXPECT_EQ(menu->SelectedLevel(), 2);
    int before = menu->SelectedLevel();
    f.Run(1.0);
    int firstSecond = menu->SelectedLevel() - before;
    before = menu->SelectedLevel();
    f.Run(1.0);
    int secondSecond = menu->SelectedLevel() - before;
    EXPECT_GT(firstSecond, 0);
    EXPECT_GT(secondSecond, firstSecond);
    EXPECT_EQ(GetSettings()->LastStartLevel(), menu->SelectedLevel());
    ASSERT_NE(menu->LevelDisplay(), nullptr);
    EXPECT_EQ(menu->LevelDisplay()->DigitCount(), menu->SelectedLevel() > 9 ? 2 : 1);
}

TEST_F(MenuManagerTest, EscapeGoesBackOnlyHalfASecondAfterTheLastActivation) {
    OpenPage(0.55f, MenuManager::kHighScoresPage);  // OpenPage waited 0.4 s after the click
    f.input.keys.insert(KeyIndex::kEscape);
    f.Tick(0.02);  // 0.42 s since the click
    EXPECT_EQ(menu->Page(), MenuManager::kHighScoresPage);
    f.Run(0.2);
    EXPECT_EQ(menu->Page(), MenuManager::kMainPage);
}

TEST_F(MenuManagerTest, HighScoreTextSurvivesADeviceResetBehindTheMenu) {
    OpenPage(0.55f, MenuManager::kHighScoresPage);
    platform::RecordingDevice* device = f.Device();
    // Text is drawn from screen-space vertices; the sprites are not.
    auto textDraws = [device] {
        int n = 0;
        for (const platform::DeviceCall& call : device->CallsOf(platform::DeviceCallKind::DrawPrimitive))
            if (call.fvf == 0x144) ++n;
        return n;
    };
    device->ClearCalls();
    f.Tick(0.05);
    int before = textDraws();
    ASSERT_GT(before, 0);

    // The window is minimised and restored: the device is lost, then reset.
    device->LoseDevice();
    f.Tick(0.05);
    device->RegainDevice();
    f.Run(0.2);
    ASSERT_GT(device->ResetCount(), 0u);
    device->ClearCalls();
    f.Tick(0.05);
    EXPECT_EQ(textDraws(), before);
}

TEST_F(MenuManagerTest, HoveringHowToPlayFadesTheHelpPicturesIn) {
    f.PointAt(0.15f, 0.65f);
    f.Tick(0.05);
    ASSERT_TRUE(menu->HelpShown());
    f.Run(0.2);
    uint32_t alpha = f.game->Overlay()->GetSprite(menu->HelpPicture(0))->colour >> 24;
    EXPECT_EQ(alpha, uint32_t(0.25f * 510.0f));
    f.Run(0.5);
    EXPECT_EQ(f.game->Overlay()->GetSprite(menu->HelpPicture(7))->colour >> 24, 255u);
    f.PointAt(0.6f, 0.5f);
    f.Tick(0.05);
    EXPECT_FALSE(menu->HelpShown());
    EXPECT_EQ(menu->Highlighted(), MenuManager::kNoMainRowHit);
}

}  // namespace
