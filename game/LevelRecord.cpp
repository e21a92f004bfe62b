// The level tables are read with bounded formatted reads into a scratch
// record; only a complete record replaces the caller's, so a damaged or
// short table leaves the last good record in place.
#include "game/LevelRecord.h"

#include <cstring>
#include <memory>

#include "core/FatalError.h"
#include "core/FileStream.h"
#include "core/TraceLog.h"

const char* const kLevelTableFile = "Data\\levels.dat";
const char* const kSceneTableFile = "Data\\levels.bck";

namespace {

// Words are read into a buffer far longer than any legal item, so an
// over-long word is seen (and cut) rather than split into two items.
constexpr int kWordBufferSize = 1024;
constexpr const char* kWordFormat = "%1023s";

const char* TableName(FileStream* file, const char* fallback) {
    return file->Name() ? file->Name() : fallback;
}

bool ReadInt(FileStream* file, int& value) { return file->Scan("%d", &value) == 1; }
bool ReadFloat(FileStream* file, float& value) { return file->Scan("%f", &value) == 1; }
bool ReadWord(FileStream* file, char (&word)[kWordBufferSize]) {
    word[0] = '\0';
    return file->Scan(kWordFormat, word) == 1;
}

// Copies at most size - 1 characters; true when the text fitted.
bool CopyCut(char* out, int size, const char* text) {
    size_t length = std::strlen(text);
    size_t kept = length < size_t(size - 1) ? length : size_t(size - 1);
    std::memcpy(out, text, kept);
    out[kept] = '\0';
    return kept == length;
}

void CheckPaths(LevelRecord& r, const char* table, int number) {
    constexpr int kLast = LevelRecord::kPathLimit - 1;
    int first = r.firstPath < 0 ? 0 : (r.firstPath > kLast ? kLast : r.firstPath);
    int limit = LevelRecord::kPathLimit - first;
    int count = r.pathCount < 1 ? 1 : (r.pathCount > limit ? limit : r.pathCount);
    // The last path asked for is worked out in 64 bits: a damaged record may
    // hold any two ints.
    long long lastAsked = static_cast<long long>(r.firstPath) + r.pathCount - 1;
    if (first != r.firstPath || count != r.pathCount)
        TraceError("%s: record %d uses paths %d to %lld; limited to %d to %d", table, number, r.firstPath,
                   lastAsked, first, first + count - 1);
    r.firstPath = first;
    r.pathCount = count;
}

// One record into `r`; false when an item is missing or does not read.
bool ReadOneLevel(FileStream* file, LevelRecord& r, const char* table, int number, bool traceNames) {
    int declared = 0;
    if (!ReadInt(file, r.label) || !ReadInt(file, r.seed) || !ReadInt(file, r.stones) ||
        !ReadInt(file, r.grass) || !ReadInt(file, r.plants) || !ReadInt(file, r.plants3) ||
        !ReadInt(file, r.antCount) || !ReadInt(file, r.enemyCount) || !ReadInt(file, r.requiredFed) ||
        !ReadInt(file, r.requiredHits) || !ReadInt(file, r.firstPath) || !ReadInt(file, r.pathCount) ||
        !ReadFloat(file, r.antSpeed) || !ReadFloat(file, r.gapSpread) || !ReadInt(file, declared))
        return false;

    CheckPaths(r, table, number);
    if (r.antCount < 0) {
        TraceError("%s: record %d has %d ants; taken as 0", table, number, r.antCount);
        r.antCount = 0;
    }
    if (declared < 0) {
        TraceError("%s: record %d has %d bonus names; taken as 0", table, number, declared);
        declared = 0;
    }
    if (declared > LevelRecord::kMaxBonusNames)
        TraceError("%s: record %d has %d bonus names; the names after the first %d are skipped", table, number,
                   declared, LevelRecord::kMaxBonusNames);

    r.bonusCount = 0;
    std::memset(r.bonusNames, 0, sizeof r.bonusNames);
    char word[kWordBufferSize];
    for (int i = 0; i < declared; ++i) {
        if (!ReadWord(file, word)) return false;
        if (i >= LevelRecord::kMaxBonusNames) continue;
        char* slot = r.bonusNames[r.bonusCount++];
        if (!CopyCut(slot, LevelRecord::kBonusSlotSize, word))
            TraceError("%s: record %d: bonus name \"%.40s\" is longer than %d characters; cut to \"%s\"", table,
                       number, word, LevelRecord::kBonusSlotSize - 1, slot);
        if (traceNames) TraceTo("tracegame.txt", 0, "\t* Bonus Obj: %s", slot);
    }
    return true;
}

bool ReadOneScene(FileStream* file, SceneRecord& r, const char* table, int number) {
    char word[kWordBufferSize];
    if (!ReadInt(file, r.label) || !ReadWord(file, word)) return false;
    if (!CopyCut(r.sceneName, SceneRecord::kNameSize, word))
        TraceError("%s: record %d: scene name longer than %d characters; cut", table, number,
                   SceneRecord::kNameSize - 1);
    return true;
}

}  // namespace

namespace {

// Both tables hold no index: record N is found by reading records 1 to N in
// order. `readOne` reads the next record into its argument.
template <typename Record, typename ReadOne>
bool ReadRecordsUpTo(int levelNumber, Record& record, const char* table, ReadOne readOne) {
    Record scratch;
    for (int number = 1; number <= levelNumber; ++number) {
        if (!readOne(scratch, number)) {
            TraceError("%s: record %d is missing or damaged; level %d uses record %d", table, number, levelNumber,
                       number - 1);
            return false;
        }
        record = scratch;
    }
    if (levelNumber < 1) {
        TraceError("%s: there is no record %d", table, levelNumber);
        return false;
    }
    return true;
}

}  // namespace

bool ReadLevelRecord(FileStream* file, int levelNumber, LevelRecord& record, bool traceNames) {
    record = LevelRecord();
    if (!file) return false;
    const char* table = TableName(file, kLevelTableFile);
    return ReadRecordsUpTo(levelNumber, record, table, [&](LevelRecord& next, int number) {
        return ReadOneLevel(file, next, table, number, traceNames);
    });
}

bool ReadSceneRecord(FileStream* file, int levelNumber, SceneRecord& record) {
    record = SceneRecord();
    if (!file) return false;
    const char* table = TableName(file, kSceneTableFile);
    return ReadRecordsUpTo(levelNumber, record, table,
                           [&](SceneRecord& next, int number) { return ReadOneScene(file, next, table, number); });
}

LevelRecord LoadLevelRecord(int levelNumber, bool traceNames) {
    std::unique_ptr<FileStream> file(OpenFileStream(kLevelTableFile, 1));
    if (!file) ShowFatalError("GameLevel", "File is missing", kLevelTableFile);
    LevelRecord record;
    ReadLevelRecord(file.get(), levelNumber, record, traceNames);
    return record;
}

SceneRecord LoadSceneRecord(int levelNumber) {
    std::unique_ptr<FileStream> file(OpenFileStream(kSceneTableFile, 1));
    if (!file) ShowFatalError("GameLevel", "File is missing", kSceneTableFile);
    SceneRecord record;
    ReadSceneRecord(file.get(), levelNumber, record);
    return record;
}

int SceneKindOf(const char* sceneName) {
    if (!sceneName) return 1;
    const char* kinds[] = {"lev01", "lev02", "lev03", "lev04", "lev05"};
    for (int k = 0; k < 5; ++k)
        if (std::strstr(sceneName, kinds[k])) return k + 1;
    return 1;
}
