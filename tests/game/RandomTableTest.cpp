/*
 * Checks a fixed-length table of seeded pseudo-random floats against the same sequence worked out
 * separately by Expected(). Next() moves a read position that wraps to 0 after the last value,
 * while Value() reads by index. Fill() rewinds that position and leaves the shared generator
 * behind Random01() just past the table's values.
 */
#include "game/rules/RandomTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene/Geometry.h"

namespace {

// The outputs of the run-time generator for a seed, computed here from its
// formula.
std::vector<float> Expected(uint32_t seed, int count) {
    std::vector<float> values;
    uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic lets the state wrap at 32 bits. Seed 0 gives 2531011, whose bits 16
        // to 30 hold 38, so the first value is 38 / 32767.
        state = state * 214013u + 2531011u;
        values.push_back(float((state >> 16) & 0x7fff) * (1.0f / 32767.0f));
    }
    return values;
}

TEST(RandomTableTest, HoldsTheGeneratorsOutputsForTheSeed) {
    for (int seed : {1, 0, 1007, 123456789, -5}) {
        RandomTable table(seed);
        std::vector<float> expected = Expected(uint32_t(seed), RandomTable::kSize);
        for (int i = 0; i < RandomTable::kSize; ++i) ASSERT_EQ(table.Next(), expected[size_t(i)]) << seed << " " << i;
    }
}

TEST(RandomTableTest, SeedOneStartsWithTheRunTimesWellKnownSequence) {
    RandomTable table(1);
    for (int v : {41, 18467, 6334, 26500, 19169}) EXPECT_FLOAT_EQ(table.Next(), float(v) / 32767.0f);
}

TEST(RandomTableTest, ANewTableIsFilledWithSeedZero) {
    RandomTable fresh;
    RandomTable zero(0);
    for (int i = 0; i < RandomTable::kSize; ++i) ASSERT_EQ(fresh.Value(i), zero.Value(i));
    EXPECT_FLOAT_EQ(fresh.Value(0), 38.0f / 32767.0f);
}

TEST(RandomTableTest, ReadingCyclesAfterTheLastValue) {
    RandomTable table(77);
    std::vector<float> first;
    for (int i = 0; i < RandomTable::kSize; ++i) first.push_back(table.Next());
    EXPECT_EQ(table.Position(), 0);
    for (int i = 0; i < RandomTable::kSize; ++i) ASSERT_EQ(table.Next(), first[size_t(i)]) << i;
    // Value 972 of the generator is not value 1: the table really repeats.
    EXPECT_NE(Expected(77, 972).back(), first[0]);
}

TEST(RandomTableTest, FillingRewindsAndLeavesTheGeneratorAfterTheTable) {
    RandomTable table(3);
    table.Next();
    table.Next();
    table.Fill(3);
    EXPECT_EQ(table.Position(), 0);
    EXPECT_EQ(table.Next(), Expected(3, 1)[0]);
    // Filling drew kSize values, so the shared generator's next output is number kSize + 1 for
    // seed 3. Another draw between Fill() and this line would shift it.
    EXPECT_EQ(Random01(), Expected(3, RandomTable::kSize + 1).back());
}

TEST(RandomTableTest, ValuesOutsideTheTableAreZero) {
    RandomTable table(1);
    EXPECT_EQ(table.Value(-1), 0.0f);
    EXPECT_EQ(table.Value(RandomTable::kSize), 0.0f);
}

}  // namespace
