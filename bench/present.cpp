// Presentation benchmark: what showing the picture scaled costs on the
// OpenGL device, frame by frame, with nothing else drawn (a clear and a
// Present). It asserts nothing and prints one "name value" pair per line.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_present [--frames K] [--rounds R]
//
// Three set-ups on one window, taken in turn for R rounds (default 5) of K
// frames (default 200), so a loaded machine weighs on each alike:
//   same:    a 1024 x 768 back buffer in a 1024 x 768 window (drawn in place);
//   scaled:  a 1024 x 768 back buffer in a 1280 x 960 window (drawn at its own
//            size offscreen, scaled onto the window at Present);
//   large:   a 1280 x 960 back buffer in the 1280 x 960 window (what drawing
//            the picture at the window's size would clear and show).
// Printed per set-up: the medians over the rounds of wall_ms_per_frame and
// process_cpu_ms_per_frame (with Mesa's threads), and scaled_extra_ms, the
// scaled set-up's wall time over the same-size one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/GlDevice.h"
#include "platform/GraphicsDevice.h"
#include "platform/Window.h"

using namespace platform;

namespace {

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Setup {
    const char* name;
    int windowWidth, windowHeight;
    uint32_t backWidth, backHeight;
    std::vector<double> wall, cpu;
};

// Waits (pumping the window's events) until the window's client area has the size.
bool WaitForSize(WindowHandle window, int width, int height) {
    for (int i = 0; i < 500; ++i) {
        bench::PumpMessages();
        Rect client;
        if (GetClientRect(window, client) && client.Width() == width && client.Height() == height) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 200, rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--frames") frames = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    WindowHandle window = CreateMainWindow("Hollowmarch present bench", "HollowmarchBench", false, false);
    if (!window) {
        std::fprintf(stderr, "no window (is there an X display? try xvfb-run -a)\n");
        return 1;
    }
    ShowWindow(window);
    GraphicsSystem* system = CreateGraphicsSystem(kGraphicsSdkVersion);
    PresentParameters p;
    p.windowed = true;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = Format::D24S8;
    p.backBufferWidth = 1024;
    p.backBufferHeight = 768;
    int x = 0, y = 0;
    SizeWindowForBackBuffer(window, 1024, 768, false, x, y);
    WaitForSize(window, 1024, 768);
    GraphicsDevice* device = nullptr;
    if (!system || Failed(CreateGlDeviceOnWindow(system, window, p, &device)) || !device) {
        std::fprintf(stderr, "no OpenGL device\n");
        return 1;
    }
    std::vector<Setup> setups = {{"same", 1024, 768, 1024, 768, {}, {}},
                                 {"scaled", 1280, 960, 1024, 768, {}, {}},
                                 {"large", 1280, 960, 1280, 960, {}, {}}};
    for (int round = 0; round < rounds; ++round) {
        for (Setup& s : setups) {
            // The window's size first, then the back buffer for it.
            SizeWindowForBackBuffer(window, s.windowWidth, s.windowHeight, false, x, y);
            if (!WaitForSize(window, s.windowWidth, s.windowHeight)) {
                std::fprintf(stderr, "the window did not become %dx%d\n", s.windowWidth, s.windowHeight);
                return 1;
            }
            p.backBufferWidth = s.backWidth;
            p.backBufferHeight = s.backHeight;
            if (Failed(device->Reset(p))) {
                std::fprintf(stderr, "reset failed\n");
                return 1;
            }
            auto frame = [&](uint32_t colour) {
                device->Clear(ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil, colour, 1.0f, 0);
                device->BeginScene();
                device->EndScene();
                device->Present();
            };
            for (int i = 0; i < 10; ++i) frame(0xFF204060u);  // warm up
            const double wall0 = bench::WallSeconds();
            const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            for (int i = 0; i < frames; ++i) frame(0xFF000000u | uint32_t(i * 0x010203));
            s.wall.push_back((bench::WallSeconds() - wall0) * 1000.0 / frames);
            s.cpu.push_back((CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) * 1000.0 / frames);
        }
    }
    std::printf("frames %d\n", frames);
    std::printf("rounds %d\n", rounds);
    for (const Setup& s : setups) {
        std::printf("%s_wall_ms_per_frame %.3f\n", s.name, Median(s.wall));
        std::printf("%s_process_cpu_ms_per_frame %.3f\n", s.name, Median(s.cpu));
    }
    std::printf("scaled_extra_ms %.3f\n", Median(setups[1].wall) - Median(setups[0].wall));
    device->Release();
    system->Release();
    DestroyWindow(window);
    return 0;
}
