// The bonus objects and timed effects of real pack levels, played through the
// scripted player: rocks aimed through the camera at a power-up and a chest,
// slow motion against the clocks it slows and those it leaves alone, the
// snow and the drawing order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/PackPlayTest.h"
#include "core/Settings.h"
#include "game/GameManager.h"
#include "game/GameModel.h"
#include "game/Hud.h"
#include "game/actors/Ant.h"
#include "game/actors/BonusObject.h"
#include "game/actors/Chest.h"
#include "game/actors/PowerUp.h"
#include "game/actors/Projectile.h"
#include "game/actors/ScorePopup.h"
#include "game/actors/Spider.h"
#include "game/level/GameLevel.h"
#include "game/rules/AntPath.h"
#include "GameTestSupport.h"
#include "platform/RecordingDevice.h"
#include "render/ParticleRenderer.h"
#include "render/RenderMesh.h"
#include "render/Texture.h"
#include "tools/player/ScriptedPlayer.h"

namespace {

template <typename Kind>
Kind* FirstOf(GameLevel& level) {
    for (const auto& bonus : level.Bonuses())
        if (auto* found = dynamic_cast<Kind*>(bonus.get())) return found;
    return nullptr;
}

class LevelEffectsTest : public PackPlayTest {
protected:
    void StartLevel(int n) {
        ASSERT_TRUE(player->StartGame(n, 1));
        ASSERT_TRUE(player->DismissBanner());
        level = player->Level();
        ASSERT_NE(level, nullptr);
    }

    // One rock aimed at the ground under p, once the rock cooldown has
    // passed; then the pointer rests.
    void RockAt(const Vector3& p) {
        player->Run(0.55f);
        float x = 0.0f, y = 0.0f;
        Vector3 ground = p;
        ground.y = 2.0f;
        ASSERT_TRUE(player->AimFor(ground, x, y));
        player->PointAt(x, y);
        player->Press(false, true);
        player->Tick();
        player->Press(false, false);
    }

    const Ant* WalkingAnt() const {
        for (int i = 0; i < GameLevel::kAntSlots; ++i)
            if (level->AntSlot(i) && level->AntSlot(i)->IsActive()) return level->AntSlot(i);
        return nullptr;
    }

    GameLevel* level = nullptr;
};

TEST_F(LevelEffectsTest, ARockOnThePowerUpStartsThePathDisplayForTwelveSeconds) {
    StartLevel(4);  // a chest and a path power-up
    PowerUp* powerUp = FirstOf<PowerUp>(*level);
    ASSERT_NE(powerUp, nullptr);
    ASSERT_EQ(powerUp->Kind(), PowerUpKind::ShowPaths);
    while (!powerUp->IsShown()) player->Tick();
    const Vector3 where = powerUp->Model().Position();

    RockAt(where);
    for (int i = 0; i < 50 && !level->PathDisplayOn(); ++i) player->Tick();
    ASSERT_TRUE(level->PathDisplayOn());
    EXPECT_GT(level->PathDisplayLeft(), 11.0f);
    EXPECT_EQ(FirstOf<PowerUp>(*level) == nullptr || FirstOf<PowerUp>(*level)->IsHit(), true);
    // Bursts into a cloud where it stood.
    EXPECT_GT(level->Clouds()->LiveCount(), 0);

    player->Run(12.2f);
    EXPECT_FALSE(level->PathDisplayOn());
}

TEST_F(LevelEffectsTest, RocksThroughAChestReleaseCoinsAndFlyOn) {
    StartLevel(3);  // one chest
    Chest* chest = FirstOf<Chest>(*level);
    ASSERT_NE(chest, nullptr);
    const size_t before = level->Bonuses().size();
    RockAt(chest->Model().Position());
    player->Run(0.4f);
    // The rock touches the chest on its way down: a coin pops out.
    EXPECT_GE(level->Bonuses().size(), before + 1);
    int coins = 0;
    for (const auto& bonus : level->Bonuses())
        if (bonus.get() != chest && !dynamic_cast<Chest*>(bonus.get())) ++coins;
    EXPECT_GE(coins, 1);
    EXPECT_NE(FirstOf<Chest>(*level), nullptr);  // the chest stays

    // A second rock at the coin where it lies collects it for 50.
    BonusObject* coin = nullptr;
    for (const auto& bonus : level->Bonuses())
        if (!dynamic_cast<Chest*>(bonus.get())) coin = bonus.get();
    ASSERT_NE(coin, nullptr);
    player->Run(2.6f);  // thrown up at 60, it lands after about 2.4 s
    ASSERT_TRUE(coin->IsLanded());
    const int score = player->Game()->Score();
    const size_t lying = level->Bonuses().size();
    RockAt(coin->Model().Position());
    player->Run(0.5f);
    EXPECT_EQ(level->Bonuses().size(), lying - 1);
    EXPECT_EQ(player->Game()->Score(), score + 50);
}

TEST_F(LevelEffectsTest, SlowMotionHalvesWalkersReleasesAndCooldownsButNotThrowsOrPopups) {
    StartLevel(6);
    player->Run(1.0f);
    const Ant* ant = WalkingAnt();
    ASSERT_NE(ant, nullptr);

    float d0 = ant->Distance();
    float t0 = level->LevelTime();
    player->Run(1.0f);
    const float normalWalk = ant->Distance() - d0;
    const float normalClock = level->LevelTime() - t0;
    ASSERT_GT(normalWalk, 1.0f);
    EXPECT_NEAR(normalClock, 1.0f, 0.03f);

    level->StartSlowMotion();
    d0 = ant->Distance();
    t0 = level->LevelTime();
    // Holding the rock button throws every time the cooldown passes 0.5 s
    // of level time: once a second of real time in slow motion.
    player->PointAt(0.5f, 0.5f);
    player->Press(false, true);
    int rocks = 0;
    const Projectile* watched = nullptr;
    Vector3 from;
    float flown = 0.0f;
    size_t count = level->Projectiles().size();
    for (int i = 0; i < 50 * 2; ++i) {  // 2 s of real time
        player->Tick();
        if (level->Projectiles().size() > count) {
            ++rocks;
            if (!watched) {
                watched = level->Projectiles().back().get();
                from = watched->Position();
            }
        }
        count = level->Projectiles().size();
        if (watched && i < 3 && !watched->IsLanded()) flown = (watched->Position() - from).Length();
    }
    player->Press(false, false);
    EXPECT_NEAR(ant->Distance() - d0, normalWalk, normalWalk * 0.05f);  // two seconds at half speed
    EXPECT_NEAR(level->LevelTime() - t0, 1.0f, 0.03f);
    EXPECT_LE(rocks, 3);
    EXPECT_GE(rocks, 1);
    // A rock still flies 190 units a second: a couple of ticks of flight.
    ASSERT_NE(watched, nullptr);
    EXPECT_GT(flown, 190.0f * 0.02f * 1.5f);

    // Popups fade at full speed: one made now is gone after 2 s, slow or not.
    level->StartSlowMotion();
    level->AddPopup(Vector3(0.0f, 0.0f, 0.0f), 25);
    const ScorePopup* popup = level->Popups().back().get();
    player->Tick();
    EXPECT_NEAR(popup->Age(), 0.02f, 1e-4f);
    player->Run(2.1f);
    EXPECT_TRUE(level->Popups().empty());
}

TEST_F(LevelEffectsTest, SnowFallsFromTheStartAndIsDrawnLastWithStatesPutBack) {
    StartLevel(7);  // a snow level
    ASSERT_NE(level->Snow(), nullptr);
    EXPECT_GT(level->Snow()->LiveCount(), 50);  // already falling when the level shows
    ASSERT_NE(level->Snow()->ParticleTexture(), nullptr);
    const void* snowTexture = level->Snow()->ParticleTexture()->GetD3DTexture();
    ASSERT_NE(snowTexture, nullptr);

    player->SetDrawing(true);
    player->Tick();
    auto draws = player->Device()->CallsOf(platform::DeviceCallKind::DrawPrimitive);
    ASSERT_FALSE(draws.empty());
    // The snow comes after the scene, the effects and the bonus glows.
    int lastSnow = -1;
    int firstSnow = -1;
    for (int i = 0; i < int(draws.size()); ++i)
        if (draws[size_t(i)].textures[0] == snowTexture) {
            if (firstSnow < 0) firstSnow = i;
            lastSnow = i;
        }
    ASSERT_GE(lastSnow, 0) << "the snow was not drawn";
    EXPECT_GT(firstSnow, 0);
    const auto& snowDraw = draws[size_t(lastSnow)];
    EXPECT_EQ(snowDraw.RenderStateAtDraw(platform::RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(snowDraw.RenderStateAtDraw(platform::RenderState::AlphaBlendEnable), 1u);
    // No score yet, so the spark manager is empty and draws nothing (its
    // texture is the spark picture, which nothing else draws without a
    // path display).
    const void* sparks = level->Sparks()->ParticleTexture()->GetD3DTexture();
    ASSERT_NE(sparks, nullptr);
    for (const auto& draw : draws) EXPECT_NE(draw.textures[0], sparks);
}

TEST_F(LevelEffectsTest, ARestartRecreatesTheSameBonusObjectsWithTheSameAppearTimes) {
    StartLevel(10);  // chest, spider, two power-ups, a ball
    struct Bonus {
        std::string kind;
        Vector3 at;
        float appear;
    };
    auto take = [&] {
        std::vector<Bonus> all;
        for (const auto& bonus : level->Bonuses()) {
            Bonus b{"coin", bonus->Model().Position(), 0.0f};
            if (auto* p = dynamic_cast<PowerUp*>(bonus.get())) b = {"power-up", b.at, p->AppearTime()};
            if (auto* s = dynamic_cast<Spider*>(bonus.get())) b = {"spider", b.at, s->AppearTime()};
            if (dynamic_cast<Chest*>(bonus.get())) b.kind = "chest";
            all.push_back(b);
        }
        return all;
    };
    const std::vector<Bonus> first = take();
    ASSERT_GE(first.size(), 4u);

    player->HoldKey(KeyIndex::kO, false);
    PlayResult r = player->PlayLevel(ScriptedPlayer::Style::Idle);
    ASSERT_TRUE(r.finished);
    ASSERT_FALSE(r.won);
    player->ClickOutcome();
    level = player->Level();
    ASSERT_NE(level, nullptr);
    const std::vector<Bonus> again = take();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(again[i].kind, first[i].kind) << i;
        EXPECT_EQ(again[i].appear, first[i].appear) << i;
        EXPECT_EQ(again[i].at.x, first[i].at.x) << i;
        EXPECT_EQ(again[i].at.z, first[i].at.z) << i;
    }
}

TEST_F(LevelEffectsTest, AScorePopupStandsOverTheAntThatWasFed) {
    StartLevel(1);
    // Good play until the first piece is picked up.
    for (int i = 0; i < 3000 && level->Popups().empty(); ++i) {
        player->Tick();
        if (i % 40 == 0) {
            const Ant* ant = WalkingAnt();
            if (!ant || ant->IsFed()) continue;
            Vector3 at, heading;
            ant->Path()->Evaluate(ant->Distance() + ant->Speed() * 0.6f + 5.0f, at, heading);
            at.y = 2.0f;
            float x = 0.0f, y = 0.0f;
            if (!player->AimFor(at, x, y)) continue;
            player->PointAt(x, y);
            player->Press(true, false);
            player->Tick();
            player->Press(false, false);
        }
    }
    ASSERT_FALSE(level->Popups().empty());
    const ScorePopup& popup = *level->Popups().back();
    // Where the camera shows the popup's point, and where its digits are.
    float x = 0.0f, y = 0.0f;
    player->AimFor(popup.Position(), x, y);
    const int digits = popup.Digits().DigitCount();
    ASSERT_EQ(digits, 2);  // "25"
    const ScreenRect first = PlaceOf(popup.Digits().DigitSprite(1));
    const ScreenRect last = PlaceOf(popup.Digits().DigitSprite(0));
    // The number reads on to the right from its first digit, which is
    // centred on the point's top-down place; the camera shows the point
    // there too, to within a few hundredths of the screen.
    EXPECT_LT(first.right, last.left + 1e-4f);
    EXPECT_NEAR(first.left + 0.017f, x, 0.04f);
    EXPECT_NEAR((first.top + first.bottom) * 0.5f, y, 0.04f);
}

}  // namespace
