// The picture and sound half of the asset pack.
#include <cstdio>
#include <filesystem>

#include "tools/assetbuilder/Pack.h"
#include "tools/assetbuilder/media/MediaOutput.h"

bool BuildMedia(const std::string& gameDir, std::vector<std::string>& written) {
    std::error_code error;
    std::filesystem::create_directories(gameDir + "/Data", error);
    std::filesystem::create_directories(gameDir + "/Sounds", error);
    if (error) {
        std::fprintf(stderr, "assetbuilder: cannot create the folders in %s\n", gameDir.c_str());
        return false;
    }
    MediaOutput out(gameDir, written);
    BuildScreens(out);
    BuildMenuWords(out);
    BuildHud(out);
    BuildHelp(out);
    BuildSoundEffects(out);
    BuildMusic(out);
    if (!out.ok()) return false;
    if (!WriteContactSheet(out, gameDir + "/contact-sheet.png")) {
        std::fprintf(stderr, "assetbuilder: cannot write the contact sheet\n");
        return false;
    }
    return true;
}
