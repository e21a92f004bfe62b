// The game program's command line: --help and --version answer and exit
// before any window or file is touched; anything else is refused with the
// usage text and exit code 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace {

struct GameRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the built game with `arguments` in an empty working folder, without a
// display, so a run that went past its command line would fail visibly.
GameRun RunGame(const std::string& arguments, const TempDir& work) {
    const std::string errFile = work.Path() + "/stderr.txt";
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen HOME=" + work.Path() +
                                " '" HM_BINARY_DIR "/bin/hollowmarch' " + arguments + " 2>'" + errFile + "'";
    GameRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = TempDir::ReadAll(errFile);
    std::remove(errFile.c_str());
    return run;
}

}  // namespace

TEST(CommandLineTest, HelpVersionAndUnknownOptions) {
    TempDir work;
    ASSERT_TRUE(work.Ok());
    struct Case {
        const char* arguments;
        int exitCode;
        const char* inOut;  // "" when stdout must stay empty
        const char* inErr;  // "" when stderr must stay empty
    };
    const Case cases[] = {
        {"--help", 0, "Usage: hollowmarch [--help | --version]", ""},
        {"--version", 0, "hollowmarch ", ""},
        {"--fullscreen", 2, "", "unrecognised option '--fullscreen'"},
        {"-h", 2, "", "Usage: hollowmarch"},
        {"level5.dat", 2, "", "unrecognised option 'level5.dat'"},
        {"--help --bogus", 2, "", "unrecognised option '--bogus'"},
        {"--help --version", 2, "", "Usage: hollowmarch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const GameRun run = RunGame(c.arguments, work);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (*c.inOut) EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        else EXPECT_EQ(run.out, "");
        if (*c.inErr) EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
        else EXPECT_EQ(run.err, "");
    }
    // None of them started the game: no settings, no logs.
    EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
}

TEST(CommandLineTest, VersionIsOneLineWithADottedNumber) {
    TempDir work;
    ASSERT_TRUE(work.Ok());
    const GameRun run = RunGame("--version", work);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.out.rfind("hollowmarch ", 0), 0u) << run.out;
    const std::string number = run.out.substr(12);
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(number.back(), '\n');
    EXPECT_EQ(number.find('\n'), number.size() - 1);
    EXPECT_EQ(number.find_first_not_of("0123456789.\n"), std::string::npos) << number;
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(number[0]))) << number;
}
