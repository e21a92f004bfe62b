// LevelLayout: everything the level's random stream decides when a level is
// laid out from its record: the butterfly, the scenery, the ant schedule
// with its enemies and the bonus objects. The game builds its models from
// it; the asset builder and the tests replay levels with it, so all three
// make the same draws in the same order.
//
// Contract:
// - LayOutLevel(record, paths, halfX, halfZ, table) refills the table with
//   record.seed, then draws exactly in the game's order:
//   1. butterfly: r, path trunc(r × 20); butterflyAfter = trunc(r × ants × 2)
//      from the next draw;
//   2. scenery: every "ball" name (distance 8, border rule, then the turn
//      r × 4), stones (8, no border; scale 1 − r × 0.3, turn), grass (7, the
//      border rule exactly while grass × 0.7 > i; one draw for the mesh
//      choice, which is "Data\grass1.3ds" either way; turn), plants (5,
//      border; r > 0.5 "Data\plant1.3ds" else "Data\plant2.3ds"; turn) and
//      plants3 (4, no border; "Data\plant3.3ds"; turn);
//   3. the ant schedule: per ant r1 (path trunc(r1 × pathCount + firstPath))
//      and r2 (gap r2 × gapSpread + 1); a path equal to the previous one (or
//      either of the previous two from the third ant on) is drawn again
//      while gap <= 1; then enemyCount draws pick the ants with an enemy
//      (trunc(r × ants), limited to the ants);
//   4. per bonus name in order: "sp" (distance 2, border rule, x and z
//      × 0.8; appear time releaseTime[trunc(r × ants × 0.7)]; turn r × 4),
//      "pw" (distance 5, no border, placed whatever the name; kind by
//      "life", "time", "path"; with a kind: appear r × (releaseTime[(2 ×
//      ants) / 3 − 1] − 2) + 2; without one no bonus and no further draw),
//      "snow" (once per level, no draws), "chest" (distance 8, no border;
//      turn r × 6.2). A name may ask for several; bonusCount is held to the
//      ten slots.
// - Placement draws rx, rz; with the border rule both inside 0.12 .. 0.88
//   is drawn again; the point ((2rx − 1) halfX, 0, (2rz − 1) halfZ) must be
//   at least the distance from every scenery spot so far and from every
//   path of the record's range (AntPath::IsNear). Every drawn pair is one
//   attempt, a border-rejected one too; longestPlacement is the most
//   attempts one placement of the level took (RandomTable::kSize when cut).
// - Bounds where the draws alone would never end: a placement takes the
//   last point drawn after RandomTable::kSize attempts (placementsCut
//   counts them); an ant keeps its path after RandomTable::kSize redraws
//   (scheduleCut counts them); a drawn path past the record's range (a draw
//   of exactly 1.0) is its last path; the power-up's release index is held
//   to the ants (a level of fewer than two ants uses release 0, so it
//   appears between 0 and 2 s); a level without ants has appear times 0.
// - The table is left where the layout ended: the coin draws of play go on
//   from there.
#pragma once

#include <cstdint>
#include <vector>

#include "game/LevelRecord.h"
#include "scene/Vector3.h"

class AntPathSet;
class RandomTable;

struct ScenerySpot {
    const char* meshFile = nullptr;  // "Data\ball.3ds", "Data\stone1.3ds", ...
    Vector3 position;
    float scale = 1.0f;  // uniform; 1 when the kind is not scaled
    float angle = 0.0f;  // turn about the vertical axis, radians
};

enum class BonusKind : int { Spider = 1, PowerUp = 2, Snow = 3, Chest = 4 };

struct BonusSpot {
    BonusKind kind = BonusKind::Chest;
    int powerUpKind = 0;  // 1 ShowPaths, 2 SlowMotion, 3 ExtraLife (power-ups only)
    Vector3 position;
    float appearTime = 0.0f;  // spiders and power-ups
    float angle = 0.0f;       // spiders and chests
};

struct LevelLayout {
    int butterflyPath = 0;
    int butterflyAfter = 0;
    std::vector<ScenerySpot> scenery;
    std::vector<int> antPath;
    std::vector<float> releaseTime;
    std::vector<uint8_t> withEnemy;
    std::vector<BonusSpot> bonuses;
    int placementsCut = 0;
    int longestPlacement = 0;
    int scheduleCut = 0;
};

LevelLayout LayOutLevel(const LevelRecord& record, const AntPathSet& paths, float halfX, float halfZ,
                        RandomTable& table);

// The power-up kind a bonus name asks for: 3 for "life", else 2 for "time",
// else 1 for "path"; 0 for a "pw" name with none of them (or no "pw").
int PowerUpKindOf(const char* bonusName);
