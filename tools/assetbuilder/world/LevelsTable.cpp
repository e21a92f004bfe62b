#include "tools/assetbuilder/world/LevelsTable.h"

#include <algorithm>
#include <cmath>

#include "tools/assetbuilder/world/LevelsScenes.h"

std::vector<std::string> LevelsSceneFiles() {
    // Two levels per scene, so that the five places alternate from the start.
    std::vector<std::string> files;
    const auto& scenes = LevelsSceneKinds();
    for (int level = 1; level <= kLevelsCount; ++level)
        files.push_back("Data\\" + scenes[size_t(((level - 1) / 2) % scenes.size())].fileStem + ".3ds");
    return files;
}

namespace {

int SceneKindOf(int level) { return ((level - 1) / 2) % 5 + 1; }

// The level's intended shape before a seed is chosen: counts grow with the
// level, features arrive one at a time over the first eight levels.
LevelTableRecord Design(int level, float& hitShare) {
    const float t = float(level - 1) / float(kLevelsCount - 1);
    LevelTableRecord r;
    r.antCount = level == 1 ? 6 : std::min(30, 7 + int(std::lround(t * 23.0f)));
    r.antSpeed = level == 1 ? 9.0f : 10.0f + t * 11.0f;
    r.gapSpread = level == 1 ? 4.0f : 3.5f - t * 2.7f;
    r.pathCount = level <= 2 ? 3 : std::min(9, 3 + level / 6);
    // Walk the first path through the set so that every level shows new paths.
    r.firstPath = (level * 7) % (40 - r.pathCount + 1);
    r.requiredFed = std::max(2, int(std::ceil(float(r.antCount) * (0.5f + 0.3f * t))));
    r.enemyCount = level == 1 ? 0 : std::max(2, int(std::lround(float(r.antCount) * (0.15f + 0.2f * t))));
    hitShare = level == 1 ? 0.0f : (level < 6 ? 0.5f : 0.55f + 0.25f * t);

    int kind = SceneKindOf(level);
    r.stones = 2 + level / 10 + (kind == 3 ? 2 : 0);
    r.grass = (kind == 4 ? 5 : 10) + level / 5;
    r.plants = (kind == 4 ? 1 : 3) + level / 15;
    r.plants3 = (kind == 3 ? 1 : 3) + level / 12;

    std::vector<std::string>& b = r.bonusNames;
    if (level >= 3) b.push_back("chest");
    if (level >= 12 && level % 3 == 0) b.push_back("chest");
    if (level == 4) b.push_back("pwpath");
    if (level >= 5) b.push_back("spider");
    if (level >= 24 && level % 2 == 1) b.push_back("spider");
    if (level == 6 || (level > 8 && level % 3 == 0)) b.push_back("pwtime");
    if (level == 8 || (level > 8 && level % 5 == 0)) b.push_back("pwlife");
    if (level > 8 && level % 3 == 1) b.push_back("pwpath");
    if (level % 4 == 2 && level >= 6) b.push_back("ball");
    if (kind == 4 && level >= 7) b.push_back("snow");
    if (kind == 5 && level >= 30 && level % 2 == 0) b.push_back("snow");
    return r;
}

}  // namespace

bool MakeLevelRecords(const AntPathSet& paths, std::vector<LevelTableRecord>& records, std::string& error) {
    records.clear();
    for (int level = 1; level <= kLevelsCount; ++level) {
        float hitShare = 0;
        LevelTableRecord design = Design(level, hitShare);
        bool found = false;
        // When the paths leave too little free ground, thin the scenery out
        // step by step rather than give up the level's shape.
        for (int attempt = 0; attempt < 600 && !found; ++attempt) {
            LevelTableRecord r = design;
            int thin = attempt / 60;
            r.stones = std::max(1, r.stones - thin / 2);
            r.grass = std::max(2, r.grass - 2 * thin);
            r.plants = std::max(1, r.plants - thin / 2);
            r.plants3 = std::max(1, r.plants3 - thin / 2);
            r.seed = 1000 + level * 131 + attempt;
            LevelsOutcome outcome = SimulateLevel(r, paths);
            if (!outcome.ok) continue;
            int wanted = int(std::floor(float(outcome.enemiesStarted) * hitShare));
            if (hitShare > 0 && wanted < 1) continue;
            // Keep the requirement near the design's share so levels stay comparable.
            if (hitShare > 0 && outcome.enemiesStarted < design.enemyCount - 1) continue;
            r.requiredHits = wanted;
            records.push_back(r);
            found = true;
        }
        if (!found) {
            error = "level " + std::to_string(level) + " has no playable seed";
            return false;
        }
    }
    return true;
}
