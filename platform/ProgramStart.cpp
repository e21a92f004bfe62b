/*
 * Starts a child process with posix_spawn, passing on this process's environment, and reports the
 * current directory.
 */
#include "platform/ProgramStart.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/FilePath.h"

extern char** environ;

namespace platform {

bool StartProgram(const char* program, const char* workingDirectory) {
    if (!program || !*program) return false;
    std::string path = program;
    for (char& c : path)
        if (c == '\\') c = '/';
    // "bin\tool" with the folder "/games/x" becomes "/games/x/bin/tool"; an absolute path is left
    // alone.
    if (path[0] != '/' && workingDirectory && *workingDirectory) {
        std::string folder = workingDirectory;
        if (folder.back() != '/') folder += '/';
        path = folder + path;
    }
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The directory change happens in the child; this process stays where it is.
    if (workingDirectory && *workingDirectory &&
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    char* arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    int result = posix_spawn(&child, path.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

const char* CurrentDirectory() {
    // The one buffer is shared, so the next call overwrites the text returned before.
    static char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) buffer[0] = '\0';
    return buffer;
}

}  // namespace platform
