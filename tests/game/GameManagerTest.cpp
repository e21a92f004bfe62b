// The game manager's time step and state machine, driven by a hand-advanced
// clock, scripted input and the stand-in level.
#include <gtest/gtest.h>

#include <cstring>

#include "GameTestSupport.h"
#include "StandInLevel.h"
#include "game/Hud.h"
#include "game/MenuManager.h"

namespace {

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override { f.game->SetLevelFactory(StandInLevel::Make); }

    // From the main menu through the new-game page's start item to a level
    // in play at `level`.
    void StartGameAt(int level) {
        GetSettings()->RaiseHighestLevel(level);
        GetSettings()->SetLastStartLevel(level);
        f.Run(0.4);
        f.Click(0.15f, 0.35f);  // main page, "start": the new-game page
        ASSERT_EQ(GetMenuManager()->Page(), MenuManager::kNewGamePage);
        f.Run(0.4);
        f.Click(0.15f, 0.35f);  // new-game page, "start"
        ASSERT_EQ(f.game->State(), GM_MENU | GM_TRANSITION);
        f.Run(1.5);
        ASSERT_EQ(f.game->State(), GM_PLAYING | GM_TRANSITION);
        f.Run(1.5);
        ASSERT_EQ(f.game->State(), GM_PLAYING);
        ASSERT_EQ(f.game->LevelNumber(), level);
    }

    // Clicks the outcome screen once the action gate is open.
    void ClickOutcome(bool won) {
        StandIn().outcomeReady = true;
        StandIn().won = won;
        f.Run(1.1);
        f.Click(0.5f, 0.5f);
        StandIn().outcomeReady = false;
        StandIn().won = false;
    }

    GameFixture f;
};

TEST_F(GameManagerTest, TimeStepIgnoresShortPassesDropsStallsAndFastForwardsWithT) {
    MenuManager* menu = GetMenuManager();
    // The menu's click timer grows by each accepted step while the button is up.
    f.Tick(0.005);
    EXPECT_FLOAT_EQ(menu->ClickTimer(), 0.0f);  // too soon: not a step
    f.Tick(0.006);
    EXPECT_NEAR(menu->ClickTimer(), 0.011f, 1e-5);  // measured from the last accepted step

    f.Tick(0.6);  // a stall is dropped ...
    EXPECT_NEAR(menu->ClickTimer(), 0.011f, 1e-5);
    f.Tick(0.02);  // ... and the next step measures from its end
    EXPECT_NEAR(menu->ClickTimer(), 0.031f, 1e-5);

    f.input.keys.insert(KeyIndex::kT);
    f.Tick(0.02);
    EXPECT_NEAR(menu->ClickTimer(), 0.131f, 1e-5);
}

TEST_F(GameManagerTest, NewGameFadesIntoTheSelectedLevelWithThreeLives) {
    StartGameAt(3);
    EXPECT_EQ(f.game->Lives(), 3);
    EXPECT_EQ(f.game->Score(), 0);
    EXPECT_TRUE(GetHud()->CountersVisible());
    EXPECT_TRUE(GetHud()->IsBannerActive());
    EXPECT_EQ(GetSettings()->HighestLevel(), 3);
}

TEST_F(GameManagerTest, EscapePausesAndASecondEscapeAfterOneSecondEndsTheGame) {
    StartGameAt(1);
    f.input.keys.insert(KeyIndex::kEscape);
    f.Tick(0.02);
    EXPECT_EQ(f.game->State(), GM_PLAYING | GM_PAUSED);
    f.Run(0.9);  // Escape still held: the action gate is closed for a second
    EXPECT_EQ(f.game->State(), GM_PLAYING | GM_PAUSED);
    f.Run(0.2);
    EXPECT_EQ(f.game->State(), GM_PLAYING | GM_ENDING);
}

TEST_F(GameManagerTest, AClickResumesAPausedLevel) {
    StartGameAt(1);
    f.input.keys.insert(KeyIndex::kEscape);
    f.Tick(0.02);
    f.input.keys.clear();
    f.Run(1.1);
    f.Click(0.5f, 0.5f);
    EXPECT_EQ(f.game->State(), GM_PLAYING);
}

TEST_F(GameManagerTest, AWindowClickBetweenTwoTicksCountsOnce) {
    // On the main page: pressed and let go before the next tick, the click
    // still opens the item under the pointer.
    f.Run(0.4);
    f.game->OnMouse(0.15f * 800, 0.35f * 600, 1, 0);
    f.game->OnMouse(0.15f * 800, 0.35f * 600, 0, 0);
    f.Tick(0.02);
    EXPECT_EQ(GetMenuManager()->Page(), MenuManager::kNewGamePage);
    float x = 0, y = 0;
    int left = 0, right = 0;
    f.Tick(0.02);
    f.game->GetMouse(x, y, left, right);
    EXPECT_EQ(left, 0) << "seen by one tick only";

    // In a paused level: a quick right click resumes.
    f.Run(0.4);
    f.Click(0.15f, 0.35f);
    f.Run(3.0);
    ASSERT_EQ(f.game->State(), GM_PLAYING);
    f.input.keys.insert(KeyIndex::kEscape);
    f.Tick(0.02);
    f.input.keys.clear();
    ASSERT_EQ(f.game->State(), GM_PLAYING | GM_PAUSED);
    f.Run(1.1);
    f.game->OnMouse(400, 300, 0, 1);
    f.game->OnMouse(400, 300, 0, 0);
    f.Tick(0.02);
    EXPECT_EQ(f.game->State(), GM_PLAYING);
}

TEST_F(GameManagerTest, OutcomeClicksFollowTheLevelTable) {
    StartGameAt(7);
    ClickOutcome(true);  // won: the next level's loading picture
    EXPECT_EQ(f.game->State(), GM_PLAYING | GM_NEXT_LEVEL);
    EXPECT_EQ(f.game->LevelNumber(), 8);
    f.Run(1.5);
    EXPECT_EQ(f.game->State(), GM_PLAYING | GM_TRANSITION);
    f.Run(1.5);
    EXPECT_EQ(f.game->State(), GM_PLAYING);
    EXPECT_EQ(f.game->LevelNumber(), 8);

    ClickOutcome(false);  // lost with lives left: the same level again
    EXPECT_EQ(f.game->State(), GM_PLAYING);
    EXPECT_EQ(f.game->Lives(), 2);
    EXPECT_EQ(StandIn().restarts, 1);

    // A click within a second of that level-end action is ignored.
    StandIn().outcomeReady = true;
    StandIn().won = false;
    f.Click(0.5f, 0.5f);
    EXPECT_EQ(f.game->Lives(), 2);
    StandIn().outcomeReady = false;
    StandIn().won = false;

    ClickOutcome(false);
    ClickOutcome(false);  // the last life: the game ends
    EXPECT_EQ(f.game->Lives(), 0);
    EXPECT_EQ(f.game->State(), GM_PLAYING | GM_ENDING);
    f.Run(1.5);
    EXPECT_EQ(f.game->State(), GM_MENU | GM_ENDING);
    EXPECT_EQ(f.game->CurrentLevel(), nullptr);
    f.Run(1.5);
    EXPECT_EQ(f.game->State(), GM_MENU);  // score 0: no name entry
    EXPECT_FALSE(GetHud()->CountersVisible());
}

TEST_F(GameManagerTest, WinningLevelFiftyEndsTheGameInsteadOfLoadingFiftyOne) {
    StartGameAt(50);
    ClickOutcome(true);
    EXPECT_EQ(f.game->State(), GM_PLAYING | GM_ENDING);
    EXPECT_EQ(f.game->LevelNumber(), 51);
}

struct NameEntryCase {
    int score;
    bool opens;
};

class NameEntryTest : public GameManagerTest, public ::testing::WithParamInterface<NameEntryCase> {};

TEST_P(NameEntryTest, OpensOnlyForAScoreAboveTheLowestEntry) {
    StartGameAt(1);
    f.game->AddScore(GetParam().score);
    for (int i = 0; i < 3; ++i) ClickOutcome(false);
    f.Run(1.5);
    EXPECT_EQ(f.game->IsNameEntryActive(), GetParam().opens);
    f.Run(1.5);
    EXPECT_EQ(f.game->State(), GetParam().opens ? (GM_MENU | GM_NAME_ENTRY) : GM_MENU);
    EXPECT_EQ(GetMenuManager()->NameEntryOpen(), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(LowestEntryIs100, NameEntryTest,
                         ::testing::Values(NameEntryCase{100, false}, NameEntryCase{101, true}));

TEST_F(GameManagerTest, NameEntryKeepsNineCharactersAndStoresTheScore) {
    StartGameAt(1);
    f.game->AddScore(250);
    for (int i = 0; i < 3; ++i) ClickOutcome(false);
    f.Run(3.0);
    ASSERT_TRUE(f.game->IsNameEntryActive());
    for (int key = 'A'; key <= 'J'; ++key) f.game->OnKey(key);
    EXPECT_STREQ(f.game->PlayerName(), "ABCDEFGHI");
    f.game->OnKey(0x08);  // Backspace
    EXPECT_STREQ(f.game->PlayerName(), "ABCDEFGH");
    f.game->OnKey(0x0D);  // Enter
    EXPECT_EQ(f.game->State(), GM_MENU);
    EXPECT_FALSE(GetMenuManager()->NameEntryOpen());
    EXPECT_EQ(GetSettings()->HighScore(2), 250);
    EXPECT_STREQ(GetSettings()->HighScoreName(2), "ABCDEFGH");
    EXPECT_EQ(TempDir::ReadAll("data.cfg").size(), size_t(Settings::kFileSize));
}

TEST_F(GameManagerTest, AControllersAConfirmsTheNameOnceAsEnterDoes) {
    StartGameAt(1);
    f.game->AddScore(250);
    for (int i = 0; i < 3; ++i) ClickOutcome(false);
    f.Run(3.0);
    ASSERT_TRUE(f.game->IsNameEntryActive());
    f.game->OnKey('Z');
    f.input.pad.left = true;  // A is held: only its press is an Enter
    f.Tick(0.02);
    EXPECT_TRUE(f.game->IsNameEntryActive());
    f.input.pad.enter = true;
    f.Tick(0.02);
    EXPECT_EQ(f.game->State(), GM_MENU);
    EXPECT_STREQ(GetSettings()->HighScoreName(2), "Z");
    EXPECT_EQ(GetSettings()->HighScore(2), 250);
}

TEST_F(GameManagerTest, ControllerButtonsPressBesideTheMouseButtons) {
    struct Case {
        int mouseLeft, mouseRight;
        bool padLeft, padRight;
        int left, right;
    } cases[] = {
        {0, 0, false, false, 0, 0}, {0, 0, true, false, 1, 0}, {0, 0, false, true, 0, 1},
        {1, 0, false, true, 1, 1},  {0, 1, false, false, 0, 1},
    };
    for (const Case& c : cases) {
        f.game->OnMouse(400, 300, c.mouseLeft, c.mouseRight);
        f.input.pad.left = c.padLeft;
        f.input.pad.right = c.padRight;
        f.Tick(0.02);
        float x = 0, y = 0;
        int left = -1, right = -1;
        f.game->GetMouse(x, y, left, right);
        EXPECT_EQ(left, c.left) << c.mouseLeft << c.mouseRight << c.padLeft << c.padRight;
        EXPECT_EQ(right, c.right) << c.mouseLeft << c.mouseRight << c.padLeft << c.padRight;
        f.game->OnMouse(400, 300, 0, 0);
        f.input.pad = PadSnapshot{};
        f.Tick(0.02);
    }
}

TEST_F(GameManagerTest, TheStickMovesThePointerInAWindowAndInFullScreen) {
    // Full screen first: there the pointer starts in the middle.
    for (bool fullScreen : {true, false}) {
        GetSettings()->SetFullScreen(fullScreen);
        if (!fullScreen) f.game->OnMouse(400, 300, 0, 0);
        f.input.pad.stickX = 1.0f;
        f.input.pad.stickY = -0.5f;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int left = 0, right = 0;
        f.game->GetMouse(x0, y0, left, right);
        f.Run(0.2);
        f.game->GetMouse(x1, y1, left, right);
        EXPECT_GT(x1, x0 + 0.02f) << "full screen " << fullScreen;
        EXPECT_LT(y1, y0 - 0.01f) << "full screen " << fullScreen;
        // Held for long, it ends at the screen's edge.
        f.Run(3.0);
        f.game->GetMouse(x1, y1, left, right);
        EXPECT_NEAR(x1, 1.0f, 1.5f / 800) << "full screen " << fullScreen;
        EXPECT_FLOAT_EQ(y1, 0.0f) << "full screen " << fullScreen;
        f.input.pad = PadSnapshot{};
        f.Run(0.1);
        float x2 = 0, y2 = 0;
        f.game->GetMouse(x2, y2, left, right);
        EXPECT_EQ(x2, x1) << "at rest the stick leaves the pointer where it is";
        EXPECT_EQ(y2, y1);
    }
}

TEST_F(GameManagerTest, TheMenuIsPlayedWithTheStickAndA) {
    f.Run(0.4);
    f.game->OnMouse(0.6f * 800, 0.45f * 600, 0, 0);  // level with "options"
    f.input.pad.stickX = -1.0f;
    float x = 1, y = 0;
    int left = 0, right = 0;
    for (int tick = 0; tick < 200 && x > 0.15f; ++tick) {
        f.Tick(0.02);
        f.game->GetMouse(x, y, left, right);
    }
    EXPECT_EQ(GetMenuManager()->Highlighted(), MenuManager::kOptionsRow);
    f.input.pad = PadSnapshot{};
    f.input.pad.left = true;
    f.Tick(0.02);
    EXPECT_EQ(GetMenuManager()->Page(), MenuManager::kOptionsPage);
}

TEST_F(GameManagerTest, AGentlePushOnTheStickStillCreepsInAWindow) {
    f.game->OnMouse(400, 300, 0, 0);
    f.input.pad.stickX = 0.02f;  // well under a pixel a tick
    f.Run(1.0);
    float x = 0, y = 0;
    int left = 0, right = 0;
    f.game->GetMouse(x, y, left, right);
    EXPECT_GT(x * 800, 401.0f);
    EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST_F(GameManagerTest, AnEmptyNameIsStoredAsTheDefaultName) {
    StartGameAt(1);
    f.game->AddScore(1000);
    for (int i = 0; i < 3; ++i) ClickOutcome(false);
    f.Run(3.0);
    ASSERT_TRUE(f.game->IsNameEntryActive());
    f.game->OnKey(0x08);  // Backspace on an empty name does nothing
    f.game->OnKey(0x1B);  // Escape closes the entry like Enter
    EXPECT_EQ(GetSettings()->HighScore(0), 1000);
    EXPECT_STREQ(GetSettings()->HighScoreName(0), "Pim Arlo");
}

TEST_F(GameManagerTest, WindowedPointerFollowsClientPixelsUnclamped) {
    f.game->OnMouse(1000.0f, -60.0f, 1, 0);
    float x = 0, y = 0;
    int left = 0, right = 0;
    f.game->GetMouse(x, y, left, right);
    EXPECT_FLOAT_EQ(x, 1.25f);
    EXPECT_FLOAT_EQ(y, -0.1f);
    EXPECT_EQ(left, 1);
}

TEST_F(GameManagerTest, FullScreenPointerFollowsTheWindowsPointerNotTheMotion) {
    // Full screen keeps the desktop's mode: the pointer is where the window
    // reports it, and the snapshot's motion counts do not move it again.
    GetSettings()->SetFullScreen(true);
    f.game->OnMouse(200.0f, 150.0f, 1, 0);
    f.input.motionX = 600.0f;
    f.input.motionY = -30.0f;
    f.Tick(0.02);
    float x = 0, y = 0;
    int left = 0, right = 0;
    f.game->GetMouse(x, y, left, right);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 0);
}

}  // namespace
