// Screenshot files: their names, the folder they go to, the pixels they
// hold, and failures that leave a trace line and let the game go on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "core/TraceLog.h"
#include "platform/FilePath.h"
#include "platform/ImageDecoder.h"
#include "render/Screenshot.h"

namespace fs = std::filesystem;

namespace {

// Builds the broken-down time by hand: std::tm counts years from 1900 and months from 0, so
// December 2026 is stored as 126 and 11. Weekday, day of the year and daylight saving stay 0.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Here taken stands for the files already in the folder.
struct NameCase {
    std::tm when;
    std::set<std::string> taken;
    std::string expected;
};

TEST(ScreenshotName, StampsTheLocalTimeAndCountsUpWithinOneSecond) {
    const std::vector<NameCase> cases = {
        {Time(2026, 12, 19, 4, 5, 6), {}, "hollowmarch-20261219-040506.png"},
        {Time(1999, 1, 2, 23, 59, 59), {}, "hollowmarch-19990102-235959.png"},
        {Time(2026, 12, 19, 4, 5, 6), {"hollowmarch-20261219-040506.png"}, "hollowmarch-20261219-040506-2.png"},
        {Time(2026, 12, 19, 4, 5, 6),
         {"hollowmarch-20261219-040506.png", "hollowmarch-20261219-040506-2.png"},
         "hollowmarch-20261219-040506-3.png"},
        // Another second's files are no reason for a suffix.
        {Time(2026, 12, 19, 4, 5, 7), {"hollowmarch-20261219-040506.png"}, "hollowmarch-20261219-040507.png"},
    };
    for (const NameCase& c : cases) {
        // The set answers whether a name exists, so the naming is tested without touching the disk
        // or the clock.
        const std::string name = ScreenshotName(c.when, [&c](const std::string& n) { return c.taken.count(n) > 0; });
        EXPECT_EQ(name, c.expected);
    }
}

TEST(ScreenshotName, GivesUpRatherThanLoopingWhenEveryNameIsTaken) {
    // With a predicate that is true for every name the search for a free suffix has to end by
    // itself; the empty string is the sign that it gave up.
    EXPECT_EQ(ScreenshotName(Time(2026, 1, 1, 0, 0, 0), [](const std::string&) { return true; }), "");
}

// Reads the trace afresh on each call, so call it after the action whose line is wanted.
std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    std::istringstream in(TempDir::ReadAll("trace.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The temporary folder is a member, so it exists before SetUp runs and before the trace is
// started.
class SaveScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        platform::SetGameFolders({});  // run from the build tree: the working directory is the game's folder
        InitTrace();
    }
    TempDir dir;
};

TEST_F(SaveScreenshotTest, WritesTheOpaquePixelsIntoScreenshotsOfTheGamesFolder) {
    // Alpha left by blending must not make the picture see-through.
    const std::vector<uint32_t> pixels = {0x00FF0000u, 0x8000FF00u, 0xFF0000FFu,
                                          0x12345678u, 0xFFFFFFFFu, 0x00000000u};
    ASSERT_TRUE(SaveScreenshot(3, 2, pixels));

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir.Path() + "/screenshots")) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);  // no temporary file left beside it
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.rfind("hollowmarch-", 0), 0u) << name;
    // The time cannot be known here, so only the length is compared. That also rules out a
    // counting suffix, which would make the name longer.
    EXPECT_EQ(name.size(), std::string("hollowmarch-20261219-040506.png").size()) << name;

    const std::string bytes = TempDir::ReadAll(files[0].string());
    platform::ImageLevel image;
    ASSERT_TRUE(platform::DecodeImage(bytes.data(), bytes.size(), 0, image));
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    // The colour must survive even where alpha was 0: 0x00FF0000 comes back as 0xFFFF0000, and
    // 0x12345678 as 0xFF345678.
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(image.pixels[i], pixels[i] | 0xFF000000u) << i;

    const std::vector<std::string> lines = TraceLines();
    const std::string expected = "Screenshot saved: " + files[0].string();
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

TEST_F(SaveScreenshotTest, AFolderThatCannotBeMadeIsATraceLineAndFalse) {
    // A plain file already bears the folder's name, so creating the folder has to fail whatever
    // rights the test runs with.
    TempDir::WriteAll(dir.Path() + "/screenshots", "a file where the folder would be");
    EXPECT_FALSE(SaveScreenshot(1, 1, {0xFF102030u}));
    const std::vector<std::string> lines = TraceLines();
    ASSERT_FALSE(lines.empty());
    // Compares the start of the line only; the reason after the last colon is left open.
    EXPECT_EQ(lines.back().rfind("===ERROR=== : Screenshot not saved: " + dir.Path() + "/screenshots: ", 0), 0u)
        << lines.back();
}

TEST_F(SaveScreenshotTest, InstalledTheyGoIntoThePlayersPicturesFolder) {
    const std::string pictures = dir.Path() + "/home/Bilder";
    // The folder named here does not exist yet, so the save has to create the whole path.
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    platform::SetGameFolders({true, dir.Path() + "/pack", dir.Path() + "/user"});
    EXPECT_EQ(platform::ScreenshotFolder(), pictures + "/Hollowmarch");
    EXPECT_TRUE(SaveScreenshot(2, 2, {1, 2, 3, 4}));
    // The environment and the game folders belong to the whole process, so both are put back for
    // the tests that follow. The checks above are EXPECT and not ASSERT so that a failure still
    // gets here.
    unsetenv("XDG_PICTURES_DIR");
    platform::SetGameFolders({});
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(pictures + "/Hollowmarch")) count += entry.is_regular_file();
    EXPECT_EQ(count, 1u);
}

}  // namespace
