/*
 * Turns the game's file names into paths that exist on disk, and decides which folders those names
 * start from. SetUpGameFolders fills one shared GameFolders record at start-up, and NativePath
 * reads it on every call to choose a base folder before matching upper and lower case. Until the
 * record is set, relative names stay in the working directory, so set-up has to come before the
 * first file is opened. ReplaceFile goes through the same translation, while the folder-making
 * functions take real paths and report problems as text, with an empty string meaning success.
 */
#include "platform/FilePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Any stat failure counts as missing, including a dangling link or a folder that may not be
// searched.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Finds the one entry of `folder` whose name equals `component` ignoring case.
bool FindUniqueEntry(const std::string& folder, const std::string& component, std::string& found) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    int matches = 0;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, component.c_str()) == 0) {
            // Overwritten by each further match, so the caller may use it only when the function
            // returns true.
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    return matches == 1;
}

// The case-insensitive lookup of an already translated path.
std::string Resolve(const std::string& path) {
    // An exact match wins before any folder is scanned, even when other entries differ from it
    // only in case.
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
    // Rebuilds the path one component at a time. If "data/one.bin" is asked for and the disk holds
    // "Data/ONE.BIN", "data" is looked up in "." and becomes "Data/", then "one.bin" is looked up
    // there, giving "Data/ONE.BIN".
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        // Empty components come from doubled or trailing slashes and are dropped; the dot names
        // need no lookup and are kept.
        if (component.empty() || component == "." || component == "..") {
            if (!component.empty()) resolved += component + "/";
            continue;
        }
        std::string candidate = resolved + component;
        if (!Exists(candidate)) {
            std::string match;
            // Gives back the whole original path, not the part corrected so far.
            if (!FindUniqueEntry(resolved, component, match)) return path;
            candidate = resolved + match;
        }
        resolved = candidate;
        if (i + 1 < components.size()) resolved += "/";
    }
    return resolved;
}

// Names that belong to the pack; the game only ever reads them.
bool IsPackName(const std::string& path) {
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    // Without a slash only launch.dat qualifies, so a bare "Data" is not a pack name, while
    // "data/x" is.
    if (slash == std::string::npos) return strcasecmp(first.c_str(), "launch.dat") == 0;
    return strcasecmp(first.c_str(), "Data") == 0 || strcasecmp(first.c_str(), "Sounds") == 0;
}

// An empty folder leaves the name relative; adding a slash there would turn it into an absolute
// path.
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

GameFolders& Folders() {
    static GameFolders folders;
    return folders;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    // A session without HOME (started by some service managers) still has
    // an entry in the password database.
    struct passwd entry;
    struct passwd* found = nullptr;
    // The strings in entry point into this buffer, so the folder is copied into the returned
    // string before the buffer goes away.
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "";
}

}  // namespace

std::string NativePath(const char* name) {
    std::string path = name ? name : "";
    for (char& c : path)
        if (c == '\\') c = '/';
    const GameFolders& folders = Folders();
    if (!folders.installed || path.empty() || path[0] == '/') return Resolve(path);

    if (IsPackName(path)) {
        if (!folders.user.empty()) {
            std::string own = Resolve(Join(folders.user, path));
            // Resolve returns its input when nothing matches, so this check is what tells a real
            // copy of the player's from a miss that must fall through to the pack.
            if (Exists(own)) return own;
        }
        return Resolve(Join(folders.pack, path));
    }
    if (folders.user.empty()) return "";
    return Resolve(Join(folders.user, path));
}

void SetGameFolders(const GameFolders& folders) { Folders() = folders; }

const GameFolders& CurrentGameFolders() { return Folders(); }

std::string InstalledPackFor(const std::string& executable) {
    const size_t slash = executable.rfind('/');
    if (executable.empty() || executable[0] != '/' || slash == std::string::npos) return "";
    const std::string candidate = executable.substr(0, slash) + "/../share/games/hollowmarch";
    char clean[PATH_MAX];
    // Resolves links and "..", and fails when the folder does not exist: "/usr/bin/game" gives
    // "/usr/share/games/hollowmarch".
    if (!realpath(candidate.c_str(), clean)) return "";
    if (!IsFolder(Join(clean, "Data"))) return "";
    return clean;
}

std::string UserDataFolder(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/') return Join(xdgDataHome, "hollowmarch");
    if (home && home[0] == '/') return Join(home, ".local/share/hollowmarch");
    return "";
}

std::string PrepareUserFolder(const std::string& folder) {
    if (folder.empty() || folder[0] != '/') return "no home folder is known";
    // mkdir -p: each missing component in turn.
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        // For "/home/ann/x" the parts are "/home", "/home/ann" and, once no slash is left, the
        // whole path.
        const std::string part = folder.substr(0, slash);
        // EEXIST is also reported when a plain file has the name; the folder check after the loop
        // catches that for the last part.
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
        if (slash == std::string::npos) break;
    }
    if (!IsFolder(folder)) return std::strerror(ENOTDIR);
    // Permission bits do not tell the whole story (root, read-only mounts):
    // only creating a file does.
    const std::string probe = Join(folder, ".write-test-" + std::to_string(getpid()));
    // O_EXCL makes the test create a new file instead of opening an existing one, and the process
    // id keeps two running games apart.
    const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return "";
}

std::string PicturesFolder(const char* xdgPicturesDir, const std::string& userDirsText, const char* home) {
    if (xdgPicturesDir && xdgPicturesDir[0] == '/') return xdgPicturesDir;
    const std::string homeFolder = home && home[0] == '/' ? home : "";
    const std::string key = "XDG_PICTURES_DIR=\"";
    size_t start = 0;
    while (start < userDirsText.size()) {
        size_t end = userDirsText.find('\n', start);
        if (end == std::string::npos) end = userDirsText.size();
        std::string line = userDirsText.substr(start, end - start);
        start = end + 1;
        const size_t at = line.find_first_not_of(" \t");
        // The key must follow the leading blanks directly, so lines commented out with "#" are
        // passed over.
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0) continue;
        const size_t close = line.find('"', at + key.size());
        if (close == std::string::npos) continue;
        std::string value = line.substr(at + key.size(), close - at - key.size());
        if (value.rfind("$HOME", 0) == 0) {
            if (homeFolder.empty()) continue;
            // Drops the five characters of "$HOME": with home "/home/ann", "$HOME/Bilder" becomes
            // "/home/ann/Bilder".
            const std::string rest = value.substr(5);
            if (rest.empty() || rest == "/") continue;
            value = homeFolder + rest;
        }
        // The first usable line wins; an unusable one lets the search go on.
        if (!value.empty() && value[0] == '/') return value;
    }
    if (homeFolder.empty()) return "";
    return Join(homeFolder, "Pictures");
}

// Only works out the path; the folder is not created here.
std::string ScreenshotFolder() {
    if (!Folders().installed) {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return "";
        return Join(cwd, "screenshots");
    }
    const std::string home = HomeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string userDirs;
    if (configHome && configHome[0] == '/')
        userDirs = Join(configHome, "user-dirs.dirs");
    else if (!home.empty())
        userDirs = Join(home, ".config/user-dirs.dirs");
    std::string text;
    if (!userDirs.empty()) {
        if (std::FILE* file = std::fopen(userDirs.c_str(), "r")) {
            char chunk[1024];
            // Stops adding text at 64 KB, so an oversized file cannot fill memory.
            size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < 65536) text.append(chunk, got);
            std::fclose(file);
        }
    }
    const std::string pictures =
        PicturesFolder(std::getenv("XDG_PICTURES_DIR"), text, home.empty() ? nullptr : home.c_str());
    return pictures.empty() ? "" : Join(pictures, "Hollowmarch");
}

// Unlike PrepareUserFolder, this accepts relative paths and does not test whether a file can be
// created.
std::string MakeFolders(const std::string& folder) {
    if (folder.empty()) return "no folder is known";
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return std::strerror(errno);
        if (slash == std::string::npos) break;
    }
    return IsFolder(folder) ? "" : std::strerror(ENOTDIR);
}

std::string SetUpGameFolders() {
    char executable[PATH_MAX];
    // readlink writes no terminating zero, so one byte is kept free for it.
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return "";
    executable[length] = '\0';
    GameFolders folders;
    folders.pack = InstalledPackFor(executable);
    if (folders.pack.empty()) return "";

    folders.installed = true;
    const std::string home = HomeFolder();
    folders.user = UserDataFolder(std::getenv("XDG_DATA_HOME"), home.empty() ? nullptr : home.c_str());
    // Set before the user folder is tested, so pack files are still found when that test fails.
    SetGameFolders(folders);

    const std::string problem = PrepareUserFolder(folders.user);
    if (problem.empty()) return "";
    std::string where = folders.user.empty() ? "your home folder" : folders.user;
    return "Hollowmarch cannot keep your settings and high scores in\n" + where + "\n(" + problem +
           ").\n\nThe game starts with its default settings, and nothing you change or score is kept.";
}

}  // namespace platform

#include <cstdio>

namespace platform {

// fsync works on the descriptor, below stdio, so the caller has to flush the stream's own buffer
// first.
bool SyncFile(std::FILE* file) {
    if (!file) return false;
    return fsync(fileno(file)) == 0;
}

bool ReplaceFile(const char* from, const char* to) {
    if (!from || !to) return false;
    const std::string source = NativePath(from);
    // An existing target that differs only in case is replaced under the name it has on disk.
    const std::string target = NativePath(to);
    if (source.empty() || target.empty()) return false;
    return std::rename(source.c_str(), target.c_str()) == 0;
}

}  // namespace platform
