#include "platform/FilePath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

namespace platform {
namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Finds the one entry of `folder` whose name equals `component` ignoring case.
bool FindUniqueEntry(const std::string& folder, const std::string& component, std::string& found) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    int matches = 0;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    return matches == 1;
}

}  // namespace

std::string NativePath(const char* name) {
    std::string path = name ? name : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.empty() || Exists(path)) return path;

    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }

    std::string resolved = path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        if (component.empty() || component == "." || component == "..") {
            if (!component.empty()) resolved += component + "/";
            continue;
        }
        std::string candidate = resolved + component;
        if (!Exists(candidate)) {
            std::string match;
            if (!FindUniqueEntry(resolved, component, match)) return path;
            candidate = resolved + match;
        }
        resolved = candidate;
        if (i + 1 < components.size()) resolved += "/";
    }
    return resolved;
}

}  // namespace platform

#include <cstdio>
#include <unistd.h>

namespace platform {

bool SyncFile(std::FILE* file) {
    if (!file) return false;
    return fsync(fileno(file)) == 0;
}

bool ReplaceFile(const char* from, const char* to) {
    if (!from || !to) return false;
    return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

}  // namespace platform
