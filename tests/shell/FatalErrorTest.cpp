/*
 * Checks how FormatFatalError fills a caller's fixed array: owner, message and detail joined, the
 * message alone when the detail is null, and a cut text when the detail is too long.
 */
#include "shell/FatalError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FatalErrorTest, TextJoinsOwnerMessageAndDetail) {
    char text[256];
    FormatFatalError(text, "GameLevel", "File is missing", "Data\\levels.dat");
    EXPECT_STREQ(text, "GameLevel: File is missing Data\\levels.dat");
    FormatFatalError(text, "GameLevel", "File is missing", nullptr);
    EXPECT_STREQ(text, "File is missing");
    std::string longDetail(400, 'x');
    FormatFatalError(text, "GameLevel", "File is missing", longDetail.c_str());
    // 255 characters and the terminator fill the 256-byte array.
    EXPECT_EQ(std::string(text).size(), 255u);
    EXPECT_EQ(std::string(text).rfind("GameLevel: File is missing xxx", 0), 0u);
}

}  // namespace
