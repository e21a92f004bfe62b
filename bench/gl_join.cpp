// The OpenGL device joins triangle-list draws that share their states into
// one GL draw. This check draws the same frame twice on a real (virtual)
// display, once with the draws back to back (joined) and once with a state
// that draws nothing (the fog colour; fog is off) changed between every two
// draws (so each draw is its own GL draw), and compares the read-back
// pixels and stencil. The frame mixes what the game's passes do: order-
// dependent alpha blending, depth tests, stencil increments and decrements,
// two textures, a texture rewritten between draws, transformed and
// pre-transformed vertices, and vertex buffers rewritten after a draw.
// Prints "name value" lines; pixels_differing and stencil_differing are 0
// when the joined picture is the same.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/bench_gl_join
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/GlDevice.h"
#include "platform/GraphicsDevice.h"
#include "platform/Window.h"

using namespace platform;

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;

struct Tl {  // pre-transformed, diffuse, one coordinate pair
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
constexpr uint32_t kTlFormat = 0x144;

struct Lv {  // untransformed, diffuse, one coordinate pair
    float x, y, z;
    uint32_t colour;
    float u, v;
};
constexpr uint32_t kLvFormat = 0x142;

uint32_t seed = 1;
float Random(float lo, float hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * float((seed >> 8) & 0xFFFF) / 65535.0f;
}

void Fill(DeviceTexture* t, uint32_t base) {
    LockedRect lr;
    if (Failed(t->LockRect(0, lr, nullptr, 0))) return;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
                base ^ (uint32_t(x * 29) << 16 | uint32_t(y * 31) << 8);
    t->UnlockRect(0);
}

DeviceTexture* MakeTexture(GraphicsDevice* d, uint32_t base) {
    DeviceTexture* t = nullptr;
    d->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, &t);
    Fill(t, base);
    return t;
}

// One frame; between = true changes the fog colour between every two draws.
void DrawFrame(GraphicsDevice* d, VertexBuffer* tl, VertexBuffer* lv, DeviceTexture* a, DeviceTexture* b,
               bool between) {
    seed = 7;
    uint32_t fog = 0;
    auto separate = [&] {
        if (between) d->SetRenderState(RenderState::FogColor, ++fog);
    };
    d->Clear(ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil, 0xFF202830u, 1.0f, 0);
    d->BeginScene();
    d->SetRenderState(RenderState::CullMode, Cull::None);
    d->SetRenderState(RenderState::ZEnable, ZBuffer::True);
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    d->SetTextureStageState(0, StageState::ColorOp, StageOp::Modulate);
    d->SetTextureStageState(0, StageState::ColorArg1, StageArg::Texture);
    d->SetTextureStageState(0, StageState::ColorArg2, StageArg::Diffuse);

    // Pre-transformed triangles in slices of one buffer, blended in order.
    for (int pass = 0; pass < 2; ++pass) {
        d->SetTexture(0, pass ? b : a);
        uint8_t* p = nullptr;
        tl->Lock(0, 0, &p, LockFlag::Discard);
        auto* v = reinterpret_cast<Tl*>(p);
        for (int i = 0; i < 300; ++i)
            v[i] = Tl{Random(0, kWidth), Random(0, kHeight), Random(0.1f, 0.9f), 1.0f,
                      0x80000000u | (seed & 0xFFFFFF), Random(0, 1), Random(0, 1)};
        tl->Unlock();
        d->SetStreamSource(0, tl, sizeof(Tl));
        d->SetVertexShader(kTlFormat);
        for (int k = 0; k < 100; k += 5) {
            d->DrawPrimitive(PrimitiveType::TriangleList, uint32_t(k * 3), 5);
            separate();
        }
        // The texture is rewritten between two draws that would join.
        if (pass == 0) Fill(a, 0xFF40C080u);
    }

    // Transformed triangles counting into the stencil from both sides.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1};
    d->SetTransform(TransformType::World, identity);
    d->SetTransform(TransformType::View, identity);
    d->SetTransform(TransformType::Projection, projection);
    d->SetRenderState(RenderState::StencilEnable, 1);
    d->SetRenderState(RenderState::StencilFunc, Cmp::Always);
    d->SetRenderState(RenderState::ZWriteEnable, 0);
    for (int side = 0; side < 2; ++side) {
        d->SetRenderState(RenderState::CullMode, side ? Cull::CW : Cull::CCW);
        d->SetRenderState(RenderState::StencilPass, side ? StencilOp::DecrSat : StencilOp::IncrSat);
        uint8_t* p = nullptr;
        lv->Lock(0, 0, &p, LockFlag::Discard);
        auto* v = reinterpret_cast<Lv*>(p);
        for (int i = 0; i < 600; ++i)
            v[i] = Lv{Random(-1, 1), Random(-1, 1), Random(0.2f, 0.8f), 0xC0000000u | (seed & 0xFFFFFF),
                      Random(0, 2), Random(0, 2)};
        lv->Unlock();
        d->SetStreamSource(0, lv, sizeof(Lv));
        d->SetVertexShader(kLvFormat);
        for (int k = 0; k < 200; k += 10) {
            d->DrawPrimitive(PrimitiveType::TriangleList, uint32_t(k * 3), 10);
            separate();
        }
    }
    // A lit pass through the stencil, additive.
    d->SetRenderState(RenderState::CullMode, Cull::None);
    d->SetRenderState(RenderState::StencilFunc, Cmp::Equal);
    d->SetRenderState(RenderState::StencilRef, 0);
    d->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    d->SetRenderState(RenderState::SrcBlend, Blend::One);
    d->SetRenderState(RenderState::DestBlend, Blend::One);
    for (int k = 0; k < 200; k += 20) {
        d->DrawPrimitive(PrimitiveType::TriangleList, uint32_t(k * 3), 20);
        separate();
    }
    d->SetRenderState(RenderState::StencilEnable, 0);
    d->SetRenderState(RenderState::ZWriteEnable, 1);
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);
    d->EndScene();
}

}  // namespace

int main() {
    WindowHandle window = CreateMainWindow("gl join", nullptr, false, false);
    if (window) {
        int x = 0, y = 0;
        SizeWindowForBackBuffer(window, kWidth, kHeight, false, x, y);
        ShowWindow(window);
    }
    GraphicsSystem* system = window ? CreateGraphicsSystem(kGraphicsSdkVersion) : nullptr;
    if (!system) {
        std::fprintf(stderr, "bench_gl_join: no window or graphics system (is there an X display?)\n");
        return 1;
    }
    DisplayMode mode;
    system->GetAdapterDisplayMode(0, &mode);
    PresentParameters pp;
    pp.backBufferFormat = mode.format;
    pp.swapEffect = SwapEffect::Discard;
    pp.windowed = true;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = Format::D24S8;
    GraphicsDevice* d = nullptr;
    if (Failed(CreateGlDeviceOnWindow(system, window, pp, &d)) || !d) {
        std::fprintf(stderr, "bench_gl_join: no device\n");
        return 1;
    }
    VertexBuffer* tl = nullptr;
    VertexBuffer* lv = nullptr;
    d->CreateVertexBuffer(300 * sizeof(Tl), Usage::WriteOnly | Usage::Dynamic, kTlFormat, Pool::Default, &tl);
    d->CreateVertexBuffer(600 * sizeof(Lv), Usage::WriteOnly | Usage::Dynamic, kLvFormat, Pool::Default, &lv);

    std::vector<uint32_t> pixels[2];
    std::vector<uint8_t> stencil[2];
    uint64_t draws[2];
    for (int run = 0; run < 2; ++run) {
        DeviceTexture* a = MakeTexture(d, 0xFFC04020u);
        DeviceTexture* b = MakeTexture(d, 0x80208040u);
        const uint64_t before = IssuedDrawCalls(d);
        DrawFrame(d, tl, lv, a, b, run == 1);
        ReadBackBuffer(d, 0, 0, kWidth, kHeight, pixels[run]);
        ReadStencil(d, 0, 0, kWidth, kHeight, stencil[run]);
        draws[run] = IssuedDrawCalls(d) - before;
        d->Present();
        a->Release();
        b->Release();
    }
    int differing = 0, stencilDiffering = 0, lit = 0;
    for (size_t i = 0; i < pixels[0].size() && i < pixels[1].size(); ++i) {
        differing += pixels[0][i] != pixels[1][i];
        lit += (pixels[0][i] & 0xFFFFFF) != 0x202830;
    }
    for (size_t i = 0; i < stencil[0].size() && i < stencil[1].size(); ++i) stencilDiffering += stencil[0][i] != stencil[1][i];
    std::printf("pixels %zu\n", pixels[0].size());
    std::printf("pixels_drawn %d\n", lit);
    std::printf("pixels_differing %d\n", differing);
    std::printf("stencil_differing %d\n", stencilDiffering);
    std::printf("gl_draws_joined %llu\n", static_cast<unsigned long long>(draws[0]));
    std::printf("gl_draws_separate %llu\n", static_cast<unsigned long long>(draws[1]));
    tl->Release();
    lv->Release();
    d->Release();
    DestroyWindow(window);
    return differing == 0 && stencilDiffering == 0 ? 0 : 1;
}
