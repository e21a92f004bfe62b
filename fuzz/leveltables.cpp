// The two level tables, read as a level does: records up to the wanted
// one, with the bonus names traced.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/FileStream.h"
#include "fuzz/FuzzSupport.h"
#include "game/LevelRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterWorkFolder();
    if (!WriteInput("levels.txt", data, size)) return 0;
    // Reading moves the stream forward, so each level opens the file afresh and starts at the
    // first record.
    for (int level : {1, 3, 50}) {
        std::unique_ptr<FileStream> file(OpenFileStream("levels.txt", 1));
        if (!file) return 0;
        LevelRecord record;
        ReadLevelRecord(file.get(), level, record, true);
        // These bounds must hold however broken the input is: at least one path, and the range
        // from firstPath ending within kPathLimit.
        if (record.firstPath < 0 || record.pathCount < 1 ||
            record.firstPath + record.pathCount > LevelRecord::kPathLimit || record.bonusCount < 0 ||
            record.bonusCount > LevelRecord::kMaxBonusNames)
            __builtin_trap();
        // Checks every slot, not just the first bonusCount, so unused names must be terminated
        // too.
        for (int i = 0; i < LevelRecord::kMaxBonusNames; ++i)
            if (std::memchr(record.bonusNames[i], 0, LevelRecord::kBonusSlotSize) == nullptr) __builtin_trap();
    }
    // The same bytes are now read as the other table.
    std::unique_ptr<FileStream> file(OpenFileStream("levels.txt", 1));
    if (!file) return 0;
    SceneRecord scene;
    ReadSceneRecord(file.get(), 2, scene);
    if (std::memchr(scene.sceneName, 0, SceneRecord::kNameSize) == nullptr) __builtin_trap();
    // Runs after the terminator check because it takes the name as a string; its result is not
    // needed.
    SceneKindOf(scene.sceneName);
    return 0;
}
