// LevelsPlan: replays, inside the builder, what the game does with a level
// record, so that the tables it writes are known to be playable.
//
// Contract:
// - LevelsPoint is the builder's plain point for scenes and lightmaps.
// - ToLevelRecord gives the game's view of a table record: the record the
//   game reads back from "levels.dat" (numbers as they stand, the first ten
//   names cut to nine characters).
// - SimulateLevel lays the record out with the game's own LayOutLevel on the
//   given path set (the game's field, 47 by 40) and then plays the release
//   clock frame by frame with no enemy ever hit. It reports failure when the
//   record breaks the table's limits or has fewer than two ants, when a
//   placement needs more than 400 attempts (the game would give up only
//   after 971, taking a spot it did not choose), when an ant of the schedule
//   is cut, when an ant path falls outside 0..39, or when the ants are too
//   slow on the easy setting.
// - enemiesStarted is the number of enemies that walk onto the field even if
//   the player never frees a slot by hitting one, over every difficulty:
//   the hits a player can surely reach.
#pragma once

#include <string>
#include <vector>

#include "game/LevelRecord.h"
#include "tools/formats/LevelTableWriter.h"

class AntPathSet;

struct LevelsPoint {
    float x = 0, y = 0, z = 0;
};

// The game's field: the ants' rectangle is 2 x 47 by 2 x 40 units.
constexpr float kLevelsFieldHalfX = 47.0f;
constexpr float kLevelsFieldHalfZ = 40.0f;

struct LevelsOutcome {
    bool ok = false;
    std::string reason;
    int enemyAnts = 0;       // distinct ants flagged for an enemy
    int enemiesStarted = 0;  // see the contract; the least over difficulties
    float longestPlay = 0;   // seconds until the last ant has left, slowest difficulty
    std::vector<int> antPath;
};

LevelRecord ToLevelRecord(const LevelTableRecord& record);
LevelsOutcome SimulateLevel(const LevelTableRecord& record, const AntPathSet& paths);
