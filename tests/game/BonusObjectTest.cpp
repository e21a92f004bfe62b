// Coins, chests, power-ups and spiders against the level stand-in; the
// power-up glow against the recording device.
#include "game/actors/BonusObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../render/RenderFixture.h"
#include "../support/BoxModel.h"
#include "../support/TempDir.h"
#include "FakeActorHost.h"
#include "core/TraceLog.h"
#include "game/GameModel.h"
#include "game/actors/Chest.h"
#include "game/actors/PowerUp.h"
#include "game/actors/Spider.h"
#include "render/DrawableScene.h"
#include "render/RenderMesh.h"
#include "render/RenderView.h"
#include "scene/Geometry.h"
#include "scene/ParticleEmitter.h"

namespace {

// h is half an edge, as in Box's third argument: the chest's {3, 1, 1} is later measured as 6 by
// 2.
Vector3 Cube(float h) { return {h, h, h}; }

// The models the bonus objects load, in Data/ of the working folder. Every
// drawn mesh sits off the model's origin, so turns show in where it is.
bool WriteModels() {
    // An existing folder makes this return false without an error, so the result is left out of
    // ok.
    std::filesystem::create_directory("Data");
    // The centre sits 1 above the origin, so a tumble by an angle about x leaves it at a height of
    // cos(angle).
    bool ok = WriteModel("Data/coin.3ds", {Box("coin", {0, 1, 0}, Cube(1))});
    // Long along x, so a quarter turn shows in its bounds.
    ok = ok && WriteModel("Data/chest.3ds", {Box("chest", {0, 1, 0}, {3, 1, 1})});
    // p1 has to come first, because Offset reads Meshes()[0]; its x of 2 makes a spin about the
    // vertical visible. p1bb is the collision box: it belongs to the model but is not drawn, so
    // the glow tests count 12 + 12 faces and not 36.
    ok = ok && WriteModel("Data/powerup1.3ds", {Box("p1", {2, 3, 0}, Cube(1)), Box("top", {0, 6, 0}, Cube(0.5f)),
                                                Box("p1bb", {0, 3, 0}, Cube(2))});
    ok = ok && WriteModel("Data/powerup2.3ds", {Box("p2", {2, 3, 0}, Cube(1))});
    ok = ok && WriteModel("Data/powerup3.3ds", {Box("p3", {2, 3, 0}, Cube(1))});
    ok = ok && WriteModel("Data/spider.3ds", {Box("spider", {0, 0, 0}, Cube(1))});
    return ok;
}

// The first drawn mesh's centre relative to the model's origin.
Vector3 Offset(const GameModel& model) { return model.Meshes()[0]->Centre() - model.Position(); }

// Collision meshes are skipped here, since a model shown in full still keeps them out of the drawn
// scene. A model without a drawn mesh passes.
bool InScene(FakeActorHost& host, const GameModel& model) {
    for (const RenderMesh* mesh : model.Meshes())
        if (model.IsDrawn(mesh) && !host.scene.Holds(mesh)) return false;
    return true;
}

// Stricter than the negation of InScene: a single held mesh, drawn or not, fails it. A model that
// is half in the scene therefore fails both checks.
bool OutOfScene(FakeActorHost& host, const GameModel& model) {
    for (const RenderMesh* mesh : model.Meshes())
        if (host.scene.Holds(mesh)) return false;
    return true;
}

}  // namespace

class BonusObjectTest : public ::testing::Test {
protected:
    // The trace and the models are set up once the folder is known to be good, because both actors
    // and models rely on files there. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        InitTrace();
        ASSERT_TRUE(WriteModels());
    }

    // Declared before the host, so it is destroyed after it and the folder outlasts the host.
    TempDir folder;
    FakeActorHost host;
};

// --- coins ---------------------------------------------------------------------

TEST_F(BonusObjectTest, ACoinPopsInTheSceneWithAHorizontalUnitDirection) {
    // The direction loses its height and is then scaled to length 1: {2, 5, 0} becomes {2, 0, 0}
    // and then {1, 0, 0}. The last argument asks for the pop sound.
    BonusObject coin(host, 50, {3, 2, 1}, {2, 5, 0}, "Data\\coin.3ds", true);
    EXPECT_TRUE(InScene(host, coin.Model()));
    EXPECT_EQ(coin.Model().Position(), Vector3(3, 2, 1));
    EXPECT_EQ(coin.Direction(), Vector3(1, 0, 0));
    EXPECT_FLOAT_EQ(coin.VerticalSpeed(), 40.0f);
    EXPECT_EQ(host.TimesPlayed("Sounds\\pop.wav"), 1);

    // With the height dropped nothing is left to normalise, and the direction has to come out as
    // plain zero instead of a division by zero length. The sound count stays at the first coin's
    // 1.
    BonusObject quiet(host, 50, {0, 0, 0}, {0, 7, 0}, "Data\\coin.3ds", false);
    EXPECT_EQ(quiet.Direction(), Vector3(0, 0, 0));
    EXPECT_EQ(host.TimesPlayed("Sounds\\pop.wav"), 1);
}

TEST_F(BonusObjectTest, ACoinGrowsFromATenthToFullSizeOverItsFirstNineTenthsOfASecond) {
    BonusObject coin(host, 50, {0, 0, 0}, {1, 0, 0}, "Data\\coin.3ds", false);
    // Taken before the first Update, while the mesh still has its loaded size; the growing scale
    // is applied from the first step on.
    const float fullRadius = coin.Model().Meshes()[0]->Radius();
    for (int step = 1; step <= 30; ++step) {
        coin.Update(0.05f);
        // The scale is the age plus 0.1: 0.15 after step 1 and 1.0 after step 18. The remaining
        // twelve steps check that it stops there.
        const float expected = std::min(step * 0.05f + 0.1f, 1.0f);
        SCOPED_TRACE(step);
        EXPECT_NEAR(coin.Scale(), expected, 1e-5f);
        EXPECT_NEAR(coin.Model().Meshes()[0]->Radius(), fullRadius * expected, 1e-4f);
    }
}

TEST_F(BonusObjectTest, ACoinTumblesAboutItsDirectionAndDriftsAgainstIt) {
    BonusObject coin(host, 50, {0, 0, 0}, {1, 0, 0}, "Data\\coin.3ds", false);
    for (int step = 0; step < 8; ++step) coin.Update(0.05f);
    // Still rising: 0.4 s of flight, 4 radians of tumbling about x.
    const Vector3 p = coin.Model().Position();
    // 0.4 s at 5 units per second, against a direction of +x.
    EXPECT_NEAR(p.x, -2.0f, 1e-4f);
    EXPECT_GT(p.y, 0.0f);
    EXPECT_FALSE(coin.IsLanded());
    const Vector3 offset = Offset(coin.Model());
    EXPECT_NEAR(offset.x, 0.0f, 1e-4f);
    // The offset still has length 1 although the scale is 0.5 at this age, so the coin has to
    // shrink about its mesh's own centre and not about the model's origin.
    EXPECT_NEAR(offset.y, std::cos(4.0f), 1e-3f);
    // Comparing sizes leaves the sense of the tumble open; cos(4) above is the same for either
    // sense.
    EXPECT_NEAR(std::fabs(offset.z), std::fabs(std::sin(4.0f)), 1e-3f);
}

TEST_F(BonusObjectTest, ACoinLandsOnTheGroundUntumbledAndStaysThere) {
    BonusObject coin(host, 50, {0, 0, 0}, {1, 0, 0}, "Data\\coin.3ds", false);
    const RenderMesh* mesh = coin.Model().Meshes()[0];
    // A copy is needed because the world vertices behind the pointer change with each step. The
    // model stands at the origin here, so these are also the vertices relative to it.
    std::vector<Vector3> before(mesh->WorldVertices(), mesh->WorldVertices() + mesh->VertexCount());
    float highest = 0.0f;
    // The age limit ends the loop for a coin that does not land; the ASSERT after it then reports
    // the failure instead of the test hanging.
    while (!coin.IsLanded() && coin.Age() < 5.0f) {
        coin.Update(0.05f);
        highest = std::max(highest, coin.Model().Position().y);
    }
    ASSERT_TRUE(coin.IsLanded());
    // Rising at 40 against 50 gives a peak near 40 * 40 / (2 * 50) = 16, so 5 is a loose bound
    // that shows the coin really flew.
    EXPECT_GT(highest, 5.0f);
    // Up at 40, slowed by 50 per second per second: below ground after 32
    // steps of 0.05 s.
    EXPECT_NEAR(coin.Age(), 1.6f, 1e-4f);
    const Vector3 landedAt = coin.Model().Position();
    // Compared exactly: the last step ends below ground, and landing has to set the height to 0
    // and not leave it where the step ended.
    EXPECT_EQ(landedAt.y, 0.0f);
    // 1.6 s of drift at 5 units per second.
    EXPECT_NEAR(landedAt.x, -8.0f, 1e-3f);

    for (int step = 0; step < 20; ++step) coin.Update(0.05f);
    EXPECT_EQ(coin.Model().Position(), landedAt);
    // Full size again and turned back: the loaded box, moved to where it lies.
    for (int i = 0; i < mesh->VertexCount(); ++i) {
        // Adding the landing place alone is enough only if scale and tumble are both undone;
        // leftover turning or shrinking would show in some vertex.
        const Vector3 expected = before[size_t(i)] + landedAt;
        EXPECT_NEAR(mesh->WorldVertices()[i].x, expected.x, 1e-3f);
        EXPECT_NEAR(mesh->WorldVertices()[i].y, expected.y, 1e-3f);
        EXPECT_NEAR(mesh->WorldVertices()[i].z, expected.z, 1e-3f);
    }
}

TEST_F(BonusObjectTest, ACoinWithoutADirectionRisesAndFallsStraightKeepingItsShape) {
    // A zero direction gives no axis to tumble about, so the turn has to be left out; turning
    // about a zero vector could distort the mesh.
    BonusObject coin(host, 50, {4, 0, 4}, {0, 0, 0}, "Data\\coin.3ds", false);
    const Vector3 start = Offset(coin.Model());
    // Two seconds of steps, which covers the whole flight of about 1.6 s and some time on the
    // ground.
    for (int step = 0; step < 40; ++step) {
        coin.Update(0.05f);
        const Vector3 offset = Offset(coin.Model());
        ASSERT_NEAR(offset.y, start.y, 1e-4f) << "step " << step;
        ASSERT_NEAR(offset.z, start.z, 1e-4f) << "step " << step;
    }
    EXPECT_TRUE(coin.IsLanded());
    EXPECT_EQ(coin.Model().Position(), Vector3(4, 0, 4));
}

TEST_F(BonusObjectTest, ACoinIsDoneAtAgeTen) {
    BonusObject coin(host, 50, {0, 0, 0}, {0, 0, 1}, "Data\\coin.3ds", false);
    // A quarter is exact in binary, so 40 steps add up to exactly 10 and the test can stand right
    // on the limit.
    for (int step = 0; step < 40; ++step) coin.Update(0.25f);
    EXPECT_FLOAT_EQ(coin.Age(), 10.0f);
    EXPECT_TRUE(coin.IsLanded());
    // The limit itself still counts as alive: the coin is done once its age is past 10, as the
    // next step shows.
    EXPECT_FALSE(coin.IsDone());
    coin.Update(0.25f);
    EXPECT_TRUE(coin.IsDone());
    EXPECT_EQ(host.score, 0);
}

TEST_F(BonusObjectTest, ACoinScoresItsValueOnceWithAPopup) {
    BonusObject coin(host, 50, {6, 0, -3}, {0, 0, 1}, "Data\\coin.3ds", false);
    // Age 0.1 is still inside the time in which hits are ignored; the step of 0.15 below brings it
    // to 0.25, which is outside. The refused hit must not use up the coin.
    coin.Update(0.1f);
    // Still popping out: the rock that freed it is right there.
    EXPECT_FALSE(coin.Hit());
    EXPECT_EQ(host.score, 0);
    coin.Update(0.15f);
    // Read before the hit, since the popup is expected where the coin was when it was struck.
    const Vector3 at = coin.Model().Position();
    // A coin returns true for the hit that collects it and false for later ones. Chests, power-ups
    // and spiders return false even for a hit that has an effect.
    EXPECT_TRUE(coin.Hit());
    EXPECT_FALSE(coin.Hit());
    EXPECT_FALSE(coin.Hit());
    EXPECT_EQ(host.score, 50);
    ASSERT_EQ(host.popupValues.size(), 1u);
    EXPECT_EQ(host.popupValues[0], 50);
    EXPECT_EQ(host.popupPositions[0], at);
}

// --- chests --------------------------------------------------------------------

struct ChestCase {
    // Seconds between the two hits, and the coins expected from both together.
    float gap;
    size_t coins;
};

class ChestHitTest : public BonusObjectTest, public ::testing::WithParamInterface<ChestCase> {};

TEST_P(ChestHitTest, RocksReleaseAtMostOneCoinPerFifthOfASecond) {
    Chest chest(host, {5, 0, 5}, 0.0f);
    // The first hit releases its coin at once, without an Update before it; the gap matters from
    // the second hit on.
    EXPECT_FALSE(chest.Hit());
    chest.Update(GetParam().gap);
    EXPECT_FALSE(chest.Hit());
    ASSERT_EQ(host.bonuses.size(), GetParam().coins);
    EXPECT_EQ(host.TimesPlayed("Sounds\\pop.wav"), int(GetParam().coins));
    for (const auto& coin : host.bonuses) {
        EXPECT_EQ(coin->Value(), 50);
        // Faster than the 40 of a coin built directly, so the chest has to set the speed itself.
        EXPECT_FLOAT_EQ(coin->VerticalSpeed(), 60.0f);
        EXPECT_EQ(coin->Model().Position(), Vector3(5, 0, 5));
        EXPECT_EQ(coin->Direction().y, 0.0f);
        EXPECT_NEAR(coin->Direction().Length(), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(InScene(host, chest.Model()));
    EXPECT_EQ(host.score, 0);
}

// One gap on either side of 0.2 s: after 0.1 s the second hit yields nothing, after 0.3 s it
// yields another coin.
INSTANTIATE_TEST_SUITE_P(Gaps, ChestHitTest, ::testing::Values(ChestCase{0.1f, 1}, ChestCase{0.3f, 2}));

TEST_F(BonusObjectTest, AChestCoinFliesOffAtTheRandomAngle) {
    Chest chest(host, {0, 0, 0}, 0.0f);
    SeedRandom(1234);
    // Draws the number that the chest is about to draw. Seeding again with the same value repeats
    // the sequence, so this holds only while the angle is the first random number Hit takes.
    const float angle = Random01() * 6.2f;
    SeedRandom(1234);
    chest.Hit();
    ASSERT_EQ(host.bonuses.size(), 1u);
    const Vector3 d = host.bonuses[0]->Direction();
    EXPECT_NEAR(d.x, std::cos(angle), 1e-4f);
    EXPECT_NEAR(std::fabs(d.z), std::fabs(std::sin(angle)), 1e-4f);
}

TEST_F(BonusObjectTest, AChestIsTurnedByItsAngle) {
    Chest chest(host, {0, 0, 0}, 3.14159265f / 2);
    const RenderMesh* mesh = chest.Model().Meshes()[0];
    // The quarter turn swaps the sides: the box is 6 long in x and 2 in z as loaded, and 2 in x
    // and 6 in z once turned.
    EXPECT_NEAR(mesh->BoundsMax().x - mesh->BoundsMin().x, 2.0f, 1e-3f);
    EXPECT_NEAR(mesh->BoundsMax().z - mesh->BoundsMin().z, 6.0f, 1e-3f);
}

// --- power-ups -----------------------------------------------------------------

TEST_F(BonusObjectTest, OnlyKindsOneToThreeMakeAPowerUp) {
    EXPECT_EQ(PowerUp::Create(host, {0, 0, 0}, PowerUpKind(0)), nullptr);
    EXPECT_EQ(PowerUp::Create(host, {0, 0, 0}, PowerUpKind(4)), nullptr);
    // In the order of the kinds, so kind 1 finds its mesh name at index 0.
    const char* names[] = {"p1", "p2", "p3"};
    for (int kind = 1; kind <= 3; ++kind) {
        auto powerUp = PowerUp::Create(host, {1, 0, 2}, PowerUpKind(kind));
        ASSERT_NE(powerUp, nullptr);
        EXPECT_EQ(powerUp->Kind(), PowerUpKind(kind));
        EXPECT_NE(Named(powerUp->Model(), names[kind - 1]), nullptr);
        EXPECT_EQ(powerUp->Model().Position(), Vector3(1, 0, 2));
        EXPECT_TRUE(OutOfScene(host, powerUp->Model()));
    }
    EXPECT_EQ(host.sounds, std::vector<std::string>(3, "Sounds\\powerup1.wav"));
}

TEST_F(BonusObjectTest, APowerUpSoundsOnceAlmostHalfASecondBeforeItAppears) {
    auto powerUp = PowerUp::Create(host, {0, 0, 0}, PowerUpKind::ShowPaths);
    powerUp->SetAppearTime(3.0f);
    // Ages do not go below zero, so -1 can stand for "not seen yet" and the first sighting is the
    // one kept.
    float soundedAt = -1.0f, appearedAt = -1.0f;
    for (int step = 0; step < 100; ++step) {
        powerUp->Update(0.05f);
        if (soundedAt < 0 && host.TimesPlayed("Sounds\\powerup1.wav") > 0) soundedAt = powerUp->Age();
        if (appearedAt < 0 && InScene(host, powerUp->Model())) appearedAt = powerUp->Age();
    }
    EXPECT_EQ(host.TimesPlayed("Sounds\\powerup1.wav"), 1);
    // The age is read after the step, so the windows are about one 0.05 s step wide, with a little
    // room for the rounding of the summed age.
    EXPECT_GT(soundedAt, 2.6f);
    EXPECT_LT(soundedAt, 2.66f);
    EXPECT_GE(appearedAt, 3.0f);
    EXPECT_LT(appearedAt, 3.06f);
    EXPECT_TRUE(powerUp->IsShown());
    // At about age 5 it has been on show for two seconds; without a hit it is not done by then.
    EXPECT_FALSE(powerUp->IsDone());
}

TEST_F(BonusObjectTest, AShownPowerUpSpinsThreeRadiansPerSecond) {
    auto powerUp = PowerUp::Create(host, {10, 0, 10}, PowerUpKind::SlowMotion);
    powerUp->SetAppearTime(1.0f);
    // Up to age 0.75, before it appears: the offset must still be the loaded 2, so time spent
    // waiting adds no turn.
    for (int step = 0; step < 3; ++step) powerUp->Update(0.25f);
    EXPECT_NEAR(Offset(powerUp->Model()).x, 2.0f, 1e-5f);
    // Appears at age 1 and turns on every step from then: 5 steps to age 2.
    for (int step = 0; step < 5; ++step) powerUp->Update(0.25f);
    // 3.75 radians, which puts x near -1.64 and z near 1.14 either way. The height stays 3 because
    // the spin is about the vertical.
    const float turned = 5 * 0.25f * 3.0f;
    const Vector3 offset = Offset(powerUp->Model());
    EXPECT_NEAR(offset.x, 2.0f * std::cos(turned), 1e-3f);
    EXPECT_NEAR(std::fabs(offset.z), 2.0f * std::fabs(std::sin(turned)), 1e-3f);
    EXPECT_NEAR(offset.y, 3.0f, 1e-4f);
}

// The counts the host should hold after a hit of this kind; the fields that belong to the other
// kinds are zero.
struct EffectCase {
    PowerUpKind kind;
    int pathDisplays, slowMotions, lives;
};

class PowerUpEffectTest : public BonusObjectTest, public ::testing::WithParamInterface<EffectCase> {
protected:
    // Compares totals and not changes, so calling it again later in a test proves that the effect
    // was not started a second time. Power-ups give no score and no popup.
    void ExpectEffectOnce() {
        EXPECT_EQ(host.pathDisplayStarts, GetParam().pathDisplays);
        EXPECT_EQ(host.slowMotionStarts, GetParam().slowMotions);
        EXPECT_EQ(host.lives, GetParam().lives);
        EXPECT_EQ(host.score, 0);
        EXPECT_TRUE(host.popupValues.empty());
    }
};

TEST_P(PowerUpEffectTest, AHitStartsTheEffectOnceAndThePowerUpGoesAFifthOfASecondLater) {
    auto powerUp = PowerUp::Create(host, {0, 0, 0}, GetParam().kind);
    powerUp->SetAppearTime(1.0f);
    for (int step = 0; step < 6; ++step) powerUp->Update(0.25f);
    ASSERT_TRUE(InScene(host, powerUp->Model()));
    EXPECT_FALSE(powerUp->Hit());
    EXPECT_FALSE(powerUp->Hit());
    ExpectEffectOnce();
    // The meshes leave the scene at the hit itself, while the object lives on for 0.2 s: the steps
    // below reach 0.15 s, not done, and then 0.25 s, done.
    EXPECT_TRUE(OutOfScene(host, powerUp->Model()));
    powerUp->Update(0.15f);
    EXPECT_FALSE(powerUp->IsDone());
    powerUp->Update(0.1f);
    EXPECT_TRUE(powerUp->IsDone());
    EXPECT_TRUE(OutOfScene(host, powerUp->Model()));
}

TEST_P(PowerUpEffectTest, APowerUpHitBeforeItAppearsStillTakesEffectAndNeverShows) {
    auto powerUp = PowerUp::Create(host, {0, 0, 0}, GetParam().kind);
    powerUp->SetAppearTime(5.0f);
    powerUp->Update(1.0f);
    EXPECT_FALSE(powerUp->Hit());
    ExpectEffectOnce();
    powerUp->Update(0.15f);
    EXPECT_FALSE(powerUp->IsDone());
    powerUp->Update(0.1f);
    EXPECT_TRUE(powerUp->IsDone());
    // Runs on to age 6.25, past the appear time of 5, where a power-up that forgot its hit would
    // show itself.
    for (int step = 0; step < 10; ++step) powerUp->Update(0.5f);
    EXPECT_FALSE(powerUp->IsShown());
    EXPECT_TRUE(OutOfScene(host, powerUp->Model()));
    ExpectEffectOnce();
}

// Each row has a single 1, so a kind that starts another kind's effect fails as well as one that
// starts none.
INSTANTIATE_TEST_SUITE_P(Kinds, PowerUpEffectTest,
                         ::testing::Values(EffectCase{PowerUpKind::ShowPaths, 1, 0, 0},
                                           EffectCase{PowerUpKind::SlowMotion, 0, 1, 0},
                                           EffectCase{PowerUpKind::ExtraLife, 0, 0, 1}));

TEST_F(BonusObjectTest, AHitPowerUpBurstsIntoACloudThatOutlivesIt) {
    // Kept outside the block so that the emitter can be asked for while the power-up exists and
    // the cloud checked after it is gone.
    ParticleEmitter* burst = nullptr;
    {
        auto powerUp = PowerUp::Create(host, {20, 0, -10}, PowerUpKind::ExtraLife);
        powerUp->Hit();
        burst = host.clouds.Emitter(0);
        ASSERT_NE(burst, nullptr);
        EXPECT_FLOAT_EQ(burst->Rate(), 60.0f);
        EXPECT_FLOAT_EQ(burst->Lifetime(), 1.5f);
        // The emitter runs for the same 0.2 s that the power-up has left.
        EXPECT_FLOAT_EQ(burst->Remaining(), 0.2f);
    }
    // The power-up is destroyed by now, so the particles can come only from what the host's clouds
    // own. At 60 a second this step is worth about three.
    host.clouds.Update(0.05f);
    ASSERT_GT(host.clouds.LiveCount(), 0);
    for (const Particle* p = host.clouds.FirstLive(); p; p = p->Next()) {
        EXPECT_LT((p->Position() - Vector3(20, 0, -10)).Length(), 8.0f);
        // The mask drops the top byte, the alpha, and leaves the colour to compare.
        EXPECT_EQ(p->Colour() & 0x00FFFFFFu, 0x9b6e3cu);
    }
}

// --- spiders -------------------------------------------------------------------

TEST_F(BonusObjectTest, ASpiderComesDownHangsClimbsAndLeavesNineSecondsAfterAppearing) {
    Spider spider(host, {10, 0, 5});
    spider.SetAppearTime(2.0f);
    EXPECT_EQ(spider.Model().Position(), Vector3(10, 100, 5));
    // Ends at age 1.75, one step short of appearing: the spider must neither show nor have started
    // down.
    for (int step = 0; step < 7; ++step) spider.Update(0.25f);
    EXPECT_TRUE(OutOfScene(host, spider.Model()));
    EXPECT_FLOAT_EQ(spider.Model().Position().y, 100.0f);

    // Ages 2 .. 5.75: down 5.25 a step.
    for (int step = 0; step < 16; ++step) spider.Update(0.25f);
    EXPECT_TRUE(InScene(host, spider.Model()));
    EXPECT_FLOAT_EQ(spider.Model().Position().y, 16.0f);
    // Ages 6 .. 7: hanging.
    for (int step = 0; step < 5; ++step) spider.Update(0.25f);
    EXPECT_FLOAT_EQ(spider.Model().Position().y, 16.0f);
    // Ages 7.25 .. 11: up 5.5 a step.
    for (int step = 0; step < 16; ++step) spider.Update(0.25f);
    EXPECT_FLOAT_EQ(spider.Model().Position().y, 104.0f);
    // Age 11 is exactly nine seconds after appearing at 2 and still counts as alive; the next step
    // goes past it.
    EXPECT_FALSE(spider.IsDone());
    spider.Update(0.25f);
    EXPECT_TRUE(spider.IsDone());
    EXPECT_EQ(spider.Model().Position().x, 10.0f);
    EXPECT_EQ(spider.Model().Position().z, 5.0f);
}

TEST_F(BonusObjectTest, ASpiderHitOnTheWayDownScoresFiftyOnce) {
    Spider spider(host, {0, 0, 0});
    spider.SetAppearTime(0.5f);
    // To age 1, half a second after it appeared, so it is well on its way down.
    for (int step = 0; step < 4; ++step) spider.Update(0.25f);
    const Vector3 at = spider.Model().Position();
    EXPECT_LT(at.y, 100.0f);
    EXPECT_FALSE(spider.Hit());
    // The return value is false for both hits, so the score and the single popup are what show
    // that the second had no effect.
    EXPECT_FALSE(spider.Hit());
    EXPECT_EQ(host.score, 50);
    ASSERT_EQ(host.popupValues.size(), 1u);
    EXPECT_EQ(host.popupValues[0], 50);
    EXPECT_EQ(host.popupPositions[0], at);
    EXPECT_NE(host.clouds.Emitter(0), nullptr);
    EXPECT_TRUE(OutOfScene(host, spider.Model()));
    spider.Update(0.15f);
    EXPECT_FALSE(spider.IsDone());
    spider.Update(0.1f);
    EXPECT_TRUE(spider.IsDone());
    // A hit on a spider that is already done must not score either.
    EXPECT_FALSE(spider.Hit());
    EXPECT_EQ(host.score, 50);
}

TEST_F(BonusObjectTest, ASpiderThatHasNotComeDownCannotBeHit) {
    Spider spider(host, {0, 0, 0});
    spider.SetAppearTime(3.0f);
    spider.Update(1.0f);
    EXPECT_FALSE(spider.Hit());
    EXPECT_EQ(host.score, 0);
    EXPECT_TRUE(host.popupValues.empty());
    EXPECT_EQ(host.clouds.Emitter(0), nullptr);
    // To age 3.5, past the appear time. The hit refused earlier must not have been used up, so the
    // next one scores the full 50.
    spider.Update(2.5f);
    EXPECT_TRUE(InScene(host, spider.Model()));
    EXPECT_FALSE(spider.Hit());
    EXPECT_EQ(host.score, 50);
}

// The pack's spider has its body at the model's origin (its thread going up
// from there): started 100 up, it comes down to hang in the air.
TEST(SpiderPackTest, ThePackSpiderHangsAboveTheGroundAtItsLowest) {
    // Joined by the compiler, so HM_BINARY_DIR has to be a string literal.
    const std::string file = HM_BINARY_DIR "/game/Data/spider.3ds";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no asset pack in " << HM_BINARY_DIR;
    TempDir folder;
    InitTrace();
    GameModel model(file.c_str(), nullptr);
    // Without this, a model that failed to load would pass, since the loop below would have
    // nothing to check.
    ASSERT_FALSE(model.Meshes().empty());
    for (const RenderMesh* mesh : model.Meshes()) {
        SCOPED_TRACE(mesh->Name() ? mesh->Name() : "");
        // Lowest point once it is down at 16: still above the ground.
        EXPECT_GT(mesh->BoundsMin().y + 16.0f, 5.0f);
        // Just the collision meshes need their centre near the origin; the thread reaches upward,
        // so its centre may lie far from it.
        if (model.IsCollisionMesh(mesh)) {
            EXPECT_LT(std::fabs(mesh->Centre().y), 3.0f);
        }
    }
}

// --- the glow ------------------------------------------------------------------

class PowerUpGlowTest : public RenderFixture {
protected:
    void SetUp() override {
        // The base class comes first: the device and renderer used by the tests belong to it.
        RenderFixture::SetUp();
        ASSERT_TRUE(WriteModels());
        powerUp = PowerUp::Create(host, {10, 0, 10}, PowerUpKind::ShowPaths);
        ASSERT_NE(powerUp, nullptr);
        // The glow covers the two seconds before this, so ages 2 to 4 are the ones of interest.
        powerUp->SetAppearTime(4.0f);
    }

    // Gets there in a single step of the difference, so ages have to be asked for in rising order.
    void AdvanceTo(float age) { powerUp->Update(age - powerUp->Age()); }

    std::vector<platform::DeviceCall> Draws() const { return device->CallsOf(platform::DeviceCallKind::DrawPrimitive); }

    // Reads the recorded bytes in place: valid only for a draw made with ViewVertex vertices, and
    // only while the call it came from exists.
    static const ViewVertex* Vertices(const platform::DeviceCall& draw) {
        return reinterpret_cast<const ViewVertex*>(draw.vertices.data());
    }

    int DrawnFaces() const {
        int faces = 0;
        for (const RenderMesh* mesh : powerUp->Model().Meshes())
            if (powerUp->Model().IsDrawn(mesh)) faces += mesh->FaceCount();
        return faces;
    }

    FakeActorHost host;
    // Declared after the host, so it is destroyed first; its Hit and Update work on the host it
    // was created with.
    std::unique_ptr<PowerUp> powerUp;
};

TEST_F(PowerUpGlowTest, NoGlowEarlierThanTwoSecondsBeforeItAppears) {
    AdvanceTo(1.9f);
    // Drops what was recorded during setup, so the checks see the calls of DrawExtra alone.
    device->ClearCalls();
    powerUp->DrawExtra();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(device->CountRenderStateSets(platform::RenderState::AlphaBlendEnable), 0u);
}

TEST_F(PowerUpGlowTest, TheHaloIsOneBatchOfFourFaintCopiesBlendedOntoTheScene) {
    AdvanceTo(4.0f);
    device->ClearCalls();
    powerUp->DrawExtra();

    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const platform::DeviceCall& draw = draws[0];
    // The count is in triangles: 4 copies of 24 faces make 96, with three vertices to each.
    EXPECT_EQ(draw.count, uint32_t(4 * DrawnFaces()));
    EXPECT_EQ(draw.count, 4u * 24u);  // the collision box is not drawn
    EXPECT_EQ(draw.RenderStateAtDraw(platform::RenderState::AlphaBlendEnable), 1u);
    // Source times destination plus destination: a grey of 10 brightens what is already there by a
    // factor of 1 + 10/255, about 1.04, for each layer, and leaves black as it was.
    EXPECT_EQ(draw.RenderStateAtDraw(platform::RenderState::SrcBlend), uint32_t(platform::Blend::DestColor));
    EXPECT_EQ(draw.RenderStateAtDraw(platform::RenderState::DestBlend), uint32_t(platform::Blend::One));
    EXPECT_EQ(draw.textures[0], nullptr);
    const ViewVertex* v = Vertices(draw);
    for (uint32_t i = 0; i < draw.count * 3; ++i) ASSERT_EQ(v[i].colour, 0x0a0a0a0au) << i;

    // Blending has to be off again both on the device and in the renderer's cached state; if the
    // two disagreed, later draws could be made with the wrong blending.
    EXPECT_EQ(RenderState(platform::RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(renderer->GetOptions().cache.blendEnabled, 0);
    for (const RenderMesh* mesh : powerUp->Model().Meshes()) {
        if (!powerUp->Model().IsDrawn(mesh)) continue;
        // The halo is drawn unlit in its own colour, so the mesh must get back its lighting, its
        // white and the lights of its view, or the power-up itself would look wrong afterwards.
        EXPECT_TRUE(mesh->IsLit());
        EXPECT_EQ(mesh->Colour(), 0xFFFFFFFFu);
        ASSERT_NE(mesh->View(kViewSolidLit), nullptr);
        EXPECT_EQ(RenderViewAt(*mesh, kViewSolidLit)->Lights(), &host.lights);
    }
}

TEST_F(PowerUpGlowTest, FourShellsAlongTheNormalsShrinkOntoThePowerUp) {
    AdvanceTo(3.0f);  // one second into the glow: h = 201, grey 2
    device->ClearCalls();
    powerUp->DrawExtra();
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const ViewVertex* v = Vertices(draws[0]);
    const float h = 201.0f;
    int triangle = 0;
    for (const RenderMesh* mesh : powerUp->Model().Meshes()) {
        if (!powerUp->Model().IsDrawn(mesh)) continue;
        // The difference of one vertex gives the whole move to world space, because the model is
        // not turned before it appears.
        const Vector3 origin = mesh->WorldVertices()[0] - mesh->LocalVertices()[0];
        // The loops must run in the order the batch is filled: mesh, shell, face, corner. The
        // running triangle index depends on it.
        for (int shell = 1; shell <= 4; ++shell)
            for (int f = 0; f < mesh->FaceCount(); ++f, ++triangle)
                for (int corner = 0; corner < 3; ++corner) {
                    const int index = mesh->Faces()[f][corner];
                    // The first shell stands 0.4 * 201 = 80.4 out along the normals and the fourth
                    // 321.6.
                    const Vector3 expected = origin + mesh->LocalVertices()[index] +
                                             mesh->LocalVertexNormals()[index] * (0.4f * h * float(shell));
                    const ViewVertex& got = v[triangle * 3 + corner];
                    ASSERT_NEAR(got.x, expected.x, 1e-2f) << mesh->Name() << " shell " << shell;
                    ASSERT_NEAR(got.y, expected.y, 1e-2f) << mesh->Name() << " shell " << shell;
                    ASSERT_NEAR(got.z, expected.z, 1e-2f) << mesh->Name() << " shell " << shell;
                    ASSERT_EQ(got.colour, 0x02020202u);
                }
    }
    // Confirms that the loops went through the whole batch and did not just match its beginning.
    EXPECT_EQ(triangle, 4 * DrawnFaces());
}

TEST_F(PowerUpGlowTest, AThousandGlowFramesLeaveTheMeshesBitForBitAsTheyWere) {
    AdvanceTo(2.0f);
    struct Saved {
        std::vector<Vector3> local, world;
        Vector3 boundsMin, boundsMax;
    };
    // Copies the data, since kept pointers would compare the meshes with themselves. Undrawn
    // meshes are included, so the collision box is watched too.
    auto save = [&] {
        std::vector<Saved> all;
        for (const RenderMesh* mesh : powerUp->Model().Meshes())
            all.push_back({{mesh->LocalVertices(), mesh->LocalVertices() + mesh->VertexCount()},
                           {mesh->WorldVertices(), mesh->WorldVertices() + mesh->VertexCount()},
                           mesh->BoundsMin(),
                           mesh->BoundsMax()});
        return all;
    };
    const std::vector<Saved> before = save();
    // Across the whole shrinking glow, up to just before it appears (and spins).
    for (int frame = 0; frame < 1000; ++frame) {
        powerUp->Update(0.0019f);
        powerUp->DrawExtra();
    }
    EXPECT_LT(powerUp->Age(), 4.0f);
    const std::vector<Saved> after = save();
    ASSERT_EQ(before.size(), after.size());
    for (size_t m = 0; m < before.size(); ++m) {
        const size_t bytes = before[m].local.size() * sizeof(Vector3);
        // Compares bytes and not values, so that even a change from 0 to -0 counts; moving the
        // vertices out and back with rounding would fail here.
        EXPECT_EQ(std::memcmp(before[m].local.data(), after[m].local.data(), bytes), 0) << m;
        EXPECT_EQ(std::memcmp(before[m].world.data(), after[m].world.data(), bytes), 0) << m;
        EXPECT_EQ(before[m].boundsMin, after[m].boundsMin);
        EXPECT_EQ(before[m].boundsMax, after[m].boundsMax);
    }
    // Unchanged meshes prove nothing if no glow was drawn, so some draw calls must have been made.
    EXPECT_GT(renderer->GetStatistics().drawCalls, 0);
}
