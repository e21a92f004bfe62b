/*
 * Checks how a fatal error is worded, who receives the text and how the process ends.
 * ShowFatalError ends its process with code 0, so those tests run it in a child process through
 * EXPECT_EXIT, which matches the child's standard error against a pattern.
 */
#include "core/FatalError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(FatalErrorTest, TextJoinsOwnerMessageAndDetail) {
    char text[256];
    FormatFatalError(text, "GameLevel", "File is missing", "Data\\levels.dat");
    EXPECT_STREQ(text, "GameLevel: File is missing Data\\levels.dat");
    // Without a detail the owner is dropped too, leaving the bare message.
    FormatFatalError(text, "GameLevel", "File is missing", nullptr);
    EXPECT_STREQ(text, "File is missing");
    std::string longDetail(400, 'x');
    // The 27 characters before the detail plus 400 make 427; the text is cut to 255 so that the
    // terminator fits in the 256-byte buffer.
    FormatFatalError(text, "GameLevel", "File is missing", longDetail.c_str());
    EXPECT_EQ(std::string(text).size(), 255u);
    EXPECT_EQ(std::string(text).rfind("GameLevel: File is missing xxx", 0), 0u);
}

// A handler like the shell's box: it shows the text and returns.
void ShowOnStderr(const char* text) { std::fprintf(stderr, "[box] %s [/box]\n", text); }

TEST(FatalErrorTest, TheInstalledHandlerGetsTheTextAndTheProcessEndsWithCodeZero) {
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ShowOnStderr);
            ShowFatalError("GameLevel", "File is missing", "Data\\levels.dat");
        },
        ::testing::ExitedWithCode(0), "\\[box\\] GameLevel: File is missing Data.levels\\.dat \\[/box\\]");
}

TEST(FatalErrorTest, WithoutAHandlerTheTextGoesToStandardError) {
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(nullptr);
            ShowFatalError("GameLevel", "File is missing", "Data\\levels.bck");
        },
        ::testing::ExitedWithCode(0), "Fatal Error: GameLevel: File is missing Data.levels\\.bck");
}

}  // namespace
