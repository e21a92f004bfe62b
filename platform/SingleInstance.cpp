/*
 * Keeps one process per user and display by holding an exclusive flock on a lock file, with a Unix
 * socket beside it for messages. A process that fails to get the lock connects to that socket and
 * reports false. The holder answers only when ServeSingleInstanceRequests is called, which brings
 * its main window forward. Lock and socket paths share one base name, so owning the lock gives the
 * right to replace the socket.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Window.h"

namespace platform {
namespace {

// Stays open until the process ends, since closing the descriptor would give up the lock.
int lockFile = -1;
int listener = -1;

// One lock per user and display, as one desktop session holds one copy.
std::string BasePath(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && *runtime && access(runtime, W_OK) == 0 ? runtime : "/tmp";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) display = std::getenv("WAYLAND_DISPLAY");
    std::string session = display && *display ? display : "none";
    for (char& c : session)
        if (c == '/' || c == ':') c = '_';
    return folder + "/" + (name ? name : "game") + "-" + std::to_string(getuid()) + "-" + session;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave room for its terminating zero.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void AskFirstCopyToRaise(const std::string& socketPath) {
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return;
    int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return;
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const char request[] = "raise\n";
        ssize_t ignored = write(client, request, sizeof request - 1);
        (void)ignored;
    }
    close(client);
}

}  // namespace

bool AcquireSingleInstance(const char* name) {
    if (lockFile >= 0) return true;
    const std::string base = BasePath(name);
    const std::string lockPath = base + ".lock", socketPath = base + ".sock";
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock possible: run rather than refuse
    // LOCK_NB makes a held lock fail at once instead of waiting for its holder to exit.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        AskFirstCopyToRaise(socketPath);
        return false;
    }
    lockFile = fd;
    // A socket left by a copy that crashed is stale: the lock proves it.
    unlink(socketPath.c_str());
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return true;
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) return true;
    // Without a listener the lock still counts; later copies are turned away but cannot raise the
    // window.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 4) != 0) {
        close(listener);
        listener = -1;
    }
    return true;
}

void ServeSingleInstanceRequests() {
    if (listener < 0) return;
    // Empties the queue in one call; the non-blocking accept4 fails when no request is left, which
    // ends the loop.
    while (true) {
        int client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) return;
        char request[16];
        ssize_t ignored = read(client, request, sizeof request);
        (void)ignored;
        close(client);
        if (WindowHandle window = MainWindow()) BringToFront(window);
    }
}

}  // namespace platform
