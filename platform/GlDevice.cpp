// The OpenGL device's life: creation on a window, presentation parameters,
// scenes, present, device loss and reset, surfaces and caps, read-backs.
#include "platform/GlDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/GlDeviceInternal.h"
#include "platform/GlTexture.h"

namespace platform {

GlFunctions gl;

void GlFunctions::Load() {
    if (loaded) return;
    ActiveTexture = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glActiveTexture"));
    ClientActiveTexture = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glClientActiveTexture"));
    BlendEquation = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glBlendEquation"));
    loaded = ActiveTexture && ClientActiveTexture;
}

GlDevice::GlDevice(SDL_Window* window, SDL_GLContext context, const DeviceCaps& caps)
    : window(window), context(context), caps(caps) {
    SDL_AddEventWatch(&GlDevice::WatchWindow, this);
}

GlDevice::~GlDevice() {
    FlushPending();
    if (SDL_GL_GetCurrentContext() && gl.programs)
        for (auto& entry : glPrograms) gl.DeleteProgram(entry.second.name);
    glPrograms.clear();
    ReleaseBoundObjects();
    LoseAll();
    SDL_DelEventWatch(&GlDevice::WatchWindow, this);
    if (whiteTexture && SDL_GL_GetCurrentContext()) glDeleteTextures(1, &whiteTexture);
    if (context) SDL_GL_DeleteContext(context);
}

Result GlDevice::TestCooperativeLevel() {
    if (CannotDraw()) {
        state = Result::DeviceLost;
        return state;
    }
    // A minimise (or a lost focus in full screen) seen by the event pump
    // counts even when the window came back before anyone asked.
    if (lossSeen && state == Result::Ok) state = Result::DeviceNotReset;
    lossSeen = false;
    if (state == Result::DeviceLost) state = Result::DeviceNotReset;
    return state;
}

Result GlDevice::Reset(PresentParameters& p) {
    FlushPending();
    if (CannotDraw()) {
        state = Result::DeviceLost;
        return Result::DeviceLost;
    }
    LoseDefaultPool();
    if (!ApplyPresentation(p)) {
        state = Result::DeviceNotReset;
        return Result::Fail;
    }
    Adopt(p);
    state = Result::Ok;
    lossSeen = false;
    inScene = false;
    return Result::Ok;
}

Result GlDevice::BeginScene() {
    FlushPending();
    if (inScene) return Result::InvalidCall;
    inScene = true;
    return Result::Ok;
}

Result GlDevice::EndScene() {
    FlushPending();
    if (!inScene) return Result::InvalidCall;
    inScene = false;
    return Result::Ok;
}

Result GlDevice::Present() {
    FlushPending();
    if (CannotDraw()) state = Result::DeviceLost;
    if (state != Result::Ok) return Result::DeviceLost;
    MakeCurrent();
    SDL_GL_SwapWindow(window);
    return Result::Ok;
}

Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                               Pool pool, DeviceTexture** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    GlFormat f;
    if (width == 0 || height == 0 || !GlFormatOf(format, f) || width > caps.maxTextureWidth ||
        height > caps.maxTextureHeight)
        return Result::InvalidCall;
    if (usage & Usage::RenderTarget) return Result::NotAvailable;
    *out = new GlTexture(this, width, height, ChainLength(width, height, levels), usage, format, pool);
    return Result::Ok;
}

Result GlDevice::GetRenderTarget(DeviceSurface** out) {
    if (!out) return Result::InvalidCall;
    SurfaceDesc d{backFormat, ResourceType::Surface, Usage::RenderTarget, Pool::Default, 0,
                  multiSample,  backWidth,             backHeight};
    *out = new Surface(d);
    return Result::Ok;
}

Result GlDevice::GetDepthStencilSurface(DeviceSurface** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    if (!hasDepth) return Result::NotAvailable;
    SurfaceDesc d{depthFormat, ResourceType::Surface, Usage::DepthStencil, Pool::Default, 0,
                  multiSample,  backWidth,             backHeight};
    *out = new Surface(d);
    return Result::Ok;
}

Result GlDevice::SetRenderTarget(DeviceSurface* target, DeviceSurface*) {
    if (!target) return Result::Ok;
    auto* surface = dynamic_cast<Surface*>(target);
    if (!surface || surface->IsTextureLevel()) return Result::NotAvailable;
    return Result::Ok;
}

Result GlDevice::GetDeviceCaps(DeviceCaps* out) {
    if (!out) return Result::InvalidCall;
    *out = caps;
    return Result::Ok;
}

bool GlDevice::ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>& out) {
    if (w <= 0 || h <= 0) return false;
    FlushPending();
    MakeCurrent();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(x, dh - y - h, w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    out.resize(rows.size());
    for (int r = 0; r < h; ++r)
        std::memcpy(&out[static_cast<size_t>(r) * w], &rows[static_cast<size_t>(h - 1 - r) * w],
                    static_cast<size_t>(w) * 4);
    return true;
}

bool GlDevice::ReadStencilValues(int x, int y, int w, int h, std::vector<uint8_t>& out) {
    if (w <= 0 || h <= 0 || stencilBits == 0) return false;
    FlushPending();
    MakeCurrent();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, dh - y - h, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, rows.data());
    out.resize(rows.size());
    for (int r = 0; r < h; ++r)
        std::memcpy(&out[static_cast<size_t>(r) * w], &rows[static_cast<size_t>(h - 1 - r) * w],
                    static_cast<size_t>(w));
    return true;
}

bool GlDevice::ApplyPresentation(PresentParameters& p) {
    if (!p.windowed) {
        if (p.backBufferWidth == 0 || p.backBufferHeight == 0) return false;
        SDL_DisplayMode want{}, got{};
        want.w = static_cast<int>(p.backBufferWidth);
        want.h = static_cast<int>(p.backBufferHeight);
        int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (SDL_GetClosestDisplayMode(display, &want, &got)) SDL_SetWindowDisplayMode(window, &got);
        SDL_SetWindowSize(window, want.w, want.h);
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) return false;
        SDL_RaiseWindow(window);
    } else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window, 0);
    }
    return true;
}

int GlDevice::WatchWindow(void* self, SDL_Event* event) {
    auto* device = static_cast<GlDevice*>(self);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(device->window)) return 0;
    if (event->window.event == SDL_WINDOWEVENT_MINIMIZED ||
        (device->fullScreen && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST))
        device->lossSeen = true;
    return 0;
}

bool GlDevice::CannotDraw() const {
    Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & SDL_WINDOW_MINIMIZED) return true;
    if (fullScreen && !(flags & SDL_WINDOW_INPUT_FOCUS)) return true;
    return false;
}

void GlDevice::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
}

void GlDevice::Adopt(const PresentParameters& p) {
    MakeCurrent();
    gl.Load();
    if (gl.loaded) gl.LoadPrograms();
    caps.shaderVersion = gl.programs ? 120 : 0;
    caps.twoSidedStencil = gl.programs;
    boundProgram = 0;
    fullScreen = !p.windowed;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    backWidth = static_cast<uint32_t>(std::max(1, w));
    backHeight = static_cast<uint32_t>(std::max(1, h));
    if (fullScreen && p.backBufferWidth > 0 && p.backBufferHeight > 0) {
        // The display may not switch to that mode: the back buffer keeps
        // its size and is scaled onto the window.
        backWidth = p.backBufferWidth;
        backHeight = p.backBufferHeight;
    }
    backFormat = p.backBufferFormat == Format::Unknown ? Format::X8R8G8B8 : p.backBufferFormat;
    hasDepth = p.enableAutoDepthStencil;
    depthFormat = p.autoDepthStencilFormat;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    multiSample = (p.multiSampleType != MultiSample::None && sampleBuffers > 0) ? p.multiSampleType
                                                                                : MultiSample::None;
    if (!hasDepth) {
        depthBits = 0;
        stencilBits = 0;
    } else if (depthFormat == Format::D16 || depthFormat == Format::D24X8 || depthFormat == Format::D32) {
        stencilBits = 0;  // a format without stencil: the bits stay unused
    }
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    textureUnits = static_cast<uint32_t>(std::clamp<GLint>(units, 1, kMaxTextureStages));
    SDL_GL_SetSwapInterval(0);
    if (whiteTexture == 0) {
        const uint32_t white = 0xFFFFFFFFu;
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_DITHER);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    ResetStates(hasDepth, backWidth, backHeight);
}

bool ReadBackBuffer(GraphicsDevice* device, int x, int y, int width, int height, std::vector<uint32_t>& out) {
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->ReadPixels(x, y, width, height, out);
}

bool ReadStencil(GraphicsDevice* device, int x, int y, int width, int height, std::vector<uint8_t>& out) {
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->ReadStencilValues(x, y, width, height, out);
}

uint64_t IssuedDrawCalls(GraphicsDevice* device) {
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice ? glDevice->IssuedDraws() : 0;
}

}  // namespace platform
