// Checks the OpenGL device on a real display by reading back what it drew.
// Prints one line per check ("ok name" / "FAILED name: why") and exits
// non-zero when a check failed.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/GlDevice.h"
#include "platform/Window.h"

using namespace platform;

// What the window shows at (x, y), as the X server has it: the frame the
// last swap put there, whatever the back buffer holds since (ShownPixel.cpp).
uint32_t ShownPixel(SDL_Window* window, int x, int y);

namespace {

// Total of failed checks over the whole run. Check is the one place that raises it, and main turns
// it into the exit status at the end. Where main cannot go on at all, it returns 1 directly
// instead.
int failures = 0;

// A failed check is recorded and the run goes on, so callers must themselves stop before using a
// null window, system or device. The text for `why` is built by the caller before the call, even
// when the check passes, so a Pixel call inside it reads the device back either way.
void Check(bool ok, const char* name, const std::string& why = "") {
    if (ok) {
        std::printf("ok %s\n", name);
    } else {
        std::printf("FAILED %s: %s\n", name, why.c_str());
        ++failures;
    }
}

// Eight upper-case digits with leading zeros, so 0x20 becomes "00000020". The 16-byte buffer has
// room for these and the terminator.
std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// The device reads these 28 bytes straight from the vertex buffer, so the order and size of the
// fields must match the format code, and sizeof(Tl) is the stride given to SetStreamSource.
struct Tl {  // FVF 0x144: pre-transformed, diffuse, one coordinate pair
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// Same rule as for Tl, with 24 bytes and no rhw: these vertices still go through the transforms.
struct Lv {  // FVF 0x142: position, diffuse, one coordinate pair
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Client area of the main window. The viewport, the probe positions and the scaled picture sizes
// further down are all worked out from 320 x 240.
const int kWidth = 320;
const int kHeight = 240;

// Reads one pixel back from the back buffer, not from the window. When the read fails it returns a
// value whose low 24 bits, 0xADBEEF, match no colour the checks expect, so a failed read shows up
// as a failed colour check.
uint32_t Pixel(GraphicsDevice* d, int x, int y) {
    std::vector<uint32_t> px;
    if (!ReadBackBuffer(d, x, y, 1, 1, px)) return 0xDEADBEEF;
    return px[0];
}

// On a failed read this gives 0xEE (238), which is neither of the stencil values 255 and 1 that
// the checks wait for.
uint8_t StencilAt(GraphicsDevice* d, int x, int y) {
    std::vector<uint8_t> v;
    if (!ReadStencil(d, x, y, 1, 1, v)) return 0xEE;
    return v[0];
}

// Compares blue, green and red one byte at a time and ignores alpha, because the shift stops
// before bit 24. The tolerance holds for each channel by itself: with 2, 0x99B3CC is near
// 0x99B2CC, but 0x99B6CC is not.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// Writes a screen-space quad as two triangles in the font's vertex order.
void Quad(Tl* v, float x, float y, float w, float h, uint32_t colour) {
    // Pixel centres lie on whole coordinates for pre-transformed vertices, so the corners move by
    // half a pixel. A quad at x 10 and 8 wide runs from 9.5 to 17.5 and covers the centres 10 to
    // 17, which puts texel edges between pixels. Without the shift the edges would fall on the
    // centres and the exact checks would depend on rounding.
    Tl a{x - 0.5f, y + h - 0.5f, 0.9f, 1.0f, colour, 0.0f, 1.0f};
    Tl b{x - 0.5f, y - 0.5f, 0.9f, 1.0f, colour, 0.0f, 0.0f};
    Tl c{x + w - 0.5f, y + h - 0.5f, 0.9f, 1.0f, colour, 1.0f, 1.0f};
    Tl d{x + w - 0.5f, y - 0.5f, 0.9f, 1.0f, colour, 1.0f, 0.0f};
    // The triangles are bottom-left, top-left, bottom-right and then top-right, bottom-right,
    // top-left. Both run clockwise on the screen and share the diagonal from b to c.
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
    v[4] = c;
    v[5] = b;
}

// Overwrites the buffer from its start and draws it at once, so one buffer of six vertices serves
// any number of quads. The buffer and the vertex format stay bound afterwards; texture, blending
// and the other states are whatever the caller has set. If the lock fails nothing is drawn, and
// the caller's pixel check then finds the old colour.
void DrawQuad(GraphicsDevice* d, VertexBuffer* vb, float x, float y, float w, float h, uint32_t colour) {
    uint8_t* p = nullptr;
    if (Failed(vb->Lock(0, 0, &p, LockFlag::Discard))) return;
    Quad(reinterpret_cast<Tl*>(p), x, y, w, h, colour);
    vb->Unlock();
    d->SetStreamSource(0, vb, sizeof(Tl));
    d->SetVertexShader(0x144);
    d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
}

// Makes a 4 x 4 texture with one level, filled with a single colour. The caller owns the returned
// reference and has to release it; a failed creation gives null.
DeviceTexture* SolidTexture(GraphicsDevice* d, uint32_t argb, Pool pool = Pool::Managed) {
    DeviceTexture* t = nullptr;
    if (Failed(d->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, pool, &t))) return nullptr;
    LockedRect lr;
    t->LockRect(0, lr, nullptr, 0);
    // Rows are lr.pitch bytes apart, which may be more than the 16 bytes of four texels, so the
    // row address is worked out in bytes before the cast.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = argb;
    t->UnlockRect(0);
    return t;
}

// Returns as soon as the flag has the wanted state, and also when the time is up, without telling
// which. Each caller therefore needs a check of its own after the wait.
void WaitForFlags(SDL_Window* w, Uint32 flag, bool set) {
    // Window managers act asynchronously, and slowly on a loaded machine:
    // give them up to 30 s.
    for (int i = 0; i < 3000; ++i) {
        // SDL updates the window flags while it handles events, so without pumping them here the
        // loop would read the same old flags until it gave up.
        SDL_PumpEvents();
        bool has = (SDL_GetWindowFlags(w) & flag) != 0;
        if (has == set) return;
        SDL_Delay(10);
    }
}

// A window of the window module, shown, with a client area of width x height.
WindowHandle OpenWindow(const char* title, int width, int height, bool antialias) {
    WindowHandle window = CreateMainWindow(title, nullptr, false, antialias);
    if (!window) return nullptr;
    int x = 0, y = 0;
    // The size is set while the window is still hidden. The position in x and y is not used
    // afterwards.
    SizeWindowForBackBuffer(window, width, height, false, x, y);
    ShowWindow(window);
    return window;
}

// The SDL window behind a window of the window module, found by its title:
// the checks minimise, restore and query it the way a desktop does.
SDL_Window* SdlWindowTitled(const char* title) {
    // SDL numbers windows from 1 and gives null for an id that is not in use, so gaps do no harm.
    // The whole title is compared, which keeps "gldevice" and "gldevice-aa" apart; two windows
    // with equal titles would give the one with the lower id.
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return w;
    }
    return nullptr;
}

// Asks the device's render target for its sample count, and so tells what was granted rather than
// what was requested. On failure it answers Samples4, which no check here expects. The target's
// reference is given back before returning.
MultiSample TargetSamples(GraphicsDevice* d) {
    DeviceSurface* target = nullptr;
    if (Failed(d->GetRenderTarget(&target))) return MultiSample::Samples4;
    SurfaceDesc desc;
    target->GetDesc(desc);
    target->Release();
    return desc.multiSampleType;
}

// Where the 4 x 4 checker drawn 8 x 8 at (x0, y0) with point filtering is
// not texel-exact in the back buffer; empty when it is.
std::string CheckerMismatch(GraphicsDevice* d, int x0, int y0) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Each texel covers 2 x 2 pixels, hence the halving. Pixel (5, 2) shows texel (2, 1):
            // red 120, green 60, blue 0x20, so 0x783C20. The formula has to stay the same as the
            // one that fills the checker texture in main.
            uint32_t want = uint32_t((x / 2) * 60) << 16 | uint32_t((y / 2) * 60) << 8 | 0x20;
            uint32_t got = Pixel(d, x0 + x, y0 + y) & 0xFFFFFF;
            if (got != want)
                return "at " + std::to_string(x) + "," + std::to_string(y) + " " + Hex(got) + " want " + Hex(want);
        }
    return "";
}

// Presents and checks the window as shown: `colour` inside the rectangle
// (x, y, w, h) and black around it, one pixel in and out from each edge.
void CheckShown(GraphicsDevice* d, int windowW, int windowH, int x, int y, int w, int h,
                uint32_t colour, const char* name) {
    // The capture has to be asked for before the present it belongs to, and the picture is fetched
    // after it. The present is an immediate one, so the caller must have finished drawing its
    // frame.
    CaptureNextPresent(d);
    d->Present();
    int sw = 0, sh = 0;
    std::vector<uint32_t> shot;
    // A picture of another size than the window would make the probe positions below meaningless,
    // so it fails here and the message gives the size that came.
    if (!TakePresentedPicture(d, sw, sh, shot) || sw != windowW || sh != windowH) {
        Check(false, name, "captured " + std::to_string(sw) + "x" + std::to_string(sh));
        return;
    }
    auto at = [&](int px, int py) { return shot[size_t(py) * sw + px] & 0xFFFFFF; };
    const int cx = x + w / 2, cy = y + h / 2;
    std::string why;
    // The centre, the outermost pixel inside each edge and the first pixel beyond each edge. For a
    // picture at (80, 0) of 640 x 480, columns 80 and 719 must have the colour and columns 79 and
    // 720 must be black, so a shift or a scale wrong by one pixel is noticed.
    const struct { int px, py; bool inside; } probes[] = {
        {cx, cy, true},        {x, cy, true},          {x + w - 1, cy, true}, {cx, y, true},
        {cx, y + h - 1, true}, {x - 1, cy, false},     {x + w, cy, false},    {cx, y - 1, false},
        {cx, y + h, false},
    };
    for (const auto& p : probes) {
        // A picture that reaches the window's border has its outer probes at -1 or at the window's
        // width or height. Skipping them also keeps the index into the captured picture in range.
        if (p.px < 0 || p.py < 0 || p.px >= sw || p.py >= sh) continue;  // no bar on that side
        const uint32_t want = p.inside ? colour : 0u;
        if (at(p.px, p.py) != want)
            why += " (" + std::to_string(p.px) + "," + std::to_string(p.py) + ")=" + Hex(at(p.px, p.py));
    }
    Check(why.empty(), name, why);
}

// Uses its own window, because here the multisampling is asked for when the window is made and not
// only in the device's parameters. main calls it after its own device and window are gone and
// before SDL_Quit.
void CheckAntialiasing() {
    WindowHandle window = OpenWindow("gldevice-aa", 128, 128, true);
    Check(window != nullptr, "multisampled window", SDL_GetError());
    if (!window) return;
    WaitForFlags(SdlWindowTitled("gldevice-aa"), SDL_WINDOW_SHOWN, true);
    GraphicsSystem* system = CreateGraphicsSystem(kGraphicsSdkVersion);
    PresentParameters pp;
    pp.windowed = true;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = Format::D24S8;
    pp.multiSampleType = MultiSample::Samples2;
    GraphicsDevice* d = nullptr;
    Check(Succeeded(CreateGlDeviceOnWindow(system, window, pp, &d)) && d, "antialiased device");
    if (d) {
        // The virtual display's software renderer offers multisampled
        // visuals but resolves them to single samples, so the device's
        // own report is what can be checked here.
        Check(TargetSamples(d) == MultiSample::Samples2, "2 samples on a multisampled visual");
        // The same device goes through a reset with only the sample count changed, which shows
        // that a reset takes the new value and does not keep the one from creation.
        pp.multiSampleType = MultiSample::None;
        d->Reset(pp);
        Check(TargetSamples(d) == MultiSample::None, "no samples when none are asked for");
        d->Release();
    }
    system->Release();
    DestroyWindow(window);
}

}  // namespace

// The sections below share one device, one quad buffer and the render states, and each starts from
// what the one before left behind. Moving or removing a section can therefore change the colours,
// stencil values or states that a later one relies on.
int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("FAILED init: %s\n", SDL_GetError());
        return 1;
    }
    WindowHandle handle = OpenWindow("gldevice", kWidth, kHeight, false);
    // Two views of the same window: the device is made on the handle, while minimising, resizing
    // and flag queries go through SDL.
    SDL_Window* window = SdlWindowTitled("gldevice");
    if (!handle || !window) {
        std::printf("FAILED window: %s\n", SDL_GetError());
        return 1;
    }
    WaitForFlags(window, SDL_WINDOW_SHOWN, true);

    GraphicsSystem* system = CreateGraphicsSystem(kGraphicsSdkVersion);
    Check(system != nullptr, "system");
    if (!system) return 1;

    DisplayMode mode;
    // The run needs a display of exactly this mode. The full-screen check near the end relies on
    // it too, as its bars are worked out for 1280 x 1024.
    Check(Succeeded(system->GetAdapterDisplayMode(0, &mode)) && mode.width == 1280 && mode.height == 1024 &&
              mode.format == Format::X8R8G8B8,
          "display mode", std::to_string(mode.width) + "x" + std::to_string(mode.height));
    Check(Succeeded(system->CheckDepthStencilMatch(0, DeviceType::Hal, mode.format, mode.format, Format::D24S8)),
          "D24S8 available on a 24/8 visual");
    Check(Succeeded(system->CheckDepthStencilMatch(0, DeviceType::Hal, mode.format, mode.format, Format::D16)),
          "D16 available");

    // Used again for the later resets and copied for the full-screen and fixed-size ones, so it
    // must stay as it is here. No back buffer size is given, and the viewport check below expects
    // the client area's size in its place.
    PresentParameters pp;
    pp.backBufferFormat = mode.format;
    pp.swapEffect = SwapEffect::Discard;
    pp.windowed = true;
    pp.enableAutoDepthStencil = true;
    pp.autoDepthStencilFormat = Format::D24S8;
    // The window was opened without antialiasing, so this request cannot be met. The device must
    // still be created and must then report no samples.
    pp.multiSampleType = MultiSample::Samples2;
    GraphicsDevice* d = nullptr;
    Result created = CreateGlDeviceOnWindow(system, handle, pp, &d);
    Check(Succeeded(created) && d, "device created", Hex(ResultCode(created)));
    if (!d) return 1;

    Check(TargetSamples(d) == MultiSample::None, "single-sampled visual: no samples");
    DeviceCaps caps;
    Check(Succeeded(d->GetDeviceCaps(&caps)) && (caps.textureCaps & TextureCap::NonPow2Conditional) &&
              (caps.textureCaps & TextureCap::Pow2) && (caps.textureCaps & TextureCap::MipMap) &&
              !(caps.textureCaps & TextureCap::SquareOnly) && caps.maxTextureWidth >= 1024,
          "capabilities", std::to_string(caps.maxTextureWidth));
    Check(d->TestCooperativeLevel() == Result::Ok, "usable after creation");
    Viewport vp;
    d->GetViewport(&vp);
    Check(vp.width == uint32_t(kWidth) && vp.height == uint32_t(kHeight), "viewport is the client area");

    // Clear.
    d->Clear(ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil, 0xFF336699u, 1.0f, 0);
    // This colour is the background that many later checks look for as "not drawn on". The same
    // clear sets the depth to 1.0 and the stencil to 0, where the triangle and stencil sections
    // start from.
    uint32_t cleared = Pixel(d, 5, 5);
    Check((cleared & 0xFFFFFF) == 0x336699, "clear colour", Hex(cleared));

    VertexBuffer* vb = nullptr;
    // Room for one quad of 6 x 28 = 168 bytes. It is in the default pool, so the first device
    // reset drops its contents; a later check depends on that, which is why the reference is kept
    // until the end.
    d->CreateVertexBuffer(6 * sizeof(Tl), Usage::WriteOnly | Usage::Dynamic, 0, Pool::Default, &vb);

    // A textured pre-transformed quad lands on exact pixels, texel by texel.
    DeviceTexture* checker = nullptr;
    d->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &checker);
    {
        LockedRect lr;
        checker->LockRect(0, lr, nullptr, 0);
        // Red grows with x and green with y, so every texel differs and a flipped, swapped or
        // shifted picture cannot pass. Texel (3, 1) is 0xB43C20. The managed pool matters as well:
        // this texture is drawn again after resets without being filled anew.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
                    0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60) << 8 | 0x20;
        checker->UnlockRect(0);
    }
    d->BeginScene();
    // With the depth test off the quads leave the depth buffer at its cleared 1.0, which the
    // triangle section needs later.
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::CullMode, Cull::None);
    d->SetTexture(0, checker);
    d->SetTextureStageState(0, StageState::ColorOp, StageOp::SelectArg1);
    d->SetTextureStageState(0, StageState::ColorArg1, StageArg::Texture);
    d->SetTextureStageState(0, StageState::MinFilter, TexFilter::Point);
    d->SetTextureStageState(0, StageState::MagFilter, TexFilter::Point);
    DrawQuad(d, vb, 10, 20, 8, 8, 0xFFFFFFFFu);
    const std::string why = CheckerMismatch(d, 10, 20);
    Check(why.empty(), "pre-transformed quad texel-exact", why);
    // The quad covers columns 10 to 17 and rows 20 to 27, so these four pixels are its direct
    // neighbours on the left, right, top and bottom.
    Check((Pixel(d, 9, 20) & 0xFFFFFF) == 0x336699 && (Pixel(d, 18, 20) & 0xFFFFFF) == 0x336699 &&
              (Pixel(d, 10, 19) & 0xFFFFFF) == 0x336699 && (Pixel(d, 10, 28) & 0xFFFFFF) == 0x336699,
          "quad covers nothing outside its rectangle");

    // Modulate and modulate 2x of texture and diffuse.
    DeviceTexture* grey = SolidTexture(d, 0xFF606060u);
    d->SetTexture(0, grey);
    d->SetTextureStageState(0, StageState::ColorArg1, StageArg::Texture);
    d->SetTextureStageState(0, StageState::ColorArg2, StageArg::Diffuse);
    d->SetTextureStageState(0, StageState::ColorOp, StageOp::Modulate);
    DrawQuad(d, vb, 40, 20, 8, 8, 0xFF808080u);
    d->SetTextureStageState(0, StageState::ColorOp, StageOp::Modulate2x);
    DrawQuad(d, vb, 60, 20, 8, 8, 0xFF808080u);
    // 0x60 times 0x80 is 96 * 128 / 255, about 48 or 0x30, and twice that is 0x60. The tolerance
    // of 2 leaves room for rounding in the device.
    uint32_t mod = Pixel(d, 44, 24), mod2 = Pixel(d, 64, 24);
    Check(Near(mod, 0x303030, 2), "modulate", Hex(mod));
    Check(Near(mod2, 0x606060, 2), "modulate 2x doubles", Hex(mod2));

    // An unbound stage passes the diffuse colour through modulate.
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, StageState::ColorOp, StageOp::Modulate);
    DrawQuad(d, vb, 80, 20, 8, 8, 0xFF4080C0u);
    uint32_t plain = Pixel(d, 84, 24);
    Check(Near(plain, 0x4080C0, 1), "no texture: diffuse", Hex(plain));

    // Alpha blending with the font's factors.
    d->SetRenderState(RenderState::AlphaBlendEnable, 1);
    d->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    d->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    // Both colour and alpha now come from the vertex alone, so the quad's alpha of 0x80 is the
    // blend factor, about 0.5.
    d->SetTextureStageState(0, StageState::ColorOp, StageOp::SelectArg2);
    d->SetTextureStageState(0, StageState::AlphaOp, StageOp::SelectArg2);
    d->SetTextureStageState(0, StageState::AlphaArg2, StageArg::Diffuse);
    DrawQuad(d, vb, 100, 20, 8, 8, 0x80FFFFFFu);
    uint32_t blended = Pixel(d, 104, 24);
    // 0.5 * white + 0.5 * 0x336699
    Check(Near(blended, 0x99B2CC, 2), "alpha blend", Hex(blended));
    d->SetRenderState(RenderState::AlphaBlendEnable, 0);

    // The font atlas format: A4R4G4B4 texels, alpha tested and blended.
    {
        DeviceTexture* atlas = nullptr;
        d->CreateTexture(2, 2, 1, 0, Format::A4R4G4B4, Pool::Managed, &atlas);
        LockedRect lr;
        atlas->LockRect(0, lr, nullptr, 0);
        auto* row0 = static_cast<uint16_t*>(lr.bits);
        // The second row is found through the pitch, since two 16-bit texels fill only 4 bytes and
        // a row may be padded.
        auto* row1 = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + lr.pitch);
        row0[0] = row0[1] = 0xFFFF;  // opaque white
        row1[0] = row1[1] = 0x0000;  // transparent: fails the alpha test
        atlas->UnlockRect(0);
        d->SetTexture(0, atlas);
        d->SetRenderState(RenderState::AlphaBlendEnable, 1);
        d->SetRenderState(RenderState::AlphaTestEnable, 1);
        // The lower row has alpha 0, which is under 8, so its pixels are dropped; the upper row
        // has 255 and passes.
        d->SetRenderState(RenderState::AlphaRef, 0x08);
        d->SetRenderState(RenderState::AlphaFunc, Cmp::GreaterEqual);
        d->SetTextureStageState(0, StageState::ColorOp, StageOp::Modulate);
        d->SetTextureStageState(0, StageState::ColorArg1, StageArg::Texture);
        d->SetTextureStageState(0, StageState::ColorArg2, StageArg::Diffuse);
        d->SetTextureStageState(0, StageState::AlphaOp, StageOp::Modulate);
        d->SetTextureStageState(0, StageState::AlphaArg1, StageArg::Texture);
        d->SetTextureStageState(0, StageState::AlphaArg2, StageArg::Diffuse);
        DrawQuad(d, vb, 140, 20, 4, 4, 0xFFFFFF00u);  // yellow text colour
        // The 2 x 2 atlas is spread over 4 x 4 pixels, so rows 20 and 21 show its upper row and
        // rows 22 and 23 its lower one. White times yellow gives 0xFFFF00 above, and the
        // background stays below.
        uint32_t top = Pixel(d, 141, 21), bottom = Pixel(d, 141, 23);
        Check((top & 0xFFFFFF) == 0xFFFF00 && (bottom & 0xFFFFFF) == 0x336699,
              "A4R4G4B4 texels modulated, transparent ones dropped", Hex(top) + " " + Hex(bottom));
        // Later sections draw with plain vertex colours, so blending and the alpha test must be
        // off again, and the texture is unbound before its reference goes.
        d->SetRenderState(RenderState::AlphaBlendEnable, 0);
        d->SetRenderState(RenderState::AlphaTestEnable, 0);
        d->SetTexture(0, nullptr);
        atlas->Release();
    }

    // Mip levels: minified with a mip filter the smaller level shows; without one, level 0.
    {
        DeviceTexture* mipped = nullptr;
        // Zero levels asks for the whole chain: 8, 4, 2 and 1 texels wide, four levels for the
        // four colours below.
        d->CreateTexture(8, 8, 0, 0, Format::A8R8G8B8, Pool::Managed, &mipped);
        const uint32_t levelColour[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        for (uint32_t level = 0; level < mipped->GetLevelCount(); ++level) {
            // Each level has its own size and pitch, so both are asked for anew on every round;
            // using level 0's size would write past the smaller levels.
            SurfaceDesc desc;
            mipped->GetLevelDesc(level, desc);
            LockedRect lr;
            mipped->LockRect(level, lr, nullptr, 0);
            for (uint32_t y = 0; y < desc.height; ++y)
                for (uint32_t x = 0; x < desc.width; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = levelColour[level];
            mipped->UnlockRect(level);
        }
        d->SetTexture(0, mipped);
        d->SetTextureStageState(0, StageState::ColorOp, StageOp::SelectArg1);
        d->SetTextureStageState(0, StageState::AlphaOp, StageOp::SelectArg1);
        d->SetTextureStageState(0, StageState::MipFilter, TexFilter::Point);
        DrawQuad(d, vb, 160, 20, 4, 4, 0xFFFFFFFFu);  // 8 texels onto 4 pixels: level 1
        d->SetTextureStageState(0, StageState::MipFilter, TexFilter::None);
        DrawQuad(d, vb, 170, 20, 4, 4, 0xFFFFFFFFu);
        uint32_t withMip = Pixel(d, 161, 21), withoutMip = Pixel(d, 171, 21);
        Check((withMip & 0xFFFFFF) == 0x00FF00 && (withoutMip & 0xFFFFFF) == 0xFF0000, "mip levels uploaded and chosen",
              Hex(withMip) + " " + Hex(withoutMip));
        d->SetTexture(0, nullptr);
        mipped->Release();
        // The sections that follow show the vertex colour with no texture bound, so the stage goes
        // back to the diffuse argument.
        d->SetTextureStageState(0, StageState::ColorOp, StageOp::SelectArg2);
        d->SetTextureStageState(0, StageState::ColorArg2, StageArg::Diffuse);
    }

    // Stencil: wrapping decrement and increment.
    d->SetRenderState(RenderState::StencilEnable, 1);
    d->SetRenderState(RenderState::StencilFunc, Cmp::Always);
    d->SetRenderState(RenderState::StencilPass, StencilOp::Decr);
    // Only the stencil may change in the next three draws. The background has to survive them, for
    // the check on colour writes and for the masked draw after it.
    d->SetRenderState(RenderState::ColorWriteEnable, 0);
    DrawQuad(d, vb, 120, 20, 8, 8, 0xFFFF0000u);
    uint8_t afterDecr = StencilAt(d, 124, 24);
    Check(afterDecr == 255, "stencil decrement wraps 0 -> 255", std::to_string(afterDecr));
    d->SetRenderState(RenderState::StencilPass, StencilOp::Incr);
    DrawQuad(d, vb, 120, 20, 8, 8, 0xFFFF0000u);
    DrawQuad(d, vb, 120, 20, 8, 8, 0xFFFF0000u);
    uint8_t afterIncr = StencilAt(d, 124, 24);
    Check(afterIncr == 1, "stencil increment wraps 255 -> 0 -> 1", std::to_string(afterIncr));
    Check((Pixel(d, 124, 24) & 0xFFFFFF) == 0x336699, "colour writes off leave the target");
    d->SetRenderState(RenderState::ColorWriteEnable, 15);
    // Draw only where the stencil equals 1.
    d->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    // The stencil is 1 just where the three draws went, columns 120 to 127 and rows 20 to 27. The
    // larger quad starts at (116, 16), so it turns (124, 24) green, while (117, 17), where the
    // stencil is still 0, keeps the background.
    d->SetRenderState(RenderState::StencilFunc, Cmp::Equal);
    d->SetRenderState(RenderState::StencilRef, 1);
    d->SetTextureStageState(0, StageState::AlphaOp, StageOp::SelectArg1);
    DrawQuad(d, vb, 116, 16, 16, 16, 0xFF00FF00u);
    Check((Pixel(d, 124, 24) & 0xFFFFFF) == 0x00FF00 && (Pixel(d, 117, 17) & 0xFFFFFF) == 0x336699,
          "stencil equal test masks the draw");
    d->SetRenderState(RenderState::StencilEnable, 0);

    // The scissor test: a draw and a clear change only the rectangle's
    // pixels (x 150-159, y 20-29), and nothing once the test is off again.
    d->SetScissorRect(SurfaceRect{150, 20, 160, 30});
    d->SetRenderState(RenderState::ScissorTestEnable, 1);
    DrawQuad(d, vb, 140, 10, 40, 40, 0xFFFF00FFu);
    // Right and bottom of the rectangle are exclusive: 159 and 29 are painted, 160 and 30 are not.
    // The side probes use row 25 because the earlier atlas and mip quads left their colours in
    // rows 20 to 23.
    Check((Pixel(d, 150, 20) & 0xFFFFFF) == 0xFF00FF && (Pixel(d, 159, 29) & 0xFFFFFF) == 0xFF00FF &&
              (Pixel(d, 149, 25) & 0xFFFFFF) == 0x336699 && (Pixel(d, 160, 25) & 0xFFFFFF) == 0x336699 &&
              (Pixel(d, 155, 19) & 0xFFFFFF) == 0x336699 && (Pixel(d, 155, 30) & 0xFFFFFF) == 0x336699,
          "scissored draw stays in the rectangle",
          Hex(Pixel(d, 150, 20)) + " " + Hex(Pixel(d, 149, 25)) + " " + Hex(Pixel(d, 155, 30)));
    // A smaller rectangle inside the magenta area, covering pixels 152 and 153 across, so its
    // neighbours 151 and 154 must still be magenta.
    d->SetScissorRect(SurfaceRect{152, 22, 154, 24});
    d->Clear(ClearFlag::Target, 0xFF102030u, 1.0f, 0);
    Check((Pixel(d, 152, 22) & 0xFFFFFF) == 0x102030 && (Pixel(d, 154, 22) & 0xFFFFFF) == 0xFF00FF &&
              (Pixel(d, 151, 23) & 0xFFFFFF) == 0xFF00FF,
          "scissored clear stays in the rectangle", Hex(Pixel(d, 152, 22)) + " " + Hex(Pixel(d, 154, 22)));
    d->SetRenderState(RenderState::ScissorTestEnable, 0);
    DrawQuad(d, vb, 140, 10, 40, 40, 0xFF00FFFFu);
    Check((Pixel(d, 141, 11) & 0xFFFFFF) == 0x00FFFF, "scissor test off: the whole quad",
          Hex(Pixel(d, 141, 11)));
    // Wipes all the quads drawn so far. It comes after the scissor test is off; with it on, only
    // the small rectangle would be cleared.
    d->Clear(ClearFlag::Target, 0xFF336699u, 1.0f, 0);

    // Transformed geometry: perspective projection of the renderer's kind,
    // clockwise front faces, depth test.
    {
        const float nearZ = 0.05f, farZ = 500.0f;
        // Row-vector layout: element 11 copies z into w, and elements 10 and 14 map depth 0.05 to
        // 0 and 500 to 1. Element 5 is 1.5 * 320 / 240 = 2, so equal lengths in x and y come out
        // equal in pixels. Depths lie close together near 1: about 0.988 at z 4, 0.990 at z 5 and
        // 0.994 at z 8.
        float proj[16] = {0};
        proj[0] = 1.5f;
        proj[5] = 1.5f * kWidth / kHeight;
        proj[10] = farZ / (farZ - nearZ);
        proj[11] = 1.0f;
        proj[14] = -nearZ * farZ / (farZ - nearZ);
        d->SetTransform(TransformType::Projection, proj);
        VertexBuffer* tri = nullptr;
        d->CreateVertexBuffer(9 * sizeof(Lv), Usage::WriteOnly, 0x142, Pool::Managed, &tri);
        uint8_t* p = nullptr;
        tri->Lock(0, 0, &p, 0);
        Lv* v = reinterpret_cast<Lv*>(p);
        // Clockwise seen from the camera (x right, y up, z forward): top, right, bottom-left.
        v[0] = Lv{0.0f, 1.0f, 5.0f, 0xFFFF0000u, 0, 0};
        v[1] = Lv{1.0f, -1.0f, 5.0f, 0xFFFF0000u, 0, 0};
        v[2] = Lv{-1.0f, -1.0f, 5.0f, 0xFFFF0000u, 0, 0};
        // The same triangle nearer, counter-clockwise, in blue.
        v[3] = Lv{0.0f, 1.0f, 4.0f, 0xFF0000FFu, 0, 0};
        v[4] = Lv{-1.0f, -1.0f, 4.0f, 0xFF0000FFu, 0, 0};
        v[5] = Lv{1.0f, -1.0f, 4.0f, 0xFF0000FFu, 0, 0};
        // A far green one drawn last.
        v[6] = Lv{0.0f, 1.0f, 8.0f, 0xFF00FF00u, 0, 0};
        v[7] = Lv{2.0f, -1.0f, 8.0f, 0xFF00FF00u, 0, 0};
        v[8] = Lv{-2.0f, -1.0f, 8.0f, 0xFF00FF00u, 0, 0};
        tri->Unlock();
        d->SetRenderState(RenderState::ZEnable, ZBuffer::True);
        d->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
        d->SetRenderState(RenderState::CullMode, Cull::CCW);
        d->SetTextureStageState(0, StageState::ColorOp, StageOp::SelectArg2);
        d->SetTextureStageState(0, StageState::ColorArg2, StageArg::Diffuse);
        d->SetStreamSource(0, tri, sizeof(Lv));
        d->SetVertexShader(0x142);
        d->DrawPrimitive(PrimitiveType::TriangleList, 0, 3);
        // Ten rows below the centre lies inside all three triangles. The red one, for example,
        // reaches from row 72 to row 168. The colour found there thus depends on culling and depth
        // alone: blue is culled, and green, though drawn last, is behind red.
        uint32_t centre = Pixel(d, kWidth / 2, kHeight / 2 + 10);
        Check((centre & 0xFFFFFF) == 0xFF0000, "CCW culls the counter-clockwise face; depth keeps the nearer red",
              Hex(centre));
        // With culling off the nearer blue face wins.
        d->SetRenderState(RenderState::CullMode, Cull::None);
        // Starts at vertex 3 and draws one triangle, the blue one. At z 4 it passes the depth test
        // against the red at z 5.
        d->DrawPrimitive(PrimitiveType::TriangleList, 3, 1);
        centre = Pixel(d, kWidth / 2, kHeight / 2 + 10);
        Check((centre & 0xFFFFFF) == 0x0000FF, "no culling draws the other face", Hex(centre));
        d->SetRenderState(RenderState::CullMode, Cull::CCW);

        // Clip-space geometry (identity transforms): depth 0..1 as the
        // device's depth, and nothing in front of the near plane.
        {
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            d->SetTransform(TransformType::Projection, identity);
            VertexBuffer* flat = nullptr;
            d->CreateVertexBuffer(6 * sizeof(Lv), Usage::WriteOnly, 0x142, Pool::Managed, &flat);
            // Refills the buffer with a rectangle over the whole viewport at one depth. With
            // identity matrices w is 1, so z is the depth itself. Both triangles run clockwise,
            // because culling is on again at this point.
            auto fill = [&](float z, uint32_t colour) {
                uint8_t* q = nullptr;
                flat->Lock(0, 0, &q, 0);
                Lv* t = reinterpret_cast<Lv*>(q);
                t[0] = Lv{-1.0f, -1.0f, z, colour, 0, 0};
                t[1] = Lv{-1.0f, 1.0f, z, colour, 0, 0};
                t[2] = Lv{1.0f, -1.0f, z, colour, 0, 0};
                t[3] = Lv{1.0f, -1.0f, z, colour, 0, 0};
                t[4] = Lv{-1.0f, 1.0f, z, colour, 0, 0};
                t[5] = Lv{1.0f, 1.0f, z, colour, 0, 0};
                flat->Unlock();
            };
            d->SetStreamSource(0, flat, sizeof(Lv));
            d->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
            // The depth is cleared to 0.4 and not 1.0, so the white draw at 0.3 passes only if
            // clip depth is taken as it is. The green one at 0.5 fails against 0.4 and equally
            // against the 0.3 written by the white draw.
            d->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 0.4f, 0);
            fill(0.3f, 0xFFFFFFFFu);
            d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
            uint32_t nearer = Pixel(d, 50, 50);
            fill(0.5f, 0xFF00FF00u);
            d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
            uint32_t behind = Pixel(d, 50, 50);
            d->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f, 0);
            // Depth was just cleared to 1.0 and -0.2 would pass the test against that, so a black
            // pixel here means the rectangle was clipped.
            fill(-0.2f, 0xFFFFFFFFu);
            d->DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
            uint32_t clipped = Pixel(d, 50, 50);
            Check((nearer & 0xFFFFFF) == 0xFFFFFF && (behind & 0xFFFFFF) == 0xFFFFFF,
                  "clip depth 0.3 passes a 0.4 depth buffer, 0.5 does not", Hex(nearer) + " " + Hex(behind));
            Check((clipped & 0xFFFFFF) == 0, "negative depth is clipped", Hex(clipped));
            // The wireframe draw below uses the triangle buffer and the perspective matrix again.
            // Binding the other buffer first also means `flat` is no longer in use when it is
            // released.
            d->SetStreamSource(0, tri, sizeof(Lv));
            flat->Release();
            d->SetTransform(TransformType::Projection, proj);
        }

        // Wireframe fill leaves the interior untouched.
        d->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f, 0);
        d->SetRenderState(RenderState::FillMode, Fill::Wireframe);
        // Draws just the red triangle. Its edges are far from the probed pixel, which therefore
        // must keep the black of the clear.
        d->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
        d->SetRenderState(RenderState::FillMode, Fill::Solid);
        uint32_t inside = Pixel(d, kWidth / 2, kHeight / 2 + 10);
        Check((inside & 0xFFFFFF) == 0, "wireframe draws no interior", Hex(inside));
        d->SetStreamSource(0, nullptr, 0);
        tri->Release();
    }
    d->EndScene();
    // Read before the present, to compare with the same pixel after it.
    const uint32_t beforePresent = Pixel(d, kWidth / 2, kHeight / 2 + 10);
    Check(!d->BackBufferKept(), "nothing is kept before the first present");
    Check(d->Present() == Result::Ok, "present");
    // Mesa's software rasteriser under X11 copies the back buffer out at a
    // present and leaves it as it was: the device says so, and it is so.
    Check(d->BackBufferKept(), "the software rasteriser keeps the back buffer across a present");
    Check(Pixel(d, kWidth / 2, kHeight / 2 + 10) == beforePresent, "the kept back buffer holds the last frame",
          Hex(Pixel(d, kWidth / 2, kHeight / 2 + 10)) + " " + Hex(beforePresent));

    // A present that leaves its swap: the software rasteriser draws the
    // frame while the caller goes on, and the window shows it at the next
    // frame's first clear or draw, or when asked, never later and never
    // with the next frame's pixels.
    {
        // A whole frame of one colour, so a single pixel in the middle tells which frame the
        // window or the back buffer holds.
        auto frame = [&](uint32_t colour) {
            d->BeginScene();
            d->Clear(ClearFlag::Target, colour, 1.0f, 0);
            d->EndScene();
        };
        const int sx = kWidth / 2, sy = kHeight / 2;
        frame(0xFFFF0000u);
        Check(d->Present() == Result::Ok && ShownPixel(window, sx, sy) == 0xFF0000, "a present shows the frame",
              Hex(ShownPixel(window, sx, sy)));
        frame(0xFF00FF00u);
        Check(d->PresentLater() == Result::Ok, "present later");
        // This has to come before any Pixel call, since a read-back makes the device show the
        // waiting frame. The window still has the red frame while green is waiting.
        Check(ShownPixel(window, sx, sy) == 0xFF0000, "a late present leaves the swap",
              Hex(ShownPixel(window, sx, sy)));
        Check(d->BackBufferKept() && (Pixel(d, sx, sy) & 0xFFFFFF) == 0x00FF00,
              "after a late present the kept back buffer holds its frame", Hex(Pixel(d, sx, sy)));
        Check(ShownPixel(window, sx, sy) == 0x00FF00, "a read-back shows the frame left first",
              Hex(ShownPixel(window, sx, sy)));
        frame(0xFF0000FFu);
        d->PresentLater();
        d->BeginScene();
        Check(ShownPixel(window, sx, sy) == 0x00FF00, "a scene's beginning does not show it yet",
              Hex(ShownPixel(window, sx, sy)));
        // Blue is waiting when this clear to yellow begins. The window must then show blue: red or
        // green would be an old frame, and yellow would mean the clear came before the swap.
        d->Clear(ClearFlag::Target, 0xFFFFFF00u, 1.0f, 0);
        Check(ShownPixel(window, sx, sy) == 0x0000FF, "the next clear shows the frame before it clears",
              Hex(ShownPixel(window, sx, sy)));
        d->EndScene();
        d->PresentLater();
        d->ShowPresented();
        Check(ShownPixel(window, sx, sy) == 0xFFFF00, "ShowPresented shows the frame left",
              Hex(ShownPixel(window, sx, sy)));
        d->ShowPresented();
        Check(ShownPixel(window, sx, sy) == 0xFFFF00, "a second ShowPresented swaps nothing",
              Hex(ShownPixel(window, sx, sy)));
    }

    // Device loss: minimised -> lost; restored -> needs reset; reset -> usable.
    SDL_MinimizeWindow(window);
    WaitForFlags(window, SDL_WINDOW_MINIMIZED, true);
    Result whileMin = d->TestCooperativeLevel();
    Check(whileMin == Result::DeviceLost, "minimised: lost", Hex(ResultCode(whileMin)));
    Check(d->Present() == Result::DeviceLost, "present while lost");
    Check(d->Reset(pp) == Result::DeviceLost, "no reset while lost");
    SDL_RestoreWindow(window);
    WaitForFlags(window, SDL_WINDOW_MINIMIZED, false);
    Result back = d->TestCooperativeLevel();
    Check(back == Result::DeviceNotReset, "restored: needs reset", Hex(ResultCode(back)));
    // Asking must not use the state up: the second call gives the same answer as the first, and
    // only a successful reset changes it.
    Check(d->TestCooperativeLevel() == Result::DeviceNotReset, "needs reset until reset");
    Result reset = d->Reset(pp);
    Check(reset == Result::Ok && d->TestCooperativeLevel() == Result::Ok, "reset: usable", Hex(ResultCode(reset)));
    Check(!d->BackBufferKept(), "a reset keeps nothing");

    // A minimise that nobody saw while it lasted still asks for a reset.
    SDL_MinimizeWindow(window);
    // No device call is made between minimising and restoring, so the device has to notice the
    // change without having been asked during it.
    WaitForFlags(window, SDL_WINDOW_MINIMIZED, true);
    SDL_RestoreWindow(window);
    WaitForFlags(window, SDL_WINDOW_MINIMIZED, false);
    Result unseen = d->TestCooperativeLevel();
    Check(unseen == Result::DeviceNotReset, "minimise between two tests: needs reset", Hex(ResultCode(unseen)));
    Check(d->Reset(pp) == Result::Ok && d->TestCooperativeLevel() == Result::Ok, "second reset: usable");

    uint8_t* lost = nullptr;
    // The buffer object is still held and may be called, but its contents went with the reset and
    // a lock reports that.
    Check(vb->Lock(0, 0, &lost, 0) == Result::DeviceLost, "default-pool buffer dropped by reset");
    uint32_t state = 0;
    d->GetRenderState(RenderState::CullMode, &state);
    Check(state == Cull::CCW, "defaults after reset");

    // The managed texture survives the reset and draws as before.
    VertexBuffer* vb2 = nullptr;
    // Takes the place of the dropped quad buffer for drawing after the reset.
    d->CreateVertexBuffer(6 * sizeof(Tl), Usage::WriteOnly | Usage::Dynamic, 0, Pool::Default, &vb2);
    d->BeginScene();
    d->Clear(ClearFlag::Target | ClearFlag::ZBuffer, 0xFF000000u, 1.0f, 0);
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetTexture(0, checker);
    d->SetTextureStageState(0, StageState::ColorOp, StageOp::SelectArg1);
    DrawQuad(d, vb2, 10, 20, 8, 8, 0xFFFFFFFFu);
    // The last pixel of the quad, which shows texel (3, 3): 0xB4B420. The texture has not been
    // filled again since before the resets.
    uint32_t survived = Pixel(d, 17, 27) & 0xFFFFFF;
    Check(survived == (uint32_t(3 * 60) << 16 | uint32_t(3 * 60) << 8 | 0x20), "managed texture survives reset",
          Hex(survived));

    // A viewport confines clears.
    Viewport half{0, 0, uint32_t(kWidth), uint32_t(kHeight / 2), 0.0f, 1.0f};
    d->SetViewport(half);
    d->Clear(ClearFlag::Target, 0xFFFFFFFFu, 1.0f, 0);
    Check((Pixel(d, 5, 5) & 0xFFFFFF) == 0xFFFFFF && (Pixel(d, 5, kHeight - 5) & 0xFFFFFF) == 0,
          "clear stays in the viewport");
    d->EndScene();
    d->Present();

    // One pixel wider than the back buffer, so it must be refused and not cut to fit.
    Check(d->SetViewport(Viewport{0, 0, uint32_t(kWidth) + 1, uint32_t(kHeight), 0.0f, 1.0f}) == Result::InvalidCall,
          "viewport outside the back buffer refused");

    // Full screen: a real full-screen window; the back buffer keeps its size.
    vb2->Release();
    vb2 = nullptr;
    // A copy, so that `pp` still describes the window for the way back. Only the mode, the size
    // and the present interval differ.
    PresentParameters full = pp;
    full.windowed = false;
    full.backBufferWidth = 640;
    full.backBufferHeight = 480;
    full.fullScreenPresentationInterval = PresentInterval::Immediate;
    Result toFull = d->Reset(full);
    WaitForFlags(window, SDL_WINDOW_FULLSCREEN, true);
    Check(toFull == Result::Ok && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN), "full screen",
          Hex(ResultCode(toFull)));
    // The next checks want the window in front, and focus may arrive later than the full-screen
    // flag.
    WaitForFlags(window, SDL_WINDOW_INPUT_FOCUS, true);
    d->GetViewport(&vp);
    Check(vp.width == 640 && vp.height == 480, "full-screen back buffer size",
          std::to_string(vp.width) + "x" + std::to_string(vp.height));
    Result fullLevel = d->TestCooperativeLevel();
    Check(fullLevel == Result::Ok, "full screen in front: usable", Hex(ResultCode(fullLevel)));
    d->BeginScene();
    d->Clear(ClearFlag::Target, 0xFF20A040u, 1.0f, 0);
    uint32_t fullPixel = Pixel(d, 320, 240);  // read-backs stay in back-buffer pixels
    Check((fullPixel & 0xFFFFFF) == 0x20A040, "full-screen clear", Hex(fullPixel));
    d->EndScene();
    // The display keeps its 1280 x 1024 mode: the 640 x 480 picture is shown
    // twice its size between two black bars of 32 rows.
    CheckShown(d, 1280, 1024, 0, 32, 1280, 960, 0x20A040, "full screen at the desktop's size");
    Result toWindow = d->Reset(pp);
    WaitForFlags(window, SDL_WINDOW_FULLSCREEN, false);
    Check(toWindow == Result::Ok && !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN), "back to a window");

    // A window resized to another shape shows the picture scaled, with bars
    // beside it. A back buffer of its own size keeps that size.
    PresentParameters sized = pp;
    // Gives the size explicitly, unlike `pp`. The back buffer must then stay 320 x 240 when the
    // window changes its size.
    sized.backBufferWidth = kWidth;
    sized.backBufferHeight = kHeight;
    Check(d->Reset(sized) == Result::Ok, "windowed back buffer of its own size");
    // The picture can grow by 800 / 320 = 2.5 across but only by 480 / 240 = 2 down. The smaller
    // factor counts: 640 x 480, with (800 - 640) / 2 = 80 black columns on each side.
    SDL_SetWindowSize(window, 800, 480);
    for (int i = 0; i < 3000; ++i) {
        int w = 0, h = 0;
        SDL_PumpEvents();
        // Waits for the size that is really drawn to, since the request alone does not mean the
        // window has changed. If it never does, the loop ends after about 30 s and the capture
        // below fails on its size.
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (w == 800 && h == 480) break;
        SDL_Delay(10);
    }
    d->BeginScene();
    d->Clear(ClearFlag::Target, 0xFFC08010u, 1.0f, 0);
    d->EndScene();
    CheckShown(d, 800, 480, 80, 0, 640, 480, 0xC08010, "resized window letterboxed");
    // Drawn offscreen for the scaled window, the back buffer holds what it
    // holds drawn in place: the checker quad is texel-exact there too.
    VertexBuffer* vb3 = nullptr;
    d->CreateVertexBuffer(6 * sizeof(Tl), Usage::WriteOnly | Usage::Dynamic, 0, Pool::Default, &vb3);
    d->BeginScene();
    d->Clear(ClearFlag::Target, 0xFF336699u, 1.0f, 0);
    // Resets have come in between, so every state this quad needs is set again and none is taken
    // from the first checker test.
    d->SetRenderState(RenderState::ZEnable, 0);
    d->SetRenderState(RenderState::CullMode, Cull::None);
    d->SetTexture(0, checker);
    d->SetTextureStageState(0, StageState::ColorOp, StageOp::SelectArg1);
    d->SetTextureStageState(0, StageState::ColorArg1, StageArg::Texture);
    d->SetTextureStageState(0, StageState::MinFilter, TexFilter::Point);
    d->SetTextureStageState(0, StageState::MagFilter, TexFilter::Point);
    DrawQuad(d, vb3, 10, 20, 8, 8, 0xFFFFFFFFu);
    const std::string scaledWhy = CheckerMismatch(d, 10, 20);
    Check(scaledWhy.empty(), "scaled window: quad texel-exact in the back buffer", scaledWhy);
    d->EndScene();
    d->SetStreamSource(0, nullptr, 0);
    vb3->Release();

    // Nothing stays bound when the buffers and textures are released. They go before the device,
    // the device before the system, and the window last. The old quad buffer still needs its
    // release although a reset dropped its contents.
    d->SetTexture(0, nullptr);
    d->SetStreamSource(0, nullptr, 0);
    vb->Release();
    checker->Release();
    grey->Release();
    d->Release();
    system->Release();
    DestroyWindow(handle);
    CheckAntialiasing();
    SDL_Quit();
    std::printf("%d failed\n", failures);
    // Any number of failures gives 1; the count itself is only printed.
    return failures == 0 ? 0 : 1;
}
