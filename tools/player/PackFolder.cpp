/*
 * Links a pack's folders into a scratch folder with directory symlinks, and scans a level trace
 * for its last creation time.
 */
#include "tools/player/PackFolder.h"

#include <cstdio>
#include <fstream>
#include <string>

bool LinkPack(const std::filesystem::path& pack, const std::filesystem::path& folder) {
    std::error_code ec;
    for (const char* name : {"Data", "Sounds"}) {
        // The target is absolute because a relative one would be looked up from folder, where the
        // link lies.
        std::filesystem::create_directory_symlink(std::filesystem::absolute(pack / name), folder / name, ec);
        if (ec) return false;
    }
    return true;
}

int LastCreationMilliseconds() {
    std::ifstream trace("tracegame.txt");
    std::string line;
    // A line that does not match leaves ms alone, so the last match wins.
    int ms = -1;
    while (std::getline(trace, line)) std::sscanf(line.c_str(), "END - Creating Level (done in %d ms).", &ms);
    return ms;
}
