// levelcheck: plays every level of a pack with the scripted player, headless,
// on each difficulty, and prints one row per play: what the level asks,
// what the player reached, won or lost, the game seconds the level took
// the level's creation time and the simulation's CPU per tick.
//
//   levelcheck [--pack DIR] [--levels FIRST-LAST] [--difficulty 0|1|2|all] [--jobs N] [--keep]
//   levelcheck [--pack DIR] --aim LEVEL
//
// Each play runs in a process of its own (the game's services are
// process-wide), in a scratch folder that links the pack's Data and Sounds,
// so the pack is never written to; --keep leaves those folders (and the
// traces the game wrote there) for a look. Exit 0 when every play was won.
//
// --aim prints where the bonus objects of a level stand on an 800 x 600
// window: one line per object, "kind x y appear_s", x and y the fractions
// of the window at which a throw comes down on it (for tests that play the
// real game with the pointer).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/GameModel.h"
#include "game/actors/BonusObject.h"
#include "game/actors/Chest.h"
#include "game/actors/PowerUp.h"
#include "game/actors/Spider.h"
#include "game/level/GameLevel.h"
#include "tools/player/PackFolder.h"
#include "tools/player/ScriptedPlayer.h"

namespace fs = std::filesystem;

namespace {

struct Play {
    int level = 0;
    int difficulty = 0;
    int pipe = -1;
    pid_t pid = -1;
    std::string row;
    bool won = false;
};

const char* DifficultyName(int d) { return d == 0 ? "easy" : d == 2 ? "hard" : "normal"; }

// In the child: plays one level and writes its row to fd.
[[noreturn]] void PlayOne(const fs::path& pack, const fs::path& scratch, int level, int difficulty, int fd) {
    std::error_code ec;
    fs::create_directories(scratch, ec);
    if (!LinkPack(pack, scratch) || chdir(scratch.c_str()) != 0) _exit(3);

    char row[256];
    ScriptedPlayer player(800, 600, 0.02f);
    if (!player.StartGame(level, difficulty)) {
        std::snprintf(row, sizeof row, "%5d  %-6s  could not start the level\n", level, DifficultyName(difficulty));
        ssize_t written = write(fd, row, std::strlen(row));
        (void)written;
        _exit(2);
    }
    player.Run(0.5f);
    const size_t ticksBefore = player.TickCpu().size();
    PlayResult r = player.PlayLevel(ScriptedPlayer::Style::Good);
    std::vector<int64_t> ticks(player.TickCpu().begin() + long(ticksBefore), player.TickCpu().end());
    double median = 0.0, p99 = 0.0;
    TickPercentiles(ticks, median, p99);
    std::snprintf(row, sizeof row, "%5d  %-6s  %4d  %8d  %8d  %4d  %4d  %5d  %5d  %-4s  %7.1f  %9d  %9.1f  %9.1f\n",
                  level, DifficultyName(difficulty), r.ants, r.requiredFed, r.requiredHits, r.fed, r.hits,
                  r.foodThrown, r.rocksThrown, !r.finished ? "hung" : r.won ? "won" : "lost", r.gameSeconds,
                  LastCreationMilliseconds(), median, p99);
    ssize_t written = write(fd, row, std::strlen(row));
    (void)written;
    _exit(r.finished && r.won ? 0 : 1);
}

// Prints the bonus objects of one level as a player at 800 x 600 aims at them.
int PrintAim(const fs::path& pack, int level) {
    char folder[] = "/tmp/levelcheck-aim-XXXXXX";
    if (!mkdtemp(folder)) return 2;
    std::error_code ec;
    if (!LinkPack(pack, folder) || chdir(folder) != 0) return 2;
    int status = 0;
    {
        ScriptedPlayer player(800, 600, 0.02f);
        GameLevel* game = player.StartGame(level, 1) ? player.Level() : nullptr;
        if (!game) {
            std::fprintf(stderr, "levelcheck: level %d did not start\n", level);
            status = 1;
        } else {
            for (const auto& bonus : game->Bonuses()) {
                const char* kind = "coin";
                float appear = 0.0f;
                if (auto* p = dynamic_cast<PowerUp*>(bonus.get())) {
                    kind = p->Kind() == PowerUpKind::ShowPaths    ? "power-up-paths"
                           : p->Kind() == PowerUpKind::SlowMotion ? "power-up-slow"
                                                                  : "power-up-life";
                    appear = p->AppearTime();
                } else if (auto* sp = dynamic_cast<Spider*>(bonus.get())) {
                    kind = "spider";
                    appear = sp->AppearTime();
                } else if (dynamic_cast<Chest*>(bonus.get())) {
                    kind = "chest";
                }
                Vector3 at = bonus->Model().Position();
                at.y = 2.0f;
                float x = -1.0f, y = -1.0f;
                player.AimFor(at, x, y);
                std::printf("%s %.4f %.4f %.2f\n", kind, x, y, appear);
            }
        }
    }
    if (chdir("/") == 0) fs::remove_all(folder, ec);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path pack = ".";
    int first = 1;
    int last = 50;
    std::vector<int> difficulties = {0, 1, 2};
    int jobs = int(sysconf(_SC_NPROCESSORS_ONLN));
    bool keep = false;
    int aimLevel = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--pack") {
            pack = value();
        } else if (a == "--levels") {
            std::string v = value();
            if (std::sscanf(v.c_str(), "%d-%d", &first, &last) == 1) last = first;
        } else if (a == "--difficulty") {
            std::string v = value();
            if (v != "all") difficulties = {std::atoi(v.c_str())};
        } else if (a == "--aim") {
            aimLevel = std::atoi(value().c_str());
        } else if (a == "--keep") {
            keep = true;
        } else if (a == "--jobs") {
            jobs = std::max(1, std::atoi(value().c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: levelcheck [--pack DIR] [--levels FIRST-LAST] [--difficulty 0|1|2|all] [--jobs N] "
                         "[--keep]\n       levelcheck [--pack DIR] --aim LEVEL\n");
            return 2;
        }
    }
    if (!fs::exists(pack / "Data" / "levels.dat")) {
        std::fprintf(stderr, "levelcheck: no Data/levels.dat in %s\n", pack.c_str());
        return 2;
    }
    if (aimLevel > 0) return PrintAim(pack, aimLevel);
    char scratchTemplate[] = "/tmp/levelcheck-XXXXXX";
    if (!mkdtemp(scratchTemplate)) return 2;
    const fs::path scratch = scratchTemplate;

    std::vector<Play> plays;
    for (int level = first; level <= last; ++level)
        for (int d : difficulties) {
            Play p;
            p.level = level;
            p.difficulty = d;
            plays.push_back(p);
        }

    std::printf("level  diff    ants  need_fed  need_hit   fed  hits  foods  rocks  end    game_s  create_ms  tick_us50  tick_us99\n");
    std::fflush(stdout);
    size_t next = 0;
    size_t running = 0;
    size_t reported = 0;
    while (reported < plays.size()) {
        while (running < size_t(jobs) && next < plays.size()) {
            Play& p = plays[next];
            int fds[2];
            if (pipe(fds) != 0) return 2;
            p.pid = fork();
            if (p.pid == 0) {
                close(fds[0]);
                PlayOne(pack, scratch / (std::to_string(p.level) + "-" + std::to_string(p.difficulty)), p.level,
                        p.difficulty, fds[1]);
            }
            close(fds[1]);
            p.pipe = fds[0];
            ++running;
            ++next;
        }
        int status = 0;
        pid_t done = wait(&status);
        if (done < 0) break;
        for (Play& p : plays) {
            if (p.pid != done) continue;
            char buffer[512];
            ssize_t n = read(p.pipe, buffer, sizeof buffer - 1);
            buffer[n > 0 ? n : 0] = '\0';
            close(p.pipe);
            p.row = n > 0 ? buffer : "(no report)\n";
            if (n <= 0) {
                char row[128];
                std::snprintf(row, sizeof row, "%5d  %-6s  crashed (status %d)\n", p.level,
                              DifficultyName(p.difficulty), status);
                p.row = row;
            }
            p.won = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            --running;
        }
        // Rows in level order, as soon as every earlier play has reported.
        while (reported < plays.size() && !plays[reported].row.empty()) {
            std::fputs(plays[reported].row.c_str(), stdout);
            ++reported;
        }
        std::fflush(stdout);
    }
    std::error_code ec;
    if (keep)
        std::printf("the plays' folders are in %s\n", scratch.c_str());
    else
        fs::remove_all(scratch, ec);

    int won = 0;
    for (const Play& p : plays) won += p.won ? 1 : 0;
    std::printf("%d of %d plays won\n", won, int(plays.size()));
    return won == int(plays.size()) ? 0 : 1;
}
