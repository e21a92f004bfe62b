/*
 * Turns level records and scene names into the lines of two text tables. Both builders check each
 * item before adding its line and drop the whole text at the first bad one, so a table is complete
 * or empty. Save takes empty text as failure, which also covers an empty input list.
 */
#include "tools/formats/LevelTableWriter.h"

#include <cstdio>
#include <fstream>

namespace {

// An empty word, or a blank inside one, would shift the later fields for a reader that splits at
// blanks.
bool IsWord(const std::string& s, size_t maxLength) {
    if (s.empty() || s.size() > maxLength) return false;
    for (char c : s)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return false;
    return true;
}

}  // namespace

bool LevelTableWriter::RecordValid(const LevelTableRecord& r) {
    // With the limit of 40, firstPath 38 and pathCount 2 pass, while 39 and 2 do not.
    if (r.firstPath < 0 || r.pathCount < 1 || r.firstPath + r.pathCount > LevelNumbers::kPathLimit) return false;
    if (r.stones < 0 || r.grass < 0 || r.plants < 0 || r.plants3 < 0) return false;
    if (r.antCount < 0 || r.enemyCount < 0 || r.requiredFed < 0 || r.requiredHits < 0) return false;
    if (int(r.bonusNames.size()) > LevelNumbers::kMaxBonusNames) return false;
    for (const std::string& name : r.bonusNames)
        if (!IsWord(name, LevelNumbers::kMaxBonusNameLength)) return false;
    return true;
}

std::string LevelTableWriter::LevelsDat(const std::vector<LevelTableRecord>& records) {
    std::string text;
    char line[256];
    for (size_t i = 0; i < records.size(); ++i) {
        const LevelTableRecord& r = records[i];
        if (!RecordValid(r)) return {};
        std::snprintf(line, sizeof line, "%zu %d %d %d %d %d %d %d %d %d %d %d %.2f %.2f %zu", i + 1, r.seed,
                      r.stones, r.grass, r.plants, r.plants3, r.antCount, r.enemyCount, r.requiredFed,
                      r.requiredHits, r.firstPath, r.pathCount, double(r.antSpeed), double(r.gapSpread),
                      r.bonusNames.size());
        text += line;
        // The count that ends the numbers tells how many names follow.
        for (const std::string& name : r.bonusNames) text += " " + name;
        text += "\n";
    }
    return text;
}

std::string LevelTableWriter::LevelsBck(const std::vector<std::string>& sceneFiles) {
    std::string text;
    for (size_t i = 0; i < sceneFiles.size(); ++i) {
        if (!IsWord(sceneFiles[i], 255)) return {};
        text += std::to_string(i + 1) + " " + sceneFiles[i] + "\n";
    }
    return text;
}

bool LevelTableWriter::Save(const std::string& path, const std::string& text) {
    // Checked before opening, which would truncate an existing file.
    if (text.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    return bool(file);
}
