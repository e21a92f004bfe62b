// The picture and sound half of the asset pack. The groups run side by side
// on threads; each writes its own files and keeps its own list, and the
// lists are joined in a fixed order, so the result does not depend on timing.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "tools/assetbuilder/Pack.h"
#include "tools/assetbuilder/media/MediaOutput.h"

bool BuildMedia(const std::string& gameDir, std::vector<std::string>& written) {
    std::error_code error;
    std::filesystem::create_directories(gameDir + "/Data", error);
    // Each call after the first waits on error because a successful create_directories clears it,
    // and an earlier failure would then be lost.
    if (!error) std::filesystem::create_directories(gameDir + "/Sounds", error);
    for (int size : kDesktopIconSizes) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        if (!error) std::filesystem::create_directories(gameDir + "/icons/hicolor/" + folder + "/apps", error);
    }
    if (error) {
        std::fprintf(stderr, "assetbuilder: cannot create the folders in %s\n", gameDir.c_str());
        return false;
    }
    // The order here sets the order of the names in written and of the pictures on the contact
    // sheet. Index i ties together a group, its list and its output.
    const std::vector<std::function<void(MediaOutput&)>> groups = {
        BuildTitle,
        BuildMenuScreens,
        BuildDesktopIcons,
        [](MediaOutput& out) { BuildLoading(out, 1); },
        [](MediaOutput& out) { BuildLoading(out, 2); },
        [](MediaOutput& out) { BuildLoading(out, 3); },
        [](MediaOutput& out) { BuildLoading(out, 4); },
        [](MediaOutput& out) { BuildLoading(out, 5); },
        BuildMenuWords,
        BuildHud,
        BuildHelp,
        BuildSoundEffects,
        BuildMenuMusic,
        BuildLevelMusic,
    };
    // Sized once and not resized afterwards, since each MediaOutput keeps a reference to its own
    // element.
    std::vector<std::vector<std::string>> lists(groups.size());
    // Held by pointer so that the objects stay where they are while this vector grows.
    std::vector<std::unique_ptr<MediaOutput>> outputs;
    for (size_t i = 0; i < groups.size(); ++i) outputs.push_back(std::make_unique<MediaOutput>(gameDir, lists[i]));
    std::vector<std::thread> workers;
    // std::thread copies its arguments, so std::ref is needed for the worker to fill the output
    // that is read below.
    for (size_t i = 0; i < groups.size(); ++i) workers.emplace_back(groups[i], std::ref(*outputs[i]));
    // Every worker must be finished before the lists, the pictures and ok() are read, as nothing
    // else guards them.
    for (std::thread& worker : workers) worker.join();
    std::vector<const MediaOutput*> parts;
    bool ok = true;
    for (size_t i = 0; i < groups.size(); ++i) {
        ok = ok && outputs[i]->ok();
        // Names from a group that failed part way are still passed on, even though the function
        // then returns false.
        written.insert(written.end(), lists[i].begin(), lists[i].end());
        parts.push_back(outputs[i].get());
    }
    if (!ok) return false;
    if (!WriteContactSheet(parts, gameDir + "/contact-sheet.png")) {
        std::fprintf(stderr, "assetbuilder: cannot write the contact sheet\n");
        return false;
    }
    return true;
}
