/*
 * Drives the particle system with fixed time steps and checks how many particles appear, where
 * they go and who frees what. In an update, an emitter adds the step to its accumulator and makes
 * one particle for each interval of 1 / rate it can take off, while a behaviour moves and ages the
 * particles that carry it. The manager keeps particles in a live list and a pool and refills the
 * pool in whole batches. Ownership runs downwards: a manager deletes the emitters it accepted, and
 * an emitter deletes its behaviour. Tests that depend on random values seed the shared generator
 * first.
 */
#include "scene/Geometry.h"
#include "scene/ParticleBehaviour.h"
#include "scene/ParticleEmitter.h"
#include "scene/ParticleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Emitters configured the way the effects use them; the step sizes in the
// tests are powers of two so that the times add up exactly.
template <class E>
E* MakeEmitter(float rate, float lifetime, ParticleBehaviour* behaviour = new BurstBehaviour()) {
    // The default behaviour argument is evaluated at each call, so no two emitters share one,
    // which matters because an emitter deletes its behaviour. The caller owns the result until a
    // manager accepts it.
    auto* e = new E();
    e->SetRate(rate);
    e->SetLifetime(lifetime);
    e->SetBehaviour(behaviour);
    return e;
}

// Follows the live list from its head, oldest particle first when one emitter fills it. The
// pointers are for reading between updates, since an update may return a particle to the pool for
// reuse.
std::vector<const Particle*> LiveParticles(const ParticleManager& manager) {
    std::vector<const Particle*> out;
    for (const Particle* p = manager.FirstLive(); p != nullptr; p = p->Next()) out.push_back(p);
    return out;
}

// A behaviour that cannot get memory for its particles.
class StarvedBehaviour : public BurstBehaviour {
public:
    // Returning null closes one source of particles, and refusing all in Accepts closes the other,
    // so particles already lying in the pool cannot stand in for the missing ones.
    Particle* CreateParticle() const override { return nullptr; }
    bool Accepts(const Particle&) const override { return false; }
};

// Counts the particles it was asked to start.
class CountingBehaviour : public BurstBehaviour {
public:
    // Leaves the particle as the emitter set it up and does not call the base version, so the
    // count is the sole effect.
    void Start(Particle&) override { ++starts; }
    int starts = 0;
};

// Reports its destruction.
class WatchedBehaviour : public BurstBehaviour {
public:
    explicit WatchedBehaviour(bool* gone) : destroyed(gone) {}
    // Writes through the caller's pointer, so the flag must be declared before whatever ends up
    // owning this behaviour.
    ~WatchedBehaviour() override { *destroyed = true; }
    bool* destroyed;
};

}  // namespace

// One row of the emission table: a rate in particles per second, a step of dt seconds repeated
// steps times, and the number of particles that should then be live.
struct EmissionCase {
    float rate;
    float dt;
    int steps;
    int expected;
};

TEST(ParticleManagerTest, EmitsOneParticlePerWholeIntervalAccumulated) {
    // Emission needs strictly more than one interval. At rate 4, sixteen steps of 0.125 s make 2
    // s, or eight intervals of 0.25 s, but the eighth is left waiting, hence 7. Rate 64 over 1 s
    // gives 63 for the same reason.
    const EmissionCase cases[] = {
        {10.0f, 0.25f, 1, 2},     // 0.05 s stays in the accumulator
        {4.0f, 0.125f, 16, 7},    // an accumulator of exactly one interval waits
        {4.0f, 0.125f, 3, 1},
        {64.0f, 0.5f, 2, 63},     // many per step
        {0.0f, 0.25f, 40, 0},     // rate 0 never emits
        {-5.0f, 0.25f, 4, 0},     // nor does a negative rate
    };
    for (const EmissionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " dt " << c.dt << " steps " << c.steps);
        SeedRandom(1);
        ParticleManager manager;
        // A lifetime of 100 s outlasts every case, so no particle dies and the live count equals
        // the number emitted.
        PointEmitter* e = MakeEmitter<PointEmitter>(c.rate, 100.0f);
        ASSERT_TRUE(manager.AddEmitter(e, 1000.0f));
        for (int i = 0; i < c.steps; ++i) manager.Update(c.dt);
        EXPECT_EQ(manager.LiveCount(), c.expected);
    }

    ParticleManager manager;
    PointEmitter* e = MakeEmitter<PointEmitter>(10.0f, 100.0f);
    ASSERT_TRUE(manager.AddEmitter(e, 1000.0f));
    manager.Update(0.25f);
    // 0.25 s less two intervals of 0.1 s leaves 0.05 s. The tolerance is needed because 0.1 has no
    // exact binary form.
    EXPECT_NEAR(e->Accumulator(), 0.05f, 1e-6f);
    EXPECT_FLOAT_EQ(e->Remaining(), 999.75f);

    // An interval too small to take off the accumulator ends the step
    // instead of looping for ever.
    PointEmitter* flood = MakeEmitter<PointEmitter>(1e9f, 1.0f);
    ASSERT_TRUE(manager.AddEmitter(flood, 10.0f));
    // The interval is 1e-9 s, while floats just below 0.125 lie about 7.5e-9 apart, so the
    // subtraction rounds back to 0.125. The accumulator is then set to zero, which drops the time
    // instead of carrying it over.
    manager.Update(0.125f);
    EXPECT_EQ(flood->Accumulator(), 0.0f);
}

TEST(ParticleManagerTest, NewParticlesCarryTheEmitterSettingsWithTenPercentSpread) {
    SeedRandom(7);
    ParticleManager manager;
    PointEmitter* e = MakeEmitter<PointEmitter>(1024.0f, 3.0f);
    e->SetPosition({5, 6, 7});
    e->SetSpeed(2.0f);
    e->SetSize(4.0f);
    e->SetGravity(0.0f);
    e->SetColour(0xFF102030);
    ASSERT_TRUE(manager.AddEmitter(e, 10.0f));
    manager.Update(0.5f);
    auto live = LiveParticles(manager);
    // Half a second at 1024 per second is 512 intervals, and the last one waits.
    ASSERT_EQ(live.size(), 511u);

    float smallest = 10.0f, largest = 0.0f;
    for (const Particle* p : live) {
        // With no gravity the particle has flown straight from the emission point.
        const float k = p->size / 4.0f / (1.0f - p->age * 0.1f);
        // k is the particle's random factor, with the shrinking of a tenth per second of age
        // divided out. A size of 3.8 at age 0.5 gives 3.8 / 4 / 0.95 = 1, a particle with no
        // deviation.
        ASSERT_GE(k, 0.9f - 1e-5f);
        ASSERT_LE(k, 1.1f + 1e-5f);
        smallest = std::min(smallest, k);
        largest = std::max(largest, k);
        // The same k fits both speed and size, so one random draw scales the two together: a
        // faster particle is also a larger one.
        EXPECT_NEAR(p->velocity.Length(), 2.0f * k, 1e-4f);
        const Vector3 flown = p->position - Vector3(5, 6, 7);
        EXPECT_NEAR(flown.Length(), p->velocity.Length() * p->age, 1e-4f);
        EXPECT_GE(p->angle, 0.0f);
        EXPECT_LE(p->angle, 6.28f);
        EXPECT_EQ(p->behaviour, e->Behaviour());
        EXPECT_EQ(p->baseColour, 0xFF102030u);
        // Lifetime gets no spread. What was lived and what is left always add up to the 3 s that
        // were set.
        EXPECT_NEAR(p->life + p->age, 3.0f, 1e-5f);
    }
    // The spread really varies.
    EXPECT_LT(smallest, 0.92f);
    EXPECT_GT(largest, 1.08f);
    // A particle born earlier in the step has moved further: ages run from
    // nearly the whole step down to nearly nothing.
    EXPECT_FLOAT_EQ(live.front()->age, 0.5f - 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(live.back()->age, 1.0f / 1024.0f);
}

TEST(ParticleManagerTest, TheSameSeedGivesTheSameEffect) {
    auto run = [] {
        // The generator is shared state outside the manager, so it has to be reset inside the
        // lambda. Otherwise the second run would continue the first run's sequence and differ.
        SeedRandom(12345);
        ParticleManager manager;
        BoxEmitter* e = MakeEmitter<BoxEmitter>(64.0f, 2.0f);
        e->SetBox({-1, 0, -1}, {1, 2, 1});
        manager.AddEmitter(e, 5.0f);
        std::vector<float> values;
        for (int i = 0; i < 8; ++i) manager.Update(0.125f);
        for (const Particle* p : LiveParticles(manager))
            values.insert(values.end(), {p->position.x, p->position.y, p->position.z, p->angle, p->size});
        return values;
    };
    const std::vector<float> first = run();
    // Checking the size first keeps two empty results from passing as equal. One second at rate 64
    // makes 63 particles, with five values stored for each.
    EXPECT_EQ(first.size(), 63u * 5u);
    EXPECT_EQ(first, run());
}

TEST(ParticleManagerTest, ParticleDiesAfterItsLifeAndReturnsToThePoolAtTheNextUpdate) {
    ParticleManager manager;
    BurstBehaviour burst;
    Particle* p = manager.TakeParticle();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(manager.LiveCount(), 1);
    // The pool starts empty, so the first request makes a whole batch and hands out one of it.
    EXPECT_EQ(manager.PoolCount(), ParticleManager::kPoolBatch - 1);
    p->life = 0.5f;
    p->behaviour = &burst;
    // Four steps of 0.125 s use up the life of 0.5 s exactly. An update looks for dead particles
    // before it moves them, so this one is found only by the fifth.
    for (int i = 0; i < 4; ++i) manager.Update(0.125f);
    EXPECT_LE(p->life, 0.0f);
    EXPECT_EQ(manager.LiveCount(), 1);  // its life ran out during the move
    manager.Update(0.125f);
    EXPECT_EQ(manager.LiveCount(), 0);
    EXPECT_EQ(manager.PoolCount(), ParticleManager::kPoolBatch);
    EXPECT_EQ(p->inUse, 0);

    // The dead particle goes to the end of the pool, so the next one out is
    // a different, fresh one; taken again it is reset.
    Particle* q = manager.TakeParticle();
    EXPECT_NE(q, p);
    EXPECT_EQ(q->inUse, 1);
    EXPECT_EQ(manager.FirstLive(), q);
}

TEST(ParticleManagerTest, HandedOutParticlesAreReset) {
    ParticleManager manager;
    std::vector<Particle*> taken;
    // Emptying the pool makes the later steps predictable: whatever returns to it is the one
    // particle that can come out next.
    for (int i = 0; i < ParticleManager::kPoolBatch; ++i) taken.push_back(manager.TakeParticle());
    Particle* p = taken[0];
    p->position = {1, 2, 3};
    p->velocity = {4, 5, 6};
    p->size = 9.0f;
    p->angle = 2.0f;
    p->age = 3.0f;
    p->baseColour = 0x12345678;
    p->gravity = 4.0f;
    p->visible = 0;
    p->life = 0.0f;
    // The rest need life left, so that the update returns p alone. A new particle's life is 0, and
    // they would otherwise go back as well.
    for (size_t i = 1; i < taken.size(); ++i) taken[i]->life = 1.0f;
    manager.Update(0.125f);
    ASSERT_EQ(manager.PoolCount(), 1);
    Particle* again = manager.TakeParticle();
    ASSERT_EQ(again, p);
    // These are the values a fresh particle has, and fields altered above must not leak into its
    // next use. Size and gravity go back to 1, not 0, and the colour to opaque black.
    EXPECT_EQ(again->position, Vector3());
    EXPECT_EQ(again->velocity, Vector3());
    EXPECT_EQ(again->size, 1.0f);
    EXPECT_EQ(again->angle, 0.0f);
    EXPECT_EQ(again->life, 0.0f);
    EXPECT_EQ(again->age, 0.0f);
    EXPECT_EQ(again->baseColour, 0xFF000000u);
    EXPECT_EQ(again->gravity, 1.0f);
    EXPECT_TRUE(again->Visible());
    EXPECT_EQ(again->inUse, 1);
    // The pool was not empty, so no new batch was made.
    EXPECT_EQ(manager.PoolCount(), 0);
    EXPECT_EQ(manager.LiveCount(), ParticleManager::kPoolBatch);
    // An empty pool is refilled with a whole batch.
    ASSERT_NE(manager.TakeParticle(), nullptr);
    EXPECT_EQ(manager.PoolCount(), ParticleManager::kPoolBatch - 1);
}

TEST(ParticleManagerTest, RecyclesParticlesInSteadyState) {
    SeedRandom(3);
    ParticleManager manager;
    PointEmitter* e = MakeEmitter<PointEmitter>(100.0f, 1.0f);
    ASSERT_TRUE(manager.AddEmitter(e, 1000.0f));
    // This covers 25 s, or about 25 lifetimes and 2500 births, far more than are ever alive
    // together, so reuse is really put to the test.
    for (int i = 0; i < 400; ++i) manager.Update(0.0625f);
    // About rate × lifetime live particles, all from the first batch.
    EXPECT_GE(manager.LiveCount(), 95);
    // The upper limit sits above 100 because a particle whose life ran out stays in the list until
    // the next update, and a step of 1/16 s adds about six.
    EXPECT_LE(manager.LiveCount(), 108);
    // Live and pooled particles still add up to one batch, so no second one was ever made.
    EXPECT_EQ(manager.LiveCount() + manager.PoolCount(), ParticleManager::kPoolBatch);
}

// Steps are counted from 1: the last update that added particles, and the one after which the
// emitter's slot is empty.
struct ExpiryCase {
    const char* kind;
    int lastEmittingStep;
    int deletedAtStep;
};

TEST(ParticleManagerTest, EmitterStopsWhenItsTimeIsUsedAndIsDeletedAfterItsParticlesDie) {
    // remaining 0.25 s, lifetime 0.75 s, steps of 1/16 s: the point and box
    // emitters emit in the 3 steps that leave time over, the sphere
    // emitter's time runs out twice as fast. Deletion comes once
    // remaining < -0.75 - 1 - 0.0625.
    const ExpiryCase cases[] = {{"point", 3, 34}, {"box", 3, 34}, {"sphere", 2, 32}};
    // Deletion needs time below -1.8125. The point emitter has 0.25 - 33/16 = -1.8125 after 33
    // steps, not yet below, so it goes at 34. The sphere emitter uses its 0.25 s in 2 steps, and
    // 30 more at 1/16 s reach -1.875. Its double use of time therefore applies only while it
    // emits; otherwise it would be gone by step 17.
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SeedRandom(1);
        ParticleManager manager;
        ParticleEmitter* e = nullptr;
        if (std::string(c.kind) == "point") e = MakeEmitter<PointEmitter>(32.0f, 0.75f);
        if (std::string(c.kind) == "box") e = MakeEmitter<BoxEmitter>(32.0f, 0.75f);
        if (std::string(c.kind) == "sphere") e = MakeEmitter<SphereEmitter>(32.0f, 0.75f);
        ASSERT_TRUE(manager.AddEmitter(e, 0.25f));
        int lastEmitting = 0, deletedAt = 0, made = 0;
        // The limit of 40 steps ends the loop even if the emitter is never deleted, and deletedAt
        // then stays 0 and fails the check below.
        for (int step = 1; step <= 40 && deletedAt == 0; ++step) {
            const int before = manager.LiveCount();
            manager.Update(0.0625f);
            // A rise in the live count equals the births of that step, because the lifetime of 12
            // steps outlasts the whole emission and no death can offset one.
            if (manager.LiveCount() > before) {
                lastEmitting = step;
                made += manager.LiveCount() - before;
            }
            // The slot is asked, not e, because e points to freed memory once the manager has
            // deleted the emitter.
            if (manager.Emitter(0) == nullptr) deletedAt = step;
        }
        EXPECT_EQ(lastEmitting, c.lastEmittingStep);
        EXPECT_EQ(deletedAt, c.deletedAtStep);
        // At rate 32 a step of 1/16 s holds two intervals, and one is always left waiting: 3 steps
        // give 5 particles, 2 steps give 3.
        EXPECT_EQ(made, 2 * c.lastEmittingStep - 1);
        EXPECT_EQ(manager.LiveCount(), 0);
    }
}

TEST(ParticleManagerTest, FiftyEmittersFitAndTheFiftyFirstIsRefused) {
    ParticleManager manager;
    std::vector<ParticleEmitter*> held;
    for (int i = 0; i < ParticleManager::kEmitterSlots; ++i) {
        held.push_back(MakeEmitter<PointEmitter>(1.0f, 1.0f));
        ASSERT_TRUE(manager.AddEmitter(held.back(), 5.0f)) << i;
        EXPECT_EQ(held.back()->Manager(), &manager);
        EXPECT_EQ(manager.Emitter(i), held.back());
    }
    // A refused emitter stays with the caller, so a unique_ptr holds this one until a manager
    // takes it.
    std::unique_ptr<PointEmitter> extra(MakeEmitter<PointEmitter>(1.0f, 1.0f));
    EXPECT_FALSE(manager.AddEmitter(extra.get(), 5.0f));
    EXPECT_EQ(extra->Manager(), nullptr);

    // A removed emitter frees its slot, which the next emitter takes; the
    // removed one is the caller's again.
    std::unique_ptr<ParticleEmitter> removed(held[7]);
    // After this call the manager no longer deletes the emitter, so the unique_ptr is its one
    // owner. Had it stayed in its slot, it would be deleted twice.
    manager.RemoveEmitter(removed.get());
    EXPECT_EQ(manager.Emitter(7), nullptr);
    EXPECT_EQ(removed->Manager(), nullptr);
    // release() gives up ownership at the moment the manager takes over. The emitter lands in slot
    // 7, the only free one.
    EXPECT_TRUE(manager.AddEmitter(extra.release(), 2.5f));
    EXPECT_FLOAT_EQ(manager.Emitter(7)->Remaining(), 2.5f);

    EXPECT_FALSE(manager.AddEmitter(nullptr, 1.0f));
}

// An emitter belongs to one manager and one slot at a time. A second entry, in this manager or
// another, would mean deleting it twice.
TEST(ParticleManagerTest, AnEmitterCannotBeAddedTwice) {
    ParticleManager manager, other;
    PointEmitter* e = MakeEmitter<PointEmitter>(1.0f, 1.0f);
    ASSERT_TRUE(manager.AddEmitter(e, 1.0f));
    EXPECT_FALSE(manager.AddEmitter(e, 1.0f));
    EXPECT_FALSE(other.AddEmitter(e, 1.0f));
    EXPECT_EQ(manager.Emitter(1), nullptr);
    EXPECT_EQ(other.Emitter(0), nullptr);
}

TEST(ParticleManagerTest, ManagerDeletesItsEmittersAndTheirBehaviours) {
    bool gone = false;
    {
        ParticleManager manager;
        PointEmitter* e = MakeEmitter<PointEmitter>(10.0f, 1.0f, new WatchedBehaviour(&gone));
        ASSERT_TRUE(manager.AddEmitter(e, 5.0f));
        // Makes live particles that point to the behaviour, so the manager is destroyed while they
        // still refer to it.
        manager.Update(0.5f);
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);

    // SetBehaviour deletes the one it replaces, but not when given it again.
    bool first = false, second = false;
    PointEmitter e;
    e.SetBehaviour(new WatchedBehaviour(&first));
    // Setting the same pointer again must change nothing: deleting the old behaviour first would
    // leave the emitter holding freed memory.
    e.SetBehaviour(e.Behaviour());
    EXPECT_FALSE(first);
    e.SetBehaviour(new WatchedBehaviour(&second));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(ParticleManagerTest, ParticlesLeaveWithTheBehaviourThatMovesThem) {
    ParticleManager manager;
    PointEmitter* a = MakeEmitter<PointEmitter>(8.0f, 10.0f);
    PointEmitter* b = MakeEmitter<PointEmitter>(8.0f, 10.0f);
    ASSERT_TRUE(manager.AddEmitter(a, 100.0f));
    ASSERT_TRUE(manager.AddEmitter(b, 100.0f));
    manager.Update(0.5f);
    // At rate 8, half a second is four intervals, so each emitter has made three particles.
    ASSERT_EQ(manager.LiveCount(), 6);

    // A new behaviour for a: the particles of the old one go.
    a->SetBehaviour(new BurstBehaviour());
    // A particle keeps a plain pointer to its behaviour. Those of the replaced one must leave the
    // live list before it is deleted, or the next update would move them through freed memory.
    EXPECT_EQ(manager.LiveCount(), 3);
    for (const Particle* p : LiveParticles(manager)) EXPECT_EQ(p->behaviour, b->Behaviour());

    // Removing b hands it back; its particles go too.
    std::unique_ptr<PointEmitter> keep(b);
    manager.RemoveEmitter(b);
    EXPECT_EQ(manager.LiveCount(), 0);
    // With every particle back and the count still one batch, none were lost or deleted on the
    // way.
    EXPECT_EQ(manager.PoolCount(), ParticleManager::kPoolBatch);

    // An emitter deleted while particles it made are still alive (its
    // lifetime was cut after they were born) takes them with it.
    a->SetLifetime(10.0f);
    manager.Update(0.25f);
    ASSERT_GT(manager.LiveCount(), 0);
    const int alive = manager.LiveCount();
    a->SetLifetime(0.0f);
    // With lifetime 0 the deletion limit is -0 - 1 - 0.125 = -1.125. Nine steps of 0.125 s land
    // exactly on it and the tenth goes below, hence 10 steps. The particles were born with a life
    // of 10 s, so they are still alive by then.
    a->SetRemaining(0.0f);
    int steps = 0;
    while (manager.Emitter(0) != nullptr && steps < 20) {
        // The count must hold steady until the end: an emitter with no time left makes nothing,
        // and its particles stay until it is deleted.
        EXPECT_EQ(manager.LiveCount(), alive);
        manager.Update(0.125f);
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(manager.LiveCount(), 0);
    // One more update after the deletion shows that nothing left in the lists still leads to the
    // deleted behaviour.
    manager.Update(0.125f);
    EXPECT_EQ(manager.LiveCount(), 0);
}

TEST(ParticleManagerTest, EmissionSkipsParticlesThatCannotBeMade) {
    ParticleManager manager;
    PointEmitter* starved = MakeEmitter<PointEmitter>(10.0f, 1.0f, new StarvedBehaviour());
    ASSERT_TRUE(manager.AddEmitter(starved, 5.0f));
    manager.Update(0.25f);
    EXPECT_EQ(manager.LiveCount(), 0);
    // Two intervals of 0.1 s were taken off although nothing came of them, so failed births do not
    // pile up and burst out later.
    EXPECT_NEAR(starved->Accumulator(), 0.05f, 1e-6f);  // the time was used all the same

    // An emitter without a behaviour makes nothing either.
    auto* bare = new PointEmitter();
    // Built by hand because MakeEmitter always sets a behaviour.
    bare->SetRate(10.0f);
    ASSERT_TRUE(manager.AddEmitter(bare, 5.0f));
    manager.Update(0.25f);
    EXPECT_EQ(manager.LiveCount(), 0);
}

TEST(ParticleManagerTest, BurstGravityPullsDownAndTheParticleShrinks) {
    BurstBehaviour burst;
    Particle p;
    p.life = 5.0f;
    p.velocity = {1.0f, 0.0f, 0.0f};
    p.size = 2.0f;
    p.gravity = 1.0f;
    // Velocity changes before position. Half a second at 9.8 gives -4.9, and the fall uses that
    // new speed: -4.9 × 0.5 = -2.45. Moving first would leave y at 0. Size loses a tenth per
    // second, so 2 becomes 2 × 0.95 = 1.9.
    burst.Move(p, 0.5f);
    EXPECT_FLOAT_EQ(p.velocity.y, -4.9f);
    EXPECT_FLOAT_EQ(p.position.y, -2.45f);
    EXPECT_FLOAT_EQ(p.position.x, 0.5f);
    EXPECT_FLOAT_EQ(p.size, 1.9f);
    EXPECT_FLOAT_EQ(p.life, 4.5f);
    EXPECT_FLOAT_EQ(p.age, 0.5f);

    Particle heavy;
    heavy.life = 5.0f;
    heavy.gravity = 2.0f;
    burst.Move(heavy, 0.5f);
    EXPECT_FLOAT_EQ(heavy.velocity.y, -9.8f);

    // The emitter's gravity reaches its particles.
    SeedRandom(1);
    ParticleManager manager;
    PointEmitter* e = MakeEmitter<PointEmitter>(100.0f, 10.0f);
    e->SetSpeed(0.0f);
    e->SetGravity(3.0f);
    ASSERT_TRUE(manager.AddEmitter(e, 10.0f));
    manager.Update(0.125f);
    for (int i = 0; i < 8; ++i) manager.Update(0.125f);
    // Nine steps of 0.125 s at rate 100 make about 112 particles, none near the end of a 10 s
    // life.
    ASSERT_GT(manager.LiveCount(), 100);
    for (const Particle* q : LiveParticles(manager)) {
        // Speed grows evenly with age however the time is cut into steps, so particles born in the
        // middle of a step obey the same formula. The factor is the particle's own gravity, which
        // has the ten percent spread.
        EXPECT_NEAR(q->velocity.y, -q->gravity * 9.8f * q->age, 1e-3f);
        EXPECT_NEAR(q->gravity, 3.0f, 0.3f + 1e-5f);
        if (q->age > 0.05f) {
            EXPECT_LT(q->position.y, 0.0f);
        }
    }
}

TEST(ParticleManagerTest, BurstFadesFromTheStartingAlphaToZero) {
    // Alpha is the starting alpha times the share of life left. From 0x28 (40), with 0.75 of 1.5 s
    // left, it is 20 or 0x14, and with a quarter left 10 or 0x0A. The colour bytes never change.
    BurstBehaviour burst;
    Particle p;
    p.baseColour = 0x289B6E3C;
    p.life = 1.5f;
    burst.Move(p, 0.0f);
    EXPECT_EQ(p.Colour(), 0x289B6E3Cu);
    burst.Move(p, 0.75f);
    EXPECT_EQ(p.Colour(), 0x149B6E3Cu);
    burst.Move(p, 0.375f);
    EXPECT_EQ(p.Colour(), 0x0A9B6E3Cu);
    burst.Move(p, 0.375f);
    EXPECT_EQ(p.Colour(), 0x009B6E3Cu);
    burst.Move(p, 0.25f);  // past its end: stays transparent
    EXPECT_EQ(p.Colour(), 0x009B6E3Cu);

    Particle opaque;
    opaque.baseColour = 0xFFFFFFFF;
    opaque.life = 2.0f;
    burst.Move(opaque, 0.0f);
    EXPECT_EQ(opaque.Colour(), 0xFFFFFFFFu);

    // No lifetime at all: faded out, not a division by zero.
    Particle instant;
    instant.baseColour = 0x80112233;
    burst.Move(instant, 0.0f);
    EXPECT_EQ(instant.Colour(), 0x00112233u);
}

TEST(ParticleManagerTest, BoxIsTheSameWhicheverCornersComeFirst) {
    BoxEmitter forward, backward, mixed;
    forward.SetBox({-40, 80, -40}, {40, 90, 40});
    backward.SetBox({40, 90, 40}, {-40, 80, -40});
    // Only x is swapped here, so the corners have to be sorted axis by axis. Exchanging the two
    // points as a whole would not do.
    mixed.SetBox({40, 80, -40}, {-40, 90, 40});
    for (const BoxEmitter* box : {&forward, &backward, &mixed}) {
        EXPECT_EQ(box->BoxMin(), Vector3(-40, 80, -40));
        EXPECT_EQ(box->BoxMax(), Vector3(40, 90, 40));
    }
}

TEST(ParticleManagerTest, BoxAndSphereEmittersPlaceParticlesInsideTheirShape) {
    SeedRandom(99);
    {
        ParticleManager manager;
        BoxEmitter* box = MakeEmitter<BoxEmitter>(1024.0f, 10.0f);
        box->SetBox({3, -2, 10}, {-1, -4, 11});
        // Without speed and gravity a particle stays where it was born, so its position shows the
        // emitter's choice alone.
        box->SetSpeed(0.0f);
        box->SetGravity(0.0f);
        ASSERT_TRUE(manager.AddEmitter(box, 10.0f));
        manager.Update(0.25f);
        ASSERT_EQ(manager.LiveCount(), 255);
        // Both start well outside the box on the wrong side, so the first particle replaces them.
        Vector3 low(100, 100, 100), high(-100, -100, -100);
        for (const Particle* q : LiveParticles(manager)) {
            const Vector3& v = q->position;
            EXPECT_TRUE(v.x >= -1 && v.x <= 3 && v.y >= -4 && v.y <= -2 && v.z >= 10 && v.z <= 11);
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
        // The whole box is used.
        EXPECT_LT(low.x, -0.8f);
        EXPECT_GT(high.x, 2.8f);
        EXPECT_LT(low.y, -3.9f);
        EXPECT_GT(high.y, -2.1f);
    }
    {
        ParticleManager manager;
        SphereEmitter* sphere = MakeEmitter<SphereEmitter>(1024.0f, 10.0f);
        sphere->SetSphere({0, 5, 0}, 2.0f);
        sphere->SetSpeed(0.0f);
        sphere->SetGravity(0.0f);
        ASSERT_TRUE(manager.AddEmitter(sphere, 10.0f));
        manager.Update(0.25f);
        ASSERT_EQ(manager.LiveCount(), 255);
        float farthest = 0.0f;
        for (const Particle* q : LiveParticles(manager)) {
            const float d = (q->position - Vector3(0, 5, 0)).Length();
            EXPECT_LT(d, 2.0f);
            farthest = std::max(farthest, d);
        }
        // Together with the limit of 2 above, this shows that particles fill the sphere nearly to
        // its surface and do not gather at the centre.
        EXPECT_GT(farthest, 1.8f);
    }
    {
        // Radius 0: every particle at the centre.
        ParticleManager manager;
        SphereEmitter* dot = MakeEmitter<SphereEmitter>(100.0f, 10.0f);
        dot->SetSphere({1, 2, 3}, 0.0f);
        dot->SetSpeed(0.0f);
        dot->SetGravity(0.0f);
        ASSERT_TRUE(manager.AddEmitter(dot, 10.0f));
        manager.Update(0.125f);
        // Rate 100 over 0.125 s is 12.5 intervals, so twelve particles are made and half an
        // interval waits.
        ASSERT_EQ(manager.LiveCount(), 12);
        for (const Particle* q : LiveParticles(manager)) EXPECT_EQ(q->position, Vector3(1, 2, 3));
    }
}

TEST(ParticleManagerTest, FallingParticlesCircleTheirFallingCentre) {
    SeedRandom(5);
    ParticleManager manager;
    BoxEmitter* snow = MakeEmitter<BoxEmitter>(16.0f, 10.0f, new FallingBehaviour());
    snow->SetBox({-40, 80, -40}, {40, 90, 40});
    snow->SetSpeed(0.0f);
    snow->SetGravity(0.01f);
    ASSERT_TRUE(manager.AddEmitter(snow, 1000.0f));
    manager.Update(0.5f);
    auto live = LiveParticles(manager);
    ASSERT_EQ(live.size(), 7u);
    for (const Particle* p : live) {
        // Fails if the emitter handed out a plain particle, which has no centre, spin or radius.
        auto* f = dynamic_cast<const FallingParticle*>(p);
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->spinSpeed, 3.0f);
        // The circle's radius is limited by the flake's size at birth, so the shrinking since then
        // is divided out before comparing.
        EXPECT_LE(f->radius, f->size / (1.0f - f->age * 0.1f) + 1e-5f);
        EXPECT_NEAR((f->position - f->centre).Length(), f->radius, 1e-4f);
        // The circle lies flat: the flake is level with its centre, and the centre does the
        // falling.
        EXPECT_NEAR(f->position.y, f->centre.y, 1e-5f);
        // The centre starts where the box emitter put the flake.
        EXPECT_GE(f->centre.y, 80.0f - 1.0f);
        EXPECT_LE(f->centre.y, 90.0f);
        EXPECT_LE(std::abs(f->centre.x), 40.0f);
    }
    const auto* first = dynamic_cast<const FallingParticle*>(live.front());
    // Copied by value, because the next update changes the particle that first points to.
    const Vector3 centre = first->centre;
    const float spin = first->spin;
    manager.Update(0.25f);
    EXPECT_LT(first->centre.y, centre.y);
    // A spin speed of 3 for 0.25 s adds 0.75.
    EXPECT_FLOAT_EQ(first->spin, spin + 0.75f);
    EXPECT_NEAR((first->position - first->centre).Length(), first->radius, 1e-4f);

    // A stuck flake only ages.
    auto* stuck = const_cast<FallingParticle*>(first);
    // The particle itself was not created const, so writing through the cast pointer is allowed.
    // Once set, the flag stops fall and circling, but life still runs down, so the flake will
    // leave in the end.
    stuck->stuck = 1;
    const Vector3 resting = stuck->position;
    const float life = stuck->life;
    manager.Update(0.25f);
    EXPECT_EQ(stuck->position, resting);
    EXPECT_FLOAT_EQ(stuck->life, life - 0.25f);
}

TEST(ParticleManagerTest, EveryBehaviourGetsParticlesOfItsOwnKind) {
    // The pool is filled for the emitter in slot 0 (plain particles), yet
    // the snow in slot 1 must get falling ones.
    SeedRandom(2);
    ParticleManager manager;
    PointEmitter* sparks = MakeEmitter<PointEmitter>(32.0f, 10.0f);
    BoxEmitter* snow = MakeEmitter<BoxEmitter>(32.0f, 10.0f, new FallingBehaviour());
    snow->SetBox({0, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(manager.AddEmitter(sparks, 100.0f));
    ASSERT_TRUE(manager.AddEmitter(snow, 100.0f));
    for (int i = 0; i < 8; ++i) manager.Update(0.125f);
    int flakes = 0, plain = 0;
    for (const Particle* p : LiveParticles(manager)) {
        // The behaviour pointer tells whose particle it is, and the cast then checks that its real
        // type fits that behaviour.
        if (p->behaviour == snow->Behaviour()) {
            EXPECT_NE(dynamic_cast<const FallingParticle*>(p), nullptr);
            ++flakes;
        } else {
            ++plain;
        }
    }
    // One second at rate 32 makes 31 particles for each emitter.
    EXPECT_EQ(flakes, 31);
    EXPECT_EQ(plain, 31);
    // Two batches in all, one of each kind: the snow cannot use the plain particles in the pool,
    // so a batch of its own is added once and then drawn from.
    EXPECT_EQ(manager.LiveCount() + manager.PoolCount(), 2 * ParticleManager::kPoolBatch);

    // The behaviour in slot 0 decides the kind of a refill.
    ParticleManager snowFirst;
    BoxEmitter* lead = MakeEmitter<BoxEmitter>(1.0f, 1.0f, new FallingBehaviour());
    ASSERT_TRUE(snowFirst.AddEmitter(lead, 1.0f));
    EXPECT_NE(dynamic_cast<FallingParticle*>(snowFirst.TakeParticle()), nullptr);
}

TEST(ParticleManagerTest, OnlyBoxAndSphereEmittersStartTheirParticles) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ParticleManager manager;
        auto* counting = new CountingBehaviour();
        // The casts give all branches of the conditional one type, as pointers to different
        // emitter classes would not combine by themselves.
        ParticleEmitter* e = kind == 0   ? static_cast<ParticleEmitter*>(MakeEmitter<PointEmitter>(8.0f, 5.0f, counting))
                             : kind == 1 ? static_cast<ParticleEmitter*>(MakeEmitter<BoxEmitter>(8.0f, 5.0f, counting))
                                         : static_cast<ParticleEmitter*>(MakeEmitter<SphereEmitter>(8.0f, 5.0f, counting));
        ASSERT_TRUE(manager.AddEmitter(e, 10.0f));
        manager.Update(0.5f);
        EXPECT_EQ(manager.LiveCount(), 3);
        // The behaviour is still alive here, since the manager owns the emitter and the emitter
        // owns it. Point particles never pass through Start, so a behaviour that sets up its state
        // there needs a box or sphere emitter.
        EXPECT_EQ(counting->starts, kind == 0 ? 0 : 3);
    }
}
