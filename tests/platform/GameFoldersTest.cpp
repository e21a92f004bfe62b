// Where the game's relative names lead: the working directory in the build
// tree; installed, the player's folder first and the read-only pack behind it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/FilePath.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Makes the missing parent folders first, so a test can name a deep path in one call. The default
// content serves tests that only care whether the file exists.
void Touch(const std::string& path, const std::string& bytes = "x") {
    fs::create_directories(fs::path(path).parent_path());
    TempDir::WriteAll(path, bytes);
}

// Builds an installed layout inside a temporary folder, with a filled pack and an empty user
// folder, and points the platform layer at the two.
class InstalledFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.Ok());
        pack = work.Path() + "/usr/share/games/hollowmarch";
        user = work.Path() + "/home/.local/share/hollowmarch";
        Touch(pack + "/Data/levels.dat");
        Touch(pack + "/Data/intro1.jpg");
        Touch(pack + "/Sounds/music1.wav");
        Touch(pack + "/launch.dat");
        // Left empty on purpose: each test adds just the player files it is about.
        fs::create_directories(user);
        platform::SetGameFolders({true, pack, user});
    }
    // The folders are process-wide and would outlive the test, so later tests would look for files
    // in a temporary folder of this one.
    void TearDown() override { platform::SetGameFolders({}); }

    TempDir work;
    std::string pack, user;
};

}  // namespace

TEST(GameFoldersTest, TheBuildTreeKeepsEveryNameInTheWorkingDirectory) {
    TempDir work;
    ASSERT_TRUE(work.Ok());
    // The test program lives in the build tree's bin/, beside no installed pack.
    EXPECT_EQ(platform::SetUpGameFolders(), "");
    EXPECT_FALSE(platform::CurrentGameFolders().installed);
    // The file on disk has another case than the name asked for. NativePath() must turn the
    // backslash round and return the spelling found on disk.
    Touch("Data/Levels.DAT");
    EXPECT_EQ(platform::NativePath("Data\\levels.dat"), "Data/Levels.DAT");
    EXPECT_EQ(platform::NativePath("data.cfg"), "data.cfg");
    EXPECT_EQ(platform::NativePath("trace.txt"), "trace.txt");
}

// Pack names look in the user folder first and then in the pack; settings and trace names lead to
// the user folder whether or not the file exists there.
TEST_F(InstalledFoldersTest, PackNamesFallBackToThePackAndPlayerFilesStayInTheUserFolder) {
    // A player's own copy wins over the installed one.
    Touch(user + "/Data/intro1.jpg");
    // A data.cfg in the pack must never be read or replaced.
    Touch(pack + "/data.cfg");
    struct Case {
        const char* name;
        std::string expected;
    };
    // missing.bmp exists in neither folder and still gets its pack path, so opening it fails
    // there. data.cfg leads to the user folder although the pack holds one. An absolute path comes
    // back unchanged.
    const Case cases[] = {
        {"Data\\levels.dat", pack + "/Data/levels.dat"},
        {"DATA\\LEVELS.DAT", pack + "/Data/levels.dat"},
        {"Sounds\\music1.wav", pack + "/Sounds/music1.wav"},
        {"launch.dat", pack + "/launch.dat"},
        {"Data\\intro1.jpg", user + "/Data/intro1.jpg"},
        {"Data\\missing.bmp", pack + "/Data/missing.bmp"},
        {"data.cfg", user + "/data.cfg"},
        {"data.cfg.tmp", user + "/data.cfg.tmp"},
        {"trace.txt", user + "/trace.txt"},
        {"tracegame.txt", user + "/tracegame.txt"},
        {"trace-textures.txt", user + "/trace-textures.txt"},
        {"/etc/hostname", "/etc/hostname"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::NativePath(c.name), c.expected) << c.name;
}

TEST_F(InstalledFoldersTest, WithoutAUserFolderPlayerFilesLeadNowhere) {
    // Still installed, but with no place for the player's files.
    platform::SetGameFolders({true, pack, ""});
    // "" never opens: nothing may land in the working directory instead.
    EXPECT_EQ(platform::NativePath("data.cfg"), "");
    EXPECT_EQ(platform::NativePath("trace.txt"), "");
    // Both names lead to "", so there is nothing to rename and the call must report failure.
    EXPECT_FALSE(platform::ReplaceFile("data.cfg.tmp", "data.cfg"));
    // Reading the pack does not depend on having a user folder.
    EXPECT_EQ(platform::NativePath("Data\\levels.dat"), pack + "/Data/levels.dat");
}

// Both names are relative and must resolve to the same folder before the rename; the checks then
// look for stray files in the pack and in the temporary root.
TEST_F(InstalledFoldersTest, ReplaceFileRenamesInsideTheUserFolder) {
    Touch(user + "/data.cfg.tmp", "new");
    ASSERT_TRUE(platform::ReplaceFile("data.cfg.tmp", "data.cfg"));
    EXPECT_EQ(TempDir::ReadAll(user + "/data.cfg"), "new");
    // A rename, not a copy: the temporary name is gone afterwards.
    EXPECT_FALSE(fs::exists(user + "/data.cfg.tmp"));
    EXPECT_FALSE(fs::exists(pack + "/data.cfg"));
    EXPECT_FALSE(fs::exists(work.Path() + "/data.cfg"));
}

TEST(GameFoldersTest, UserDataFolderFollowsTheXdgRules) {
    struct Case {
        // nullptr stands for a variable that is not set, "" for one that is set but empty; both
        // must fall back to home.
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A relative XDG path is ignored as if unset, and a relative home is no better, so the last
    // row gives "". The trailing slash in "/data/" must not turn into a double one.
    const Case cases[] = {
        {"/data", "/home/ann", "/data/hollowmarch"},
        {"/data/", "/home/ann", "/data/hollowmarch"},
        {nullptr, "/home/ann", "/home/ann/.local/share/hollowmarch"},
        {"", "/home/ann", "/home/ann/.local/share/hollowmarch"},
        {"relative/data", "/home/ann", "/home/ann/.local/share/hollowmarch"},
        {nullptr, nullptr, ""},
        {"relative", "also/relative", ""},
    };
    // Streaming a null char pointer is not allowed, so the message puts "(unset)" in its place.
    for (const Case& c : cases)
        EXPECT_EQ(platform::UserDataFolder(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
}

// The pack is looked for relative to the program: from usr/games/hollowmarch it is
// usr/share/games/hollowmarch, and it counts only when Data is inside.
TEST(GameFoldersTest, ThePackIsFoundBesideAnInstalledProgramOnly) {
    TempDir work;
    ASSERT_TRUE(work.Ok());
    const std::string root = work.Path();
    Touch(root + "/usr/games/hollowmarch");
    Touch(root + "/usr/share/games/hollowmarch/Data/levels.dat");
    // The build tree: bin/ and game/Data, no share/games.
    Touch(root + "/build/bin/hollowmarch");
    Touch(root + "/build/game/Data/levels.dat");
    // A share/games/hollowmarch without its Data is not a pack.
    Touch(root + "/empty/games/hollowmarch");
    fs::create_directories(root + "/empty/share/games/hollowmarch");

    // The comparison is on plain strings, so the expected path is resolved too; a temporary folder
    // reached through a symbolic link would differ otherwise.
    const std::string clean = fs::canonical(root + "/usr/share/games/hollowmarch").string();
    EXPECT_EQ(platform::InstalledPackFor(root + "/usr/games/hollowmarch"), clean);
    EXPECT_EQ(platform::InstalledPackFor(root + "/build/bin/hollowmarch"), "");
    EXPECT_EQ(platform::InstalledPackFor(root + "/empty/games/hollowmarch"), "");
    // A bare name or an empty one says nothing about where the program lies, so no pack is found.
    EXPECT_EQ(platform::InstalledPackFor("hollowmarch"), "");
    EXPECT_EQ(platform::InstalledPackFor(""), "");
}

// An empty result means the folder is ready; otherwise the text says what went wrong.
TEST(GameFoldersTest, PrepareUserFolderMakesAPrivateFolderWithItsParents) {
    TempDir work;
    ASSERT_TRUE(work.Ok());
    const std::string folder = work.Path() + "/home/.local/share/hollowmarch";
    EXPECT_EQ(platform::PrepareUserFolder(folder), "");
    ASSERT_TRUE(fs::is_directory(folder));
    struct stat info;
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0700 lets in the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Again, now that it exists; and its write test leaves nothing behind.
    EXPECT_EQ(platform::PrepareUserFolder(folder), "");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(GameFoldersTest, PrepareUserFolderSaysWhyAFolderCannotBeUsed) {
    TempDir work;
    ASSERT_TRUE(work.Ok());
    Touch(work.Path() + "/file");
    // Each of these must give a non-empty reason. The last two fail on their form alone: one is
    // empty, and the other is relative and would depend on the working directory.
    std::vector<std::string> unusable = {
        work.Path() + "/file/hollowmarch",  // a plain file stands in the way
        work.Path() + "/file",              // the folder itself is a file
        "/proc/self",                       // exists, but no one may create files in it
        "",
        "relative/hollowmarch",
    };
    // Permission bits stop everyone but root.
    if (geteuid() != 0) {
        const std::string locked = work.Path() + "/locked";
        fs::create_directories(locked);
        // 0500 lets the owner list and enter the folder but not write. The folder itself then
        // fails as a user folder, and so does one that would have to be created inside it.
        chmod(locked.c_str(), 0500);
        unusable.push_back(locked);
        unusable.push_back(locked + "/hollowmarch");
    }
    for (const std::string& folder : unusable) EXPECT_NE(platform::PrepareUserFolder(folder), "") << folder;
    // The failed attempts must not have replaced the plain file with a folder.
    EXPECT_TRUE(fs::is_regular_file(work.Path() + "/file"));
}

namespace {

struct PicturesCase {
    // The value of the environment variable, with nullptr for not set.
    const char* environment;
    // The text of the user-dirs file itself, not a path to it.
    std::string userDirs;
    const char* home;
    std::string expected;
};

// The order is an absolute environment value, then the XDG_PICTURES_DIR line, then Pictures under
// home. Comment lines, other variables and leading spaces are passed over, and "$HOME/Bilder" with
// home /home/ysel becomes /home/ysel/Bilder.
TEST(PicturesFolder, FollowsTheUserDirsRules) {
    const std::vector<PicturesCase> cases = {
        {"/data/pics", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ysel", "/data/pics"},  // the environment first
        {"relative/pics", "", "/home/ysel", "/home/ysel/Pictures"},                         // a relative one is ignored
        {nullptr, "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ysel",
         "/home/ysel/Bilder"},
        {nullptr, "  XDG_PICTURES_DIR=\"/srv/photos\"\n", "/home/ysel", "/srv/photos"},
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ysel", "/home/ysel/Pictures"},  // $HOME itself means unset
        {nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", nullptr, ""},                     // no home to expand
        {nullptr, "", "/home/ysel", "/home/ysel/Pictures"},
        {nullptr, "", nullptr, ""},
    };
    for (const PicturesCase& c : cases)
        EXPECT_EQ(platform::PicturesFolder(c.environment, c.userDirs, c.home), c.expected) << c.userDirs;
}

TEST(ScreenshotFolder, FromTheBuildTreeIsScreenshotsInTheWorkingDirectory) {
    TempDir work;
    ASSERT_TRUE(work.Ok());
    // The default folders mean the build tree; set here so the result does not hang on which test
    // ran before.
    platform::SetGameFolders({});
    EXPECT_EQ(platform::ScreenshotFolder(), fs::current_path().string() + "/screenshots");
}

}  // namespace
