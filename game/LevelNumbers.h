// LevelNumbers: the numbers of one level's record in "Data\levels.dat", from
// the seed to the gap spread, in the order the table holds them, with the
// table's limits. The game's reader (LevelRecord) and the asset builder's
// writer (LevelTableRecord) both hold them through this one struct, so the
// two cannot disagree on a field.
//
// Contract:
// - A default LevelNumbers is all zero but pathCount, which is 1.
// - Limits of a record: firstPath + pathCount at most kPathLimit, at most
//   kMaxBonusNames bonus names of at most kMaxBonusNameLength characters.
#pragma once

struct LevelNumbers {
    static constexpr int kPathLimit = 40;
    static constexpr int kMaxBonusNames = 10;
    static constexpr int kMaxBonusNameLength = 9;

    int seed = 0;
    int stones = 0;
    int grass = 0;
    int plants = 0;
    int plants3 = 0;
    int antCount = 0;
    int enemyCount = 0;
    int requiredFed = 0;
    int requiredHits = 0;
    int firstPath = 0;
    int pathCount = 1;
    float antSpeed = 0.0f;
    float gapSpread = 0.0f;
};
