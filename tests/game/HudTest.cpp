// Number displays and the in-game display: digit layout, counters, the
// level-start banner and the loading fades.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GameTestSupport.h"
#include "game/level/GameLevel.h"
#include "game/Hud.h"
#include "game/NumberDisplay.h"
#include "game/OverlayManager.h"
#include "scene/SceneObject.h"

namespace {

// These tests drive the number displays and the in-game display directly, then read the result
// back from the overlay sprites they leave: place, colour, or whether the sprite still exists.
// Each display hands out sprite ids, which are looked up in the game manager's overlay or turned
// into screen fractions by PlaceOf. Timed effects advance either through ticks of the fixture's
// clock or by calling the display's Update with a chosen step. A sprite counts as visible here
// when it exists and its name does not contain "disabled".
bool Visible(int id) {
    SceneObject* sprite = GetGameManager()->Overlay()->GetSprite(id);
    return sprite && !(sprite->Name() && std::strstr(sprite->Name(), "disabled"));
}

class HudTest : public ::testing::Test {
protected:
    // Built anew for each test, before its body runs, so the global accessors the tests use reach
    // a fresh game.
    GameFixture f;
};

TEST_F(HudTest, ZeroShowsOneDigitAndANegativeValueNone) {
    NumberDisplay zero(0, 0.1f, 0.1f, 0.2f, 0.2f, true);
    EXPECT_EQ(zero.DigitCount(), 1);
    NumberDisplay negative(-5, 0.1f, 0.1f, 0.2f, 0.2f, true);
    EXPECT_EQ(negative.DigitCount(), 0);
}

TEST_F(HudTest, DigitsStandOneAndTwoHundredthsWidthsApartInBothAlignments) {
    // Digit sprites are numbered from the units upwards. The pitch is 1.02 widths, so three steps
    // are 3.06 * 0.05 = 0.153: right-aligned, the 1 stands at 0.347; left-aligned, the 4 stands at
    // 0.653.
    const float w = 0.05f;
    NumberDisplay right(1234, 0.5f, 0.1f, 0.5f + w, 0.2f, true);
    ASSERT_EQ(right.DigitCount(), 4);
    EXPECT_NEAR(PlaceOf(right.DigitSprite(0)).left, 0.5f, 1e-4);              // the 4
    EXPECT_NEAR(PlaceOf(right.DigitSprite(3)).left, 0.5f - 3.06f * w, 1e-4);  // the 1
    EXPECT_NEAR(PlaceOf(right.DigitSprite(3)).top, 0.1f, 1e-4);

    NumberDisplay left(1234, 0.5f, 0.1f, 0.5f + w, 0.2f, false);
    EXPECT_NEAR(PlaceOf(left.DigitSprite(3)).left, 0.5f, 1e-4);              // the 1
    EXPECT_NEAR(PlaceOf(left.DigitSprite(0)).left, 0.5f + 3.06f * w, 1e-4);  // the 4

    // The alpha goes into the top byte, 127 being 0x7F, and the white below it stays.
    left.SetAlpha(127);
    EXPECT_EQ(GetGameManager()->Overlay()->GetSprite(left.DigitSprite(2))->colour, 0x7FFFFFFFu);
}

TEST_F(HudTest, DestroyingADisplayRemovesItsSprites) {
    int first = 0;
    {
        // The inner block ends the display's life, while the id outlives it for the lookup
        // afterwards.
        NumberDisplay number(42, 0.1f, 0.1f, 0.2f, 0.2f, true);
        first = number.DigitSprite(0);
        ASSERT_NE(GetGameManager()->Overlay()->GetSprite(first), nullptr);
    }
    EXPECT_EQ(GetGameManager()->Overlay()->GetSprite(first), nullptr);
}

TEST_F(HudTest, ScoreChangesWhileCountersAreHiddenAreIgnored) {
    Hud* hud = GetHud();
    hud->SetScore(77);
    EXPECT_EQ(hud->ScoreNumber(), nullptr);
    f.game->AddScore(1234);
    hud->ShowCounters(true);
    ASSERT_NE(hud->ScoreNumber(), nullptr);
    // Four digits can only come from the game's 1234; the 77 set while hidden would give two.
    EXPECT_EQ(hud->ScoreNumber()->DigitCount(), 4);
    hud->ShowCounters(false);
    EXPECT_EQ(hud->ScoreNumber(), nullptr);
}

TEST_F(HudTest, BannerWordStandsFurtherLeftForATwoDigitLevel) {
    Hud* hud = GetHud();
    hud->ShowLevelStart(5);
    f.Run(0.35);  // after the slide-in
    // Places are read before the banner is removed, because its sprites go with it.
    float wordFive = PlaceOf(hud->BannerSprite(0)).left;
    float digitFive = PlaceOf(hud->BannerSprite(1)).left;
    hud->RemoveLevelStart();
    hud->ShowLevelStart(12);
    f.Run(0.35);
    float wordTwelve = PlaceOf(hud->BannerSprite(0)).left;
    EXPECT_NE(hud->BannerSprite(2), -1);  // two digits
    EXPECT_EQ(hud->BannerSprite(3), -1);
    // The slide ends within one step of its target; the pulse has started.
    EXPECT_NEAR(wordFive, 0.345f, 0.02f);
    EXPECT_NEAR(digitFive, 0.58f, 0.02f);
    // Both banners ran for the same time, so the leftover of the slide cancels out and the
    // tolerance can be ten times tighter.
    EXPECT_NEAR(wordFive - wordTwelve, 0.03f, 0.002f);
}

TEST_F(HudTest, OnlyAClickDuringThePulseDismissesTheBanner) {
    Hud* hud = GetHud();
    hud->ShowLevelStart(3);
    f.PointAt(0.5f, 0.5f, true);
    f.Tick(0.1);  // during the slide-in
    f.PointAt(0.5f, 0.5f, false);
    f.Run(0.5);
    EXPECT_TRUE(hud->IsBannerActive());
    // Start values outside the expected range, so the first sample replaces both.
    float smallest = 10.0f, largest = 0.0f;
    for (int i = 0; i < 20; ++i) {  // one second of pulse
        f.Tick(0.05);
        smallest = std::min(smallest, hud->BannerScale());
        largest = std::max(largest, hud->BannerScale());
    }
    EXPECT_GE(smallest, 1.0f);
    EXPECT_LE(largest, 1.2f + 1e-5f);
    // Without this lower bound on the peak, a scale that never moved from 1 would pass.
    EXPECT_GT(largest, 1.15f);
    f.PointAt(0.5f, 0.5f, true);
    f.Tick(0.05);
    f.PointAt(0.5f, 0.5f, false);
    f.Run(0.6);
    EXPECT_FALSE(hud->IsBannerActive());
    EXPECT_EQ(hud->BannerSprite(0), -1);
}

TEST_F(HudTest, LoadingFadeIsDoneAfterTheTimerPassesOnePointSeven) {
    Hud* hud = GetHud();
    hud->ShowLoading(true, -1);
    int sprite = hud->LoadingSprite();
    EXPECT_EQ(GetGameManager()->Overlay()->GetSprite(sprite)->colour, 0x00FFFFFFu);
    // The expected values fit a timer that climbs 1.5 a second and is held at 1 once the picture
    // is opaque: 0.75 here, then 1 rather than 1.05, then 1.69 and finally 1.71.
    hud->Update(0.5f);
    EXPECT_EQ(GetGameManager()->Overlay()->GetSprite(sprite)->colour >> 24, uint32_t(0.75f * 255.0f));
    hud->Update(0.2f);  // the picture is opaque; the timer runs on at one per second
    EXPECT_FALSE(hud->LoadingDone());
    hud->Update(0.69f);
    EXPECT_FALSE(hud->LoadingDone());
    hud->Update(0.02f);
    EXPECT_TRUE(hud->LoadingDone());
    hud->HideLoading();
    EXPECT_FALSE(hud->LoadingDone());
    EXPECT_EQ(GetGameManager()->Overlay()->GetSprite(sprite), nullptr);
}

TEST_F(HudTest, TheHandFollowsThePointer) {
    Hud* hud = GetHud();
    hud->SetHandVisible(true);
    f.PointAt(0.3f, 0.6f);
    f.Tick(0.02);
    ScreenRect hand = PlaceOf(hud->HandSprite());
    // The hand's left edge sits 0.02 to the left of the pointer, its top level with it.
    EXPECT_NEAR(hand.left, 0.28f, 1e-4);
    EXPECT_NEAR(hand.top, 0.6f, 1e-4);
    EXPECT_TRUE(Visible(hud->HandSprite()));
}

struct KindCase {
    int level;
    int kind;
};

// Deriving from HudTest gives each case the fixture's level tables, which the lookup needs.
class SceneKindTest : public HudTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(SceneKindTest, SceneFileNamesGiveTheLoadingPictureKind) {
    EXPECT_EQ(GameLevel::SceneKind(GetParam().level), GetParam().kind);
}

// The fixture's level table: levels 1..5 name lev01..lev05, level 6 none; a
// level past the end of the table keeps the last record.
INSTANTIATE_TEST_SUITE_P(Table, SceneKindTest,
                         ::testing::Values(KindCase{1, 1}, KindCase{3, 3}, KindCase{5, 5}, KindCase{6, 1},
                                           KindCase{9, 1}));

}  // namespace
