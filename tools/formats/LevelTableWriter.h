// LevelTableWriter: the two text level tables, "levels.bck" (one scene file
// name per level) and "levels.dat" (one record of numbers and bonus names per
// level), in the blank-separated layout the game reads with formatted reads.
//
// Contract:
// - Records are written in order, one line each, labelled 1, 2, ...; the
//   game finds record N by reading records 1 to N, so the order is the level
//   order.
// - LevelsDat/LevelsBck return an empty string when a record breaks the
//   game's limits: firstPath < 0, pathCount < 1, firstPath + pathCount > 40,
//   more than 10 bonus names, a bonus name longer than 9 characters or
//   containing a blank, a scene name longer than 255 characters or with a
//   blank, a negative count.
// - Numbers read as floats are written with two decimals.
#pragma once

#include <string>
#include <vector>

struct LevelTableRecord {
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
    float antSpeed = 10.0f;
    float gapSpread = 1.0f;
    std::vector<std::string> bonusNames;
};

class LevelTableWriter {
public:
    static constexpr int PathLimit = 40;
    static constexpr int MaxBonusNames = 10;
    static constexpr int MaxBonusNameLength = 9;

    static bool RecordValid(const LevelTableRecord& record);
    static std::string LevelsDat(const std::vector<LevelTableRecord>& records);
    static std::string LevelsBck(const std::vector<std::string>& sceneFiles);
    static bool Save(const std::string& path, const std::string& text);
};
