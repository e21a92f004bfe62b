// assetbuilder GAME_DIR: writes Data/, Sounds/ and assets.txt into GAME_DIR.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assetbuilder/Pack.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetbuilder GAME_DIR\n");
        return 2;
    }
    std::string gameDir = argv[1];
    std::vector<std::string> written;
    // BuildWorld runs only if BuildMedia succeeded, and a failure in either leaves assets.txt
    // unwritten.
    if (!BuildMedia(gameDir, written) || !BuildWorld(gameDir, written)) return 1;
    std::ofstream list(gameDir + "/assets.txt", std::ios::binary);
    for (const std::string& name : written) list << name << "\n";
    // A list file that could not be opened also gives exit code 1.
    return list ? 0 : 1;
}
