// LevelRecord and SceneRecord: one level's entries of the two text level
// tables, "Data\levels.dat" (numbers and bonus names) and "Data\levels.bck"
// (the scene file name).
//
// Contract:
// - Items are separated by blanks, tabs or line ends; there is no header and
//   no record count: record N is found by reading records 1 to N in order.
// - ReadLevelRecord / ReadSceneRecord read from an open stream and return
//   true when record levelNumber was read completely. A table that ends
//   early, or holds an item that does not read as its kind, writes one
//   "===ERROR=== : " trace line and leaves `record` as the last complete
//   record read (a zeroed one, with pathCount 1, when there is none).
// - Limits, checked on every record read: firstPath 0..39, pathCount 1 ..
//   40 - firstPath, antCount and bonusCount not negative, at most 10 bonus
//   names of at most 9 characters, scene names of at most 255 characters.
//   A record past a limit is cut back to it (the value limited, the surplus
//   names skipped, a long name cut to its first 9 or 255 characters) with one
//   trace line per limit, and still counts as read.
// - With traceNames on, every bonus name read (of every record up to the
//   wanted one) goes to "tracegame.txt" as "\t* Bonus Obj: %s".
// - LoadLevelRecord / LoadSceneRecord open the game's table files; a missing
//   file ends the game with the fatal error "GameLevel" / "File is missing" /
//   the file name.
// - SceneKindOf(name): 1..5 by the first of "lev01".."lev05" found anywhere
//   in the name (case-sensitive); 1 when none is.
#pragma once

#include "game/LevelNumbers.h"

class FileStream;

// The label, the numbers and the bonus names, as read.
struct LevelRecord : LevelNumbers {
    static constexpr int kBonusSlotSize = kMaxBonusNameLength + 1;  // and the terminator

    int label = 0;
    int bonusCount = 0;  // names kept in the slots
    char bonusNames[kMaxBonusNames][kBonusSlotSize] = {};
};

struct SceneRecord {
    static constexpr int kNameSize = 256;

    int label = 0;
    char sceneName[kNameSize] = {};
};

extern const char* const kLevelTableFile;  // "Data\levels.dat"
extern const char* const kSceneTableFile;  // "Data\levels.bck"

bool ReadLevelRecord(FileStream* file, int levelNumber, LevelRecord& record, bool traceNames = false);
bool ReadSceneRecord(FileStream* file, int levelNumber, SceneRecord& record);

LevelRecord LoadLevelRecord(int levelNumber, bool traceNames = false);
SceneRecord LoadSceneRecord(int levelNumber);

int SceneKindOf(const char* sceneName);
