/*
 * Checks that one process at a time can hold the single-instance claim for a display. Forked
 * children make the claim, report the answer over one pipe and then block on a second, so a claim
 * stays held until the test ends that child.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/TempDir.h"

namespace {

// Runs AcquireSingleInstance in a child process on the given display; the
// child keeps what it acquired until `release` is written to.
struct Copy {
    pid_t pid = -1;
    int result = -1;  // 1 acquired, 0 refused
    int release[2] = {-1, -1};
};

Copy StartCopy(const char* runtime, const char* display) {
    Copy copy;
    int report[2];
    // On this early return pid stays -1, which makes StopCopy do nothing.
    if (pipe(report) != 0 || pipe(copy.release) != 0) return copy;
    copy.pid = fork();
    if (copy.pid == 0) {
        // Set after the fork, so the test process keeps its own environment.
        setenv("XDG_RUNTIME_DIR", runtime, 1);
        setenv("DISPLAY", display, 1);
        char answer = platform::AcquireSingleInstance("HollowmarchTest") ? 1 : 0;
        if (write(report[1], &answer, 1) != 1) _exit(2);
        char wait;
        if (read(copy.release[0], &wait, 1) < 0) _exit(2);
        _exit(0);
    }
    // With the parent's write end closed, a child that dies before answering ends the read, and
    // result stays -1.
    close(report[1]);
    char answer = -1;
    if (read(report[0], &answer, 1) == 1) copy.result = answer;
    close(report[0]);
    return copy;
}

void StopCopy(Copy& copy) {
    if (copy.pid <= 0) return;
    char go = 1;
    if (write(copy.release[1], &go, 1) != 1) kill(copy.pid, SIGKILL);
    int status = 0;
    // Waiting for the exit ensures the process is gone before a later copy tries the same display.
    waitpid(copy.pid, &status, 0);
    close(copy.release[0]);
    close(copy.release[1]);
    copy.pid = -1;
}

TEST(SingleInstanceTest, OneCopyPerDisplayUntilTheFirstEnds) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Copy first = StartCopy(dir.Path().c_str(), ":41");
    Copy second = StartCopy(dir.Path().c_str(), ":41");
    Copy otherDisplay = StartCopy(dir.Path().c_str(), ":42");
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(second.result, 0) << "a second copy on the same display is refused";
    EXPECT_EQ(otherDisplay.result, 1) << "another display is another session";
    StopCopy(second);
    StopCopy(first);
    StopCopy(otherDisplay);

    // The lock goes with the process: a new copy may start.
    Copy again = StartCopy(dir.Path().c_str(), ":41");
    EXPECT_EQ(again.result, 1);
    StopCopy(again);
}

}  // namespace
