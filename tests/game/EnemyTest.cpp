/*
 * Drives Enemy and Butterfly by hand: a test starts an actor on a path, feeds Update chosen time
 * steps and reads back position, heading, scene membership and the host's counters. The paths are
 * straight ones put in host.ownPaths, or the game's set after BuildAntPaths. Enemies meet ants
 * only through host.ants, so a test that wants a meeting fills that list. The model files have to
 * be written before an actor is built, which the fixture does.
 */
#include "game/actors/Enemy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../support/BoxModel.h"
#include "../support/TempDir.h"
#include "FakeActorHost.h"
#include "game/GameModel.h"
#include "game/actors/Ant.h"
#include "game/actors/Butterfly.h"
#include "game/rules/AntPath.h"
#include "render/RenderMesh.h"

namespace {

// A model with a body on its origin and a second part 3 units along +x, the
// way it faces before any turn.
bool SaveModel(const std::string& file, const char* part) {
    return WriteModel(file, {Box("body", {0, 0, 0}, 1.0f), Box(part, {3, 0, 0}, 0.5f)});
}

// The path's length equals the length argument only when d is a unit vector. With d = (1, 0, 0)
// and length 75 from the origin, the points lie at x = 0, 37.5 and 75.
AntPath Straight(Vector3 from, Vector3 d, float length) {
    return AntPath({from, from + d * (length * 0.5f), from + d * length});
}

// A missing part gives the zero vector, so a check for an offset of 3 fails instead of reading
// through null.
Vector3 PartOffset(const GameModel& model, const char* name) {
    const RenderMesh* part = Named(model, name);
    return part ? part->position - model.Position() : Vector3();
}

class EnemyTest : public ::testing::Test {
protected:
    // ASSERT_TRUE stops at the first file that cannot be written, so a test does not run on a
    // partial set of models.
    void SetUp() override {
        ASSERT_TRUE(ReadyModelFolder(folder));
        ASSERT_TRUE(SaveModel("Data/ant1.3ds", "leg"));
        ASSERT_TRUE(SaveModel("Data/en1.3ds", "leg"));
        ASSERT_TRUE(SaveModel("Data/butterfly1.3ds", "wing"));
    }

    // Actors are locals of the test body, so they are destroyed before host and the folder and can
    // still take their meshes out of host.scene.
    TempDir folder;
    FakeActorHost host;
};

TEST_F(EnemyTest, ANewEnemyWaitsAtTheStartOfPathZeroOutOfTheScene) {
    // host.ownPaths stays empty here, so host.Path falls through to the set built by this call.
    BuildAntPaths(-47, 47, -40, 40);
    Enemy enemy(host, 0);
    EXPECT_EQ(enemy.Model().Position(), GetAntPathSet()->Path(0)->Point(0));
    EXPECT_FALSE(enemy.IsActive());
    EXPECT_FALSE(enemy.Model().InScene());
    EXPECT_EQ(enemy.Model().Animation().FrameCount(), 19);
    EXPECT_EQ(enemy.Model().Animation().FramesPerSecond(), 45);
    ASSERT_NE(Named(enemy.Model(), "leg"), nullptr);
    EXPECT_TRUE(Named(enemy.Model(), "body")->CastsShadow());
    EXPECT_FALSE(Named(enemy.Model(), "leg")->CastsShadow());
}

TEST_F(EnemyTest, AnEnemyWalksBackFromTheLastPointFacingBackwardsAndLeavesAfterLengthOverFifteen) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 75.0f)};
    Enemy enemy(host, 0);
    enemy.Start(0);
    EXPECT_TRUE(enemy.IsActive());
    EXPECT_TRUE(enemy.Model().InScene());
    EXPECT_EQ(enemy.Model().Position(), Vector3(75, 0, 0));
    EXPECT_EQ(enemy.Distance(), 75.0f);

    // 75 units at 15 per second: 5 s, in exact quarter seconds.
    for (int i = 1; i <= 20; ++i) {
        // Each step is 15 * 0.25 = 3.75 units, exact in binary, so after 20 steps the distance is
        // exactly 0 and rounding cannot make the enemy leave early. Standing on the first point
        // still counts as active.
        enemy.Update(0.25f);
        ASSERT_TRUE(enemy.IsActive()) << "left after " << i * 0.25f << " s";
        EXPECT_NEAR(enemy.Model().Position().x, 75.0f - 3.75f * float(i), 1e-4f);
    }
    // The walk goes towards -x while the model is built facing +x, so it is turned by half a
    // circle and the leg goes from +3 to -3.
    EXPECT_NEAR(enemy.Heading(), float(M_PI), 1e-4f);
    Vector3 leg = PartOffset(enemy.Model(), "leg");
    EXPECT_NEAR(leg.x, -3.0f, 1e-3f);
    EXPECT_NEAR(leg.z, 0.0f, 1e-3f);

    // The twenty-first step goes past the path's start, and that takes the enemy out.
    enemy.Update(0.25f);
    EXPECT_FALSE(enemy.IsActive());
    EXPECT_FALSE(enemy.Model().InScene());
    EXPECT_TRUE(host.scene.objects.empty());
    // Leaving also undoes the turn, so the leg is back at +3 and the next Start begins from an
    // unturned model.
    EXPECT_EQ(enemy.Heading(), 0.0f);
    EXPECT_NEAR(PartOffset(enemy.Model(), "leg").x, 3.0f, 1e-3f);
}

TEST_F(EnemyTest, OnTheGamesPathsAnEnemyLeavesRightAfterLengthOverFifteen) {
    BuildAntPaths(-47, 47, -40, 40);
    Enemy enemy(host, 0);
    // A power of two, so the summed time carries no rounding error of its own.
    const float dt = 1.0f / 64.0f;
    // The same enemy walks all four paths, so each Start also has to work after an earlier walk
    // has ended.
    for (int path : {0, 11, 26, 39}) {
        SCOPED_TRACE(path);
        enemy.Start(path);
        const AntPath* walked = GetAntPathSet()->Path(path);
        EXPECT_EQ(enemy.Model().Position(), walked->Point(walked->PointCount() - 1));
        float expected = walked->Length() / 15.0f;
        float time = 0.0f;
        // The extra second bounds the loop: an enemy that never leaves fails the check below
        // instead of hanging the test.
        while (enemy.IsActive() && time < expected + 1.0f) {
            enemy.Update(dt);
            time += dt;
        }
        EXPECT_FALSE(enemy.IsActive());
        // The enemy can leave only at the end of a step, so it may be up to one dt late but not
        // early; 1e-3 allows for rounding.
        EXPECT_GT(time, expected - 1e-3f);
        EXPECT_LE(time, expected + dt + 1e-3f);
    }
}

TEST_F(EnemyTest, AnEnemyKnocksOverAnAntItMeetsOnce) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 100.0f)};
    Ant ant(host, 0);
    Enemy enemy(host, 0);
    host.ants = {&ant};
    ant.Start(0);
    enemy.Start(0);

    int knockedAt = -1;
    for (int n = 1; n <= 80 && ant.IsActive(); ++n) {
        // The ant moves first, so the enemy's Update tests for contact against the ant's place in
        // this same frame, and Touches must agree right after it.
        ant.Update(0.05f);
        enemy.Update(0.05f);
        if (knockedAt < 0 && ant.IsKnocked()) {
            knockedAt = n;
            // Knocked when the models touch.
            EXPECT_TRUE(ant.Model().Touches(enemy.Model()));
        }
    }
    // They close at 35 units per second from 100 apart.
    ASSERT_GT(knockedAt, 0);
    // The models' origins would meet after 100 / 35 = 2.86 s, between steps 57 and 58. The bodies
    // have width, so the knock must come sooner.
    EXPECT_LT(knockedAt * 0.05f, 100.0f / 35.0f);
    // The loop runs on after the knock, so a second knock would show as a second sound. AddHit
    // reports blows to an enemy, hence 0.
    EXPECT_EQ(host.TimesPlayed("Sounds\\hit.wav"), 1);
    EXPECT_EQ(host.hits, 0);
}

TEST_F(EnemyTest, OnlyTheFirstTouchingAntIsKnockedInAFrame) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 100.0f), Straight({4, 0, 0}, {1, 0, 0}, 2.0f)};
    Ant first(host, 0), second(host, 0);
    Enemy enemy(host, 0);
    // List order decides who is knocked, because AntTouching returns the first match.
    host.ants = {&first, &second};
    first.Start(0);
    second.Start(0);
    enemy.Start(1);
    // The enemy starts at x = 6 and this step brings it to 6 - 15 / 16 = 5.0625, within reach of
    // both ants.
    enemy.Update(1.0f / 16.0f);
    // Without this contact the last check would pass for the wrong reason.
    ASSERT_TRUE(second.Model().Touches(enemy.Model()));
    EXPECT_TRUE(first.IsKnocked());
    EXPECT_FALSE(second.IsKnocked());
}

TEST_F(EnemyTest, AStunnedEnemyStopsBlinksKnocksNoAntsAndLeavesAfterASecond) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 10.0f), Straight({0, 0, 0}, {1, 0, 0}, 100.0f)};
    Ant ant(host, 1);
    Enemy enemy(host, 0);
    host.ants = {&ant};
    ant.Start(1);
    enemy.Start(0);
    enemy.Hit();
    EXPECT_TRUE(enemy.IsStunned());
    EXPECT_EQ(host.hits, 1);
    // A blow to an enemy already stunned must add neither a hit nor a sound.
    enemy.Hit();
    EXPECT_EQ(host.hits, 1);
    EXPECT_EQ(host.TimesPlayed("Sounds\\hit2.wav"), 1);

    // Sixteen steps make exactly one second, at which the enemy is still active; the seventeenth
    // takes it out.
    const float dt = 1.0f / 16.0f;
    bool touched = false;
    for (int n = 1; n <= 16; ++n) {
        ant.Update(dt);
        enemy.Update(dt);
        ASSERT_TRUE(enemy.IsActive()) << "left after " << n << " frames";
        EXPECT_EQ(enemy.Distance(), 10.0f);
        EXPECT_NEAR(enemy.Model().Position().x, 10.0f, 1e-4f);
        // The blink has 15 phases a second, and in odd ones the enemy is moved 200 units down.
        // Frame 1 gives int(0.94) = 0, shown; frame 2 gives int(1.88) = 1, hidden; frame 3 gives
        // 2, shown again.
        bool odd = int(double(n) * 15.0 / 16.0) % 2 != 0;
        EXPECT_NEAR(enemy.Model().Position().y, odd ? -200.0f : 0.0f, 1e-4f) << "frame " << n;
        // Contact is gathered over all frames because a lowered enemy is out of the ant's reach.
        touched = touched || ant.Model().Touches(enemy.Model());
    }
    // The ant walked through the enemy and was left alone.
    EXPECT_TRUE(touched);
    EXPECT_FALSE(ant.IsKnocked());
    EXPECT_EQ(host.TimesPlayed("Sounds\\hit.wav"), 0);

    enemy.Update(dt);
    EXPECT_FALSE(enemy.IsActive());
    EXPECT_FALSE(enemy.Model().InScene());
    EXPECT_EQ(host.hits, 1);
}

TEST_F(EnemyTest, AStartedEnemyIsNoLongerStunned) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 30.0f)};
    Enemy enemy(host, 0);
    enemy.Start(0);
    enemy.Hit();
    while (enemy.IsActive()) enemy.Update(0.25f);
    enemy.Start(0);
    EXPECT_FALSE(enemy.IsStunned());
    enemy.Update(0.25f);
    // One step of 3.75 from 30 shows that the enemy walks again, where a stunned one would stand
    // still.
    EXPECT_NEAR(enemy.Distance(), 30.0f - 3.75f, 1e-4f);
    enemy.Hit();
    EXPECT_EQ(host.hits, 2);
}

TEST_F(EnemyTest, TheButterflyWaitsOffTheFieldThenFliesItsPathThirtyUnitsUp) {
    host.ownPaths = {Straight({0, 0, 0}, {0, 0, 1}, 30.0f)};
    {
        // The inner block ends the butterfly's life before the last check, which needs its meshes
        // gone from the scene.
        Butterfly butterfly(host, 0);
        EXPECT_EQ(butterfly.Model().Position(), Vector3(300, 0, 300));
        EXPECT_TRUE(butterfly.Model().InScene());
        EXPECT_EQ(host.scene.objects.size(), 2u);
        EXPECT_EQ(butterfly.Model().Animation().FrameCount(), 30);
        EXPECT_EQ(butterfly.Model().Animation().FramesPerSecond(), 120);
        // High above the ground its shadow would land far from it, often in
        // the picture while it is not: it casts none.
        ASSERT_FALSE(butterfly.Model().Meshes().empty());
        for (const RenderMesh* mesh : butterfly.Model().Meshes()) EXPECT_FALSE(mesh->CastsShadow());

        // One second at 15 units per second reaches z = 15. The path runs along +z, so the wing
        // swings from +x to +z.
        butterfly.Update(1.0f);
        Vector3 p = butterfly.Model().Position();
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.y, 30.0f, 1e-4f);
        EXPECT_NEAR(p.z, 15.0f, 1e-4f);
        Vector3 wing = PartOffset(butterfly.Model(), "wing");
        EXPECT_NEAR(wing.x, 0.0f, 1e-3f);
        EXPECT_NEAR(wing.z, 3.0f, 1e-3f);

        // Past the end it flies on along the last segment and stays.
        butterfly.Update(2.0f);
        p = butterfly.Model().Position();
        EXPECT_NEAR(p.z, 45.0f, 1e-4f);
        EXPECT_NEAR(p.y, 30.0f, 1e-4f);
        EXPECT_TRUE(butterfly.Model().InScene());
        EXPECT_NEAR(PartOffset(butterfly.Model(), "wing").z, 3.0f, 1e-3f);
    }
    EXPECT_TRUE(host.scene.objects.empty());
}

TEST_F(EnemyTest, TheButterflyFollowsAGamePath) {
    BuildAntPaths(-47, 47, -40, 40);
    Butterfly butterfly(host, 5);
    const AntPath* path = GetAntPathSet()->Path(5);
    for (int i = 1; i <= 6; ++i) {
        butterfly.Update(0.5f);
        Vector3 expected, d;
        // Each half second adds 7.5 units. Only x and z come from the path, as the height stays at
        // 30.
        path->Evaluate(7.5f * float(i), expected, d);
        const Vector3& p = butterfly.Model().Position();
        EXPECT_NEAR(p.x, expected.x, 1e-3f);
        EXPECT_NEAR(p.y, 30.0f, 1e-4f);
        EXPECT_NEAR(p.z, expected.z, 1e-3f);
        Vector3 wing = PartOffset(butterfly.Model(), "wing");
        // d is the path's direction at that point, so the wing, 3 units ahead of the body, must
        // lie at 3 * d.
        EXPECT_NEAR(wing.x, 3.0f * d.x, 1e-2f);
        EXPECT_NEAR(wing.z, 3.0f * d.z, 1e-2f);
    }
}

}  // namespace
