// Thrown food and rocks against a stand-in level: flight to the ground,
// pickup by ants, bounces, knocks, hits, scenery and the landing dust.
#include "game/actors/Projectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../support/BoxModel.h"
#include "../support/TempDir.h"
#include "FakeActorHost.h"
#include "game/GameModel.h"
#include "game/actors/Ant.h"
#include "game/actors/BonusObject.h"
#include "game/actors/Enemy.h"
#include "game/rules/AntPath.h"
#include "render/RenderMesh.h"
#include "scene/Geometry.h"
#include "scene/ParticleEmitter.h"

namespace {

bool SaveBox(const std::string& file, Vector3 c, float h) { return WriteModel(file, {Box("body", c, h)}); }

float Distance(const Vector3& a, const Vector3& b) { return (a - b).Length(); }

int EmitterCount(const ParticleManager& manager) {
    int count = 0;
    for (int slot = 0; slot < ParticleManager::kEmitterSlots; ++slot)
        if (manager.Emitter(slot)) ++count;
    return count;
}

// A bounding-sphere centre: where the mesh is drawn.
Vector3 CentreOf(const RenderMesh& mesh) {
    Vector3 c;
    float r = 0.0f;
    mesh.BoundingSphere(c, r);
    return c;
}

class ProjectileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ReadyModelFolder(folder));
        // Small centred pieces, a 2-unit ant and enemy standing on their
        // origin, a coin and a 3-unit stone.
        ASSERT_TRUE(SaveBox("Data/food.3ds", {0, 0, 0}, 0.3f));
        ASSERT_TRUE(SaveBox("Data/rock.3ds", {0, 0, 0}, 0.4f));
        ASSERT_TRUE(SaveBox("Data/ant1.3ds", {0, 0, 0}, 1.0f));
        ASSERT_TRUE(SaveBox("Data/en1.3ds", {0, 0, 0}, 1.0f));
        ASSERT_TRUE(SaveBox("Data/coin.3ds", {0, 0, 0}, 0.5f));
        ASSERT_TRUE(SaveBox("stone.3ds", {0, 0, 0}, 1.5f));
        // Ants keep pointers to their paths: the list must not move.
        host.ownPaths.reserve(8);
        // Path 0 runs along +x through the origin; path 1 along -x.
        host.ownPaths.push_back(AntPath({{-60, 0, 0}, {0, 0, 0}, {60, 0, 0}}));
        host.ownPaths.push_back(AntPath({{60, 0, 0}, {0, 0, 0}, {-60, 0, 0}}));
    }

    // An active ant standing at the start of a straight path from `from`
    // along +x, `length` long.
    Ant& AntAt(Vector3 from, float length = 120.0f) {
        host.ownPaths.push_back(AntPath({from, from + Vector3(length * 0.5f, 0, 0), from + Vector3(length, 0, 0)}));
        ants.push_back(std::make_unique<Ant>(host, 0));
        Ant& ant = *ants.back();
        ant.Start(int(host.ownPaths.size()) - 1);
        host.ants.push_back(&ant);
        return ant;
    }

    // Steps until the piece has landed (or is done), at most `seconds`.
    static void FlyUntilLanded(Projectile& p, float dt = 0.01f, float seconds = 3.0f) {
        for (float t = 0; t < seconds && !p.IsLanded() && !p.IsDone(); t += dt) p.Update(dt);
    }

    TempDir folder;
    FakeActorHost host;
    std::vector<std::unique_ptr<Ant>> ants;
};

TEST_F(ProjectileTest, ConstructionPutsATurnedCopyAtTheStartAndPlaysTheThrow) {
    for (bool shadows : {true, false}) {
        host.shadows = shadows;
        host.scene.rebuilt.clear();
        Projectile rock(host, FoodKind::Rock, {5, 30, -3}, {0, -2, 0});
        ASSERT_NE(rock.Mesh(), nullptr);
        EXPECT_TRUE(host.scene.Holds(rock.Mesh()));
        EXPECT_EQ(rock.Mesh()->CastsShadow(), shadows);
        EXPECT_TRUE(rock.Mesh()->IsLit());
        EXPECT_LT(Distance(CentreOf(*rock.Mesh()), {5, 30, -3}), 1e-4f);
        EXPECT_LT(Distance(rock.Direction(), {0, -1, 0}), 1e-6f);

        // The mesh follows the flight, and its shadow only when shadows are on.
        rock.Update(0.01f);
        EXPECT_LT(Distance(CentreOf(*rock.Mesh()), rock.Position()), 1e-4f);
        EXPECT_EQ(!host.scene.rebuilt.empty(), shadows);
    }
    EXPECT_EQ(host.TimesPlayed("Sounds\\throw1.wav"), 2);
    // A piece takes its mesh out of the scene when it goes.
    EXPECT_TRUE(host.scene.objects.empty());
}

TEST_F(ProjectileTest, FoodAndRockFlyAtTheirOwnSpeeds) {
    struct Case {
        FoodKind kind;
        float speed;
    };
    for (Case c : {Case{FoodKind::Food, 220.0f}, Case{FoodKind::Rock, 190.0f}}) {
        Projectile p(host, c.kind, {0, 50, 0}, {3, 0, 4});
        p.Update(0.02f);
        EXPECT_LT(Distance(p.Position(), Vector3(0.6f, 0, 0.8f) * (c.speed * 0.02f) + Vector3(0, 50, 0)), 1e-3f)
            << int(c.kind);
        EXPECT_FALSE(p.IsLanded());
    }
}

TEST_F(ProjectileTest, ARockLandsWhereItsLineMeetsTheGroundAndIsDoneATenthLater) {
    Projectile rock(host, FoodKind::Rock, {0, 22, 0}, {1, -1, 0.5f});
    FlyUntilLanded(rock);
    ASSERT_TRUE(rock.IsLanded());
    // Along (1, -1, 0.5) from height 22 to height 2: 20 across, 10 deep.
    EXPECT_LT(Distance(rock.Position(), {20, 2, 10}), 1e-3f);
    EXPECT_FALSE(rock.IsDone());

    rock.Update(0.04f);
    rock.Update(0.04f);
    EXPECT_FALSE(rock.IsDone());
    rock.Update(0.04f);
    EXPECT_TRUE(rock.IsDone());
    EXPECT_LT(Distance(rock.Position(), {20, 2, 10}), 1e-3f);
}

TEST_F(ProjectileTest, ALandingStartsADustBurstThatTheDustManagerOwns) {
    struct Case {
        FoodKind kind;
        float rate;
    };
    for (Case c : {Case{FoodKind::Food, 10.0f}, Case{FoodKind::Rock, 15.0f}}) {
        FakeActorHost local;
        auto p = std::make_unique<Projectile>(local, c.kind, Vector3(0, 12, 0), Vector3(0, -1, 0));
        p->Update(0.01f);
        EXPECT_EQ(EmitterCount(local.dust), 0) << "no dust in the air";
        FlyUntilLanded(*p);
        ASSERT_EQ(EmitterCount(local.dust), 1);
        const ParticleEmitter* dust = local.dust.Emitter(0);
        EXPECT_FLOAT_EQ(dust->Rate(), c.rate);
        EXPECT_FLOAT_EQ(dust->Lifetime(), 0.7f);
        EXPECT_FLOAT_EQ(dust->Remaining(), 0.2f);
        EXPECT_TRUE(local.sparks.Emitter(0) == nullptr && local.clouds.Emitter(0) == nullptr);

        // The burst fades out in the manager after the piece is gone.
        p.reset();
        local.dust.Update(0.15f);
        EXPECT_GT(local.dust.LiveCount(), 0);
        for (const Particle* q = local.dust.FirstLive(); q; q = q->Next())
            EXPECT_LT(Distance(q->Position(), {0, 2, 0}), 5.0f);
        for (int i = 0; i < 40; ++i) local.dust.Update(0.1f);
        EXPECT_EQ(EmitterCount(local.dust), 0);
    }
}

TEST_F(ProjectileTest, FoodLyingUnclaimedIsGoneAfterFiveSeconds) {
    Projectile food(host, FoodKind::Food, {0, 12, 0}, {0, -1, 0});
    FlyUntilLanded(food);
    ASSERT_TRUE(food.IsLanded());
    for (int i = 0; i < 7; ++i) food.Update(0.7f);  // 4.9 s
    EXPECT_FALSE(food.IsDone());
    food.Update(0.7f);
    EXPECT_TRUE(food.IsDone());
    EXPECT_EQ(host.fed, 0);
}

TEST_F(ProjectileTest, AnAntThatReachesLyingFoodIsFedAndCarriesIt) {
    for (bool coin : {false, true}) {
        FakeActorHost local;
        local.ownPaths.push_back(AntPath({{2, 0, 0}, {3, 0, 0}, {12, 0, 0}}));
        Ant ant(local, 0);
        local.ants.push_back(&ant);

        // The food lands while the ant is not yet walking; it is 2.8 away
        // from the ant's start.
        Projectile food(local, FoodKind::Food, {0, 12, 0}, {0, -1, 0});
        FlyUntilLanded(food);
        ASSERT_TRUE(food.IsLanded());
        food.Update(0.01f);
        EXPECT_EQ(food.Carrier(), nullptr);

        ant.Start(0);
        if (coin) ant.SetDropsCoin();
        food.Update(0.01f);
        EXPECT_EQ(food.Carrier(), &ant);
        EXPECT_TRUE(ant.IsFed());
        EXPECT_EQ(local.fed, 1);
        EXPECT_EQ(local.score, 25);
        ASSERT_EQ(local.popupValues.size(), 1u);
        EXPECT_EQ(local.popupValues[0], 25);
        EXPECT_LT(Distance(local.popupPositions[0], {2, 3, 0}), 1e-4f);
        EXPECT_LT(Distance(food.Position(), {2, 4, 0}), 1e-4f);
        EXPECT_LT(Distance(CentreOf(*food.Mesh()), {2, 4, 0}), 1e-4f);
        ASSERT_EQ(local.bonuses.size(), coin ? 1u : 0u);
        if (coin) {
            EXPECT_EQ(local.bonuses[0]->Value(), 50);
            EXPECT_LT(Distance(local.bonuses[0]->Model().Position(), {2, 3, 0}), 1e-4f);
        }

        // It rides 4 above the ant and leaves with it; the ant stays fed.
        ant.Update(0.2f);
        food.Update(0.01f);
        EXPECT_LT(Distance(food.Position(), ant.Model().Position() + Vector3(0, 4, 0)), 1e-4f);
        EXPECT_FALSE(food.IsDone());
        EXPECT_EQ(local.fed, 1);
        while (ant.IsActive()) ant.Update(0.2f);
        food.Update(0.01f);
        EXPECT_TRUE(food.IsDone());
        EXPECT_TRUE(ant.IsFed());
        EXPECT_EQ(local.score, 25);
    }
}

TEST_F(ProjectileTest, FoodThatReachesAnAntAlreadyFedIsLostWithoutScoring) {
    Projectile food(host, FoodKind::Food, {0, 12, 0}, {0, -1, 0});
    FlyUntilLanded(food);
    Ant& ant = AntAt({2, 0, 0});
    ant.SetFed();
    ant.SetDropsCoin();
    food.Update(0.01f);
    EXPECT_TRUE(food.IsDone());
    EXPECT_EQ(host.fed, 0);
    EXPECT_EQ(host.score, 0);
    EXPECT_TRUE(host.popupValues.empty());
    EXPECT_TRUE(host.bonuses.empty());
}

TEST_F(ProjectileTest, ARockThatHitsAnAntKnocksItOverAndStops) {
    Ant& ant = AntAt({0, 0, 0});
    Projectile rock(host, FoodKind::Rock, {-30, 2.5f, 0}, {1, 0, 0});
    for (int i = 0; i < 100 && !rock.IsDone(); ++i) rock.Update(0.01f);
    EXPECT_TRUE(rock.IsDone());
    EXPECT_TRUE(ant.IsKnocked());
    EXPECT_EQ(host.TimesPlayed("Sounds\\hit.wav"), 1);
    // It stopped short of the ant instead of flying through it.
    EXPECT_LT(rock.Position().x, 0.0f);
    EXPECT_FALSE(ant.IsFed());
}

TEST_F(ProjectileTest, FoodThrownAtAnAntBouncesUpWithAFifthOfItsHeading) {
    AntAt({0, 0, 0});
    Projectile food(host, FoodKind::Food, {-30, 4, 0}, {1, 0, 0});
    float before = 0.0f;
    while (!food.IsBouncing() && food.Position().x < 10.0f) {
        before = food.Position().y;
        food.Update(0.01f);
    }
    ASSERT_TRUE(food.IsBouncing());
    EXPECT_FALSE(food.IsLanded());
    EXPECT_LT(food.Position().x, 0.0f);
    EXPECT_NEAR(food.Direction().x, 0.2f, 1e-6f);
    EXPECT_NEAR(food.Position().y - before, 0.03f, 1e-5f);  // dt × 3 in the bouncing frame
    EXPECT_EQ(host.fed, 0);
}

TEST_F(ProjectileTest, FoodBouncedOffAWalkingAntLandsAheadAndIsPickedUp) {
    // Thrown low onto the ant from behind: after the bounce it drifts on
    // ahead faster than the ant walks, lands in its way and is eaten.
    Ant& ant = AntAt({-20, 0, 0});
    Projectile food(host, FoodKind::Food, {-44, 8, 0}, {1, -0.25f, 0});
    bool bounced = false;
    int landings = 0;
    bool wasLanded = false;
    for (int i = 0; i < 300 && !food.Carrier(); ++i) {
        ant.Update(0.01f);
        food.Update(0.01f);
        bounced = bounced || food.IsBouncing();
        if (food.IsLanded() && !wasLanded) ++landings;
        wasLanded = food.IsLanded();
    }
    EXPECT_TRUE(bounced);
    EXPECT_GE(landings, 1);
    EXPECT_EQ(food.Carrier(), &ant);
    EXPECT_EQ(host.fed, 1);
    EXPECT_EQ(host.score, 25);
    EXPECT_GE(EmitterCount(host.dust), landings);
}

TEST_F(ProjectileTest, ARockStopsAtSceneryAndFoodComesToRestThere) {
    GameModel stone("stone.3ds", &host.scene);
    stone.SetPosition({10, 3, 0});
    host.scenery.push_back(&stone);
    struct Case {
        FoodKind kind;
        bool done;
    };
    for (Case c : {Case{FoodKind::Rock, true}, Case{FoodKind::Food, false}}) {
        Projectile p(host, c.kind, {0, 3, 0}, {1, 0, 0});
        for (int i = 0; i < 100 && !p.IsLanded(); ++i) p.Update(0.01f);
        EXPECT_TRUE(p.IsLanded()) << int(c.kind);
        EXPECT_EQ(p.IsDone(), c.done) << int(c.kind);
        EXPECT_LT(p.Position().x, 10.0f) << int(c.kind);
        Vector3 rest = p.Position();
        p.Update(0.01f);
        EXPECT_EQ(p.Position(), rest);
    }
}

TEST_F(ProjectileTest, ARockHitsAnEnemyInReach) {
    Enemy enemy(host, 0);
    enemy.Start(0);
    host.enemies.push_back(&enemy);
    Vector3 at = enemy.Model().Position();
    Projectile rock(host, FoodKind::Rock, at + Vector3(-30, 2.5f, 0), {1, 0, 0});
    for (int i = 0; i < 100 && !rock.IsDone(); ++i) rock.Update(0.01f);
    EXPECT_TRUE(rock.IsDone());
    EXPECT_TRUE(enemy.IsStunned());
    EXPECT_EQ(host.hits, 1);
}

TEST_F(ProjectileTest, FoodBouncesHighOffAnEnemyWithHalfItsHeading) {
    Enemy enemy(host, 0);
    enemy.Start(0);
    host.enemies.push_back(&enemy);
    Vector3 at = enemy.Model().Position();
    Projectile food(host, FoodKind::Food, at + Vector3(-30, 2.5f, 0), {1, 0, 0});
    float before = 0.0f;
    while (!food.IsBouncing() && food.Position().x < at.x + 10.0f) {
        before = food.Position().y;
        food.Update(0.01f);
    }
    ASSERT_TRUE(food.IsBouncing());
    EXPECT_NEAR(food.Direction().x, 0.5f, 1e-6f);
    EXPECT_NEAR(food.Position().y - before, 1.2f, 1e-4f);  // dt × 120
    EXPECT_FALSE(enemy.IsStunned());
    EXPECT_EQ(host.hits, 0);
}

TEST_F(ProjectileTest, ARockStopsWhereItCollectsACoin) {
    // A coin lying on the ground, clear of where it popped out.
    BonusObject* coin = host.AddBonus({10, 0, 0}, {0, 0, 0}, 50, "Data\\coin.3ds");
    coin->SetVerticalSpeed(0.0f);
    coin->Update(0.25f);
    ASSERT_TRUE(coin->IsLanded());
    Projectile rock(host, FoodKind::Rock, {0, 2.5f, 0}, {1, 0, 0});
    for (int i = 0; i < 100 && !rock.IsDone(); ++i) rock.Update(0.01f);
    EXPECT_TRUE(rock.IsDone());
    EXPECT_TRUE(rock.IsLanded());
    EXPECT_TRUE(host.bonuses.empty());
    EXPECT_LT(rock.Position().x, 10.0f);

    // Food passes bonus objects without asking for them.
    int calls = host.collectCalls;
    Projectile food(host, FoodKind::Food, {0, 3, 0}, {1, 0, 0});
    food.Update(0.01f);
    EXPECT_EQ(host.collectCalls, calls);
}

TEST_F(ProjectileTest, WithoutItsModelAPieceStillFliesAndTheMissingFileIsTracedOnce) {
    // Relies on a fresh process: the shared meshes are read once per run.
    std::filesystem::remove("Data/food.3ds");
    Projectile first(host, FoodKind::Food, {0, 12, 0}, {0, -1, 0});
    Projectile second(host, FoodKind::Food, {0, 12, 0}, {0, -1, 0});
    Projectile rock(host, FoodKind::Rock, {0, 12, 0}, {0, -1, 0});
    EXPECT_EQ(first.Mesh(), nullptr);
    EXPECT_NE(rock.Mesh(), nullptr);
    FlyUntilLanded(first);
    EXPECT_TRUE(first.IsLanded());
    EXPECT_NEAR(first.Position().y, 2.0f, 1e-5f);

    std::string trace = TempDir::ReadAll("trace.txt");
    size_t at = trace.find("food.3ds\"");
    ASSERT_NE(at, std::string::npos) << trace;
    EXPECT_EQ(trace.find("food.3ds\"", at + 1), std::string::npos) << trace;
}

}  // namespace

namespace {

// The world corners of a mesh, to compare two meshes bit for bit.
std::vector<Vector3> CornersOf(const RenderMesh& mesh) {
    return std::vector<Vector3>(mesh.WorldVertices(), mesh.WorldVertices() + mesh.VertexCount());
}

bool SameCorners(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
}

}  // namespace

TEST_F(ProjectileTest, TheNextThrowOfAKindReusesTheMeshOfAFinishedOneStandingAsAFreshCopy) {
    for (FoodKind kind : {FoodKind::Rock, FoodKind::Food}) {
        SCOPED_TRACE(int(kind));
        const int copiesBefore = host.pool.Copies();
        SeedRandom(7);
        auto first = std::make_unique<Projectile>(host, kind, Vector3(5, 30, -3), Vector3(1, -2, 0.5f));
        RenderMesh* mesh = first->Mesh();
        ASSERT_NE(mesh, nullptr);
        const std::vector<Vector3> thrown = CornersOf(*mesh);
        // It tumbles, lands and moves well away from where it was thrown.
        FlyUntilLanded(*first);
        ASSERT_TRUE(first->IsLanded());
        ASSERT_FALSE(SameCorners(CornersOf(*mesh), thrown));
        first.reset();
        EXPECT_FALSE(host.scene.Holds(mesh));
        EXPECT_EQ(host.pool.Spares(Projectile::Shape(kind)), 1);

        // The same throw again: the same mesh, no new copy, and every corner
        // exactly where the first throw put it.
        SeedRandom(7);
        Projectile second(host, kind, {5, 30, -3}, {1, -2, 0.5f});
        EXPECT_EQ(second.Mesh(), mesh);
        EXPECT_EQ(host.pool.Copies(), copiesBefore + 1);
        EXPECT_EQ(host.pool.Spares(Projectile::Shape(kind)), 0);
        EXPECT_TRUE(host.scene.Holds(mesh));
        EXPECT_TRUE(SameCorners(CornersOf(*mesh), thrown));
        EXPECT_LT(Distance(CentreOf(*mesh), {5, 30, -3}), 1e-4f);

        // Two pieces in the air at once need two meshes.
        Projectile third(host, kind, {0, 30, 0}, {0, -1, 0});
        EXPECT_NE(third.Mesh(), mesh);
        EXPECT_EQ(host.pool.Copies(), copiesBefore + 2);
    }
    // Food and rock keep their own spares: two of each were made.
    EXPECT_EQ(host.pool.Spares(Projectile::Shape(FoodKind::Rock)), 2);
    EXPECT_EQ(host.pool.Spares(Projectile::Shape(FoodKind::Food)), 2);
}

TEST_F(ProjectileTest, WithoutAPoolEveryThrowMakesItsOwnMesh) {
    host.withPool = false;
    auto first = std::make_unique<Projectile>(host, FoodKind::Rock, Vector3(5, 30, -3), Vector3(0, -1, 0));
    ASSERT_NE(first->Mesh(), nullptr);
    first.reset();
    Projectile second(host, FoodKind::Rock, {5, 30, -3}, {0, -1, 0});
    ASSERT_NE(second.Mesh(), nullptr);
    EXPECT_TRUE(host.scene.Holds(second.Mesh()));
    EXPECT_EQ(host.pool.Copies(), 0);
    EXPECT_EQ(host.pool.Spares(Projectile::Shape(FoodKind::Rock)), 0);
}
