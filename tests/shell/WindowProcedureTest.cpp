/*
 * Feeds messages straight into WindowProcedure with a null window and checks what they leave
 * behind. The results show up in three places: the shared ShellState, the settings file in the
 * working folder, and the message queue. Because the state and the queue outlive a test, the
 * fixture resets both first.
 */
#include "shell/WindowProcedure.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/MessageLoop.h"
#include "shell/ShellState.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

class WindowProcedureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        saved = GetShellState();
        GetShellState() = ShellState();
        // PeekMessage takes a message off the queue, so this loop empties it; a leftover would be
        // the first message a later check reads.
        Message stale;
        while (PeekMessage(stale)) {
        }
    }
    void TearDown() override { GetShellState() = saved; }

    TempDir dir;
    ShellState saved;
};

TEST_F(WindowProcedureTest, FocusAndSizeMessagesDecideWhetherFramesRun) {
    ShellState& shell = GetShellState();
    // The steps run in order on one state. SIZE_MAXIMIZED changes nothing by itself: it stays
    // false after the minimise and true after the restore.
    struct Step {
        unsigned message;
        WParam wParam;
        bool activeAfter;
    } steps[] = {
        {WM_KILLFOCUS, 0, false}, {WM_SETFOCUS, 0, true},        {WM_SIZE, SIZE_MINIMIZED, false},
        {WM_SIZE, SIZE_MAXIMIZED, false}, {WM_SIZE, SIZE_RESTORED, true}, {WM_SIZE, SIZE_MAXIMIZED, true},
    };
    for (const Step& step : steps) {
        WindowProcedure(nullptr, step.message, step.wParam, 0);
        EXPECT_EQ(shell.active, step.activeAfter) << "message " << step.message << " wParam " << step.wParam;
    }
}

TEST_F(WindowProcedureTest, ButtonsUseThePositionOfTheLastMove) {
    ShellState& shell = GetShellState();
    WindowProcedure(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(300, 200));
    EXPECT_EQ(shell.leftButton, 1);
    EXPECT_EQ(shell.lastMouseX, 0) << "a click does not move the stored position";
    EXPECT_EQ(shell.lastMouseY, 0);

    // 70000 & 0xFFFF is 4464, which still fits a positive int16_t, so only x tests the sign.
    WindowProcedure(nullptr, WM_MOUSEMOVE, 0, MakeLParam(-5, 70000 & 0xFFFF));
    EXPECT_EQ(shell.lastMouseX, -5) << "positions are signed 16-bit";
    EXPECT_EQ(shell.lastMouseY, static_cast<int16_t>(70000 & 0xFFFF));

    WindowProcedure(nullptr, WM_MOUSEMOVE, 0, MakeLParam(123, 45));
    // The button messages carry (1, 1) and (2, 2), yet the position must stay at the last move's
    // (123, 45).
    WindowProcedure(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(1, 1));
    WindowProcedure(nullptr, WM_LBUTTONUP, 0, MakeLParam(2, 2));
    EXPECT_EQ(shell.leftButton, 0);
    EXPECT_EQ(shell.rightButton, 1);
    EXPECT_EQ(shell.lastMouseX, 123);
    EXPECT_EQ(shell.lastMouseY, 45);
    WindowProcedure(nullptr, WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(shell.rightButton, 0);
}

TEST_F(WindowProcedureTest, CloseSavesTheSettingsAndPostsQuit) {
    ShellState& shell = GetShellState();
    // The relative name lands in the fixture's temporary folder; its absence here proves that the
    // close message wrote it.
    EXPECT_FALSE(std::filesystem::exists("data.cfg"));
    WindowProcedure(nullptr, WM_CLOSE, 0, 0);
    EXPECT_FALSE(shell.active);
    EXPECT_EQ(std::filesystem::file_size("data.cfg"), 213u);
    Message message;
    ASSERT_TRUE(PeekMessage(message));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 0u);
}

TEST_F(WindowProcedureTest, PostedMusicEventsArriveThroughTheQueueInOrder) {
    ASSERT_TRUE(PostMessage(nullptr, WM_MUSIC_EVENT, 7, 9));
    // The exit code travels as the quit message's wParam, behind the music event already queued.
    PostQuitMessage(3);
    Message first, second;
    ASSERT_TRUE(PeekMessage(first));
    ASSERT_TRUE(PeekMessage(second));
    EXPECT_EQ(first.message, WM_MUSIC_EVENT);
    EXPECT_EQ(first.wParam, 7u);
    EXPECT_EQ(first.lParam, 9);
    EXPECT_EQ(second.message, WM_QUIT);
    EXPECT_EQ(second.wParam, 3u);
    Message none;
    EXPECT_FALSE(PeekMessage(none));
}

}  // namespace
