// The scene kind of a level, read from the level's scene record.
#include <cstring>

#include "core/FileStream.h"
#include "game/GameLevel.h"
#include "shell/FatalError.h"

int GameLevel::SceneKind(int levelNumber) {
    FileStream* file = OpenFileStream("Data\\levels.bck", 1);
    if (!file) ShowFatalError("GameLevel", "File is missing", "Data\\levels.bck");

    // Records are read in order up to the wanted one; a short file leaves the
    // last complete record (or none) in place.
    char sceneName[256] = {};
    for (int record = 1; record <= levelNumber; ++record) {
        int label = 0;
        char word[256] = {};
        if (file->Scan("%d", &label) != 1 || file->Scan("%255s", word) != 1) break;
        std::strcpy(sceneName, word);
    }
    delete file;

    // The kind words are tried in order; the first one found anywhere wins.
    const char* kinds[] = {"lev01", "lev02", "lev03", "lev04", "lev05"};
    for (int k = 0; k < 5; ++k)
        if (std::strstr(sceneName, kinds[k])) return k + 1;
    return 1;
}
