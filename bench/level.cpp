// Level benchmark: a real level of the asset pack, created and played as the
// game does it (the game manager, the level, its actors and effects), drawn
// by the real renderer on the OpenGL device in a window. It asserts nothing
// and prints one "name value" pair per line.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_level
//     [--level N] [--frames K] [--shadows 0|1] [--width W --height H] [--effects 0|1] [--vsync 0|1]
//     [--fullscreen 0|1] [--reference] [--warmup W] [--create]
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_level --load FILE [--repeat R] [--shadows 0|1]
//   build/bin/bench_level --tick N --seconds S
//
// --load: the scene load of FILE (a 3D Studio or BSP file; a relative name is
// taken in the pack's folder, e.g. Data/lev01meadow.3ds) as a level does it,
// on the real renderer, R times (default 9); the medians of its stages:
// parse_ms, objects_ms (renderable copies and lightmap blocks), lightmaps_ms
// (packing), views_ms, shadows_ms, total_ms, and load_ms (the whole Load
// call, clearing the previous scene included).
//
// --tick: level N played by the scripted player (feeding and stunning) with
// no window and nothing drawn, one tick per 1/60 s of game time, for S game
// seconds after the level-start banner (or until the level ends); prints
// tick_cpu_us_median, tick_cpu_us_p99, tick_cpu_us_max, ticks and
// allocations_per_tick.
//
// The game's clock advances 1/60 s per frame whatever the frame rate, so
// every run plays the same level time. With effects on, the benchmark keeps
// the path display lit and throws food and rocks twice a second across the
// field, so dust, sparks, popups and coins are live as in busy play (a snow
// level with a power-up shows the snow and the glow as well).
//
// --warmup W (default 300): W frames played and drawn as the measured ones
// are (the same throws, the same path display) before the measure starts, so
// the measure sees steady play: by then every kind of effect (a food and a
// rock throw, landing dust, a popup, a coin, an ant's release) has happened
// at least once and the software rasteriser has compiled what those draws
// need. The throws run on through the measured frames as if the two were one
// run, so --warmup W --frames K ends on the frame --warmup 0 --frames W+K
// ends on.
//
// Printed: create_ms (the level's own "END - Creating Level" figure), fps,
// frame_ms_p50, frame_ms_p99 and frame_ms_max (the measured frames' wall
// times), frames_over_50ms,
// thread_cpu_ms_per_frame (the game's thread), process_cpu_ms_per_frame
// (with Mesa's threads), draw_calls and triangles (the last frame),
// allocations_per_frame, live_particles, particle_update_us_per_frame (one
// more update of every particle manager of the level, timed apart) and
// gl_draw_calls_per_frame (the GL draws the device made, after it joins
// draws that share their states), static_copies and static_pictures (how
// often the folded path copied the static objects and made its kept
// picture of them, over the whole run), kept_lit_objects (the lit
// objects standing still that its kept picture holds at the end; --compare
// prints it too), and with shadows shadowed_picture_frames (the frames drawn
// through the kept picture), regions_per_frame and region_pixels_per_frame
// (the regions those frames drew again, a frame's mean); frames_over_last
// and pixels_over_last_per_frame (the frames drawn over the last one where
// the device keeps its back buffer, and the pixels they showed the kept
// picture in again, a frame's mean).
//
// The swaps are unsynchronised unless --vsync 1 asks for the vertical sync
// the game asks for; swap_interval says what the driver gave (-1 adaptive,
// 1 synced, 0 not).
//
// --fullscreen 1 plays in full screen: the window covers the display at its
// own mode and the W x H picture is scaled onto it (letterboxed), so the
// cost of showing a picture scaled can be set against the same run in a
// window of the picture's size.
//
// --create stops as soon as the level is made and prints create_ms and
// scene_total_ms (the scene's own Load), for timing and profiling the
// level's creation alone.
//
// --reference draws the scene with the reference passes instead of the
// folded path; "renderer" says which one drew the last frame.
//
// --compare PREFIX: the picture test. The level is played to the same
// point without drawing (then drawn folded until the objects standing
// still go into the kept picture, and played one step more; with shadows
// it is then drawn once more, making the shadowed picture, and played
// another step), then one frame is drawn with the folded path, over the
// frame drawn before the step where the device keeps its back buffer, and
// one with the reference passes, then the same frame by the folded path
// drawn whole, without its kept picture; all three are written
// (PREFIX-reference.ppm, PREFIX-folded.ppm, PREFIX-whole.ppm) and compared:
// differing_pixels counts pixels of the folded frame with a channel more
// than 3 levels from the reference's, kept_differing_pixels those more
// than 3 levels from the whole frame's. Exit status 0 when at most 0.5 % of
// the pixels differ from the reference, at most 0.05 % from the whole
// frame, the folded path drew its frame and the reference picture is not
// flat; 1 otherwise.
//
// --picture FILE writes the last frame's back buffer as a binary PPM, so two
// builds can be compared pixel for pixel (the run is the same every time).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/peers/timing.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameManager.h"
#include "game/Hud.h"
#include "game/level/GameLevel.h"
#include "game/level/LevelEffects.h"
#include "input/InputManager.h"
#include "platform/GlDevice.h"
#include "platform/MessageLoop.h"
#include "platform/Timing.h"
#include "platform/Window.h"
#include "render/ParticleRenderer.h"
#include "render/FoldedSceneRenderer.h"
#include "render/SceneRenderer.h"
#include "render/VorelScene.h"
#include "scene/Camera.h"
#include "scene/LightList.h"
#include "scene/PointLight.h"
#include "render/VorelDXRenderer.h"
#include "tools/player/ManualClock.h"
#include "tools/player/PackFolder.h"
#include "tools/player/ScriptedPlayer.h"


namespace fs = std::filesystem;

namespace {

using bench::CpuSeconds;
using bench::PumpMessages;
using bench::WallSeconds;
using bench::allocations;

struct Options {
    int level = 40;
    int frames = 600;
    int warmup = 300;  // --warmup W
    bool shadows = true;
    int width = 1024;
    int height = 768;
    bool effects = true;
    bool fullScreen = false;
    bool reference = false;  // --reference: the scene's reference passes
    bool create = false;     // --create: stop once the level is made
    std::string load;  // --load FILE
    std::string picture;  // --picture FILE
    std::string compare;  // --compare PREFIX
    int repeat = 9;
    int tick = 0;      // --tick N
    float seconds = 60.0f;
    bool vsync = false;  // --vsync 1: swaps synced as the game asks
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--reference") {
            o.reference = true;
            continue;
        }
        if (a == "--create") {
            o.create = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const char* text = argv[++i];
        int v = std::atoi(text);
        if (a == "--load") o.load = text;
        else if (a == "--picture") o.picture = text;
        else if (a == "--compare") o.compare = text;
        else if (a == "--repeat") o.repeat = v;
        else if (a == "--tick") o.tick = v;
        else if (a == "--seconds") o.seconds = float(std::atof(text));
        else if (a == "--level") o.level = v;
        else if (a == "--frames") o.frames = v;
        else if (a == "--warmup") o.warmup = v;
        else if (a == "--shadows") o.shadows = v != 0;
        else if (a == "--width") o.width = v;
        else if (a == "--height") o.height = v;
        else if (a == "--effects") o.effects = v != 0;
        else if (a == "--vsync") o.vsync = v != 0;
        else if (a == "--fullscreen") o.fullScreen = v != 0;
        else return false;
    }
    if (o.tick != 0 && (o.tick < 1 || o.tick > 50 || !(o.seconds > 0.0f))) return false;
    return o.level >= 1 && o.level <= 50 && o.frames > 0 && o.warmup >= 0 && o.width > 0 && o.height > 0 && o.repeat > 0;
}

class Session {
public:
    Session(GameManager* manager, ScriptedInput* keys, int w, int h) : game(manager), input(keys), width(w), height(h) {}

    void Frame() {
        PumpMessages();
        ManualClock::AdvanceTicks(ManualClock::kFrequency / 60);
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
    ScriptedInput* input;
    int width;
    int height;
    float x = 0.5f;
    float y = 0.5f;
};

// The back buffer as it stands after the last frame.
bool ReadPicture(int width, int height, std::vector<uint32_t>& pixels) {
    return platform::ReadBackBuffer(GetDXRenderer()->GetDevice(), 0, 0, width, height, pixels) &&
           pixels.size() == size_t(width) * size_t(height);
}

bool WritePpm(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            row[size_t(x) * 3] = (p >> 16) & 0xFF;
            row[size_t(x) * 3 + 1] = (p >> 8) & 0xFF;
            row[size_t(x) * 3 + 2] = p & 0xFF;
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    return std::fclose(file) == 0;
}

bool WritePicture(const std::string& path, int width, int height) {
    std::vector<uint32_t> pixels;
    return ReadPicture(width, height, pixels) && WritePpm(path, pixels, width, height);
}

// Pixels of a and b with some channel more than `levels` apart.
long DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int levels) {
    long count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF);
            if (d > levels || d < -levels) {
                ++count;
                break;
            }
        }
    return count;
}

// The reference and the folded path on the frame the game stands at.
// step plays one step of the level without drawing.
int ComparePaths(const Options& options, GameManager* game, GameLevel* level, const std::function<void()>& step) {
    const int w = options.width, h = options.height;
    std::vector<uint32_t> reference, folded;
    bool referenceRead = false, foldedRead = false;
    auto drewFoldedNow = [&]() { return level->GetScene() && level->GetScene()->GetSceneRenderer()->DrewFolded(); };
    bool drewFolded = false;
    // The folded frame is drawn over the last one, drawn before a step of
    // play, so that what moved must be shown again where it stood. With
    // shadows that last frame is the one that makes the shadowed picture.
    if (options.shadows) {
        game->Draw();
        step();
        if (game->CurrentLevel() != level) return 1;
    }
    game->Draw();
    drewFolded = drewFoldedNow();
    foldedRead = ReadPicture(w, h, folded);
    SetReferenceScenePasses(true);
    game->Draw();
    referenceRead = ReadPicture(w, h, reference);
    SetReferenceScenePasses(false);
    FoldedSceneRenderer* renderer = level->GetScene() ? level->GetScene()->GetSceneRenderer()->Folded() : nullptr;
    if (drewFolded && renderer) {
        std::printf("kept_lit_objects %d\n", renderer->KeptLitObjects());
        std::printf("regions %zu\nregion_pixels %lld\n", renderer->Regions().size(), renderer->RegionPixels());
        std::printf("frames_over_last %d\npixels_over_last %lld\n", renderer->FramesOverLast(),
                    renderer->PixelsOverLast());
    }
    // The same frame drawn whole by the folded path, without its kept
    // pictures: the kept picture and its regions must leave what it leaves.
    std::vector<uint32_t> whole;
    bool wholeRead = false;
    if (drewFolded && renderer) {
        renderer->SetKeptPictures(false);
        game->Draw();
        wholeRead = ReadPicture(w, h, whole);
        renderer->SetKeptPictures(true);
    }
    if (!referenceRead || !foldedRead) {
        std::fprintf(stderr, "bench_level: cannot read the back buffer\n");
        return 1;
    }
    WritePpm(options.compare + "-reference.ppm", reference, w, h);
    WritePpm(options.compare + "-folded.ppm", folded, w, h);
    if (wholeRead) WritePpm(options.compare + "-whole.ppm", whole, w, h);
    const long keptDiffering = wholeRead ? DifferingPixels(whole, folded, 3) : long(folded.size());
    std::vector<uint32_t> colours(reference.begin(), reference.end());
    for (uint32_t& c : colours) c &= 0xFFFFFFu;
    std::sort(colours.begin(), colours.end());
    const long distinct = std::unique(colours.begin(), colours.end()) - colours.begin();
    const long differing = DifferingPixels(reference, folded, 3);
    const double fraction = double(differing) / double(reference.size());
    std::printf("level %d\nwidth %d\nheight %d\nshadows %d\n", options.level, w, h, options.shadows ? 1 : 0);
    std::printf("renderer %s\n", drewFolded ? "folded" : "reference");
    std::printf("distinct_colours %ld\n", distinct);
    std::printf("differing_pixels %ld\n", differing);
    std::printf("differing_fraction %.5f\n", fraction);
    std::printf("kept_differing_pixels %ld\n", keptDiffering);
    return drewFolded && distinct > 64 && fraction <= 0.005 && keptDiffering <= long(folded.size()) / 2000 ? 0 : 1;
}

// The scene load alone, as GameLevel makes it: a scene with a camera, the
// file loaded at scale 1, R times over (each load clears the last).
int RunLoad(const Options& options, const fs::path& pack) {
    fs::path file = options.load;
    if (file.is_relative() && !fs::exists(file)) file = pack / file;
    if (!fs::exists(file)) {
        std::fprintf(stderr, "bench_level: no file %s\n", file.c_str());
        return 1;
    }
    Camera camera;
    VorelScene scene;
    scene.SetCamera(&camera);
    scene.GetSceneRenderer()->SetShadows(options.shadows);
    std::vector<double> parse, objects, lightmaps, views, shadows, total, load;
    for (int i = 0; i < options.repeat; ++i) {
        const double before = WallSeconds();
        if (!scene.Load(file.c_str(), 1.0f)) {
            std::fprintf(stderr, "bench_level: %s did not load\n", file.c_str());
            return 1;
        }
        load.push_back((WallSeconds() - before) * 1000.0);
        const VorelScene::LoadTimes& t = scene.LastLoadTimes();
        parse.push_back(t.parse);
        objects.push_back(t.objects);
        lightmaps.push_back(t.lightmaps);
        views.push_back(t.views);
        shadows.push_back(t.shadows);
        total.push_back(t.total);
    }
    std::printf("file %s\n", file.filename().c_str());
    std::printf("repeat %d\n", options.repeat);
    std::printf("objects %d\n", scene.ObjectCount());
    std::printf("shadow_volumes %zu\n", scene.ShadowVolumes().size());
    std::printf("parse_ms %.2f\n", Median(parse));
    std::printf("objects_ms %.2f\n", Median(objects));
    std::printf("lightmaps_ms %.2f\n", Median(lightmaps));
    std::printf("views_ms %.2f\n", Median(views));
    std::printf("shadows_ms %.2f\n", Median(shadows));
    std::printf("total_ms %.2f\n", Median(total));
    std::printf("load_ms %.2f\n", Median(load));
    return 0;
}

// The simulation alone: the scripted player on the recording device.
int RunTick(const Options& options) {
    ScriptedPlayer player(options.width, options.height, 1.0f / 60.0f);
    if (!player.StartGame(options.tick, 1)) {
        std::fprintf(stderr, "bench_level: level %d did not start\n", options.tick);
        return 1;
    }
    player.DismissBanner();
    const size_t before = player.TickCpu().size();
    const long allocationsBefore = allocations.load();
    player.PlayLevel(ScriptedPlayer::Style::Good, options.seconds);
    const long allocated = allocations.load() - allocationsBefore;
    std::vector<int64_t> ticks(player.TickCpu().begin() + long(before), player.TickCpu().end());
    double median = 0.0, p99 = 0.0;
    TickPercentiles(ticks, median, p99);
    const int64_t longest = ticks.empty() ? 0 : *std::max_element(ticks.begin(), ticks.end());
    std::printf("level %d\n", options.tick);
    std::printf("ticks %zu\n", ticks.size());
    std::printf("tick_cpu_us_median %.1f\n", median);
    std::printf("tick_cpu_us_p99 %.1f\n", p99);
    std::printf("tick_cpu_us_max %.1f\n", double(longest) / 1000.0);
    std::printf("allocations_per_tick %.2f\n", ticks.empty() ? 0.0 : double(allocated) / double(ticks.size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: bench_level [--level N] [--frames K] [--shadows 0|1] [--width W --height H] "
                     "[--effects 0|1] [--vsync 0|1] [--fullscreen 0|1] [--warmup W] [--picture FILE] [--reference] [--compare PREFIX]\n"
                     "       bench_level --level N --create [--shadows 0|1]\n"
                     "       bench_level --load FILE [--repeat R] [--shadows 0|1]\n"
                     "       bench_level --tick N --seconds S\n");
        return 2;
    }
    SetReferenceScenePasses(options.reference);
    // The benchmark runs in a folder of its own, removed at the end.
    if (!options.picture.empty()) options.picture = fs::absolute(options.picture).string();
    if (!options.compare.empty()) options.compare = fs::absolute(options.compare).string();
    const fs::path pack = HM_GAME_DIR;
    if (!fs::exists(pack / "Data" / "levels.dat")) {
        std::fprintf(stderr, "bench_level: no asset pack in %s\n", pack.c_str());
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("hm-bench-level-" + std::to_string(getpid()));
    fs::create_directories(folder);
    if (!LinkPack(pack, folder)) {
        std::fprintf(stderr, "bench_level: cannot link the pack into %s\n", folder.c_str());
        return 1;
    }
    fs::current_path(folder);
    InitTrace();
    auto cleanUp = [&folder](int status) {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(folder, ignored);
        return status;
    };
    if (options.tick != 0) return cleanUp(RunTick(options));

    Settings* settings = GetSettings();
    settings->SetFullScreen(options.fullScreen);
    settings->SetShadows(options.shadows);
    settings->SetDifficulty(1);
    settings->RaiseHighestLevel(options.level);
    settings->SetLastStartLevel(options.level);

    platform::WindowHandle window =
        platform::CreateMainWindow("Hollowmarch level bench", "HollowmarchBench", options.fullScreen, false);
    if (window == nullptr) {
        std::fprintf(stderr, "no window (is there an X display? try xvfb-run -a)\n");
        return 1;
    }
    platform::ShowWindow(window);
    // Frames are counted as fast as they come, unless asked to pace as the game does.
    platform::SetVerticalSyncWanted(options.vsync);
    if (!GetDXRenderer()->Initialise(window, options.width, options.height, options.fullScreen, false)) {
        std::fprintf(stderr, "renderer did not initialise; see %s/trace.txt\n", folder.c_str());
        return 1;
    }
    PumpMessages();
    if (!options.load.empty()) return cleanUp(RunLoad(options, pack));

    ScriptedInput input;
    ReplaceInputManager(&input);
    GameManager* game = GetGameManager();
    game->SetClock(ManualClock::Counter, ManualClock::ReadFrequency);
    game->SetLevelFactory(MakeGameLevel);
    game->Initialise(window);
    game->OnIntroFinished();
    // The picture test needs only the frame it compares.
    if (!options.compare.empty()) game->SetDrawing(false);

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
    if (options.create) {
        std::printf("level %d\n", options.level);
        std::printf("create_ms %d\n", LastCreationMilliseconds());
        const VorelScene::LoadTimes& t = level->GetScene()->LastLoadTimes();
        std::printf("scene_total_ms %.2f\n", t.total);
        return cleanUp(0);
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

    if (!options.compare.empty()) {
        for (int frame = 0; frame < options.frames; ++frame) {
            effects(frame);
            session.Frame();
        }
        // Enough folded frames for every lit object to have stood still
        // long enough to be drawn into the kept picture, then one step of
        // play, so that the compared frames show the kept objects and the
        // others moving. Nothing moves between these frames, so they are
        // drawn without shadows, at a fraction of the cost: the step of play
        // then makes the shadowed picture with them.
        SetReferenceScenePasses(false);
        SceneRenderer* scenePasses = level->GetScene() ? level->GetScene()->GetSceneRenderer() : nullptr;
        if (scenePasses) scenePasses->SetShadows(false);
        for (int frame = 0; frame < FoldedSceneRenderer::kStillFrames + 2; ++frame) game->Draw();
        if (scenePasses) scenePasses->SetShadows(options.shadows);
        effects(options.frames);
        session.Frame();
        if (game->CurrentLevel() != level) return cleanUp(1);
        return cleanUp(ComparePaths(options, game, level, [&]() {
            effects(options.frames + 1);
            session.Frame();
        }));
    }

    // Steady play: every effect has had its first time before the measure.
    for (int frame = 0; frame < options.warmup; ++frame) {
        effects(frame);
        session.Frame();
        if (game->CurrentLevel() != level) {
            std::fprintf(stderr, "bench_level: level %d ended in the warm-up\n", options.level);
            return cleanUp(1);
        }
    }

    Renderer* renderer = GetRenderer();
    // Each measured frame's wall time, the particles' extra update left out:
    // the spread shows the long frames a mean hides.
    std::vector<int64_t> frameNanoseconds;
    frameNanoseconds.reserve(size_t(options.frames));
    const long allocationsBefore = allocations.load();
    const uint64_t glDrawsBefore = platform::IssuedDrawCalls(GetDXRenderer()->GetDevice());
    double wall = WallSeconds();
    double cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double particleSeconds = 0.0;
    int liveParticles = 0;
    double regionPixels = 0.0, regionCount = 0.0;
    auto foldedOf = [&]() -> const FoldedSceneRenderer* {
        return level->GetScene() ? level->GetScene()->GetSceneRenderer()->Folded() : nullptr;
    };
    const int shadowedBefore = foldedOf() ? foldedOf()->ShadowedPictureFrames() : 0;
    const int overBefore = foldedOf() ? foldedOf()->FramesOverLast() : 0;
    const long long overPixelsBefore = foldedOf() ? foldedOf()->PixelsOverLast() : 0;
    for (int frame = 0; frame < options.frames; ++frame) {
        const double frameStart = WallSeconds();
        effects(options.warmup + frame);
        session.Frame();
        frameNanoseconds.push_back(int64_t((WallSeconds() - frameStart) * 1e9));
        if (const FoldedSceneRenderer* f = foldedOf()) {
            regionCount += double(f->Regions().size());
            regionPixels += double(f->RegionPixels());
        }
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
    if (!options.picture.empty() && !WritePicture(options.picture, options.width, options.height)) {
        std::fprintf(stderr, "bench_level: cannot write %s\n", options.picture.c_str());
        return cleanUp(1);
    }
    cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu - particleSeconds;
    processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu - particleSeconds;
    const long allocated = allocations.load() - allocationsBefore;
    const uint64_t glDraws = platform::IssuedDrawCalls(GetDXRenderer()->GetDevice()) - glDrawsBefore;
    const RenderStatistics& statistics = renderer->GetStatistics();
    const double frames = options.frames;

    std::printf("level %d\n", options.level);
    std::printf("fullscreen %d\n", options.fullScreen ? 1 : 0);
    std::printf("width %d\n", options.width);
    std::printf("height %d\n", options.height);
    std::printf("shadows %d\n", options.shadows ? 1 : 0);
    std::printf("effects %d\n", options.effects ? 1 : 0);
    std::printf("warmup_frames %d\n", options.warmup);
    std::printf("renderer %s\n", level->GetScene() && level->GetScene()->GetSceneRenderer()->DrewFolded() ? "folded" : "reference");
    std::printf("create_ms %d\n", LastCreationMilliseconds());
    std::printf("fps %.1f\n", frames / wall);
    double frameMedianUs = 0.0, frameP99Us = 0.0;
    TickPercentiles(frameNanoseconds, frameMedianUs, frameP99Us);
    const int64_t longestFrame =
        frameNanoseconds.empty() ? 0 : *std::max_element(frameNanoseconds.begin(), frameNanoseconds.end());
    std::printf("frame_ms_p50 %.1f\n", frameMedianUs / 1000.0);
    std::printf("frame_ms_p99 %.1f\n", frameP99Us / 1000.0);
    std::printf("frame_ms_max %.1f\n", double(longestFrame) / 1e6);
    std::printf("frames_over_50ms %ld\n", long(std::count_if(frameNanoseconds.begin(), frameNanoseconds.end(),
                                                              [](int64_t ns) { return ns > 50'000'000; })));
    std::printf("thread_cpu_ms_per_frame %.3f\n", cpu * 1000.0 / frames);
    std::printf("process_cpu_ms_per_frame %.3f\n", processCpu * 1000.0 / frames);
    std::printf("draw_calls %d\n", statistics.drawCalls);
    std::printf("triangles %d\n", statistics.staticTriangles + statistics.dynamicTriangles);
    std::printf("allocations_per_frame %.2f\n", double(allocated) / frames);
    std::printf("live_particles %d\n", liveParticles);
    std::printf("particle_update_us_per_frame %.1f\n", particleSeconds * 1e6 / frames);
    std::printf("gl_draw_calls_per_frame %.1f\n", double(glDraws) / frames);
    // How often the folded path copied its static objects and made its kept
    // picture of them over the whole run (1 and 1: once each, at the start).
    const FoldedSceneRenderer* folded = foldedOf();
    std::printf("static_copies %d\n", folded ? folded->StaticCopies() : 0);
    std::printf("static_pictures %d\n", folded ? folded->StaticPictures() : 0);
    std::printf("kept_lit_objects %d\n", folded ? folded->KeptLitObjects() : 0);
    // With shadows: the frames drawn through the kept picture, and the
    // regions they drew again (a frame's mean count and pixels).
    std::printf("shadowed_picture_frames %d\n", folded ? folded->ShadowedPictureFrames() - shadowedBefore : 0);
    std::printf("regions_per_frame %.2f\n", regionCount / frames);
    std::printf("region_pixels_per_frame %.0f\n", regionPixels / frames);
    // The frames drawn over the last one, and the pixels they showed the
    // picture in again (a frame's mean).
    std::printf("frames_over_last %d\n", folded ? folded->FramesOverLast() - overBefore : 0);
    std::printf("pixels_over_last_per_frame %.0f\n",
                folded ? double(folded->PixelsOverLast() - overPixelsBefore) / frames : 0.0);
    std::printf("swap_interval %d\n", platform::SwapIntervalInUse());
    // The view and lights, for the peer engines to draw the same scene with
    // (bench/peers/irrlicht.cpp --camera / --look / --up / --light).
    if (const Camera* camera = level->GetScene() ? level->GetScene()->GetCamera() : nullptr) {
        const Vector3 &p = camera->Position(), l = camera->Look(), u = camera->Up();
        std::printf("camera_position %g,%g,%g\n", p.x, p.y, p.z);
        std::printf("camera_look %g,%g,%g\n", l.x, l.y, l.z);
        std::printf("camera_up %g,%g,%g\n", u.x, u.y, u.z);
    }
    if (const LightList* lights = level->GetScene() ? level->GetScene()->GetLights() : nullptr)
        for (int i = 0; i < lights->Count(); ++i)
            if (const PointLight* light = lights->Light(i)) {
                const Vector3& p = light->Position();
                std::printf("light%d %g,%g,%g,%g,%06x\n", i, p.x, p.y, p.z, light->Range(), light->Colour() & 0xFFFFFFu);
            }

    return cleanUp(0);
}
