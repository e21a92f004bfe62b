// Level benchmark: a real level of the asset pack, created and played as the
// game does it (the game manager, the level, its actors and effects), drawn
// by the real renderer on the OpenGL device in a window. It asserts nothing
// and prints one "name value" pair per line.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_level
//     [--level N] [--frames K] [--shadows 0|1] [--width W --height H] [--effects 0|1]
//
// The game's clock advances 1/60 s per frame whatever the frame rate, so
// every run plays the same level time. With effects on, the benchmark keeps
// the path display lit and throws food and rocks twice a second across the
// field, so dust, sparks, popups and coins are live as in busy play (a snow
// level with a power-up shows the snow and the glow as well).
//
// Printed: create_ms (the level's own "END - Creating Level" figure), fps,
// thread_cpu_ms_per_frame (the game's thread), process_cpu_ms_per_frame
// (with Mesa's threads), draw_calls and triangles (the last frame),
// allocations_per_frame, live_particles, particle_update_us_per_frame (one
// more update of every particle manager of the level, timed apart).
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameManager.h"
#include "game/Hud.h"
#include "game/level/GameLevel.h"
#include "game/level/LevelEffects.h"
#include "input/InputManager.h"
#include "platform/MessageLoop.h"
#include "platform/Timing.h"
#include "platform/Window.h"
#include "render/ParticleRenderer.h"
#include "render/VorelDXRenderer.h"
#include "tools/player/ScriptedPlayer.h"

namespace {
std::atomic<long> allocations{0};
}

// Counts every ordinary heap allocation, so a frame that allocates shows up.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

constexpr uint64_t ClockFrequency = 1000000;
uint64_t clockNow = 1000000;
uint64_t ReadClock() { return clockNow; }
uint64_t ReadFrequency() { return ClockFrequency; }

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds() { return double(platform::PerformanceCounter()) / double(platform::PerformanceFrequency()); }

void PumpMessages() {
    platform::Message message;
    while (platform::PeekMessage(message)) platform::DispatchMessage(message);
}

struct Options {
    int level = 40;
    int frames = 600;
    bool shadows = true;
    int width = 1024;
    int height = 768;
    bool effects = true;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return false;
        int v = std::atoi(argv[++i]);
        if (a == "--level") o.level = v;
        else if (a == "--frames") o.frames = v;
        else if (a == "--shadows") o.shadows = v != 0;
        else if (a == "--width") o.width = v;
        else if (a == "--height") o.height = v;
        else if (a == "--effects") o.effects = v != 0;
        else return false;
    }
    return o.level >= 1 && o.level <= 50 && o.frames > 0 && o.width > 0 && o.height > 0;
}

int CreationMilliseconds() {
    std::ifstream trace("tracegame.txt");
    std::string line;
    int ms = -1;
    while (std::getline(trace, line)) std::sscanf(line.c_str(), "END - Creating Level (done in %d ms).", &ms);
    return ms;
}

class Session {
public:
    Session(GameManager* manager, PlayerInput* keys, int w, int h) : game(manager), input(keys), width(w), height(h) {}

    void Frame() {
        PumpMessages();
        clockNow += ClockFrequency / 60;
        game->OnMouse(x * float(width), y * float(height), input->left ? 1 : 0, input->right ? 1 : 0);
        game->Tick();
    }
    void Click(float px, float py) {
        x = px;
        y = py;
        input->left = true;
        for (int i = 0; i < 3; ++i) Frame();
        input->left = false;
        for (int i = 0; i < 3; ++i) Frame();
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) Frame();
    }

    GameManager* game;
    PlayerInput* input;
    int width;
    int height;
    float x = 0.5f;
    float y = 0.5f;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: bench_level [--level N] [--frames K] [--shadows 0|1] [--width W --height H] "
                     "[--effects 0|1]\n");
        return 2;
    }
    const fs::path pack = HM_GAME_DIR;
    if (!fs::exists(pack / "Data" / "levels.dat")) {
        std::fprintf(stderr, "bench_level: no asset pack in %s\n", pack.c_str());
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("hm-bench-level-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::create_directory_symlink(pack / "Data", folder / "Data");
    fs::create_directory_symlink(pack / "Sounds", folder / "Sounds");
    fs::current_path(folder);
    InitTrace();

    Settings* settings = GetSettings();
    settings->SetFullScreen(false);
    settings->SetShadows(options.shadows);
    settings->SetDifficulty(1);
    settings->RaiseHighestLevel(options.level);
    settings->SetLastStartLevel(options.level);

    platform::WindowHandle window =
        platform::CreateMainWindow("Hollowmarch level bench", "HollowmarchBench", false, false);
    if (window == nullptr) {
        std::fprintf(stderr, "no window (is there an X display? try xvfb-run -a)\n");
        return 1;
    }
    platform::ShowWindow(window);
    if (!GetDXRenderer()->Initialise(window, options.width, options.height, false, false)) {
        std::fprintf(stderr, "renderer did not initialise; see %s/trace.txt\n", folder.c_str());
        return 1;
    }
    PumpMessages();

    PlayerInput input;
    ReplaceInputManager(&input);
    GameManager* game = GetGameManager();
    game->SetClock(ReadClock, ReadFrequency);
    game->SetLevelFactory(MakeGameLevel);
    game->Initialise(window);
    game->OnIntroFinished();

    Session session(game, &input, options.width, options.height);
    session.Run(30);
    session.Click(0.15f, 0.35f);  // main page: the new-game page
    session.Run(30);
    session.Click(0.15f, 0.35f);  // new-game page: start
    auto* level = [&]() -> GameLevel* {
        for (int i = 0; i < 600; ++i) {
            if (game->State() == GM_PLAYING) return dynamic_cast<GameLevel*>(game->CurrentLevel());
            session.Frame();
        }
        return nullptr;
    }();
    if (!level || level->LevelNumber() != options.level) {
        std::fprintf(stderr, "bench_level: level %d did not start\n", options.level);
        return 1;
    }
    for (int i = 0; i < 120 && GetHud()->IsBannerActive(); ++i) session.Click(0.5f, 0.5f);
    // The first ants walk out before the measure starts.
    session.Run(240);

    int throwStep = 0;
    auto effects = [&](int frame) {
        if (!options.effects) return;
        if (!level->PathDisplayOn()) level->StartPathDisplay();
        // A throw every 30 frames, food and rock in turn, over a 5 x 4 grid.
        input.left = input.right = false;
        if (frame % 30 == 0) {
            ++throwStep;
            session.x = 0.15f + 0.175f * float(throwStep % 5);
            session.y = 0.25f + 0.17f * float((throwStep / 5) % 4);
            (throwStep % 2 ? input.left : input.right) = true;
        }
    };

    Renderer* renderer = GetRenderer();
    const long allocationsBefore = allocations.load();
    double wall = WallSeconds();
    double cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double particleSeconds = 0.0;
    int liveParticles = 0;
    for (int frame = 0; frame < options.frames; ++frame) {
        effects(frame);
        session.Frame();
        if (game->CurrentLevel() != level) break;  // the level ended and went
        // One more update of every manager, at no time step, timed apart.
        const double before = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        liveParticles = 0;
        for (int i = 0; i < 3; ++i)
            if (ParticleRenderer* manager = LevelEffects::Existing(i)) {
                manager->Update(0.0f);
                liveParticles += manager->LiveCount();
            }
        if (const ParticleRenderer* snow = level->Snow()) {
            const_cast<ParticleRenderer*>(snow)->Update(0.0f);
            liveParticles += snow->LiveCount();
        }
        particleSeconds += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - before;
    }
    wall = WallSeconds() - wall;
    cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu - particleSeconds;
    processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu - particleSeconds;
    const long allocated = allocations.load() - allocationsBefore;
    const RenderStatistics& statistics = renderer->GetStatistics();
    const double frames = options.frames;

    std::printf("level %d\n", options.level);
    std::printf("width %d\n", options.width);
    std::printf("height %d\n", options.height);
    std::printf("shadows %d\n", options.shadows ? 1 : 0);
    std::printf("effects %d\n", options.effects ? 1 : 0);
    std::printf("create_ms %d\n", CreationMilliseconds());
    std::printf("fps %.1f\n", frames / wall);
    std::printf("thread_cpu_ms_per_frame %.3f\n", cpu * 1000.0 / frames);
    std::printf("process_cpu_ms_per_frame %.3f\n", processCpu * 1000.0 / frames);
    std::printf("draw_calls %d\n", statistics.drawCalls);
    std::printf("triangles %d\n", statistics.staticTriangles + statistics.dynamicTriangles);
    std::printf("allocations_per_frame %.2f\n", double(allocated) / frames);
    std::printf("live_particles %d\n", liveParticles);
    std::printf("particle_update_us_per_frame %.1f\n", particleSeconds * 1e6 / frames);

    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder, ignored);
    return 0;
}
