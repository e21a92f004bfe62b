// levelcheck: plays every level of a pack with the scripted player, headless,
// on each difficulty, and prints one row per play: what the level asks,
// what the player reached, won or lost, the game seconds the level took
// the level's creation time and the simulation's CPU per tick.
//
//   levelcheck [--pack DIR] [--levels FIRST-LAST] [--difficulty 0|1|2|all] [--jobs N] [--keep]
//   levelcheck [--pack DIR] --campaign [--levels FIRST-LAST] [--difficulty 0|1|2] [--rss-growth MB] [--keep]
//   levelcheck [--pack DIR] --aim LEVEL
//
// Each play runs in a process of its own (the game's services are
// process-wide), in a scratch folder that links the pack's Data and Sounds,
// so the pack is never written to; --keep leaves those folders (and the
// traces the game wrote there) for a look. Exit 0 when every play was won.
// --jobs defaults to the processors this process may run on.
//
// --campaign plays the levels (1 to 50 unless --levels) one after the other
// in this one process, as a game goes: a won level's outcome is clicked
// and the next one loads; a lost one is played again (a life less), and the
// game ending stops the campaign. So whatever a level leaves behind meets
// the next one. One row per level played, with the process's resident
// memory after it (rss_mb: the level itself still there), and what the
// process holds once the level has gone (held_mb: resident memory with no
// level alive, measured as the game makes the next level, the freed heap
// given back to the system first), then a summary line. A level's own
// memory grows with its number (more ants, scenery, bonuses); what it
// leaves behind shows in held_mb. With --rss-growth MB, held_mb after the
// last level may exceed that after level 11 (by which every scene's
// textures have been loaded once) by at most MB. Exit 0 when every level
// was won at the first attempt (and the growth held).
//
// --aim prints where the bonus objects of a level stand on an 800 x 600
// window: one line per object, "kind x y appear_s", x and y the fractions
// of the window at which a throw comes down on it (for tests that play the
// real game with the pointer).
#include <malloc.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/GameManager.h"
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

// The resident memory of this process in megabytes (0 when unknown).
double ResidentMegabytes() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0.0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    if (read != 2) return 0.0;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The processors this process may run on (taskset, cgroups), at least 1.
int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(sysconf(_SC_NPROCESSORS_ONLN)));
}

// By this level every scene has been played once and its textures loaded.
constexpr int kSettledLevel = 11;

// Resident memory with no level alive: the game manager has deleted the
// last level and asks for the next one.
double heldMegabytes = -1.0;

double HeldMegabytes() {
    malloc_trim(0);
    return ResidentMegabytes();
}

std::unique_ptr<Level> MeasuredLevel(int levelNumber) {
    heldMegabytes = HeldMegabytes();
    return MakeGameLevel(levelNumber);
}

int PlayCampaign(const fs::path& pack, int first, int last, int difficulty, double growthLimit, bool keep) {
    char folder[] = "/tmp/levelcheck-campaign-XXXXXX";
    if (!mkdtemp(folder)) return 2;
    if (!LinkPack(pack, folder) || chdir(folder) != 0) return 2;
    std::printf("level  diff    won   fed  hits  foods  rocks  game_s  create_ms  tick_us50  tick_us99  rss_mb  held_mb\n");
    std::fflush(stdout);
    int won = 0;
    int levelsWon = 0;
    int played = 0;
    bool lostOne = false;
    int level = first;
    double firstRss = 0.0;
    double settledRss = -1.0;
    double lastRss = 0.0;
    double firstHeld = -1.0;
    double settledHeld = -1.0;
    double lastHeld = -1.0;
    const char* ending = "";
    {
        ScriptedPlayer player(800, 600, 0.02f);
        player.Game()->SetLevelFactory(MeasuredLevel);
        if (!player.StartGame(first, difficulty)) {
            std::printf("%5d  %-6s  could not start the level\n", first, DifficultyName(difficulty));
            ending = "the first level did not start";
        } else {
            player.Run(0.5f);
            for (;;) {
                player.ForgetTickCpu();
                PlayResult r = player.PlayLevel(ScriptedPlayer::Style::Good);
                double median = 0.0, p99 = 0.0;
                TickPercentiles(player.TickCpu(), median, p99);
                const bool levelWon = r.finished && r.won;
                const double rss = ResidentMegabytes();
                const int createMs = LastCreationMilliseconds();
                if (played == 0) firstRss = rss;
                ++played;
                won += levelWon ? 1 : 0;
                lostOne = lostOne || !levelWon;
                // The row waits for what the process holds once the level has gone.
                double held = -1.0;
                const char* stop = "";
                if (!r.finished) {
                    stop = "a level hung";
                } else {
                    heldMegabytes = -1.0;
                    player.ClickOutcome();
                    if (!levelWon && player.Game()->Lives() == 0) {
                        stop = "the game ended";
                    } else if (!levelWon) {
                        // The level is laid out again in place; nothing is deleted.
                    } else if (level < last && level < 50) {
                        if (!player.WaitForLevel(level + 1)) stop = "the next level did not start";
                    } else {
                        // After the last level the game ends and deletes it.
                        for (float waited = 0.0f; waited < 10.0f && player.Game()->CurrentLevel(); waited += player.Step())
                            player.Tick();
                        if (level == 50 && !player.Game()->CurrentLevel()) heldMegabytes = HeldMegabytes();
                    }
                    held = heldMegabytes;
                }
                std::printf("%5d  %-6s  %-4s  %4d  %4d  %5d  %5d  %6.1f  %9d  %9.1f  %9.1f  %6.1f  %7.1f\n", level,
                            DifficultyName(difficulty), !r.finished ? "hung" : levelWon ? "yes" : "no", r.fed,
                            r.hits, r.foodThrown, r.rocksThrown, r.gameSeconds, createMs, median, p99, rss, held);
                std::fflush(stdout);
                if (levelWon) {
                    ++levelsWon;
                    lastRss = rss;
                    if (held >= 0.0) {
                        if (firstHeld < 0.0) firstHeld = held;
                        lastHeld = held;
                    }
                    if (level == kSettledLevel) {
                        settledRss = rss;
                        settledHeld = held;
                    }
                }
                if (*stop) {
                    ending = stop;
                    break;
                }
                if (levelWon && level == last) break;
                if (levelWon) ++level;
            }
        }
    }
    std::error_code ec;
    if (keep)
        std::printf("the campaign's folder is %s\n", folder);
    else if (chdir("/") == 0)
        fs::remove_all(folder, ec);

    const int levels = last - first + 1;
    const bool allWon = levelsWon == levels && !lostOne;
    bool growthHeld = true;
    std::printf("campaign on %s: %d of %d levels won, %d plays; resident memory after a level %.1f MB (first), "
                "%.1f MB (last)",
                DifficultyName(difficulty), levelsWon, levels, played, firstRss, lastRss);
    if (settledRss >= 0.0 && level > kSettledLevel) std::printf(", %+.1f MB since level %d", lastRss - settledRss, kSettledLevel);
    std::printf("; held with no level alive %.1f MB (first), %.1f MB (last)", firstHeld, lastHeld);
    if (settledHeld >= 0.0 && lastHeld >= 0.0 && level > kSettledLevel) {
        const double growth = lastHeld - settledHeld;
        growthHeld = growthLimit < 0.0 || growth <= growthLimit;
        std::printf(", %+.1f MB since level %d", growth, kSettledLevel);
        if (growthLimit >= 0.0) std::printf(" (at most %+.1f MB allowed)", growthLimit);
    } else if (growthLimit >= 0.0) {
        std::printf(", no growth measured: the campaign did not get past level %d", kSettledLevel);
        growthHeld = false;
    }
    if (*ending) std::printf("; stopped: %s", ending);
    std::printf("\n");
    return allWon && growthHeld && !*ending ? 0 : 1;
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
    int jobs = UsableProcessors();
    bool keep = false;
    bool campaign = false;
    double growthLimit = -1.0;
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
        } else if (a == "--campaign") {
            campaign = true;
        } else if (a == "--rss-growth") {
            growthLimit = std::atof(value().c_str());
        } else if (a == "--keep") {
            keep = true;
        } else if (a == "--jobs") {
            jobs = std::max(1, std::atoi(value().c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: levelcheck [--pack DIR] [--levels FIRST-LAST] [--difficulty 0|1|2|all] [--jobs N] "
                         "[--keep]\n       levelcheck [--pack DIR] --campaign [--levels FIRST-LAST] [--difficulty 0|1|2] "
                         "[--rss-growth MB] [--keep]\n       levelcheck [--pack DIR] --aim LEVEL\n");
            return 2;
        }
    }
    if (!fs::exists(pack / "Data" / "levels.dat")) {
        std::fprintf(stderr, "levelcheck: no Data/levels.dat in %s\n", pack.c_str());
        return 2;
    }
    if (aimLevel > 0) return PrintAim(pack, aimLevel);
    if (campaign) {
        if (difficulties.size() != 1) difficulties = {1};
        return PlayCampaign(pack, std::max(1, first), last, difficulties[0], growthLimit, keep);
    }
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
