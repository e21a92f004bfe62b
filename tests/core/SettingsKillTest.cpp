// data.cfg against kills: a writer process saves two different settings in
// turn, as fast as it can, and is killed at a random moment, a thousand
// times over. After every kill data.cfg must be one of the two whole
// 213-byte images: never torn, short or empty.
#include "core/Settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

std::string ImageOf(const Settings& settings) {
    unsigned char bytes[Settings::kFileSize];
    settings.ToBytes(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), Settings::kFileSize);
}

// The writer: never returns; it only stops when it is killed.
[[noreturn]] void WriteForever(const Settings& older, const Settings& newer) {
    for (;;) {
        newer.Save();
        older.Save();
    }
}

void SleepMicroseconds(long us) {
    timespec t{us / 1000000, (us % 1000000) * 1000};
    nanosleep(&t, nullptr);
}

TEST(SettingsKillTest, AKilledSaveLeavesTheOldOrTheNewFile) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    Settings older;
    Settings newer;
    newer.SetSoundVolume(3);
    newer.SetDifficulty(2);
    newer.InsertHighScore(99999, "Killed");
    const std::string oldImage = ImageOf(older), newImage = ImageOf(newer);
    ASSERT_NE(oldImage, newImage);
    older.Save();
    ASSERT_EQ(oldImage, TempDir::ReadAll("data.cfg"));

    std::mt19937 random(12345);
    std::uniform_int_distribution<long> delay(0, 3000);
    int sawOld = 0, sawNew = 0, midWrite = 0;
    for (int kill = 0; kill < 1000; ++kill) {
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) WriteForever(older, newer);
        SleepMicroseconds(delay(random));
        ASSERT_EQ(0, ::kill(writer, SIGKILL));
        int status = 0;
        ASSERT_EQ(writer, waitpid(writer, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status));

        if (std::filesystem::exists("data.cfg.tmp")) ++midWrite;
        const std::string now = TempDir::ReadAll("data.cfg");
        ASSERT_TRUE(now == oldImage || now == newImage)
            << "after kill " << kill << ": " << now.size() << " bytes, neither image";
        (now == oldImage ? sawOld : sawNew)++;
        // The next writer starts from whatever this one left.
        std::filesystem::remove("data.cfg.tmp");
    }
    // The kills landed both between and during saves, so the file was seen
    // in both states and some kills interrupted a write in progress.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    EXPECT_GT(midWrite, 0);
}

}  // namespace
