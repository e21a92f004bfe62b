// Score popups: where their digits stand over the field, how they fade, and
// the burst of sparks they leave in the spark manager.
#include "game/actors/ScorePopup.h"

#include <gtest/gtest.h>

#include <memory>

#include "FakeActorHost.h"
#include "GameTestSupport.h"
#include "game/OverlayManager.h"
#include "scene/ParticleEmitter.h"
#include "scene/SceneObject.h"

namespace {

// A missing sprite reads as 0, which differs from the 0x00FFFFFF of a fully faded digit, so a
// removed sprite cannot pass for a faded one.
uint32_t ColourOf(int id) {
    SceneObject* sprite = GetGameManager()->Overlay()->GetSprite(id);
    return sprite ? sprite->colour : 0u;
}

class ScorePopupTest : public ::testing::Test {
protected:
    GameFixture f;
    FakeActorHost host;
};

TEST_F(ScorePopupTest, ZeroShowsOneDigit) {
    ScorePopup popup(host, {0, 0, 0}, 0);
    EXPECT_EQ(popup.Digits().DigitCount(), 1);
}

TEST_F(ScorePopupTest, TheDigitsStandWhereAViewStraightDownShowsThePoint) {
    struct Case {
        Vector3 at;
        float fx, fy;
    };
    // The expected fractions follow 0.5 + x / 94 across and 0.5 - z / 80 down, and height plays no
    // part. For x = 23.5 and z = 20 that is 0.5 + 0.25 = 0.75 and 0.5 - 0.25 = 0.25.
    const Case cases[] = {
        {{0, 7, 0}, 0.5f, 0.5f},
        {{47, 3, -40}, 1.0f, 1.0f},
        {{-47, 0, 40}, 0.0f, 0.0f},
        {{23.5f, 0, 20}, 0.75f, 0.25f},
    };
    for (const Case& c : cases) {
        ScorePopup popup(host, c.at, 7);
        ScreenRect r = PlaceOf(popup.Digits().DigitSprite(0));
        EXPECT_NEAR(r.left, c.fx - 0.017f, 1e-4f) << c.at.x << " " << c.at.z;
        EXPECT_NEAR(r.right, c.fx + 0.017f, 1e-4f) << c.at.x << " " << c.at.z;
        EXPECT_NEAR(r.top, c.fy - 0.03f, 1e-4f) << c.at.x << " " << c.at.z;
        EXPECT_NEAR(r.bottom, c.fy + 0.03f, 1e-4f) << c.at.x << " " << c.at.z;
        EXPECT_EQ(popup.Position(), c.at + Vector3(0, 5, 0));
    }
}

TEST_F(ScorePopupTest, ANumberReadsOnToTheRightOfThePoint) {
    ScorePopup popup(host, {0, 0, 0}, 25);
    ASSERT_EQ(popup.Digits().DigitCount(), 2);
    EXPECT_NEAR(PlaceOf(popup.Digits().DigitSprite(1)).left, 0.5f - 0.017f, 1e-4f);  // the 2
    // Digit sprites are numbered from the units, so 0 is the 5. It starts one digit width (0.034)
    // plus 2 percent of that to the right of the 2.
    EXPECT_NEAR(PlaceOf(popup.Digits().DigitSprite(0)).left, 0.5f - 0.017f + 1.02f * 0.034f, 1e-4f);
}

TEST_F(ScorePopupTest, ItFadesOutOverTwoSecondsAndIsThenDone) {
    ScorePopup popup(host, {10, 0, 10}, 50);
    int digit = popup.Digits().DigitSprite(1);
    popup.Update(0.5f);
    EXPECT_EQ(ColourOf(digit), 0xBFFFFFFFu);  // trunc(0.75 × 255) = 191
    popup.Update(0.5f);
    // Half of the two seconds is gone: trunc(0.5 × 255) = 127, or 0x7F, in the top byte. The white
    // below it does not change.
    EXPECT_EQ(ColourOf(digit), 0x7FFFFFFFu);
    EXPECT_FALSE(popup.IsDone());
    popup.Update(0.9f);
    EXPECT_FALSE(popup.IsDone());
    popup.Update(0.2f);
    EXPECT_TRUE(popup.IsDone());
    // At 2.1 s the alpha stays at 0 instead of going negative, and the sprite still exists because
    // the popup does.
    EXPECT_EQ(ColourOf(digit), 0x00FFFFFFu);
}

TEST_F(ScorePopupTest, SparksBurstAroundThePopupAtOnceAndOutliveIt) {
    int digit = 0;
    {
        ScorePopup popup(host, {10, 2, -5}, 25);
        // The id is kept outside the block so that the sprite can be looked up once the popup is
        // destroyed.
        digit = popup.Digits().DigitSprite(0);
        ASSERT_NE(host.sparks.Emitter(0), nullptr);
        EXPECT_EQ(host.dust.Emitter(0), nullptr);
        EXPECT_EQ(host.clouds.Emitter(0), nullptr);
        // The first sparks exist before the spark manager has run at all.
        EXPECT_GT(host.sparks.LiveCount(), 0);
        // Inside the sphere of radius 2 round the popup, moved on by at most
        // one 0.2 s step at about 4.5 units a second.
        for (const Particle* p = host.sparks.FirstLive(); p; p = p->Next())
            EXPECT_LT((p->Position() - Vector3(10, 7, -5)).Length(), 3.2f);
    }
    EXPECT_EQ(GetGameManager()->Overlay()->GetSprite(digit), nullptr);
    host.sparks.Update(0.1f);
    EXPECT_GT(host.sparks.LiveCount(), 0);
    // Five more seconds are enough for the burst to end, its slot to empty and the last sparks to
    // die.
    for (int i = 0; i < 50; ++i) host.sparks.Update(0.1f);
    EXPECT_EQ(host.sparks.Emitter(0), nullptr);
    EXPECT_EQ(host.sparks.LiveCount(), 0);
}

TEST_F(ScorePopupTest, AFullSparkManagerStillShowsTheNumber) {
    // Taking every slot leaves the popup's own burst nowhere to go, so no spark appears below, yet
    // the digits must still be built and fade as usual.
    for (int i = 0; i < ParticleManager::kEmitterSlots; ++i)
        ASSERT_TRUE(host.sparks.AddEmitter(new PointEmitter(), 10.0f));
    ScorePopup popup(host, {0, 0, 0}, 125);
    EXPECT_EQ(popup.Digits().DigitCount(), 3);
    EXPECT_EQ(host.sparks.LiveCount(), 0);
    popup.Update(1.0f);
    EXPECT_EQ(ColourOf(popup.Digits().DigitSprite(2)), 0x7FFFFFFFu);
}

}  // namespace
