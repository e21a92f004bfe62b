// LevelsTable: the 50 levels of the game and the scene each one plays in.
//
// Contract:
// - LevelsSceneFiles() gives the game path of the scene of each level
//   (index 0 = level 1); the names carry "lev01" .. "lev05" for the loading
//   picture of their kind.
// - MakeLevelRecords builds the 50 records on the given path set: each one
//   has been replayed with SimulateLevel and is playable (every placement
//   finds ground, every ant path exists, requiredFed <= antCount and
//   requiredHits <= the enemies that surely walk onto the field). Returns
//   false, with the reason in `error`, when some level has no such seed.
#pragma once

#include <string>
#include <vector>

#include "tools/assetbuilder/world/LevelsPlan.h"
#include "tools/formats/LevelTableWriter.h"

class AntPathSet;

constexpr int kLevelsCount = 50;

std::vector<std::string> LevelsSceneFiles();
bool MakeLevelRecords(const AntPathSet& paths, std::vector<LevelTableRecord>& records, std::string& error);
