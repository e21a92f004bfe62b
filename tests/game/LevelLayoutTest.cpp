/*
 * Checks that a level record and its seed turn into a repeatable level layout: scenery, ant
 * schedule, enemies and bonus objects. The fixture builds one set of ant paths and keeps one
 * random table; each layout refills that table from the record's seed and reads it forward. The
 * tests can therefore predict single values from a second table with the same seed, or count draws
 * from the position where the first one stopped. The rest covers distances and borders, schedules
 * with too few paths, ground with no free spot, bonus names, and empty or extreme input.
 */
#include "game/rules/LevelLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "game/rules/AntPath.h"
#include "game/rules/RandomTable.h"

namespace {

// Half the field's extent, so points run from -47 to 47 in x and from -40 to 40 in z. The path set
// and the layouts must use the same pair, or distances to paths would mean nothing.
constexpr float kHalfX = 47.0f, kHalfZ = 40.0f;

// Gives a record with room for every rule to show; tests change single fields afterwards. Names
// fill the slots in the given order, and the list must not be longer than the record's slots. At
// most one byte less than a slot is written, so the slot's last byte stays as the record set it.
LevelRecord Record(int seed, std::initializer_list<const char*> names = {}) {
    LevelRecord r;
    r.seed = seed;
    r.stones = 4;
    r.grass = 10;
    r.plants = 3;
    r.plants3 = 3;
    r.antCount = 12;
    r.enemyCount = 4;
    r.firstPath = 8;
    r.pathCount = 5;
    r.antSpeed = 10.0f;
    r.gapSpread = 2.0f;
    for (const char* name : names) std::strncpy(r.bonusNames[r.bonusCount++], name, LevelRecord::kBonusSlotSize - 1);
    return r;
}

class LevelLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { paths.BuildPathSet(-kHalfX, kHalfX, -kHalfZ, kHalfZ); }

    // Reads through the fixture's own table, so a test can ask table.Position() afterwards where
    // the draws ended. The next call refills the table, so that position has to be saved first.
    LevelLayout LayOut(const LevelRecord& record) { return LayOutLevel(record, paths, kHalfX, kHalfZ, table); }

    // Looks only at the paths the record uses, firstPath up to but not including firstPath +
    // pathCount: 8 to 12 for the default record. Scenery may stand on other paths of the set.
    bool NearARecordPath(const LevelRecord& record, const Vector3& p, float distance) const {
        for (int i = record.firstPath; i < record.firstPath + record.pathCount; ++i)
            if (paths.Path(i)->IsNear(p, distance)) return true;
        return false;
    }

    AntPathSet paths;
    RandomTable table;
};

// Compares floats exactly, because the same draws through the same arithmetic must give the same
// bits. The size checks come before each loop so that no index runs past the shorter list; when
// one fails, only this helper stops and the calling test goes on.
void ExpectSameLayout(const LevelLayout& a, const LevelLayout& b) {
    EXPECT_EQ(a.butterflyPath, b.butterflyPath);
    EXPECT_EQ(a.butterflyAfter, b.butterflyAfter);
    ASSERT_EQ(a.scenery.size(), b.scenery.size());
    for (size_t i = 0; i < a.scenery.size(); ++i) {
        SCOPED_TRACE("scenery " + std::to_string(i));
        EXPECT_STREQ(a.scenery[i].meshFile, b.scenery[i].meshFile);
        EXPECT_TRUE(a.scenery[i].position == b.scenery[i].position);
        EXPECT_EQ(a.scenery[i].scale, b.scenery[i].scale);
        EXPECT_EQ(a.scenery[i].angle, b.scenery[i].angle);
    }
    EXPECT_EQ(a.antPath, b.antPath);
    EXPECT_EQ(a.releaseTime, b.releaseTime);
    EXPECT_EQ(a.withEnemy, b.withEnemy);
    ASSERT_EQ(a.bonuses.size(), b.bonuses.size());
    for (size_t i = 0; i < a.bonuses.size(); ++i) {
        SCOPED_TRACE("bonus " + std::to_string(i));
        EXPECT_EQ(a.bonuses[i].kind, b.bonuses[i].kind);
        EXPECT_EQ(a.bonuses[i].powerUpKind, b.bonuses[i].powerUpKind);
        EXPECT_TRUE(a.bonuses[i].position == b.bonuses[i].position);
        EXPECT_EQ(a.bonuses[i].appearTime, b.bonuses[i].appearTime);
        EXPECT_EQ(a.bonuses[i].angle, b.bonuses[i].angle);
    }
    EXPECT_EQ(a.placementsCut, b.placementsCut);
    EXPECT_EQ(a.scheduleCut, b.scheduleCut);
}

// Outside the inner rectangle that the border rule redraws, 0.12 .. 0.88 of
// the field on both axes.
bool InOuterBand(const Vector3& p) {
    // Cutting 0.12 off both ends leaves 0.76 of the half extent, so a point is in the band from
    // 35.72 in x or 30.4 in z. One axis is enough.
    constexpr float kInner = 1.0f - 2.0f * 0.12f;
    // Keeps a point that lies right on the band's edge from failing through float rounding.
    constexpr float kE = 1e-4f;
    return std::fabs(p.x) >= kInner * kHalfX - kE || std::fabs(p.z) >= kInner * kHalfZ - kE;
}

// The limits are inclusive because a draw can be exactly 1.0, which lands on the edge: (2 x 1 - 1)
// x 47 = 47.
bool InField(const Vector3& p) {
    return std::fabs(p.x) <= kHalfX && std::fabs(p.z) <= kHalfZ && p.y == 0.0f;
}

TEST_F(LevelLayoutTest, ARecordAlwaysGivesTheSameLayout) {
    const LevelRecord record = Record(4242, {"ball", "chestsp", "pwlife", "snow", "pwtime", "sp"});
    LevelLayout first = LayOut(record);
    // The leading 1 is the "ball" name, which adds a piece of scenery and no bonus object.
    ASSERT_EQ(first.scenery.size(), 1u + 4u + 10u + 3u + 3u);
    ASSERT_EQ(first.antPath.size(), 12u);
    // Six names give six objects, but not one each: "ball" gives none here and "chestsp" gives
    // both a spider and a chest.
    ASSERT_EQ(first.bonuses.size(), 6u);

    // A table left anywhere by other reads makes no difference: the layout
    // refills it from the seed.
    table.Fill(99);
    for (int i = 0; i < 123; ++i) table.Next();
    LevelLayout again = LayOut(record);
    ExpectSameLayout(first, again);

    RandomTable fresh;
    ExpectSameLayout(first, LayOutLevel(record, paths, kHalfX, kHalfZ, fresh));

    // Another seed gives another level, so the sameness above means something.
    LevelLayout other = LayOut(Record(4243, {"ball", "chestsp", "pwlife", "snow", "pwtime", "sp"}));
    EXPECT_FALSE(other.scenery[0].position == first.scenery[0].position);
    EXPECT_NE(other.releaseTime, first.releaseTime);
}

TEST_F(LevelLayoutTest, DrawsComeInTheGamesOrder) {
    // Without a built path set nothing blocks the first stone, so every draw
    // is known: butterfly, butterfly start, stone x, z, scale, turn, then two
    // per ant and one per enemy.
    AntPathSet unbuilt;
    LevelRecord r;
    r.seed = 31337;
    r.stones = 1;
    r.antCount = 2;
    r.enemyCount = 1;
    r.firstPath = 5;
    r.pathCount = 10;
    r.gapSpread = 2.0f;
    RandomTable expected(r.seed);
    auto v = [&](int i) { return expected.Value(i); };
    // A redraw would use extra values and shift every index after it, so the expectations below
    // hold only for a seed without one.
    ASSERT_GT(v(9), 0.0f) << "the second ant would be redrawn; pick another seed";

    LevelLayout layout = LayOutLevel(r, unbuilt, kHalfX, kHalfZ, table);
    EXPECT_EQ(layout.butterflyPath, int(v(0) * 20.0f));
    EXPECT_EQ(layout.butterflyAfter, int(v(1) * 2.0f * 2.0f));
    ASSERT_EQ(layout.scenery.size(), 1u);
    const ScenerySpot& stone = layout.scenery[0];
    EXPECT_STREQ(stone.meshFile, "Data\\stone1.3ds");
    // Maps a draw from 0 .. 1 onto the whole width: 0 gives -47, 0.5 gives 0 and 1 gives 47.
    EXPECT_FLOAT_EQ(stone.position.x, (2.0f * v(2) - 1.0f) * kHalfX);
    EXPECT_FLOAT_EQ(stone.position.z, (2.0f * v(3) - 1.0f) * kHalfZ);
    // Scales run from 1.0 down to 0.7; a draw of 0.5 gives 0.85.
    EXPECT_FLOAT_EQ(stone.scale, 1.0f - v(4) * 0.3f);
    EXPECT_FLOAT_EQ(stone.angle, v(5) * 4.0f);
    // Each ant takes its path draw first, so the paths sit at values 6 and 8. With ten paths from
    // 5 on, a draw of 0.5 gives path 10.
    EXPECT_EQ(layout.antPath, (std::vector<int>{int(v(6) * 10.0f + 5.0f), int(v(8) * 10.0f + 5.0f)}));
    // The gap is one second plus the drawn part of the spread: a draw of 0.5 gives 0.5 x 2 + 1 = 2
    // seconds.
    EXPECT_FLOAT_EQ(layout.releaseTime[1], v(9) * 2.0f + 1.0f);
    std::vector<uint8_t> enemy(2, 0);
    // The enemy's draw picks an ant by index: below 0.5 it goes with ant 0, from 0.5 on with ant
    // 1.
    enemy[size_t(int(v(10) * 2.0f))] = 1;
    EXPECT_EQ(layout.withEnemy, enemy);
    // Play's coin draws go on from where the layout stopped.
    EXPECT_EQ(table.Position(), 11);
}

TEST_F(LevelLayoutTest, PlacedPointsKeepTheirDistanceAndBorderPointsLieOutside) {
    // The band is left on one axis only: the other may fall anywhere.
    int insideOnX = 0, insideOnZ = 0;
    // Stones, plant3 and the last three tufts of ten may stand inside.
    std::map<std::string, int> freeInside;
    for (int seed : {7, 1234, 5779, 90001}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LevelRecord record = Record(seed, {"ball", "sp", "pwpath", "chest", "ballsp"});
        LevelLayout layout = LayOut(record);
        ASSERT_EQ(layout.placementsCut, 0);

        struct Rule {
            float distance;
            bool border;
        };
        // Rules stand in the order of the scenery list. The first two belong to "ball" and
        // "ballsp", whose pieces come ahead of the stones.
        std::vector<Rule> rules = {{8, true}, {8, true}};
        for (int i = 0; i < record.stones; ++i) rules.push_back({8, false});
        // With ten tufts the limit is 10 x 0.7 = 7, so tufts 0 to 6 belong to the border and 7 to
        // 9 may stand anywhere.
        for (int i = 0; i < record.grass; ++i) rules.push_back({7, float(record.grass) * 0.7f > float(i)});
        for (int i = 0; i < record.plants; ++i) rules.push_back({5, true});
        for (int i = 0; i < record.plants3; ++i) rules.push_back({4, false});
        ASSERT_EQ(layout.scenery.size(), rules.size());
        int borderSpots = 0;
        for (size_t i = 0; i < rules.size(); ++i) {
            SCOPED_TRACE("scenery " + std::to_string(i));
            const Vector3& p = layout.scenery[i].position;
            EXPECT_TRUE(InField(p));
            // Only earlier pieces are compared, with the distance of the later one. The rule is
            // not mutual: a plant3 may stand 4 from a plant, although plants themselves ask for 5.
            for (size_t j = 0; j < i; ++j) EXPECT_GE((p - layout.scenery[j].position).Length(), rules[i].distance);
            EXPECT_FALSE(NearARecordPath(record, p, rules[i].distance));
            if (rules[i].border) {
                EXPECT_TRUE(InOuterBand(p)) << p.x << " " << p.z;
                ++borderSpots;
                // 0.7 lies below the band's 0.76, so a border point counted here must be in the
                // band through its other axis.
                insideOnX += std::fabs(p.x) < 0.7f * kHalfX;
                insideOnZ += std::fabs(p.z) < 0.7f * kHalfZ;
            } else if (!InOuterBand(p)) {
                ++freeInside[layout.scenery[i].meshFile];
            }
        }
        EXPECT_EQ(borderSpots, 2 + 7 + 3);

        // Bonus objects keep away from all the scenery (spiders before their
        // pull towards the middle).
        ASSERT_EQ(layout.bonuses.size(), 4u);
        for (const BonusSpot& bonus : layout.bonuses) {
            Vector3 p = bonus.position;
            float distance = 0;
            if (bonus.kind == BonusKind::Spider) {
                // A spider is stored at 0.8 of the point that was drawn, so the rules apply to the
                // point before the pull: a stored x of 36 was placed at 45.
                p = Vector3(p.x / 0.8f, 0.0f, p.z / 0.8f);
                distance = 2;
                EXPECT_TRUE(InOuterBand(p)) << p.x << " " << p.z;
            } else {
                distance = bonus.kind == BonusKind::Chest ? 8.0f : 5.0f;
            }
            EXPECT_TRUE(InField(p));
            // The 0.8 pull is undone in float, so allow a hair.
            for (const ScenerySpot& spot : layout.scenery) EXPECT_GE((p - spot.position).Length(), distance - 1e-3f);
            EXPECT_FALSE(NearARecordPath(record, p, distance - 1e-3f));
        }
    }
    // Without these two counts the test would also pass if border points were pushed outwards on
    // both axes at once.
    EXPECT_GT(insideOnX, 0);
    EXPECT_GT(insideOnZ, 0);
    // Must come before the loop below, since looking up a missing mesh in the map would add it and
    // raise the size.
    EXPECT_EQ(freeInside.size(), 3u);
    for (const char* mesh : {"Data\\stone1.3ds", "Data\\grass1.3ds", "Data\\plant3.3ds"})
        EXPECT_GT(freeInside[mesh], 0) << mesh;
}

TEST_F(LevelLayoutTest, WithoutARandomGapAntsAreOneSecondApartOnChangingPaths) {
    LevelRecord record = Record(555);
    record.antCount = 30;
    record.gapSpread = 0.0f;
    // Three is the smallest number of paths that lets each ant avoid the paths of the two ants
    // before it.
    record.pathCount = 3;
    LevelLayout layout = LayOut(record);
    EXPECT_EQ(layout.scheduleCut, 0);
    ASSERT_EQ(layout.antPath.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE("ant " + std::to_string(i));
        EXPECT_EQ(layout.releaseTime[size_t(i)], float(i));
        EXPECT_GE(layout.antPath[size_t(i)], record.firstPath);
        EXPECT_LT(layout.antPath[size_t(i)], record.firstPath + record.pathCount);
        if (i >= 1) {
            EXPECT_NE(layout.antPath[size_t(i)], layout.antPath[size_t(i - 1)]);
        }
        if (i >= 2) {
            EXPECT_NE(layout.antPath[size_t(i)], layout.antPath[size_t(i - 2)]);
        }
    }
}

TEST_F(LevelLayoutTest, TooFewPathsCutTheScheduleInsteadOfHanging) {
    struct Case {
        int pathCount;
        int ants;
        int cutAtLeast;
    };
    // With one path, the second and third ants of three cannot change path, hence at least two
    // cuts. With two paths, the third ant finds both taken by the ants just before it, hence at
    // least one.
    for (Case c : {Case{1, 3, 2}, Case{2, 6, 1}}) {
        SCOPED_TRACE("paths " + std::to_string(c.pathCount));
        LevelRecord record = Record(808);
        record.pathCount = c.pathCount;
        record.antCount = c.ants;
        record.gapSpread = 0.0f;
        LevelLayout layout = LayOut(record);
        EXPECT_GE(layout.scheduleCut, c.cutAtLeast);
        // The first ant has no earlier path to avoid, so it is never among the cuts.
        EXPECT_LT(layout.scheduleCut, c.ants);
        ASSERT_EQ(layout.antPath.size(), size_t(c.ants));
        // A cut ant keeps its place in the schedule: it still gets its release second and a path
        // from the record's range.
        for (int i = 0; i < c.ants; ++i) {
            EXPECT_EQ(layout.releaseTime[size_t(i)], float(i));
            EXPECT_GE(layout.antPath[size_t(i)], record.firstPath);
            EXPECT_LT(layout.antPath[size_t(i)], record.firstPath + record.pathCount);
        }
        // The second ant always has another path when there are two.
        if (c.pathCount == 2) {
            EXPECT_NE(layout.antPath[0], layout.antPath[1]);
        }
    }
}

TEST_F(LevelLayoutTest, GroundCoveredByPathsCutsThePlacementAtTheLastPointDrawn) {
    // Paths squeezed into a tiny field pass within 8 of every point of it.
    AntPathSet squeezed;
    squeezed.BuildPathSet(-1, 1, -1, 1);
    LevelRecord r;
    r.seed = 2024;
    r.stones = 1;
    r.firstPath = 0;
    r.pathCount = 40;
    LevelLayout layout = LayOutLevel(r, squeezed, 1.0f, 1.0f, table);
    EXPECT_EQ(layout.placementsCut, 1);
    // The search gives up after as many tries as the table has values. Each try takes an x and a
    // z, so the draws go round the table twice and end two values on from where the table began.
    EXPECT_EQ(layout.longestPlacement, RandomTable::kSize);
    ASSERT_EQ(layout.scenery.size(), 1u);

    // After the butterfly's two draws the bound's pairs run right round the
    // table: the last pair is values 0 and 1, and the stone's own two draws follow.
    RandomTable expected(r.seed);
    // The field's half extent is 1 here, so the position is the mapped draw itself.
    EXPECT_FLOAT_EQ(layout.scenery[0].position.x, 2.0f * expected.Value(0) - 1.0f);
    EXPECT_FLOAT_EQ(layout.scenery[0].position.z, 2.0f * expected.Value(1) - 1.0f);
    EXPECT_FLOAT_EQ(layout.scenery[0].scale, 1.0f - expected.Value(2) * 0.3f);
    EXPECT_EQ(table.Position(), 4);

    // Everything else that needs ground is cut the same way.
    r.stones = 2;
    r.grass = 2;
    r.plants = 1;
    r.plants3 = 1;
    r.bonusCount = 2;
    std::strcpy(r.bonusNames[0], "ball");
    std::strcpy(r.bonusNames[1], "chestsp");
    layout = LayOutLevel(r, squeezed, 1.0f, 1.0f, table);
    // In order: the ball, two stones, two tufts, one plant, one plant3, and the spider and chest
    // that "chestsp" gives. A cut placement still yields its object, so the sizes below stay
    // complete.
    EXPECT_EQ(layout.placementsCut, 1 + 2 + 2 + 1 + 1 + 2);
    EXPECT_EQ(layout.scenery.size(), 7u);
    EXPECT_EQ(layout.bonuses.size(), 2u);
}

struct KindCase {
    const char* name;
    int kind;
};

// A name needs "pw" somewhere, not just at its start. Then life wins over time and time over path,
// so "pwpathlife" is 3 and "pwtimepath" is 2. A null or empty name gives 0.
TEST(PowerUpKindOfTest, TheNameChoosesTheKindLifeFirst) {
    const KindCase cases[] = {{"pwlife", 3},     {"pwtimepath", 2}, {"pwpath", 1}, {"pwpathlife", 3},
                              {"lifepw", 3},     {"pwnone", 0},     {"life", 0},   {"timepath", 0},
                              {"p w life", 0},   {"", 0},           {nullptr, 0}};
    for (const KindCase& c : cases) EXPECT_EQ(PowerUpKindOf(c.name), c.kind) << (c.name ? c.name : "(null)");
}

TEST_F(LevelLayoutTest, BonusNamesMakeTheirObjects) {
    LevelLayout layout = LayOut(Record(77, {"pwlife", "pwtimepath", "chestsp", "snow", "snowsp", "pwnone"}));
    std::vector<BonusKind> kinds;
    for (const BonusSpot& b : layout.bonuses) kinds.push_back(b.kind);
    // "chestsp" gives its spider before its chest, "snowsp" gives only a spider, and "pwnone"
    // gives nothing.
    EXPECT_EQ(kinds, (std::vector<BonusKind>{BonusKind::PowerUp, BonusKind::PowerUp, BonusKind::Spider,
                                             BonusKind::Chest, BonusKind::Snow, BonusKind::Spider}));
    EXPECT_EQ(layout.bonuses[0].powerUpKind, 3);
    EXPECT_EQ(layout.bonuses[1].powerUpKind, 2);
    EXPECT_EQ(layout.bonuses[2].powerUpKind, 0);
    for (const BonusSpot& b : layout.bonuses)
        if (b.kind == BonusKind::Chest) {
            EXPECT_GE(b.angle, 0.0f);
            EXPECT_LE(b.angle, 6.2f);
        }
}

TEST_F(LevelLayoutTest, AKindlessPowerUpNameIsPlacedButMakesNothing) {
    // Same seed and scenery, so each placement takes the same draws: the
    // named kind adds exactly its appear-time draw.
    LevelLayout none = LayOut(Record(1500));
    int afterNone = table.Position();
    LevelLayout kindless = LayOut(Record(1500, {"pwnone"}));
    int afterKindless = table.Position();
    LevelLayout life = LayOut(Record(1500, {"pwlife"}));
    int afterLife = table.Position();
    EXPECT_TRUE(kindless.bonuses.empty());
    EXPECT_EQ(life.bonuses.size(), 1u);
    // The draws for a place were made even though no object came of it, so the names after it read
    // later values.
    EXPECT_NE(afterKindless, afterNone);
    // The remainder covers a layout that stops on the table's last value, where the next position
    // is 0 again.
    EXPECT_EQ(afterLife, (afterKindless + 1) % RandomTable::kSize);
    // The extra draws leave the release times alone, so bonus objects must be drawn after the
    // schedule.
    EXPECT_EQ(none.releaseTime, kindless.releaseTime);
}

TEST_F(LevelLayoutTest, AppearTimesComeFromTheSchedule) {
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        LevelLayout layout = LayOut(Record(seed, {"sp", "pwpath"}));
        ASSERT_EQ(layout.bonuses.size(), 2u);
        const std::vector<float>& release = layout.releaseTime;
        // A spider comes down with one of the first 70 % of the ants.
        const BonusSpot& spider = layout.bonuses[0];
        // 0.7 x 12 is 8.4, so the ant's index can be 0 to 8 and nine release times are searched.
        // The exact match works because the time is one of the schedule's own values.
        auto found = std::find(release.begin(), release.begin() + 9, spider.appearTime);
        EXPECT_NE(found, release.begin() + 9) << spider.appearTime;
        // A power-up appears between 2 s and the release of ant (2 x 12) / 3 - 1.
        const BonusSpot& powerUp = layout.bonuses[1];
        // min and max let the check hold whichever end is the later one; ant 7 comes from 24 / 3 -
        // 1.
        EXPECT_GE(powerUp.appearTime, std::min(2.0f, release[7]) - 1e-4f);
        EXPECT_LE(powerUp.appearTime, std::max(2.0f, release[7]) + 1e-4f);
    }
}

TEST_F(LevelLayoutTest, AOneAntLevelShowsItsPowerUpWithinTwoSeconds) {
    bool early = false, late = false;
    for (int seed = 1; seed <= 60; ++seed) {
        LevelRecord record = Record(seed, {"pwtime", "sp"});
        // With one ant, (2 x 1) / 3 - 1 is -1 in whole numbers, so no ant's release can end the
        // range and the time must fall between 0 and 2.
        record.antCount = 1;
        record.enemyCount = 3;
        LevelLayout layout = LayOut(record);
        ASSERT_EQ(layout.bonuses.size(), 2u);
        float appear = layout.bonuses[0].appearTime;
        EXPECT_GE(appear, 0.0f) << seed;
        EXPECT_LE(appear, 2.0f) << seed;
        // Over all seeds both halves of the range must turn up, which a fixed time could not
        // satisfy.
        early = early || appear < 1.0f;
        late = late || appear > 1.0f;
        EXPECT_EQ(layout.bonuses[1].appearTime, 0.0f);
        // Three enemies share one ant, and its mark stays 1 because it is a flag, not a count.
        EXPECT_EQ(layout.withEnemy, std::vector<uint8_t>{1});
    }
    EXPECT_TRUE(early && late) << "the appear time should follow its draw";
}

TEST_F(LevelLayoutTest, ALevelWithoutAntsHasNoScheduleAndAppearTimesZero) {
    LevelRecord record = Record(321, {"sp", "pwlife", "chest"});
    record.antCount = 0;
    record.enemyCount = 5;
    LevelLayout layout = LayOut(record);
    EXPECT_TRUE(layout.antPath.empty());
    EXPECT_TRUE(layout.releaseTime.empty());
    EXPECT_TRUE(layout.withEnemy.empty());
    EXPECT_EQ(layout.butterflyAfter, 0);
    ASSERT_EQ(layout.bonuses.size(), 3u);
    for (const BonusSpot& b : layout.bonuses) EXPECT_EQ(b.appearTime, 0.0f);

    // Negative counts read as none.
    record.antCount = -4;
    record.enemyCount = -2;
    record.stones = -1;
    LevelLayout negative = LayOut(record);
    EXPECT_TRUE(negative.antPath.empty());
    // The negative stone count adds nothing and takes nothing from the other kinds, and none of
    // these names brings a ball.
    EXPECT_EQ(negative.scenery.size(), size_t(10 + 3 + 3));
}

TEST_F(LevelLayoutTest, ADrawOfExactlyOneTakesTheRangesLastPath) {
    // A seed whose third generator output is the largest one: with no
    // scenery, the first ant's path draw is exactly 1.0.
    int seed = 0;
    // Runs the table's generator by hand, relying on 32-bit wraparound. An output has 15 bits, so
    // about one seed in 32768 fits and the limit leaves plenty of room. Seed 0 is left out because
    // it marks a failed search.
    for (uint32_t s = 1; s < 4000000u && seed == 0; ++s) {
        uint32_t state = s;
        for (int k = 0; k < 3; ++k) state = state * 214013u + 2531011u;
        if (((state >> 16) & 0x7fff) == 0x7fff) seed = int(s);
    }
    ASSERT_NE(seed, 0);
    // Confirms that the steps above match how the table fills itself; otherwise the test would not
    // reach the edge it is about.
    ASSERT_EQ(RandomTable(seed).Value(2), 1.0f);

    LevelRecord record = Record(seed);
    // Scenery would take draws ahead of the ants. Without it the butterfly uses values 0 and 1,
    // and the ant's path is value 2.
    record.stones = record.grass = record.plants = record.plants3 = 0;
    record.antCount = 1;
    for (int first : {30, 12}) {
        record.firstPath = first;
        record.pathCount = 10;
        LevelLayout layout = LayOut(record);
        ASSERT_EQ(layout.antPath.size(), 1u);
        // Plain scaling would give 1.0 x 10 + 12 = 22, one past the record's range; the last
        // allowed path is 21, and 39 for the range from 30.
        EXPECT_EQ(layout.antPath[0], first + 9);
    }
}

}  // namespace
