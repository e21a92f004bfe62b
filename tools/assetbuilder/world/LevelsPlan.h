// LevelsPlan: replays, inside the builder, what the game does with a level
// record, so that the tables it writes are known to be playable.
//
// Contract:
// - LevelsRandomTable is the game's 971-entry table: filled from a seed with
//   the C run-time generator (state * 214013 + 2531011, output bits 16..30),
//   read cyclically.
// - LevelsPathSet builds the 40 ant paths exactly as the game does (seed
//   1007, three points, smoothing to 18 points) on the field given.
// - SimulateLevel runs the generator's draws in the game's order (butterfly,
//   scenery placement, ant schedule, enemies, bonus objects) and then plays
//   the release clock frame by frame with no enemy ever hit. It reports
//   failure when a placement would need more than a few hundred attempts
//   (the table cycles, so the game could loop for ever), when an ant path
//   falls outside 0..39, or when the ant schedule cannot find a path.
// - enemiesStarted is the number of enemies that walk onto the field even if
//   the player never frees a slot by hitting one, over every difficulty:
//   the hits a player can surely reach.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/formats/LevelTableWriter.h"

struct LevelsPoint {
    float x = 0, y = 0, z = 0;
};

class LevelsRandomTable {
public:
    static constexpr int Size = 971;
    LevelsRandomTable() { Fill(0); }
    void Fill(int seed);
    float Next();

private:
    std::array<float, Size> values{};
    int position = 0;
};

class LevelsPathSet {
public:
    static constexpr int PathCount = 40;
    void Build(float xMin, float xMax, float zMin, float zMax);
    const std::vector<LevelsPoint>& Path(int i) const { return paths[size_t(i)]; }
    float Length(int i) const;
    bool IsNear(int i, LevelsPoint p, float radius) const;
    // Whether any of the 40 paths passes within radius of p.
    bool AnyNear(LevelsPoint p, float radius) const;

private:
    std::array<std::vector<LevelsPoint>, PathCount> paths;
};

struct LevelsOutcome {
    bool ok = false;
    std::string reason;
    int draws = 0;
    int enemyAnts = 0;       // distinct ants flagged for an enemy
    int enemiesStarted = 0;  // see the contract; the least over difficulties
    float longestPlay = 0;   // seconds until the last ant has left, slowest difficulty
    std::vector<int> antPath;
};

LevelsOutcome SimulateLevel(const LevelTableRecord& record, const LevelsPathSet& paths);
