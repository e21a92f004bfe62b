// The installed game's own files through the core services: settings and
// logs in the player's folder, the pack only read; a player's folder that
// cannot be made leaves the defaults and writes nothing anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/FileStream.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "platform/FilePath.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kReadFlag = 1;

// Every file below `root`, as paths relative to it.
std::vector<std::string> FilesUnder(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.Ok());
        pack = work.Path() + "/prefix/share/games/hollowmarch";
        fs::create_directories(pack + "/Data");
        TempDir::WriteAll(pack + "/Data/levels.dat", "1 2 3");
        cwd = work.Path() + "/elsewhere";
        fs::create_directories(cwd);
        fs::current_path(cwd);
    }
    void TearDown() override { platform::SetGameFolders({}); }

    std::string ReadPackFile(const char* name) {
        std::unique_ptr<FileStream> stream(OpenFileStream(name, kReadFlag));
        if (!stream) return "(not opened)";
        char buffer[32] = {};
        int got = stream->Read(buffer, sizeof buffer - 1);
        return std::string(buffer, got > 0 ? size_t(got) : 0);
    }

    TempDir work;
    std::string pack, cwd;
};

}  // namespace

TEST_F(UserFolderTest, SettingsAndLogsLiveInTheUserFolder) {
    const std::string user = work.Path() + "/home/.local/share/hollowmarch";
    platform::SetGameFolders({true, pack, user});
    ASSERT_EQ(platform::PrepareUserFolder(user), "");

    Settings settings;
    settings.SetSoundVolume(3);
    settings.RaiseHighestLevel(7);
    settings.Save();
    InitTrace();
    EXPECT_TRUE(Trace(0, "a line of the installed game"));
    EXPECT_TRUE(CreateTraceFile("tracegame.txt"));

    EXPECT_EQ(FilesUnder(user), (std::vector<std::string>{"data.cfg", "trace.txt", "tracegame.txt"}));
    EXPECT_EQ(fs::file_size(user + "/data.cfg"), size_t(Settings::kFileSize));
    EXPECT_NE(TempDir::ReadAll(user + "/trace.txt").find("a line of the installed game"), std::string::npos);
    EXPECT_TRUE(FilesUnder(cwd).empty());
    EXPECT_EQ(FilesUnder(pack), (std::vector<std::string>{"Data/levels.dat"}));

    Settings again;
    again.Load();
    EXPECT_EQ(again.SoundVolume(), 3);
    EXPECT_EQ(again.HighestLevel(), 7);
    EXPECT_EQ(ReadPackFile("Data\\levels.dat"), "1 2 3");
}

TEST_F(UserFolderTest, AnUnusableUserFolderKeepsTheDefaultsAndWritesNothing) {
    // A plain file where the data folder should be: even root cannot make it.
    TempDir::WriteAll(work.Path() + "/data", "");
    const std::string user = platform::UserDataFolder((work.Path() + "/data").c_str(), "/nonexistent");
    platform::SetGameFolders({true, pack, user});
    EXPECT_NE(platform::PrepareUserFolder(user), "");
    const auto before = FilesUnder(work.Path());

    Settings settings;
    settings.SetSoundVolume(3);
    settings.InsertHighScore(900, "Ysel");  // saves on its own
    settings.Save();
    InitTrace();
    EXPECT_FALSE(Trace(0, "nowhere to go"));
    CreateTraceFile("trace-textures.txt");  // reports success whatever happens; the file check below tells

    Settings fresh;
    fresh.Load();
    EXPECT_EQ(fresh.SoundVolume(), Settings().SoundVolume());
    EXPECT_EQ(fresh.HighScore(0), Settings().HighScore(0));
    EXPECT_EQ(FilesUnder(work.Path()), before);
    // The game still reads its pack.
    EXPECT_EQ(ReadPackFile("Data\\levels.dat"), "1 2 3");
}
