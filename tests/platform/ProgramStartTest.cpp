/*
 * Starts a small shell script through StartProgram and checks its working directory and argument
 * count, then checks that unusable programs and folders are reported as false.
 */
#include "platform/ProgramStart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/TempDir.h"

namespace {

// Waits (boundedly) for a file the started program writes.
bool WaitForFile(const std::string& path) {
    // At most 1000 waits of 10 ms, so about ten seconds before giving up.
    for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(path);
}

TEST(ProgramStartTest, StartsTheProgramInTheWorkingDirectory) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::filesystem::create_directory("game");
    const std::string folder = dir.Path() + "/game";
    // The script writes to where.tmp and renames it when complete, so WaitForFile cannot see
    // where.txt half written. The second line, $#, must be 0: no arguments are passed.
    TempDir::WriteAll(folder + "/run.sh", "#!/bin/sh\npwd > where.tmp\necho $# >> where.tmp\nmv where.tmp where.txt\n");
    chmod((folder + "/run.sh").c_str(), 0755);

    ASSERT_TRUE(platform::StartProgram("run.sh", (folder + "/").c_str()));
    ASSERT_TRUE(WaitForFile(folder + "/where.txt"));
    EXPECT_EQ(TempDir::ReadAll(folder + "/where.txt"), folder + "\n0\n");
}

TEST(ProgramStartTest, ReportsProgramsThatCannotStart) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    EXPECT_FALSE(platform::StartProgram("not-here", dir.Path().c_str()));
    EXPECT_FALSE(platform::StartProgram("", dir.Path().c_str()));
    EXPECT_FALSE(platform::StartProgram("run.sh", (dir.Path() + "/missing-folder").c_str()));
}

TEST(ProgramStartTest, CurrentDirectoryIsTheProcesses) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    EXPECT_EQ(std::string(platform::CurrentDirectory()), std::filesystem::current_path().string());
}

}  // namespace
