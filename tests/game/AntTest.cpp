/*
 * Walks an ant over a small model of boxes, written to a temporary folder, with a fake host that
 * supplies the paths and records scene objects and sounds. A test usually fills the host's paths,
 * builds the ant, calls Start and then Update frame by frame, reading back position, heading,
 * height and scene membership. Tests that give the host no paths of their own use the shared set
 * from BuildAntPaths. Distances and frame times are mostly chosen so that the expected values can
 * be worked out by hand.
 */
#include "game/actors/Ant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../support/BoxModel.h"
#include "../support/TempDir.h"
#include "FakeActorHost.h"
#include "game/GameModel.h"
#include "game/rules/AntPath.h"
#include "render/RenderMesh.h"

namespace {

// A straight path from `from` along the unit direction d, `length` long, in
// two equal segments.
AntPath Straight(Vector3 from, Vector3 d, float length) {
    // The direction must have length 1, or the path comes out longer or shorter than asked. Both
    // segments point the same way, so the heading does not change at the joint.
    return AntPath({from, from + d * (length * 0.5f), from + d * length});
}

class AntTest : public ::testing::Test {
protected:
    // The model file has to exist before a test builds its ant, because the ant loads it while
    // being constructed.
    void SetUp() override {
        ASSERT_TRUE(ReadyModelFolder(folder));
        // The body sits on the model's origin, the leg 3 units ahead along +x,
        // the way the ant faces when it is not turned.
        ASSERT_TRUE(WriteModel("Data/ant1.3ds", {Box("body", {0, 0, 0}, 1.0f), Box("leg", {3, 0, 0}, 0.5f)}));
    }

    // Where the leg sits relative to the model's origin.
    static Vector3 LegOffset(const Ant& ant) {
        // Subtracting the model's position removes the walk and leaves only the turn: (3, 0, 0)
        // for an unturned ant, (0, 0, 3) for one facing +z.
        const RenderMesh* leg = Named(ant.Model(), "leg");
        return leg ? leg->position - ant.Model().Position() : Vector3();
    }

    TempDir folder;
    // As a fixture member it outlives the ant, which every test builds as a local.
    FakeActorHost host;
};

TEST_F(AntTest, ANewAntWaitsAtTheStartOfPathZeroOutOfTheScene) {
    BuildAntPaths(-47, 47, -40, 40);
    Ant ant(host, 0);
    Vector3 start = GetAntPathSet()->Path(0)->Point(0);
    EXPECT_EQ(ant.Model().Position(), start);
    EXPECT_FALSE(ant.IsActive());
    EXPECT_FALSE(ant.Model().InScene());
    EXPECT_TRUE(host.scene.objects.empty());
    EXPECT_EQ(ant.Speed(), 20.0f);
    EXPECT_EQ(ant.Model().Animation().FrameCount(), 19);
    // The starting rate does not follow from the starting speed: SetSpeed(20) would give 80.
    EXPECT_EQ(ant.Model().Animation().FramesPerSecond(), 60);
    ASSERT_NE(Named(ant.Model(), "body"), nullptr);
    ASSERT_NE(Named(ant.Model(), "leg"), nullptr);
    EXPECT_TRUE(Named(ant.Model(), "body")->CastsShadow());
    EXPECT_FALSE(Named(ant.Model(), "leg")->CastsShadow());
}

TEST_F(AntTest, AnAntWalksItsPathForLengthOverSpeedAndThenLeavesTheScene) {
    host.ownPaths = {Straight({10, 0, 0}, {1, 0, 0}, 100.0f)};
    Ant ant(host, 0);
    host.ants = {&ant};
    ant.Start(0);
    ant.SetSpeed(20.0f);
    EXPECT_TRUE(ant.IsActive());
    EXPECT_TRUE(ant.Model().InScene());
    EXPECT_EQ(host.scene.objects.size(), 2u);

    // 100 units at 20 per second: 5 s, in exact quarter seconds.
    for (int i = 1; i <= 20; ++i) {
        ant.Update(0.25f);
        ASSERT_TRUE(ant.IsActive()) << "left after " << i * 0.25f << " s";
        EXPECT_NEAR(ant.Model().Position().x, 10.0f + 5.0f * float(i), 1e-4f);
        EXPECT_NEAR(ant.Model().Position().z, 0.0f, 1e-4f);
    }
    // The twentieth frame put the ant exactly at distance 100, which still counts as on the path.
    // This one takes it to 105, past the end, so it leaves.
    ant.Update(0.25f);
    EXPECT_FALSE(ant.IsActive());
    EXPECT_FALSE(ant.Model().InScene());
    EXPECT_TRUE(host.scene.objects.empty());
    EXPECT_EQ(ant.Heading(), 0.0f);
}

TEST_F(AntTest, OnTheGamesPathsAnAntLeavesRightAfterLengthOverSpeed) {
    BuildAntPaths(-47, 47, -40, 40);
    Ant ant(host, 0);
    // 1/64 is exact in binary, so adding up thousands of frames brings no rounding drift into the
    // walked time.
    const float dt = 1.0f / 64.0f;
    const struct {
        int path;
        float speed;
    } cases[] = {{0, 20.0f}, {7, 12.5f}, {23, 31.0f}, {39, 8.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ant.Start(c.path);
        ant.SetSpeed(c.speed);
        float expected = GetAntPathSet()->Path(c.path)->Length() / c.speed;
        float walked = 0.0f;
        // The extra second ends the loop even if the ant never leaves, so the test fails rather
        // than hangs.
        while (ant.IsActive() && walked < expected + 1.0f) {
            ant.Update(dt);
            walked += dt;
        }
        EXPECT_FALSE(ant.IsActive());
        EXPECT_GT(walked, expected - 1e-3f);
        // The ant leaves on the first frame that passes the end, so it may be late by up to one
        // frame but not early; 1e-3 covers rounding.
        EXPECT_LE(walked, expected + dt + 1e-3f);
        EXPECT_FALSE(ant.Model().InScene());
    }
}

TEST_F(AntTest, TheAntFacesTheWayItWalks) {
    const float s = std::sqrt(0.5f);
    // The heading is the turn about y away from +x, negative towards +z: (s, 0, s) gives -pi/4.
    // Walking along -x must give +pi; -pi is the same direction but would fail the comparison.
    const struct {
        Vector3 d;
        float heading;
    } cases[] = {
        {{0, 0, 1}, float(-M_PI / 2)}, {{0, 0, -1}, float(M_PI / 2)},   {{1, 0, 0}, 0.0f},
        {{-1, 0, 0}, float(M_PI)},     {{s, 0, s}, float(-M_PI / 4)},   {{-s, 0, -s}, float(3 * M_PI / 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d = (" << c.d.x << ", " << c.d.z << ")");
        // Four quarter-second frames at the starting speed of 20 cover 20 units, so the ant is
        // still well inside the 200 and its turn has not been undone by leaving.
        host.ownPaths = {Straight({0, 0, 0}, c.d, 200.0f)};
        Ant ant(host, 0);
        ant.Start(0);
        // Several frames: each one must undo the previous turn, not add to it.
        for (int i = 0; i < 4; ++i) ant.Update(0.25f);
        EXPECT_NEAR(ant.Heading(), c.heading, 1e-4f);
        Vector3 forward = ant.Forward();
        EXPECT_NEAR(forward.x, c.d.x, 1e-4f);
        EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
        EXPECT_NEAR(forward.z, c.d.z, 1e-4f);
        // The model itself turned with it: the leg leads along the walk.
        Vector3 leg = LegOffset(ant);
        EXPECT_NEAR(leg.x, 3.0f * c.d.x, 1e-3f);
        EXPECT_NEAR(leg.y, 0.0f, 1e-3f);
        EXPECT_NEAR(leg.z, 3.0f * c.d.z, 1e-3f);
    }
}

TEST_F(AntTest, LeavingTurnsTheModelBackSoTheNextWalkStartsStraight) {
    host.ownPaths = {Straight({0, 0, 0}, {0, 0, 1}, 10.0f), Straight({0, 0, 50}, {-1, 0, 0}, 40.0f)};
    Ant ant(host, 0);
    ant.Start(0);
    while (ant.IsActive()) ant.Update(0.25f);
    // The 10-unit path is left on the third frame, at distance 15. Facing +z had put the leg at
    // (0, 0, 3); leaving must bring it back to +x.
    Vector3 leg = LegOffset(ant);
    EXPECT_NEAR(leg.x, 3.0f, 1e-3f);
    EXPECT_NEAR(leg.z, 0.0f, 1e-3f);

    ant.Start(1);
    // A half turn from straight puts the leg at -3 on x. Had the quarter turn of the first walk
    // remained, the leg would end up on the z axis instead.
    ant.Update(0.25f);
    leg = LegOffset(ant);
    EXPECT_NEAR(leg.x, -3.0f, 1e-3f);
    EXPECT_NEAR(leg.z, 0.0f, 1e-3f);
}

TEST_F(AntTest, SetSpeedSetsTheAnimationRateToFourTimesTheSpeedTruncated) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 100.0f)};
    Ant ant(host, 0);
    // Truncation shows in 12.99, where 51.96 becomes 51, and in 0.2, where 0.8 becomes 0; rounding
    // would give 52 and 1.
    const struct {
        float speed;
        int rate;
    } cases[] = {{20.0f, 80}, {7.3f, 29}, {12.99f, 51}, {0.2f, 0}, {15.0f, 60}};
    for (const auto& c : cases) {
        ant.SetSpeed(c.speed);
        EXPECT_EQ(ant.Speed(), c.speed);
        EXPECT_EQ(ant.Model().Animation().FramesPerSecond(), c.rate) << "speed " << c.speed;
    }
}

TEST_F(AntTest, AKnockedAntJumpsBlinksOnOddTenthsAndLandsBackOnThePath) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 500.0f)};
    Ant ant(host, 0);
    ant.Start(0);
    ant.SetSpeed(10.0f);
    ant.Update(0.25f);
    ant.KnockOver();
    EXPECT_TRUE(ant.IsKnocked());

    // Frames of 1/64 s land the ant on an odd tenth, while it blinks.
    const float dt = 1.0f / 64.0f;
    float airborne = 0.0f, peak = 0.0f;
    int blinks = 0, shown = 0;
    // The limit of 400 frames, over 6 seconds, stops the loop if the ant never lands.
    for (int n = 1; ant.IsKnocked() && n < 400; ++n) {
        ant.Update(dt);
        airborne = float(n) * dt;
        const Vector3& p = ant.Model().Position();
        // The ant keeps walking while it is in the air.
        EXPECT_NEAR(p.x, ant.Distance(), 1e-3f);
        // On the landing frame the ant is already back on the ground, so the checks for an
        // airborne ant below no longer apply.
        if (!ant.IsKnocked()) break;
        peak = std::max(peak, ant.Height());
        // Tenths of a second since the knock: frame 7 is at 1.09 tenths, so odd and hidden, and
        // frame 13 at 2.03, so even and shown. Hiding means drawing the ant 200 lower, while
        // Height keeps the true height.
        bool odd = int(double(n) * 10.0 / 64.0) % 2 != 0;
        if (odd) {
            EXPECT_NEAR(p.y, ant.Height() - 200.0f, 1e-3f) << "frame " << n;
            ++blinks;
        } else {
            EXPECT_NEAR(p.y, ant.Height(), 1e-3f) << "frame " << n;
            EXPECT_GT(p.y, 0.0f);
            ++shown;
        }
    }
    // The flight lasts about 71 frames, split between odd and even tenths; both counts show that
    // neither branch above was skipped.
    EXPECT_GT(blinks, 10);
    EXPECT_GT(shown, 10);
    // Up at 50, down at 90 per second squared: about 13.9 high (a little less
    // in short frames, since each frame uses the speed at its end) and
    // 1.1 s long.
    EXPECT_GT(peak, 13.0f);
    EXPECT_LT(peak, 50.0f * 50.0f / (2.0f * 90.0f));
    // The tolerance is about three frames, since landing is only noticed at the end of a frame.
    EXPECT_NEAR(airborne, 2.0f * 50.0f / 90.0f, 0.05f);
    // Landed: on the ground even if landing fell on an odd tenth.
    EXPECT_FALSE(ant.IsKnocked());
    EXPECT_EQ(ant.Height(), 0.0f);
    EXPECT_NEAR(ant.Model().Position().y, 0.0f, 1e-5f);
    // One more frame shows that no blink offset lingers once the ant is down.
    ant.Update(dt);
    EXPECT_NEAR(ant.Model().Position().y, 0.0f, 1e-5f);
}

TEST_F(AntTest, AKnockInTheAirIsIgnoredButALandedAntCanBeKnockedAgain) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 500.0f)};
    Ant ant(host, 0);
    ant.Start(0);
    ant.KnockOver();
    // 0.4 s in all, before the top of the jump at 50 / 90 = 0.56 s, so the second knock meets an
    // ant that is still rising.
    for (int i = 0; i < 8; ++i) ant.Update(0.05f);
    float height = ant.Height();
    ant.KnockOver();
    EXPECT_EQ(host.TimesPlayed("Sounds\\hit.wav"), 1);
    // Still rising from the first knock, not thrown up again.
    ant.Update(0.05f);
    // The limit is 2.0. Carrying on from the first knock, the speed is 50 - 90 * 0.45 = 9.5 and
    // the frame adds about 0.48; a fresh throw would add about 2.28.
    EXPECT_LT(ant.Height() - height, 50.0f * 0.05f - 0.5f);

    while (ant.IsKnocked()) ant.Update(0.05f);
    ant.KnockOver();
    EXPECT_TRUE(ant.IsKnocked());
    EXPECT_EQ(host.TimesPlayed("Sounds\\hit.wav"), 2);
    // The sound was loaded once, with the ant.
    EXPECT_EQ(std::count(host.sounds.begin(), host.sounds.end(), "Sounds\\hit.wav"), 1);
}

TEST_F(AntTest, StartingAgainClearsWhatTheLastWalkLeftBehind) {
    host.ownPaths = {Straight({0, 0, 0}, {0, 0, 1}, 100.0f), Straight({0, 0, 30}, {1, 0, 0}, 60.0f)};
    Ant ant(host, 0);
    ant.Start(0);
    ant.Update(0.5f);
    ant.SetFed();
    ant.SetDropsCoin();
    ant.KnockOver();
    ant.Update(0.1f);

    // Restarted in mid-walk, turned a quarter round.
    ant.Start(1);
    EXPECT_TRUE(ant.IsActive());
    EXPECT_FALSE(ant.IsFed());
    EXPECT_FALSE(ant.DropsCoin());
    EXPECT_FALSE(ant.IsKnocked());
    EXPECT_EQ(ant.Distance(), 0.0f);
    EXPECT_EQ(ant.Height(), 0.0f);
    // Compares addresses: the ant points at the host's own path, so ownPaths must not be refilled
    // while an ant walks on it.
    EXPECT_EQ(ant.Path(), &host.ownPaths[1]);
    EXPECT_EQ(ant.Model().Position(), Vector3(0, 0, 30));
    // Still two objects: restarting an ant that is already in the scene must not add its meshes
    // again.
    EXPECT_EQ(host.scene.objects.size(), 2u);
    ant.Update(0.25f);
    EXPECT_NEAR(ant.Model().Position().y, 0.0f, 1e-5f);
    EXPECT_NEAR(ant.Model().Position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(ant.Model().Position().z, 30.0f, 1e-4f);
    // The new path runs along +x, so the leg is ahead again only if the quarter turn of the
    // interrupted walk was undone.
    EXPECT_NEAR(LegOffset(ant).x, 3.0f, 1e-3f);
    EXPECT_NEAR(LegOffset(ant).z, 0.0f, 1e-3f);
}

TEST_F(AntTest, StartingOnAPathThatDoesNotExistLeavesTheAntWaiting) {
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 100.0f)};
    Ant ant(host, 0);
    ant.Start(5);
    EXPECT_FALSE(ant.IsActive());
    EXPECT_FALSE(ant.Model().InScene());
    // The refused Start also leaves the earlier choice of path as it was.
    EXPECT_EQ(ant.Path(), &host.ownPaths[0]);
}

TEST_F(AntTest, APathWithoutADirectionKeepsTheHeadingFinite) {
    // Two points on top of each other: no direction anywhere.
    host.ownPaths = {AntPath({{5, 0, 5}, {5, 0, 5}})};
    Ant ant(host, 0);
    ant.Start(0);
    // The path has length 0, and a zero time step keeps the ant at distance 0. Normalising the
    // zero-length segment without a check would give NaN, which would then spread into the heading
    // and the model.
    ant.Update(0.0f);
    EXPECT_EQ(ant.Heading(), 0.0f);
    Vector3 forward = ant.Forward();
    EXPECT_TRUE(std::isfinite(forward.x) && std::isfinite(forward.z));
    Vector3 leg = LegOffset(ant);
    EXPECT_NEAR(leg.x, 3.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(ant.Model().Position().x));
}

TEST_F(AntTest, OnlyTheBodyCastsAShadowAndTheBbBoxIsWhatCollides) {
    // Replaces the model from SetUp before the ant is built, adding a third box whose name starts
    // with "bb".
    ASSERT_TRUE(WriteModel("Data/ant1.3ds",
                           {Box("body", {0, 0, 0}, 1.0f), Box("leg", {3, 0, 0}, 0.5f), Box("bbant", {0, 0, 0}, 0.5f)}));
    host.ownPaths = {Straight({0, 0, 0}, {1, 0, 0}, 100.0f)};
    Ant ant(host, 0);
    host.ants = {&ant};
    ant.Start(0);
    ASSERT_EQ(ant.Model().Meshes().size(), 3u);
    for (const RenderMesh* mesh : ant.Model().Meshes())
        EXPECT_EQ(mesh->CastsShadow(), std::string(mesh->Name()) == "body") << mesh->Name();
    // Three meshes but two scene objects: the bb box belongs to the model without being put in the
    // scene.
    EXPECT_EQ(host.scene.objects.size(), 2u);
    ant.Update(0.5f);  // at x = 10
    // The box reaches 0.87 round the origin; the leg, 3 units ahead, does not count.
    EXPECT_EQ(host.AntNear({10, 0, 1.2f}, 0.5f), &ant);
    // The point is right on the leg but 3 from the origin, beyond the box's 0.87 plus the radius
    // of 0.5; the point above, 1.2 away, is within that 1.37.
    EXPECT_EQ(host.AntNear({13, 0, 0}, 0.5f), nullptr);
}

}  // namespace
