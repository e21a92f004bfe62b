// The OpenGL device's life: creation on a window, presentation parameters,
// scenes, present, device loss and reset, surfaces and caps, read-backs.
#include "platform/GlDevice.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/GlDeviceInternal.h"
#include "platform/GlTexture.h"
#include "platform/WindowRecord.h"

namespace platform {

// Carries the GL device from its first adoption of a window to its release. Reset shapes the
// window through ApplyPresentation, then Adopt reads the context and sets sizes, caps and GL
// defaults. BeginScene picks the window or an offscreen picture through ChooseTarget, and
// presenting composes that picture with its black bars before the swap. `state` gates drawing and
// `offscreen` says where pixels lie. `swapLeft` marks a composed frame not yet swapped, so queued
// draws are flushed and that frame shown before the buffers are read or composed again.
GlFunctions gl;

namespace {

// Read when Adopt chooses the interval, so a change does nothing until a device is next made or
// reset.
bool verticalSyncWanted = true;
int swapIntervalInUse = 0;

// Adaptive sync first (SDL answers -1 where the driver lacks it), then
// plain sync; a driver with neither swaps at once.
void ChooseSwapInterval() {
    swapIntervalInUse = 0;
    if (verticalSyncWanted) {
        for (int interval : {-1, 1})
            if (SDL_GL_SetSwapInterval(interval) == 0) {
                swapIntervalInUse = interval;
                return;
            }
    }
    // Set explicitly because an interval chosen by an earlier Adopt would otherwise stay in force
    // on the context.
    SDL_GL_SetSwapInterval(0);
}

}  // namespace

void SetVerticalSyncWanted(bool wanted) { verticalSyncWanted = wanted; }
int SwapIntervalInUse() { return swapIntervalInUse; }

// Needs a current context, which Adopt provides. `gl` is shared by the whole process, so a
// successful load is not repeated; if either multitexture entry is missing, `loaded` stays false
// and the next Adopt tries again.
void GlFunctions::Load() {
    if (loaded) return;
    ActiveTexture = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glActiveTexture"));
    ClientActiveTexture = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glClientActiveTexture"));
    BlendEquation = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glBlendEquation"));
    loaded = ActiveTexture && ClientActiveTexture;
    // Casts the looked-up address to the entry's own pointer type and says whether it was found.
    // The && chain below stops at the first missing name, so `framebuffers` is true only when the
    // full set can be called.
    auto find = [](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(SDL_GL_GetProcAddress(name));
        return entry != nullptr;
    };
    // Looked up by the core names; a driver without framebuffer objects
    // draws scaled pictures straight into the window instead.
    framebuffers = SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") &&
                   find(GenFramebuffers, "glGenFramebuffers") && find(DeleteFramebuffers, "glDeleteFramebuffers") &&
                   find(BindFramebuffer, "glBindFramebuffer") &&
                   find(CheckFramebufferStatus, "glCheckFramebufferStatus") &&
                   find(FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
                   find(GenRenderbuffers, "glGenRenderbuffers") && find(DeleteRenderbuffers, "glDeleteRenderbuffers") &&
                   find(BindRenderbuffer, "glBindRenderbuffer") &&
                   find(RenderbufferStorage, "glRenderbufferStorage") && find(BlitFramebuffer, "glBlitFramebuffer");
}

// Takes over the context, which the destructor deletes. No GL state is set in this body; that is
// Adopt's work.
GlDevice::GlDevice(SDL_Window* window, SDL_GLContext context, const DeviceCaps& caps)
    : window(window), windowId(SDL_GetWindowID(window)), context(context), caps(caps) {
    SDL_AddEventWatch(&GlDevice::WatchWindow, this);
}

GlDevice::~GlDevice() {
    FlushPending();
    swapLeft = false;  // the window may be gone: nobody sees that frame
    if (SDL_GL_GetCurrentContext() && gl.programs)
        for (auto& entry : glPrograms) gl.DeleteProgram(entry.second.name);
    glPrograms.clear();
    ReleaseBoundObjects();
    LoseAll();
    // The watch holds a raw pointer to this object. Left registered, it would be called on a
    // destroyed device at the next window event.
    SDL_DelEventWatch(&GlDevice::WatchWindow, this);
    // Framebuffer objects belong to one context and are not shared, so they are deleted only while
    // this device's own context is current.
    if (SDL_GL_GetCurrentContext() == context) DeletePictureFramebuffer();
    if (whiteTexture && SDL_GL_GetCurrentContext()) glDeleteTextures(1, &whiteTexture);
    // Last, because the GL deletes above need a living context.
    if (context) SDL_GL_DeleteContext(context);
}

// Moves the loss state along. Ok becomes DeviceLost while the window cannot be drawn to, and the
// first call that finds it drawable again turns that into DeviceNotReset. Nothing here leads back
// to Ok: that takes a successful Reset.
Result GlDevice::TestCooperativeLevel() {
    if (CannotDraw()) {
        state = Result::DeviceLost;
        return state;
    }
    // A minimise (or a lost focus in full screen) seen by the event pump
    // counts even when the window came back before anyone asked.
    if (lossSeen && state == Result::Ok) state = Result::DeviceNotReset;
    // Cleared whatever the state was: a device already lost or waiting for a reset has nothing
    // more to learn from the event.
    lossSeen = false;
    if (state == Result::DeviceLost) state = Result::DeviceNotReset;
    return state;
}

Result GlDevice::Reset(PresentParameters& p) {
    // Queued draws and a frame left by PresentLater belong to the old presentation, so both are
    // dealt with before the window or the sizes change.
    FlushPending();
    ShowPresented();
    if (CannotDraw()) {
        state = Result::DeviceLost;
        return Result::DeviceLost;
    }
    // Happens before the window is changed, so default-pool objects are gone even when
    // ApplyPresentation then fails. The device stays DeviceNotReset and Reset can be called again.
    LoseDefaultPool();
    if (!ApplyPresentation(p)) {
        state = Result::DeviceNotReset;
        return Result::Fail;
    }
    Adopt(p);
    state = Result::Ok;
    // Forgets window events seen so far, including any raised by entering or leaving full screen
    // just above; otherwise the next TestCooperativeLevel would ask for another reset.
    lossSeen = false;
    inScene = false;
    return Result::Ok;
}

Result GlDevice::BeginScene() {
    FlushPending();
    if (inScene) return Result::InvalidCall;
    inScene = true;
    // A lost device still opens its scene and answers Ok, but GL is left alone. The caller learns
    // of the loss from Present or TestCooperativeLevel.
    if (state == Result::Ok) {
        MakeCurrent();
        ChooseTarget();
    }
    return Result::Ok;
}

Result GlDevice::EndScene() {
    FlushPending();
    if (!inScene) return Result::InvalidCall;
    inScene = false;
    return Result::Ok;
}

Result GlDevice::Present() { return PresentNowOrLater(false); }

Result GlDevice::PresentLater() { return PresentNowOrLater(swapsLater); }

Result GlDevice::PresentNowOrLater(bool later) {
    FlushPending();
    // Swaps a frame still left from an earlier PresentLater, so at most one is ever outstanding
    // and frames appear in order.
    ShowPresented();
    if (CannotDraw()) state = Result::DeviceLost;
    // DeviceNotReset is answered as DeviceLost too, so callers tell the two apart with
    // TestCooperativeLevel.
    if (state != Result::Ok) return Result::DeviceLost;
    MakeCurrent();
    ComposeWindow();
    if (later) {
        // llvmpipe's flush hands the frame to its threads and returns; its
        // swap would wait for them here.
        glFlush();
        swapLeft = true;
    } else {
        SDL_GL_SwapWindow(window);
    }
    // ComposeWindow left the window's buffer bound. The picture is bound again so that later draws
    // and read-backs reach it.
    if (offscreen && gl.framebuffers) gl.BindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer);
    // A swap does not touch the offscreen picture, so its pixels survive. Drawn in place, they
    // survive only where the swap itself keeps the back buffer.
    keptSincePresent = offscreen || swapKeepsBackBuffer;
    SDL_GL_GetDrawableSize(window, &keptDrawableWidth, &keptDrawableHeight);
    return Result::Ok;
}

void GlDevice::Flush() {
    FlushPending();
    if (state != Result::Ok) return;
    MakeCurrent();
    glFlush();
}

void GlDevice::ShowPresented() {
    if (!swapLeft) return;
    // Cleared before the window check, so a frame whose window is gone is dropped and not tried
    // again.
    swapLeft = false;
    // The window may have been destroyed since (the game quits from a tick):
    // SDL knows its windows by number.
    if (SDL_GetWindowFromID(windowId) != window) return;
    MakeCurrent();
    SDL_GL_SwapWindow(window);
}

// Says whether the last presented frame can still be drawn over. A changed drawable size answers
// false, because the picture's rectangle, or even the buffer it is drawn into, may then differ.
bool GlDevice::BackBufferKept() const {
    if (!keptSincePresent || state != Result::Ok || CannotDraw()) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return w == keptDrawableWidth && h == keptDrawableHeight;
}

// Decides where the frame is drawn, from the window's size at this moment. It may switch between
// window and offscreen picture from one frame to the next, so it runs at each scene start and also
// in Clear, which can come earlier.
void GlDevice::ChooseTarget() {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    dw = std::max(1, dw);
    dh = std::max(1, dh);
    const bool scaled = uint32_t(dw) != backWidth || uint32_t(dh) != backHeight;
    // The framebuffer is asked for last, so it is built only when needed. A 640x480 back buffer in
    // a 1280x960 window goes offscreen; in a 640x480 window it is drawn directly.
    const bool wantOffscreen = scaled && multiSample == MultiSample::None && EnsurePictureFramebuffer();
    // Also binds when leaving offscreen drawing, to return to buffer 0. When neither applies, the
    // window is already the target.
    if (gl.framebuffers && (wantOffscreen || offscreen))
        gl.BindFramebuffer(GL_FRAMEBUFFER, wantOffscreen ? pictureFramebuffer : 0);
    offscreen = wantOffscreen;
    targetWidth = offscreen ? int(backWidth) : dw;
    targetHeight = offscreen ? int(backHeight) : dh;
    // Offscreen the picture fills its own buffer and the letterbox waits until ComposeWindow. In
    // place, the letterbox is applied to the drawing itself, so the viewport must be set after
    // this.
    shown = offscreen ? ShownRect{0, 0, int(backWidth), int(backHeight)}
                      : LetterboxRect(int(backWidth), int(backHeight), dw, dh);
    ApplyViewport();
}

bool GlDevice::EnsurePictureFramebuffer() {
    // A failed build is remembered, so an unsupported driver is not asked again at each scene and
    // clear.
    if (!gl.framebuffers || pictureFramebufferFailed) return false;
    if (pictureFramebuffer && pictureWidth == backWidth && pictureHeight == backHeight) return true;
    DeletePictureFramebuffer();
    gl.GenFramebuffers(1, &pictureFramebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, pictureFramebuffer);
    gl.GenRenderbuffers(1, &pictureColour);
    gl.BindRenderbuffer(GL_RENDERBUFFER, pictureColour);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(backWidth), GLsizei(backHeight));
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pictureColour);
    if (hasDepth) {
        // Depth and stencil as the window's own buffer has them.
        gl.GenRenderbuffers(1, &pictureDepth);
        gl.BindRenderbuffer(GL_RENDERBUFFER, pictureDepth);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(backWidth), GLsizei(backHeight));
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, pictureDepth);
        // The format packs depth and stencil together, so one renderbuffer serves both attachment
        // points.
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, pictureDepth);
    }
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves the window bound on success as well; ChooseTarget binds the picture once it has the
    // answer.
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        DeletePictureFramebuffer();
        pictureFramebufferFailed = true;
        return false;
    }
    pictureWidth = backWidth;
    pictureHeight = backHeight;
    return true;
}

void GlDevice::DeletePictureFramebuffer() {
    // Without framebuffer support the entry points may be null and must not be called.
    if (!gl.framebuffers) return;
    if (offscreen) gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    offscreen = false;
    if (pictureFramebuffer) gl.DeleteFramebuffers(1, &pictureFramebuffer);
    if (pictureColour) gl.DeleteRenderbuffers(1, &pictureColour);
    if (pictureDepth) gl.DeleteRenderbuffers(1, &pictureDepth);
    // Zeroed names make a second call harmless, as when the destructor follows a failed build.
    pictureFramebuffer = pictureColour = pictureDepth = 0;
    pictureWidth = pictureHeight = 0;
}

// Finishes the frame in the window's back buffer, just before the swap: black bars, the scaled
// picture if drawn offscreen, then a requested capture.
void GlDevice::ComposeWindow() {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    dw = std::max(1, dw);
    dh = std::max(1, dh);
    // The window's own buffer is bound before its states are saved: the
    // saved draw buffer is then the window's, not the framebuffer object's.
    if (offscreen) gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT);
    // glClear obeys the colour mask, so a mask left by the last draw could keep old colour in the
    // bars.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Drawn offscreen, the letterbox is taken for the window's size now (it
    // may have changed since the frame began); drawn in place, it is where
    // the frame went. The picture covers its rectangle: only the bars are
    // filled.
    const ShownRect r = offscreen ? LetterboxRect(int(backWidth), int(backHeight), dw, dh) : shown;
    glEnable(GL_SCISSOR_TEST);
    const int right = r.x + r.width, bottom = r.y + r.height;
    // Left, right, top and bottom bars as x, y, width, height, with y counted from the bottom as
    // GL does, while `r` counts from the top. An 800x600 picture in a 1600x900 window sits at x
    // 200 and is 1200 wide: the side bars are 200 wide, starting at 0 and 1400, and the other two
    // have height 0.
    const GLint bars[4][4] = {
        {0, 0, r.x, dh}, {right, 0, dw - right, dh}, {0, dh - r.y, dw, r.y}, {0, 0, dw, dh - bottom}};
    for (const auto& bar : bars) {
        // Skips empty bars; a negative size would be a GL error.
        if (bar[2] <= 0 || bar[3] <= 0) continue;
        glScissor(bar[0], bar[1], bar[2], bar[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (offscreen) {
        // A blit is clipped by the scissor test, so the last bar's rectangle would cut the picture
        // away.
        glDisable(GL_SCISSOR_TEST);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, pictureFramebuffer);
        // Both buffers count rows from the bottom, so nothing is flipped; only the rectangle's y
        // is converted. With dh 1000, r.y 200 and height 600, the picture fills rows 200 to 800.
        gl.BlitFramebuffer(0, 0, GLint(backWidth), GLint(backHeight), r.x, dh - r.y - r.height, r.x + r.width,
                           dh - r.y, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // The capture below reads GL_BACK, which a framebuffer object does not have.
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    glPopAttrib();
    // Served once per request, and before the swap, since a swap may leave the back buffer
    // undefined.
    if (captureRequested) {
        captureRequested = false;
        std::vector<uint32_t> rows(static_cast<size_t>(dw) * dh);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, dw, dh, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        captured.resize(rows.size());
        // GL delivers the bottom row first. With dh 3, output row 0 comes from row 2, row 1 from
        // row 1 and row 2 from row 0.
        for (int r = 0; r < dh; ++r)
            std::memcpy(&captured[static_cast<size_t>(r) * dw], &rows[static_cast<size_t>(dh - 1 - r) * dw],
                        static_cast<size_t>(dw) * 4);
        capturedWidth = dw;
        capturedHeight = dh;
    }
}

bool GlDevice::TakeCapture(int& width, int& height, std::vector<uint32_t>& argb) {
    if (capturedWidth <= 0 || capturedHeight <= 0) return false;
    width = capturedWidth;
    height = capturedHeight;
    // Hands the pixels over without copying. `captured` then holds whatever the caller passed in,
    // hence the clear; the zeroed sizes make a second call answer false.
    argb.swap(captured);
    captured.clear();
    capturedWidth = capturedHeight = 0;
    return true;
}

Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                               Pool pool, DeviceTexture** out) {
    // Past this check `*out` is nulled before anything can fail, so a caller sees null after any
    // later refusal.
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

// Makes a new surface object from the back buffer's description at each call, so two calls do not
// give the same pointer.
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

// Nothing is switched here: the call only answers whether the target is acceptable. Null means
// keep the current one, the depth surface is ignored, and texture levels or surfaces of another
// class are refused.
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
    // Matters when the queue was empty: with draws queued, FlushPending has already shown the left
    // frame before drawing them.
    ShowPresented();
    MakeCurrent();
    // The height of the buffer drawn into, used to turn a top-first y into GL's. In a target 480
    // high, y 10 with h 20 starts at GL row 450.
    const int dh = targetHeight;
    std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // A framebuffer object is read through its colour attachment, the window through its back
    // buffer.
    glReadBuffer(offscreen ? GL_COLOR_ATTACHMENT0 : GL_BACK);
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
    ShowPresented();
    MakeCurrent();
    const int dh = targetHeight;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h);
    // One byte per value, so rows must be packed tightly. With alignment 4, a width of 5 would
    // take 8 bytes a row and run past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, dh - y - h, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, rows.data());
    out.resize(rows.size());
    for (int r = 0; r < h; ++r)
        std::memcpy(&out[static_cast<size_t>(r) * w], &rows[static_cast<size_t>(h - 1 - r) * w],
                    static_cast<size_t>(w));
    return true;
}

// Changes the window only; sizes and flags follow in Adopt once this succeeds. Full screen needs
// an explicit back-buffer size, while a windowed device may leave it 0 and take the drawable's.
bool GlDevice::ApplyPresentation(PresentParameters& p) {
    if (!p.windowed) {
        if (p.backBufferWidth == 0 || p.backBufferHeight == 0) return false;
        // The desktop's own mode: the display is never switched, the
        // back buffer is scaled onto it.
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) &&
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return false;
        // A full-screen device without input focus counts as lost, so the window is brought
        // forward to get it.
        SDL_RaiseWindow(window);
    } else if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
        LeaveFullScreen(window);
        // A window made for full screen has no frame of its own.
        SDL_SetWindowBordered(window, SDL_TRUE);
    }
    return true;
}

// SDL calls this as an event is queued, perhaps on another thread, so it only raises a flag.
// TestCooperativeLevel turns the flag into a state later.
int GlDevice::WatchWindow(void* self, SDL_Event* event) {
    auto* device = static_cast<GlDevice*>(self);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(device->window)) return 0;
    if (event->window.event == SDL_WINDOWEVENT_MINIMIZED ||
        (device->fullScreen && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST))
        device->lossSeen = true;
    return 0;
}

// A windowed device keeps drawing without focus. `fullScreen` is the mode last adopted, so Reset
// is judged by the old mode, not the one being asked for.
bool GlDevice::CannotDraw() const {
    Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & SDL_WINDOW_MINIMIZED) return true;
    if (fullScreen && !(flags & SDL_WINDOW_INPUT_FOCUS)) return true;
    return false;
}

void GlDevice::MakeCurrent() {
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
}

// Takes over the presentation once the window has its shape. The order matters: the context must
// be current before entry points and strings are asked for, and sizes, depth and multisampling
// must be settled before ChooseTarget uses them.
void GlDevice::Adopt(const PresentParameters& p) {
    MakeCurrent();
    gl.Load();
    keptSincePresent = false;
    {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* video = SDL_GetCurrentVideoDriver();
        const bool software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
        swapKeepsBackBuffer = software && video && std::strcmp(video, "x11") == 0;
        swapsLater = software;
    }
    if (gl.loaded) gl.LoadPrograms();
    caps.shaderVersion = gl.programs ? 120 : 0;
    caps.twoSidedStencil = gl.programs;
    boundProgram = 0;
    fullScreen = !p.windowed;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    backWidth = static_cast<uint32_t>(std::max(1, w));
    backHeight = static_cast<uint32_t>(std::max(1, h));
    // Both sides must be given: 640 by 0 falls back to the drawable's size.
    if (p.backBufferWidth > 0 && p.backBufferHeight > 0) {
        // A back buffer of its own size, windowed or not, keeps that size
        // whatever the window does and is scaled into it.
        backWidth = p.backBufferWidth;
        backHeight = p.backBufferHeight;
    }
    SetWindowPicture(window, int(backWidth), int(backHeight));
    backFormat = p.backBufferFormat == Format::Unknown ? Format::X8R8G8B8 : p.backBufferFormat;
    hasDepth = p.enableAutoDepthStencil;
    depthFormat = p.autoDepthStencilFormat;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    // Falls back to None when the window has no samples, which also allows ChooseTarget to scale
    // through the offscreen picture.
    multiSample = (p.multiSampleType != MultiSample::None && sampleBuffers > 0) ? p.multiSampleType
                                                                                : MultiSample::None;
    // The window may have bits nobody asked for. Zeroing them makes Clear refuse depth and stencil
    // flags and ReadStencilValues answer false.
    if (!hasDepth) {
        depthBits = 0;
        stencilBits = 0;
    } else if (depthFormat == Format::D16 || depthFormat == Format::D24X8 || depthFormat == Format::D32) {
        stencilBits = 0;  // a format without stencil: the bits stay unused
    }
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // At least one unit and at most kMaxTextureStages, whatever the driver reports; FlushPending
    // sets up this many stages for a draw.
    textureUnits = static_cast<uint32_t>(std::clamp<GLint>(units, 1, kMaxTextureStages));
    ChooseSwapInterval();
    // Made once and kept across resets, since the context outlives them.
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
    ChooseTarget();
    ResetStates(hasDepth, backWidth, backHeight);
}

// The cast gives null for a null pointer or another kind of device, so such callers get false and
// `out` is left as it was. The functions below rely on the same test.
bool ReadBackBuffer(GraphicsDevice* device, int x, int y, int width, int height, std::vector<uint32_t>& out) {
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->ReadPixels(x, y, width, height, out);
}

bool ReadStencil(GraphicsDevice* device, int x, int y, int width, int height, std::vector<uint8_t>& out) {
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->ReadStencilValues(x, y, width, height, out);
}

void CaptureNextPresent(GraphicsDevice* device) {
    if (auto* glDevice = dynamic_cast<GlDevice*>(device)) glDevice->CaptureNextPresent();
}

bool TakePresentedPicture(GraphicsDevice* device, int& width, int& height, std::vector<uint32_t>& argb) {
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice && glDevice->TakeCapture(width, height, argb);
}

uint64_t IssuedDrawCalls(GraphicsDevice* device) {
    auto* glDevice = dynamic_cast<GlDevice*>(device);
    return glDevice ? glDevice->IssuedDraws() : 0;
}

}  // namespace platform
