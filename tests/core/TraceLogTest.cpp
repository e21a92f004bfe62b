/*
 * Checks the trace writer through the files it leaves behind, using names such as trace.txt that
 * resolve against the current folder. Tests that need a process where InitTrace has not run yet do
 * their work in a child and report through its exit code. The others share a fixture that calls
 * InitTrace first, then compare return values and whole file contents. The threshold and the
 * initialised state belong to the process, so both outlive a single test.
 */
#include "core/TraceLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace {

const char* const kBanner = "Trace File Created.\n*******************\n";

// The "before InitTrace" state only exists in a fresh process: these checks
// run in a re-executed copy of the test program (threadsafe death tests).
class TraceLogFreshProcessTest : public ::testing::Test {
protected:
    // The "fast" style only forks, so the child would inherit an InitTrace done by an earlier test
    // in the same run.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The child's own temporary directory, removed before it exits.
std::string childDir;

// std::exit does not destroy locals, so the child's TempDir would never clean up; the folder is
// removed by hand here. The error_code overloads keep a failed removal from throwing and changing
// the exit code.
[[noreturn]] void ExitChild(int code) {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    if (!childDir.empty()) std::filesystem::remove_all(childDir, ignored);
    std::exit(code);
}

// A failed gtest assertion in the child would not by itself change its exit code, so checks there
// end the process with 1, which ExitedWithCode(0) rejects in the parent.
[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "check failed: %s\n", why);
    ExitChild(1);
}

TEST_F(TraceLogFreshProcessTest, LinesBeforeInitTraceAreRefusedAndTouchNoFile) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // The threshold of 10 would let level 0 through, so a refusal can only come from the missing
    // InitTrace.
    EXPECT_EXIT(
        {
            childDir = dir.Path();
            SetTraceLevel(10);
            if (Trace(0, "early %d", 1)) Fail("Trace before InitTrace returned true");
            if (TraceError("early")) Fail("TraceError before InitTrace returned true");
            if (TraceTo("side.txt", 0, "early")) Fail("TraceTo before InitTrace returned true");
            if (std::filesystem::exists("trace.txt") || std::filesystem::exists("side.txt"))
                Fail("a file was created before InitTrace");
            // Only the banner writer works before InitTrace.
            if (!CreateTraceFile("side.txt")) Fail("CreateTraceFile returned false");
            if (TempDir::ReadAll("side.txt") != kBanner) Fail("banner missing");
            ExitChild(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TraceLogFreshProcessTest, InitTraceEmptiesTheMainFileOnce) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    EXPECT_EXIT(
        {
            childDir = dir.Path();
            TempDir::WriteAll("trace.txt", "previous run\n");
            InitTrace();
            if (!TempDir::ReadAll("trace.txt").empty()) Fail("InitTrace kept the old lines");
            if (!Trace(0, "first")) Fail("Trace after InitTrace failed");
            InitTrace();
            if (TempDir::ReadAll("trace.txt") != "first\n") Fail("a second InitTrace truncated again");
            ExitChild(0);
        },
        ::testing::ExitedWithCode(0), "");
}

class TraceLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        InitTrace();
        // The threshold is process-wide and one test leaves it at -5, so it is set again for each
        // test.
        SetTraceLevel(10);
        // InitTrace may have made an empty main file in this folder.
        std::filesystem::remove("trace.txt");
    }
    TempDir dir;
};

TEST_F(TraceLogTest, EachCallAppendsOneFormattedLine) {
    EXPECT_TRUE(Trace(0, "WM_SIZE"));
    EXPECT_TRUE(Trace(3, "value %d of %s", 7, "ten"));
    EXPECT_TRUE(TraceError("Could not open %s", "x.3ds"));
    EXPECT_EQ(TempDir::ReadAll("trace.txt"), "WM_SIZE\nvalue 7 of ten\n===ERROR=== : Could not open x.3ds\n");
}

// A true result means "no failure", not "written": 11 is above 10 and is dropped before a file is
// even created, while 10 itself still passes.
TEST_F(TraceLogTest, LinesAboveTheThresholdAreDroppedButSucceed) {
    EXPECT_TRUE(Trace(11, "too verbose"));
    EXPECT_TRUE(TraceTo("tracegame.txt", 11, "too verbose"));
    EXPECT_FALSE(std::filesystem::exists("trace.txt"));
    EXPECT_FALSE(std::filesystem::exists("tracegame.txt"));
    EXPECT_TRUE(Trace(10, "at the threshold"));
    EXPECT_EQ(TempDir::ReadAll("trace.txt"), "at the threshold\n");
    // Errors ignore the threshold.
    SetTraceLevel(-5);
    EXPECT_TRUE(TraceError("always"));
    EXPECT_EQ(TempDir::ReadAll("trace.txt"), "at the threshold\n===ERROR=== : always\n");
}

TEST_F(TraceLogTest, CreateTraceFileReplacesContentsWithTheBanner) {
    TempDir::WriteAll("tracegame.txt", "old contents\nmore\n");
    EXPECT_TRUE(CreateTraceFile("tracegame.txt"));
    EXPECT_EQ(TempDir::ReadAll("tracegame.txt"), kBanner);
    EXPECT_TRUE(TraceTo("tracegame.txt", 0, "ERROR: Failed to begin 3d drawing"));
    std::string expected = kBanner;
    expected += "ERROR: Failed to begin 3d drawing\n";
    EXPECT_EQ(TempDir::ReadAll("tracegame.txt"), expected);
    EXPECT_FALSE(std::filesystem::exists("trace.txt")) << "side files do not touch the main file";
}

TEST_F(TraceLogTest, UnopenableFileMakesTheCallFail) {
    // A directory of that name cannot be opened for appending, whatever the user's rights.
    std::filesystem::create_directory("trace.txt");
    EXPECT_FALSE(Trace(0, "lost"));
    EXPECT_FALSE(TraceError("lost"));
    EXPECT_FALSE(TraceTo("trace.txt", 0, "lost"));
    // The failure belongs to the one file: a different name still works right afterwards.
    EXPECT_TRUE(TraceTo("other.txt", 0, "kept"));
    EXPECT_EQ(TempDir::ReadAll("other.txt"), "kept\n");
}

}  // namespace
