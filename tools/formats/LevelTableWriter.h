// LevelTableWriter: the two text level tables, "levels.bck" (one scene file
// name per level) and "levels.dat" (one record of numbers and bonus names per
// level), in the blank-separated layout the game reads with formatted reads.
//
// Contract:
// - Records are written in order, one line each, labelled 1, 2, ...; the
//   game finds record N by reading records 1 to N, so the order is the level
//   order.
// - LevelsDat/LevelsBck return an empty string when a record breaks the
//   game's limits (LevelNumbers): firstPath < 0, pathCount < 1, firstPath +
//   pathCount > 40, more than 10 bonus names, a bonus name longer than 9
//   characters or containing a blank, a scene name longer than 255
//   characters or with a blank, a negative count.
// - Numbers read as floats are written with two decimals.
#pragma once

#include <string>
#include <vector>

#include "game/LevelNumbers.h"

// The game's numbers of a level and its bonus names.
struct LevelTableRecord : LevelNumbers {
    std::vector<std::string> bonusNames;
};

class LevelTableWriter {
public:
    static bool RecordValid(const LevelTableRecord& record);
    static std::string LevelsDat(const std::vector<LevelTableRecord>& records);
    static std::string LevelsBck(const std::vector<std::string>& sceneFiles);
    static bool Save(const std::string& path, const std::string& text);
};
