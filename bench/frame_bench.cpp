// Frame benchmark: the real renderer on the OpenGL device, in a window.
// Needs an X display: run as `xvfb-run -a build/bin/bench_frame_bench`.
// Prints frames per second, processor milliseconds per frame (the game's
// thread, and the whole process with the software rasteriser's threads),
// heap allocations per frame and draw calls for five workloads; it asserts
// nothing. The last two draw the front-end menu as the game does (its
// sprites, texts and the hand pointer through GameManager::Draw) with the
// pictures of the asset pack in build/game; without the pack they are
// skipped.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameManager.h"
#include "game/MenuManager.h"
#include "game/OverlayManager.h"
#include "platform/MessageLoop.h"
#include "platform/Timing.h"
#include "platform/Window.h"
#include "render/RenderView.h"
#include "render/VorelDXRenderer.h"
#include "render/VorelViewDXSolid.h"
#include "scene/LightList.h"
#include "scene/MeshObject.h"
#include "scene/SceneObject.h"


namespace {

using bench::CpuSeconds;
using bench::PumpMessages;
using bench::WallSeconds;
using bench::allocations;

// A 24-bit BMP of one colour with a border, for the overlay pictures.
void WriteBmp(const char* path, int w, int h, uint32_t rgb) {
    const int rowBytes = (w * 3 + 3) & ~3;
    const int dataBytes = rowBytes * h;
    std::vector<uint8_t> file(54 + static_cast<size_t>(dataBytes), 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    file[26] = 1;
    file[28] = 24;
    put32(34, static_cast<uint32_t>(dataBytes));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) ? 0xFFFFFF : rgb;
            uint8_t* p = &file[54 + static_cast<size_t>(y * rowBytes + x * 3)];
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        }
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
}

// wholeFrame: drawFrame begins, ends and presents the frame itself.
void Run(const char* label, int frames, const std::function<void(int)>& drawFrame, bool wholeFrame = false) {
    Renderer* renderer = GetRenderer();
    // One frame to warm caches and create the classes' buffers.
    if (wholeFrame) {
        drawFrame(0);
    } else if (renderer->BeginFrame()) {
        drawFrame(0);
        renderer->EndFrame();
        renderer->PresentFrame();
    }
    long allocationsBefore = allocations.load();
    double wall = WallSeconds();
    double cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    int drawn = 0;
    int drawCalls = 0;
    for (int i = 0; i < frames; ++i) {
        PumpMessages();
        if (wholeFrame) {
            drawFrame(i);
            drawCalls = renderer->GetStatistics().drawCalls;
            ++drawn;
            continue;
        }
        if (!renderer->BeginFrame()) continue;
        drawFrame(i);
        drawCalls = renderer->GetStatistics().drawCalls;
        renderer->EndFrame();
        renderer->PresentFrame();
        ++drawn;
    }
    wall = WallSeconds() - wall;
    cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu;
    long allocated = allocations.load() - allocationsBefore;
    if (drawn == 0) drawn = 1;
    std::printf("%-42s %7.1f fps %7.3f CPU ms/frame (%7.3f with GL threads) %5.2f allocs/frame %d draws\n",
                label, drawn / wall, cpu * 1000.0 / drawn, processCpu * 1000.0 / drawn,
                static_cast<double>(allocated) / drawn, drawCalls);
}

std::unique_ptr<MeshObject> MakeGrid(int faces) {
    // A bumpy sheet of quads, smooth-shaded, facing the camera (-z).
    const int columns = 50;
    const int rows = (faces / 2 + columns - 1) / columns;
    std::vector<Vector3> vertices;
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            vertices.push_back({(c - columns / 2) * 0.1f, (r - rows / 2) * 0.1f,
                                5.0f + 0.05f * static_cast<float>((r * 7 + c * 3) % 5)});
    std::vector<int> indices;
    for (int r = 0; r < rows && static_cast<int>(indices.size()) < faces * 3; ++r)
        for (int c = 0; c < columns && static_cast<int>(indices.size()) < faces * 3; ++c) {
            int b = r * (columns + 1) + c;
            int up = b + columns + 1;
            indices.insert(indices.end(), {b, up, b + 1});
            if (static_cast<int>(indices.size()) < faces * 3) indices.insert(indices.end(), {b + 1, up, up + 1});
        }
    auto mesh = std::make_unique<MeshObject>(static_cast<int>(vertices.size()),
                                             static_cast<int>(indices.size() / 3), vertices.data(),
                                             indices.data(), true);
    mesh->colour = 0xFFC0C0C0;
    return mesh;
}

}  // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("hm-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "Data");
    std::filesystem::current_path(folder);
    InitTrace();

    platform::WindowHandle window = platform::CreateMainWindow("Hollowmarch bench", "HollowmarchBench", false, false);
    if (window == nullptr) {
        std::fprintf(stderr, "no window (is there an X display? try xvfb-run -a)\n");
        return 1;
    }
    platform::ShowWindow(window);
    SetStaticPoolSize(3);
    VorelDXRenderer* renderer = GetDXRenderer();
    if (!renderer->Initialise(window, 1024, 768, false, false)) {
        std::fprintf(stderr, "renderer did not initialise; see %s/trace.txt\n", folder.c_str());
        return 1;
    }
    PumpMessages();
    std::printf("frame benchmark, 1024 x 768 windowed, OpenGL device\n");

    // (a) The intro: two full-height pictures fading in.
    {
        WriteBmp("Data/introscreen1.bmp", 512, 512, 0x3060A0);
        WriteBmp("Data/introscreen2.bmp", 512, 512, 0xA06030);
        OverlayManager overlay;
        overlay.SetScreenSize(1024, 768);
        int a = overlay.CreateSprite(-0.01f, -0.01f, 0.5f, 1.01f, "Data\\introscreen1.bmp");
        int b = overlay.CreateSprite(0.4995f, -0.01f, 1.01f, 1.01f, "Data\\introscreen2.bmp");
        Run("(a) intro overlay, 2 sprites", 300, [&](int frame) {
            uint32_t alpha = static_cast<uint32_t>(frame % 256);
            overlay.GetSprite(a)->SetColour(alpha << 24 | 0xFFFFFF);
            overlay.GetSprite(b)->SetColour(alpha << 24 | 0xFFFFFF);
            overlay.DrawSprites(-1);
        });
    }

    // (b) 3 000 triangles through the dynamic solid view, 4 point lights.
    {
        auto mesh = MakeGrid(3000);
        LightList lights;
        lights.SetAmbient(0x00303030);
        const uint32_t colours[4] = {0x00FF4040, 0x0040FF40, 0x004040FF, 0x00FFFFFF};
        for (int i = 0; i < 4; ++i) {
            auto* light = new PointLight(Vector3(-2.0f + 1.3f * i, 1.0f - 0.5f * i, 2.0f));
            light->SetRange(8.0f);
            light->SetColour(colours[i]);
            lights.Add(light);
        }
        VorelViewDXSolid* view = new VorelViewDXSolid();
        view->SetLights(&lights);
        mesh->SetView(0, view);
        std::printf("    mesh: %d triangles, %d vertices\n", mesh->FaceCount(), mesh->VertexCount());
        Run("(b) 3 000 lit triangles, VorelViewDXSolid", 300, [&](int) {
            renderer->SetStageColorOp(0, TextureOp::SelectArg2);
            renderer->SetStageTexture(0, nullptr);
            mesh->RefreshView(0);
            view->Flush();
        });
    }

    // (c) 200 strings of 40 characters through the renderer's font.
    {
        char line[41];
        for (int i = 0; i < 40; ++i) line[i] = static_cast<char>('A' + (i * 7) % 58);
        line[40] = '\0';
        Run("(c) 200 text strings of 40 characters", 200, [&](int) {
            for (int i = 0; i < 200; ++i)
                renderer->DrawText(5 + (i % 4) * 250, 5 + (i / 4) * 15, line, 0xFFFFFFFF);
        });
    }

    // (d), (e) The front-end menu with the asset pack's pictures and sounds,
    // reached through links so that the traces stay in the temporary folder.
    std::error_code linkError;
    const std::filesystem::path pack = HM_GAME_DIR;
    std::filesystem::remove_all(folder / "Data", linkError);
    std::filesystem::create_directory_symlink(pack / "Data", folder / "Data", linkError);
    if (!linkError) std::filesystem::create_directory_symlink(pack / "Sounds", folder / "Sounds", linkError);
    if (linkError || !std::filesystem::exists(folder / "Data" / "intro1.jpg")) {
        std::printf("(d), (e) skipped: no asset pack in %s\n", pack.c_str());
    } else {
        // Windowed, so that the pointer comes from OnMouse.
        GetSettings()->SetFullScreen(false);
        GameManager* game = GetGameManager();
        game->OnMouse(700.0f, 150.0f, 0, 0);
        game->Initialise(window);
        game->OnIntroFinished();
        // The hand pointer wanders over the picture, as a resting hand would not.
        auto moveHand = [&](int frame) {
            game->OnMouse(600.0f + static_cast<float>(frame % 200), 150.0f + static_cast<float>(frame % 100), 0, 0);
        };
        GetMenuManager()->UpdateMenu(0.02f);
        Run("(d) main menu page, GameManager::Draw", 300, [&](int frame) {
            moveHand(frame);
            GetMenuManager()->UpdateMenu(0.0f);
            game->Draw();
        }, true);

        // Main row 2 opens the high-score page: five names and scores, each
        // drawn six times for its outline.
        game->OnMouse(0.15f * 1024.0f, 0.55f * 768.0f, 0, 0);
        GetMenuManager()->UpdateMenu(0.5f);
        game->OnMouse(0.15f * 1024.0f, 0.55f * 768.0f, 1, 0);
        GetMenuManager()->UpdateMenu(0.02f);
        game->OnMouse(700.0f, 150.0f, 0, 0);
        if (GetMenuManager()->Page() != MenuManager::kHighScoresPage)
            std::printf("(e) the high-score page did not open\n");
        Run("(e) high-score page, 60 outlined texts", 300, [&](int frame) {
            moveHand(frame);
            GetMenuManager()->UpdateMenu(0.0f);
            game->Draw();
        }, true);
    }

    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
