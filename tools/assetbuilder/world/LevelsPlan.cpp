// The bake runs inside every test build too; keep it quick without optimised builds.
#pragma GCC optimize("O2")
#include "tools/assetbuilder/world/LevelsPlan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "game/rules/AntPath.h"
#include "game/rules/LevelLayout.h"
#include "game/rules/RandomTable.h"

// Judges whether a level record can be played by laying it out and running its release clock.
// SimulateLevel checks the limits, has ToLevelRecord make the game's form of the record, lays that
// out once and runs PlayReleases on the one layout at three ant speeds. It keeps the worst case of
// the three: the fewest enemies started and the longest play. An early return leaves `ok` false
// and gives a reason.
LevelRecord ToLevelRecord(const LevelTableRecord& t) {
    LevelRecord r;
    // Assigning through the base copies just the LevelNumbers part; the names need the loop below.
    static_cast<LevelNumbers&>(r) = t;
    for (const std::string& name : t.bonusNames) {
        if (r.bonusCount == LevelRecord::kMaxBonusNames) break;
        char* slot = r.bonusNames[r.bonusCount++];
        // One byte of the slot is kept for the terminator, which memcpy does not add.
        size_t kept = std::min(name.size(), size_t(LevelRecord::kBonusSlotSize - 1));
        std::memcpy(slot, name.data(), kept);
        slot[kept] = '\0';
    }
    return r;
}

namespace {

constexpr int kPlacementLimit = 400;

// Straight distance between the ends, not the length walked; the path must have at least one
// point.
float EndToEnd(const AntPath& path) { return (path.Point(path.PointCount() - 1) - path.Point(0)).Length(); }

// Frame-by-frame release clock with six ant and four enemy slots; no enemy is
// ever hit, so each walks its whole path.
void PlayReleases(const LevelTableRecord& r, const AntPathSet& paths, const LevelLayout& layout, float speed,
                  int& enemiesStarted, float& playTime) {
    const float dt = 1.0f / 60.0f;
    std::array<float, 6> antLeft{};
    std::array<float, 4> enemyLeft{};
    int nextAnt = 0;
    enemiesStarted = 0;
    float time = 0;
    // 108000 frames, about 30 minutes of play, bound the loop if the slots never empty.
    for (int frame = 0; frame < 60 * 60 * 30; ++frame) {
        time += dt;
        // The clamp makes a finished slot exactly 0, the value std::find looks for below.
        for (float& t : antLeft) t = std::max(0.0f, t - dt);
        for (float& t : enemyLeft) t = std::max(0.0f, t - dt);
        // At most one ant leaves per frame. With all six slots taken it waits, and the ants after
        // it wait too.
        if (nextAnt < r.antCount && time >= layout.releaseTime[size_t(nextAnt)]) {
            auto slot = std::find(antLeft.begin(), antLeft.end(), 0.0f);
            if (slot != antLeft.end()) {
                // Dereferenced unchecked: SimulateLevel has already made sure that each path
                // exists.
                const AntPath& path = *paths.Path(layout.antPath[size_t(nextAnt)]);
                *slot = path.Length() / speed;
                if (layout.withEnemy[size_t(nextAnt)] && EndToEnd(path) > 50.0f) {
                    // An enemy that finds all four slots taken is dropped, not delayed, since
                    // nextAnt moves on regardless. At 15 units a second, a path of 90 holds a slot
                    // for 6 seconds.
                    auto enemy = std::find(enemyLeft.begin(), enemyLeft.end(), 0.0f);
                    if (enemy != enemyLeft.end()) {
                        *enemy = path.Length() / 15.0f;
                        ++enemiesStarted;
                    }
                }
                ++nextAnt;
            }
        }
        // Enemies still walking keep the clock running as well, so playTime can outlast the last
        // ant.
        bool busy = std::any_of(antLeft.begin(), antLeft.end(), [](float t) { return t > 0; }) ||
                    std::any_of(enemyLeft.begin(), enemyLeft.end(), [](float t) { return t > 0; });
        if (nextAnt >= r.antCount && !busy) break;
    }
    playTime = time;
}

}  // namespace

LevelsOutcome SimulateLevel(const LevelTableRecord& r, const AntPathSet& paths) {
    LevelsOutcome outcome;
    if (!LevelTableWriter::RecordValid(r) || r.antCount < 2) {
        outcome.reason = "record outside the limits";
        return outcome;
    }
    RandomTable table;
    LevelLayout layout = LayOutLevel(ToLevelRecord(r), paths, kLevelsFieldHalfX, kLevelsFieldHalfZ, table);
    // The game would find a spot up to the table's cycle; a few hundred
    // attempts leave the levels a margin.
    if (layout.placementsCut > 0 || layout.longestPlacement > kPlacementLimit) {
        outcome.reason = "a placement finds no free ground";
        return outcome;
    }
    if (layout.scheduleCut > 0) {
        outcome.reason = "the ant schedule finds no path";
        return outcome;
    }
    for (int path : layout.antPath)
        if (!paths.Path(path)) {
            outcome.reason = "an ant path outside 0..39";
            return outcome;
        }

    outcome.enemyAnts = int(std::count(layout.withEnemy.begin(), layout.withEnemy.end(), 1));
    // Each ant brings at most one enemy, so antCount is a ceiling that the minimum below can only
    // lower.
    outcome.enemiesStarted = r.antCount;
    for (float delta : {-5.0f, 0.0f, 5.0f}) {
        float speed = r.antSpeed + delta;
        // Speed divides the path length in PlayReleases. A record speed of 5.5 gives 0.5 in the
        // first pass and is refused.
        if (speed <= 0.5f) {
            outcome.reason = "ants too slow on the easy setting";
            return outcome;
        }
        int started = 0;
        float playTime = 0;
        PlayReleases(r, paths, layout, speed, started, playTime);
        outcome.enemiesStarted = std::min(outcome.enemiesStarted, started);
        outcome.longestPlay = std::max(outcome.longestPlay, playTime);
    }
    outcome.antPath = layout.antPath;
    outcome.ok = true;
    return outcome;
}
