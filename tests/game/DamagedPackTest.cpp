// A game folder with one damaged or missing file, played as far as the file
// matters: a missing level table ends the game through the fatal error; any
// other damage costs its part of the level, with a trace line, and the
// level still plays to its outcome.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "core/Settings.h"
#include "game/level/GameLevel.h"
#include "tools/player/ScriptedPlayer.h"

namespace fs = std::filesystem;

namespace {

fs::path Pack() { return fs::path(HM_BINARY_DIR) / "game"; }

enum class Damage { Missing, Truncated, Garbled };

struct DamageCase {
    const char* file;  // in Data/
    Damage damage;
    int level;
    const char* traced;  // a line the damage leaves in trace.txt or tracegame.txt
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Data/ as links to the pack's files, but for the damaged one, which is
// missing, cut to a third, or overwritten past its first bytes.
void MakeDataFolder(const DamageCase& c) {
    fs::create_directory("Data");
    for (const auto& entry : fs::directory_iterator(Pack() / "Data")) {
        const std::string name = entry.path().filename().string();
        if (name != c.file) {
            fs::create_symlink(entry.path(), fs::path("Data") / name);
            continue;
        }
        std::string bytes = ReadAll(entry.path());
        if (c.damage == Damage::Missing) continue;
        if (c.damage == Damage::Truncated) bytes.resize(bytes.size() / 3);
        if (c.damage == Damage::Garbled) {
            uint32_t state = 12345;
            for (size_t i = 16; i < bytes.size(); ++i) {
                state = state * 1103515245u + 12345u;
                bytes[i] = char(state >> 24);
            }
        }
        std::ofstream(fs::path("Data") / name, std::ios::binary) << bytes;
    }
    fs::create_directory_symlink(Pack() / "Sounds", "Sounds");
}

std::string CaseName(const ::testing::TestParamInfo<DamageCase>& info) {
    static const char* const kDamage[] = {"missing", "truncated", "garbled"};
    std::string name = info.param.file;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name + "_" + kDamage[int(info.param.damage)];
}

class DamagedPackTest : public ::testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override {
        if (!fs::exists(Pack() / "Data" / "levels.dat")) GTEST_SKIP() << "this build made no asset pack";
        ASSERT_TRUE(folder.Ok());
        MakeDataFolder(GetParam());
    }
    TempDir folder;
};

TEST_P(DamagedPackTest, TheLevelStillPlaysToItsOutcomeAndTheDamageIsTraced) {
    const DamageCase& c = GetParam();
    ScriptedPlayer player;
    ASSERT_TRUE(player.StartGame(c.level, 1));
    PlayResult r = player.PlayLevel(ScriptedPlayer::Style::Good, 600.0f);
    EXPECT_TRUE(r.finished);
    const std::string traces = ReadAll("trace.txt") + ReadAll("tracegame.txt");
    EXPECT_NE(traces.find(c.traced), std::string::npos) << "no trace of the damage: " << c.traced;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPackTest,
    ::testing::Values(DamageCase{"ant1.3ds", Damage::Missing, 1, "GameModel: cannot read the model \"Data\\ant1.3ds\""},
                      DamageCase{"en1.3ds", Damage::Garbled, 2, "3ds: "},
                      DamageCase{"lev01meadow.3ds", Damage::Garbled, 1, "could not be loaded"},
                      DamageCase{"lev01meadow.lmp", Damage::Truncated, 1, "lev01meadow.lmp"},
                      DamageCase{"stone1.3ds", Damage::Truncated, 1, "3ds: "},
                      DamageCase{"coin.3ds", Damage::Missing, 1, "GameModel: cannot read the model \"Data\\coin.3ds\""},
                      DamageCase{"levels.dat", Damage::Truncated, 20, "levels.dat: record"}),
    CaseName);

class MissingTableTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingTableTest, EndsTheGameThroughTheFatalErrorWithExitCodeZero) {
    if (!fs::exists(Pack() / "Data" / "levels.dat")) GTEST_SKIP() << "this build made no asset pack";
    TempDir folder;
    ASSERT_TRUE(folder.Ok());
    MakeDataFolder({GetParam(), Damage::Missing, 1, ""});
    // No display: the error box cannot show, and the game ends all the same.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EXIT(
        {
            ScriptedPlayer player;
            player.StartGame(1, 1);
            std::exit(3);  // not reached: the level's creation ends the game
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists("data.cfg.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Tables, MissingTableTest, ::testing::Values("levels.dat", "levels.bck"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, 6) + "_" + std::string(info.param).substr(7);
                         });

}  // namespace
