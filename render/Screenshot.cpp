/*
 * Turns a frame of pixels into a PNG file whose name comes from the local clock. SaveScreenshot
 * settles the folder first, then has ScreenshotName pick a free name through a lambda that looks
 * on disk, and only then encodes; a step that fails traces its reason and ends the call.
 * ScreenshotName touches no files itself, so it works with any notion of a taken name.
 */
#include "render/Screenshot.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/TraceLog.h"
#include "platform/FilePath.h"
#include "platform/ImageEncoder.h"

std::string ScreenshotName(const std::tm& when, const std::function<bool(const std::string&)>& taken) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    const std::string base = std::string("hollowmarch-") + stamp;
    std::string name = base + ".png";
    // An empty taken skips the loop, so the plain name comes back unchecked.
    for (int suffix = 2; taken && taken(name); ++suffix) {
        if (suffix > 1000) return "";
        name = base + "-" + std::to_string(suffix) + ".png";
    }
    return name;
}

bool SaveScreenshot(int width, int height, const std::vector<uint32_t>& argb) {
    const std::string folder = platform::ScreenshotFolder();
    if (folder.empty()) {
        TraceError("Screenshot not saved: no folder for pictures is known.");
        return false;
    }
    const std::string problem = platform::MakeFolders(folder);
    if (!problem.empty()) {
        TraceError("Screenshot not saved: %s: %s.", folder.c_str(), problem.c_str());
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string name = ScreenshotName(local, [&folder](const std::string& candidate) {
        struct stat info;
        // Anything stat can see under that name counts as taken, a folder too; a stat that fails
        // for whatever reason counts as free.
        return stat((folder + "/" + candidate).c_str(), &info) == 0;
    });
    if (name.empty()) {
        TraceError("Screenshot not saved: %s: every name of this second is taken.", folder.c_str());
        return false;
    }
    const std::string path = folder + "/" + name;
    std::string why;
    if (!platform::WritePngFile(path, width, height, argb, why)) {
        TraceError("Screenshot not saved: %s: %s.", path.c_str(), why.c_str());
        return false;
    }
    Trace(0, "Screenshot saved: %s", path.c_str());
    return true;
}
