#include "platform/GlDevice.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/StatefulDevice.h"

namespace platform {

// Weak, so that programs without the window module (unit tests) still link;
// the game always has it.
SDL_Window* SdlWindow(WindowHandle window) __attribute__((weak));

namespace {

// Entry points above OpenGL 1.1, looked up once a context exists.
struct GlFunctions {
    void (*ActiveTexture)(GLenum) = nullptr;
    void (*ClientActiveTexture)(GLenum) = nullptr;
    void (*BlendEquation)(GLenum) = nullptr;
    bool loaded = false;

    void Load() {
        if (loaded) return;
        ActiveTexture = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glActiveTexture"));
        ClientActiveTexture = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glClientActiveTexture"));
        BlendEquation = reinterpret_cast<void (*)(GLenum)>(SDL_GL_GetProcAddress("glBlendEquation"));
        loaded = ActiveTexture && ClientActiveTexture;
    }
};
GlFunctions gl;

GLenum GlCompare(uint32_t cmp) {
    switch (cmp) {
        case Cmp::Never: return GL_NEVER;
        case Cmp::Less: return GL_LESS;
        case Cmp::Equal: return GL_EQUAL;
        case Cmp::LessEqual: return GL_LEQUAL;
        case Cmp::Greater: return GL_GREATER;
        case Cmp::NotEqual: return GL_NOTEQUAL;
        case Cmp::GreaterEqual: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

GLenum GlStencilOp(uint32_t op) {
    switch (op) {
        case StencilOp::Zero: return GL_ZERO;
        case StencilOp::Replace: return GL_REPLACE;
        case StencilOp::IncrSat: return GL_INCR;
        case StencilOp::DecrSat: return GL_DECR;
        case StencilOp::Invert: return GL_INVERT;
        case StencilOp::Incr: return GL_INCR_WRAP;
        case StencilOp::Decr: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

GLenum GlBlend(uint32_t blend) {
    switch (blend) {
        case Blend::Zero: return GL_ZERO;
        case Blend::One: return GL_ONE;
        case Blend::SrcColor: return GL_SRC_COLOR;
        case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SrcAlpha: return GL_SRC_ALPHA;
        case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestAlpha: return GL_DST_ALPHA;
        case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestColor: return GL_DST_COLOR;
        case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
        case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ZERO;
    }
}

GLenum GlPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
        default: return GL_TRIANGLES;
    }
}

GLint GlAddress(uint32_t mode) {
    switch (mode) {
        case TexAddress::Mirror: return GL_MIRRORED_REPEAT;
        case TexAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case TexAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// Pixel layout of a colour format for glTexImage2D.
struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

bool GlFormatOf(Format f, GlFormat& out) {
    switch (f) {
        case Format::A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
        case Format::X8R8G8B8: out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
        case Format::A4R4G4B4: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
        case Format::A1R5G5B5: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
        case Format::X1R5G5B5: out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
        case Format::R5G6B5: out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
        default: return false;
    }
}

uint32_t FullChain(uint32_t w, uint32_t h) {
    uint32_t levels = 1;
    while (w > 1 || h > 1) {
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
        ++levels;
    }
    return levels;
}

struct VisualInfo {
    bool probed = false;
    int depthBits = 0;
    int stencilBits = 0;
};

class GlDevice;

// Issues the draws a device holds back (defined after GlDevice).
void FlushQueuedDraws(GlDevice* device);

class GlResource {
public:
    GlResource(GlDevice* owner, Pool pool);
    virtual ~GlResource();
    virtual void Drop() { lost = true; }
    GlDevice* device;
    Pool pool;
    bool lost = false;
};

class GlVertexBuffer final : public VertexBuffer, public GlResource {
public:
    GlVertexBuffer(GlDevice* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
        : GlResource(device, pool), bytes(length, 0), desc{length, usage, fvf, pool} {}

    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) override {
        if (!data) return Result::InvalidCall;
        *data = nullptr;
        if (locked || offset > bytes.size() || (size != 0 && size > bytes.size() - offset)) return Result::InvalidCall;
        if (lost) return Result::DeviceLost;
        locked = true;
        *data = bytes.data() + offset;
        return Result::Ok;
    }
    Result Unlock() override {
        if (!locked) return Result::InvalidCall;
        locked = false;
        return Result::Ok;
    }
    VertexBufferDesc GetDesc() const override { return desc; }
    void Drop() override {
        lost = true;
        std::vector<uint8_t>().swap(bytes);
    }

    std::vector<uint8_t> bytes;
    VertexBufferDesc desc;
    bool locked = false;
};

struct GlLevel {
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    std::vector<uint8_t> bytes;
    bool locked = false;
};

class GlTexture final : public DeviceTexture, public GlResource {
public:
    GlTexture(GlDevice* device, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage, Format format,
              Pool pool)
        : GlResource(device, pool), usage(usage), format(format) {
        uint32_t bpp = FormatBytesPerPixel(format);
        for (uint32_t i = 0; i < levelCount; ++i) {
            GlLevel l;
            l.width = std::max(1u, width >> i);
            l.height = std::max(1u, height >> i);
            l.pitch = l.width * bpp;
            l.bytes.assign(static_cast<size_t>(l.pitch) * l.height, 0);
            levels.push_back(std::move(l));
        }
    }
    ~GlTexture() override { DeleteName(); }

    uint32_t GetLevelCount() const override { return static_cast<uint32_t>(levels.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc& out) const override {
        if (level >= levels.size()) return Result::InvalidCall;
        const GlLevel& l = levels[level];
        out = SurfaceDesc{format, ResourceType::Surface, usage, pool, l.pitch * l.height, MultiSample::None,
                          l.width, l.height};
        return Result::Ok;
    }
    Result LockRect(uint32_t level, LockedRect& out, const SurfaceRect* rect, uint32_t flags) override {
        out = LockedRect{};
        if (level >= levels.size() || levels[level].locked) return Result::InvalidCall;
        GlLevel& l = levels[level];
        if (rect && (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
                     rect->right > int(l.width) || rect->bottom > int(l.height)))
            return Result::InvalidCall;
        if (lost) return Result::DeviceLost;
        // Queued draws sample the texture as it was when they were issued.
        if (!(flags & LockFlag::ReadOnly)) FlushQueuedDraws(device);
        l.locked = true;
        if (!(flags & LockFlag::ReadOnly)) dirty = true;
        size_t offset = rect ? size_t(rect->top) * l.pitch + size_t(rect->left) * FormatBytesPerPixel(format) : 0;
        out.pitch = static_cast<int>(l.pitch);
        out.bits = l.bytes.data() + offset;
        return Result::Ok;
    }
    Result UnlockRect(uint32_t level) override {
        if (level >= levels.size() || !levels[level].locked) return Result::InvalidCall;
        levels[level].locked = false;
        return Result::Ok;
    }
    Result GetSurfaceLevel(uint32_t level, DeviceSurface** out) override;

    void Drop() override {
        lost = true;
        DeleteName();
        for (GlLevel& l : levels) std::vector<uint8_t>().swap(l.bytes);
    }

    // Binds the texture to the active unit, uploading what changed.
    void Bind() {
        if (name == 0) {
            glGenTextures(1, &name);
            dirty = true;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        if (!dirty || lost) return;
        GlFormat f;
        if (!GlFormatOf(format, f)) return;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
        for (size_t i = 0; i < levels.size(); ++i) {
            const GlLevel& l = levels[i];
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, static_cast<GLsizei>(l.width),
                         static_cast<GLsizei>(l.height), 0, f.format, f.type, l.bytes.data());
        }
        dirty = false;
    }

    void DeleteName() {
        if (name != 0 && SDL_GL_GetCurrentContext()) glDeleteTextures(1, &name);
        name = 0;
    }

    uint32_t usage;
    Format format;
    std::vector<GlLevel> levels;
    GLuint name = 0;
    bool dirty = true;
};

class GlSurface final : public DeviceSurface {
public:
    GlSurface(GlTexture* parent, uint32_t level) : parent(parent), level(level) {
        if (parent) parent->AddRef();
    }
    explicit GlSurface(const SurfaceDesc& desc) : desc(desc) {}
    ~GlSurface() override {
        if (parent) parent->Release();
    }
    Result GetDesc(SurfaceDesc& out) const override {
        if (parent) return parent->GetLevelDesc(level, out);
        out = desc;
        return Result::Ok;
    }
    Result LockRect(LockedRect& out, const SurfaceRect* rect, uint32_t flags) override {
        if (parent) return parent->LockRect(level, out, rect, flags);
        out = LockedRect{};
        return Result::InvalidCall;
    }
    Result UnlockRect() override { return parent ? parent->UnlockRect(level) : Result::InvalidCall; }

    GlTexture* parent = nullptr;
    uint32_t level = 0;
    SurfaceDesc desc;
};

Result GlTexture::GetSurfaceLevel(uint32_t level, DeviceSurface** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    if (level >= levels.size()) return Result::InvalidCall;
    *out = new GlSurface(this, level);
    return Result::Ok;
}

// One vertex as handed to OpenGL.
struct GlVertex {
    float position[4];
    uint8_t colour[4];  // r, g, b, a
    float uv[2][2];
};


class GlDevice final : public StatefulDevice {
public:
    GlDevice(SDL_Window* window, SDL_GLContext context, const DeviceCaps& caps)
        : window(window), context(context), caps(caps) {
        SDL_AddEventWatch(&GlDevice::WatchWindow, this);
    }

    Result TestCooperativeLevel() override {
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

    Result Reset(PresentParameters& p) override {
        FlushPending();
        if (CannotDraw()) {
            state = Result::DeviceLost;
            return Result::DeviceLost;
        }
        for (GlResource* r : resources)
            if (r->pool == Pool::Default) r->Drop();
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

    Result BeginScene() override {
        FlushPending();
        if (inScene) return Result::InvalidCall;
        inScene = true;
        return Result::Ok;
    }
    Result EndScene() override {
        FlushPending();
        if (!inScene) return Result::InvalidCall;
        inScene = false;
        return Result::Ok;
    }

    Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override {
        if (flags == 0 || (flags & ~7u)) return Result::InvalidCall;
        if ((flags & ClearFlag::ZBuffer) && depthBits == 0) return Result::InvalidCall;
        if ((flags & ClearFlag::Stencil) && stencilBits == 0) return Result::InvalidCall;
        if (state != Result::Ok) return Result::Ok;
        FlushPending();
        MakeCurrent();
        ApplyViewport();
        const Viewport& vp = Current().viewport;
        GLint r[4];
        WindowRect(vp.x, vp.y, vp.width, vp.height, r);
        glEnable(GL_SCISSOR_TEST);
        glScissor(r[0], r[1], r[2], r[3]);
        GLbitfield bits = 0;
        if (flags & ClearFlag::Target) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                         ((colour >> 24) & 0xFF) / 255.0f);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        if (flags & ClearFlag::ZBuffer) {
            glDepthMask(GL_TRUE);
            glClearDepth(std::clamp(z, 0.0f, 1.0f));
            bits |= GL_DEPTH_BUFFER_BIT;
        }
        if (flags & ClearFlag::Stencil) {
            glStencilMask(0xFF);
            glClearStencil(static_cast<GLint>(stencil & 0xFF));
            bits |= GL_STENCIL_BUFFER_BIT;
        }
        glClear(bits);
        glDisable(GL_SCISSOR_TEST);
        return Result::Ok;
    }

    Result Present() override {
        FlushPending();
        if (CannotDraw()) state = Result::DeviceLost;
        if (state != Result::Ok) return Result::DeviceLost;
        MakeCurrent();
        SDL_GL_SwapWindow(window);
        return Result::Ok;
    }

    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out) override {
        if (!out) return Result::InvalidCall;
        *out = nullptr;
        if (length == 0) return Result::InvalidCall;
        *out = new GlVertexBuffer(this, length, usage, fvf, pool);
        return Result::Ok;
    }

    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         DeviceTexture** out) override {
        if (!out) return Result::InvalidCall;
        *out = nullptr;
        GlFormat f;
        if (width == 0 || height == 0 || !GlFormatOf(format, f) || width > caps.maxTextureWidth ||
            height > caps.maxTextureHeight)
            return Result::InvalidCall;
        if (usage & Usage::RenderTarget) return Result::NotAvailable;
        uint32_t chain = FullChain(width, height);
        if (levels == 0 || levels > chain) levels = chain;
        *out = new GlTexture(this, width, height, levels, usage, format, pool);
        return Result::Ok;
    }

    Result GetRenderTarget(DeviceSurface** out) override {
        if (!out) return Result::InvalidCall;
        SurfaceDesc d{backFormat, ResourceType::Surface, Usage::RenderTarget, Pool::Default, 0,
                      multiSample,  backWidth,             backHeight};
        *out = new GlSurface(d);
        return Result::Ok;
    }
    Result GetDepthStencilSurface(DeviceSurface** out) override {
        if (!out) return Result::InvalidCall;
        *out = nullptr;
        if (!hasDepth) return Result::NotAvailable;
        SurfaceDesc d{depthFormat, ResourceType::Surface, Usage::DepthStencil, Pool::Default, 0,
                      multiSample,  backWidth,             backHeight};
        *out = new GlSurface(d);
        return Result::Ok;
    }
    Result SetRenderTarget(DeviceSurface* target, DeviceSurface*) override {
        if (!target) return Result::Ok;
        auto* surface = dynamic_cast<GlSurface*>(target);
        if (!surface || surface->parent) return Result::NotAvailable;
        return Result::Ok;
    }
    Result GetDeviceCaps(DeviceCaps* out) override {
        if (!out) return Result::InvalidCall;
        *out = caps;
        return Result::Ok;
    }

    // Reads window pixels (rows top first) of the back buffer.
    bool ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>& out) {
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
    bool ReadStencilValues(int x, int y, int w, int h, std::vector<uint8_t>& out) {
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

    Result SetViewport(const Viewport& viewport) override {
        if (viewport.width == 0 || viewport.height == 0 || viewport.x + viewport.width > backWidth ||
            viewport.y + viewport.height > backHeight || viewport.minZ < 0.0f || viewport.maxZ > 1.0f ||
            viewport.minZ > viewport.maxZ)
            return Result::InvalidCall;
        const Viewport& now = Current().viewport;
        if (viewport.x != now.x || viewport.y != now.y || viewport.width != now.width ||
            viewport.height != now.height || viewport.minZ != now.minZ || viewport.maxZ != now.maxZ)
            FlushPending();
        return StatefulDevice::SetViewport(viewport);
    }

    // Every state a queued draw depends on is read when the queue is drawn,
    // so a change to one draws the queue first. Setting a state to the value
    // it has changes nothing and keeps the queue.
    Result SetRenderState(RenderState s, uint32_t value) override {
        const uint32_t index = static_cast<uint32_t>(s);
        if (!RecordingStateBlock() && index < kRenderStateCount && Current().render[index] != value) FlushPending();
        return StatefulDevice::SetRenderState(s, value);
    }
    Result SetTextureStageState(uint32_t stage, StageState s, uint32_t value) override {
        const uint32_t index = static_cast<uint32_t>(s);
        if (!RecordingStateBlock() && stage < kMaxTextureStages && index < kStageStateCount &&
            Current().stage[stage][index] != value)
            FlushPending();
        return StatefulDevice::SetTextureStageState(stage, s, value);
    }
    Result SetTransform(TransformType type, const float* matrix16) override {
        const int slot = TransformSlot(type);
        if (!RecordingStateBlock() && slot >= 0 && matrix16 &&
            std::memcmp(Current().transforms[static_cast<size_t>(slot)].data(), matrix16, 16 * sizeof(float)) != 0)
            FlushPending();
        return StatefulDevice::SetTransform(type, matrix16);
    }
    Result SetTexture(uint32_t stage, DeviceTexture* texture) override {
        if (!RecordingStateBlock() && stage < kMaxTextureStages && Current().textures[stage] != texture)
            FlushPending();
        return StatefulDevice::SetTexture(stage, texture);
    }
    Result SetVertexShader(uint32_t fvf) override {
        if (!RecordingStateBlock() && Current().fvf != fvf) FlushPending();
        return StatefulDevice::SetVertexShader(fvf);
    }
    // The stream is read when a draw is queued, so changing it keeps the queue.
    Result ApplyStateBlock(StateBlockHandle handle) override {
        if (!RecordingStateBlock()) FlushPending();
        return StatefulDevice::ApplyStateBlock(handle);
    }

    // Draws the queued triangles with the current states.
    void FlushPending();
    uint64_t IssuedDraws() const { return issuedDraws; }

    uint32_t BackBufferWidth() const { return backWidth; }
    uint32_t BackBufferHeight() const { return backHeight; }

    void Attach(GlResource* r) { resources.insert(r); }
    void Detach(GlResource* r) { resources.erase(r); }

    // Makes the window match the presentation parameters; false on failure.
    bool ApplyPresentation(PresentParameters& p) {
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

protected:
    ~GlDevice() override {
        FlushPending();
        ReleaseBoundObjects();
        for (GlResource* r : resources) {
            r->Drop();
            r->device = nullptr;
        }
        SDL_DelEventWatch(&GlDevice::WatchWindow, this);
        if (whiteTexture && SDL_GL_GetCurrentContext()) glDeleteTextures(1, &whiteTexture);
        if (context) SDL_GL_DeleteContext(context);
    }

private:
    static int WatchWindow(void* self, SDL_Event* event) {
        auto* device = static_cast<GlDevice*>(self);
        if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(device->window)) return 0;
        if (event->window.event == SDL_WINDOWEVENT_MINIMIZED ||
            (device->fullScreen && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST))
            device->lossSeen = true;
        return 0;
    }

    bool CannotDraw() const {
        Uint32 flags = SDL_GetWindowFlags(window);
        if (flags & SDL_WINDOW_MINIMIZED) return true;
        if (fullScreen && !(flags & SDL_WINDOW_INPUT_FOCUS)) return true;
        return false;
    }

    void MakeCurrent() {
        if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
    }

public:
    // Takes on the parameters: back-buffer size, formats, default states.
    void Adopt(const PresentParameters& p) {
        MakeCurrent();
        gl.Load();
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

private:
    // GL window rectangle of a back-buffer rectangle (y down), scaled when
    // the window's drawable differs from the back buffer.
    void WindowRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, GLint out[4]) {
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        double sx = dw > 0 ? double(dw) / backWidth : 1.0;
        double sy = dh > 0 ? double(dh) / backHeight : 1.0;
        out[0] = static_cast<GLint>(x * sx + 0.5);
        out[1] = static_cast<GLint>((double(backHeight) - double(y + h)) * sy + 0.5);
        out[2] = static_cast<GLint>(w * sx + 0.5);
        out[3] = static_cast<GLint>(h * sy + 0.5);
    }

    void ApplyViewport() {
        const Viewport& vp = Current().viewport;
        GLint r[4];
        WindowRect(vp.x, vp.y, vp.width, vp.height, r);
        glViewport(r[0], r[1], r[2], r[3]);
        glDepthRange(vp.minZ, vp.maxZ);
    }

    void ApplyRenderStates();
    void ApplyStages(uint32_t texSets);
    void SetCombiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t stage);

    SDL_Window* window;
    SDL_GLContext context;
    DeviceCaps caps;
    Result state = Result::Ok;
    bool lossSeen = false;
    bool inScene = false;
    bool fullScreen = false;
    bool hasDepth = false;
    Format depthFormat = Format::Unknown;
    Format backFormat = Format::X8R8G8B8;
    MultiSample multiSample = MultiSample::None;
    GLint depthBits = 0;
    GLint stencilBits = 0;
    uint32_t backWidth = 1;
    uint32_t backHeight = 1;
    uint32_t textureUnits = 1;
    GLuint whiteTexture = 0;
    std::set<GlResource*> resources;
    // Draws issued back to back with the same states are queued and drawn
    // as one: the queue's vertices, already converted, and their primitive.
    std::vector<GlVertex> scratch;
    uint32_t queued = 0;
    PrimitiveType queuedType = PrimitiveType::TriangleList;
    bool queuedRhw = false;
    uint64_t issuedDraws = 0;
};

void FlushQueuedDraws(GlDevice* device) {
    if (device) device->FlushPending();
}

GlResource::GlResource(GlDevice* owner, Pool p) : device(owner), pool(p) {
    if (device) device->Attach(this);
}

GlResource::~GlResource() {
    if (device) device->Detach(this);
}

void GlDevice::ApplyRenderStates() {
    auto rs = [this](RenderState s) { return Current().render[static_cast<uint32_t>(s)]; };

    bool depthTest = hasDepth && rs(RenderState::ZEnable) != ZBuffer::False;
    if (depthTest) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(rs(RenderState::ZFunc)));
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    uint32_t zbias = rs(RenderState::ZBias);
    if (zbias) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, -static_cast<float>(zbias));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        glBlendFunc(GlBlend(rs(RenderState::SrcBlend)), GlBlend(rs(RenderState::DestBlend)));
        if (gl.BlendEquation) {
            GLenum eq = GL_FUNC_ADD;
            switch (rs(RenderState::BlendOp)) {
                case BlendOp::Subtract: eq = GL_FUNC_SUBTRACT; break;
                case BlendOp::RevSubtract: eq = GL_FUNC_REVERSE_SUBTRACT; break;
                case BlendOp::Min: eq = GL_MIN; break;
                case BlendOp::Max: eq = GL_MAX; break;
                default: break;
            }
            gl.BlendEquation(eq);
        }
    } else {
        glDisable(GL_BLEND);
    }

    if (rs(RenderState::AlphaTestEnable)) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GlCompare(rs(RenderState::AlphaFunc)), static_cast<float>(rs(RenderState::AlphaRef) & 0xFF) / 255.0f);
    } else {
        glDisable(GL_ALPHA_TEST);
    }

    // Front faces are clockwise on screen; the flip of y between the two
    // window conventions keeps screen winding, so CCW culls GL's back faces.
    switch (rs(RenderState::CullMode)) {
        case Cull::CW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_FRONT);
            break;
        case Cull::CCW:
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_BACK);
            break;
        default:
            glDisable(GL_CULL_FACE);
            break;
    }

    switch (rs(RenderState::FillMode)) {
        case Fill::Point: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
        case Fill::Wireframe: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
        default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
    glShadeModel(rs(RenderState::ShadeMode) == Shade::Flat ? GL_FLAT : GL_SMOOTH);

    if (stencilBits > 0 && rs(RenderState::StencilEnable)) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GlCompare(rs(RenderState::StencilFunc)), static_cast<GLint>(rs(RenderState::StencilRef) & 0xFF),
                      rs(RenderState::StencilMask));
        glStencilOp(GlStencilOp(rs(RenderState::StencilFail)), GlStencilOp(rs(RenderState::StencilZFail)),
                    GlStencilOp(rs(RenderState::StencilPass)));
        glStencilMask(rs(RenderState::StencilWriteMask));
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    uint32_t mask = rs(RenderState::ColorWriteEnable);
    glColorMask((mask & ColorWrite::Red) ? GL_TRUE : GL_FALSE, (mask & ColorWrite::Green) ? GL_TRUE : GL_FALSE,
                (mask & ColorWrite::Blue) ? GL_TRUE : GL_FALSE, (mask & ColorWrite::Alpha) ? GL_TRUE : GL_FALSE);

    if (multiSample != MultiSample::None && rs(RenderState::MultisampleAntialias)) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
}

GLenum CombineSource(uint32_t arg) {
    switch (arg & StageArg::SelectMask) {
        case StageArg::Current: return GL_PREVIOUS;
        case StageArg::Texture: return GL_TEXTURE;
        case StageArg::TFactor: return GL_CONSTANT;
        default: return GL_PRIMARY_COLOR;  // diffuse (and specular, which the device does not keep)
    }
}

GLenum CombineOperand(uint32_t arg, bool alpha) {
    bool complement = (arg & StageArg::Complement) != 0;
    if (alpha || (arg & StageArg::AlphaReplicate)) return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

void GlDevice::SetCombiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t stage) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum scaleName = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLenum src[3] = {alpha ? GLenum(GL_SOURCE0_ALPHA) : GLenum(GL_SOURCE0_RGB),
                           alpha ? GLenum(GL_SOURCE1_ALPHA) : GLenum(GL_SOURCE1_RGB),
                           alpha ? GLenum(GL_SOURCE2_ALPHA) : GLenum(GL_SOURCE2_RGB)};
    const GLenum opd[3] = {alpha ? GLenum(GL_OPERAND0_ALPHA) : GLenum(GL_OPERAND0_RGB),
                           alpha ? GLenum(GL_OPERAND1_ALPHA) : GLenum(GL_OPERAND1_RGB),
                           alpha ? GLenum(GL_OPERAND2_ALPHA) : GLenum(GL_OPERAND2_RGB)};
    auto source = [&](int i, uint32_t arg) {
        glTexEnvi(GL_TEXTURE_ENV, src[i], static_cast<GLint>(CombineSource(arg)));
        glTexEnvi(GL_TEXTURE_ENV, opd[i], static_cast<GLint>(CombineOperand(arg, alpha)));
    };
    GLint mode = GL_MODULATE;
    float scale = 1.0f;
    switch (op) {
        case StageOp::SelectArg1:
            mode = GL_REPLACE;
            source(0, arg1);
            break;
        case StageOp::SelectArg2:
            mode = GL_REPLACE;
            source(0, arg2);
            break;
        case StageOp::Disable:
            // Alpha of an enabled colour stage: pass the current value on.
            mode = GL_REPLACE;
            source(0, stage == 0 ? StageArg::Diffuse : StageArg::Current);
            break;
        case StageOp::Add:
        case StageOp::AddSmooth:
            mode = GL_ADD;
            source(0, arg1);
            source(1, arg2);
            break;
        case StageOp::AddSigned:
        case StageOp::AddSigned2x:
            mode = GL_ADD_SIGNED;
            scale = op == StageOp::AddSigned2x ? 2.0f : 1.0f;
            source(0, arg1);
            source(1, arg2);
            break;
        case StageOp::Subtract:
            mode = GL_SUBTRACT;
            source(0, arg1);
            source(1, arg2);
            break;
        case StageOp::BlendDiffuseAlpha:
        case StageOp::BlendTextureAlpha:
        case StageOp::BlendFactorAlpha:
        case StageOp::BlendCurrentAlpha: {
            mode = GL_INTERPOLATE;
            source(0, arg1);
            source(1, arg2);
            uint32_t weight = op == StageOp::BlendDiffuseAlpha   ? StageArg::Diffuse
                              : op == StageOp::BlendTextureAlpha ? StageArg::Texture
                              : op == StageOp::BlendFactorAlpha  ? StageArg::TFactor
                                                                 : StageArg::Current;
            glTexEnvi(GL_TEXTURE_ENV, src[2], static_cast<GLint>(CombineSource(weight)));
            glTexEnvi(GL_TEXTURE_ENV, opd[2], GL_SRC_ALPHA);
            break;
        }
        case StageOp::DotProduct3:
            mode = alpha ? GL_MODULATE : GL_DOT3_RGBA;
            source(0, arg1);
            source(1, arg2);
            break;
        default:  // Modulate, Modulate2x, Modulate4x
            mode = GL_MODULATE;
            scale = op == StageOp::Modulate2x ? 2.0f : op == StageOp::Modulate4x ? 4.0f : 1.0f;
            source(0, arg1);
            source(1, arg2);
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, mode);
    glTexEnvf(GL_TEXTURE_ENV, scaleName, scale);
}

void GlDevice::ApplyStages(uint32_t texSets) {
    const DeviceStateSet& s = Current();
    uint32_t factor = s.render[static_cast<uint32_t>(RenderState::TextureFactor)];
    const float factorColour[4] = {((factor >> 16) & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                                   (factor & 0xFF) / 255.0f, ((factor >> 24) & 0xFF) / 255.0f};
    bool enabled = true;
    for (uint32_t stage = 0; stage < textureUnits; ++stage) {
        const auto& t = s.stage[stage];
        auto ts = [&t](StageState st) { return t[static_cast<uint32_t>(st)]; };
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        gl.ClientActiveTexture(GL_TEXTURE0 + stage);
        if (enabled && ts(StageState::ColorOp) == StageOp::Disable) enabled = false;
        if (!enabled) {
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            continue;
        }
        glEnable(GL_TEXTURE_2D);
        auto* texture = dynamic_cast<GlTexture*>(s.textures[stage]);
        if (texture && !texture->lost) {
            texture->Bind();
            bool mip = texture->levels.size() > 1;
            uint32_t minF = ts(StageState::MinFilter), mipF = ts(StageState::MipFilter);
            bool linear = minF >= TexFilter::Linear;
            GLint min = linear ? GL_LINEAR : GL_NEAREST;
            if (mip && mipF == TexFilter::Point) min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            if (mip && mipF >= TexFilter::Linear) min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                            ts(StageState::MagFilter) >= TexFilter::Linear ? GL_LINEAR : GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlAddress(ts(StageState::AddressU)));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlAddress(ts(StageState::AddressV)));
        } else {
            glBindTexture(GL_TEXTURE_2D, whiteTexture);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factorColour);
        SetCombiner(false, ts(StageState::ColorOp), ts(StageState::ColorArg1), ts(StageState::ColorArg2), stage);
        SetCombiner(true, ts(StageState::AlphaOp), ts(StageState::AlphaArg1), ts(StageState::AlphaArg2), stage);

        uint32_t set = ts(StageState::TexCoordIndex) & 0xFFFF;
        if (set < texSets && set < 2) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.ClientActiveTexture(GL_TEXTURE0);
}

Result GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    const DeviceStateSet& s = Current();
    auto* buffer = dynamic_cast<GlVertexBuffer*>(s.stream);
    uint32_t fvf = s.fvf;
    uint32_t stride = s.stride;
    uint32_t count = VerticesForPrimitives(type, primitiveCount);
    uint32_t layoutSize = FvfStride(fvf);
    if (!buffer || stride == 0 || layoutSize == 0 || stride < layoutSize || primitiveCount == 0 ||
        primitiveCount > caps.maxPrimitiveCount || buffer->locked || RecordingStateBlock())
        return Result::InvalidCall;
    if (buffer->lost) return Result::Ok;  // its contents are gone: nothing to draw
    size_t begin = static_cast<size_t>(startVertex) * stride;
    if (begin + static_cast<size_t>(count) * stride > buffer->bytes.size()) return Result::InvalidCall;
    if (state != Result::Ok || !gl.loaded) return Result::Ok;
    MakeCurrent();

    const bool rhw = (fvf & Fvf::PositionMask) == Fvf::XyzRhw;
    uint32_t offset = rhw ? 16 : 12;
    if (fvf & Fvf::Normal) offset += 12;
    int diffuseAt = -1;
    if (fvf & Fvf::Diffuse) {
        diffuseAt = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & Fvf::Specular) offset += 4;
    uint32_t texSets = (fvf & Fvf::TexCountMask) >> 8;
    uint32_t texAt = offset;

    const Viewport& vp = s.viewport;
    const float vw = static_cast<float>(std::max(1u, vp.width));
    const float vh = static_cast<float>(std::max(1u, vp.height));
    const float glViewportY = static_cast<float>(backHeight) - static_cast<float>(vp.y + vp.height);

    // Triangle lists join the queue; any other primitive draws alone. The
    // queue stays small enough to sit in the processor's cache: joining pays
    // off for runs of small draws, while one big queue of a whole pass is
    // slower on a software rasteriser than the batches it was made of.
    constexpr uint32_t kQueueLimit = 16384;
    const bool joins = queued > 0 && type == PrimitiveType::TriangleList && queuedType == type &&
                       queuedRhw == rhw && queued + count <= kQueueLimit;
    if (!joins) FlushPending();
    if (scratch.size() < size_t(queued) + count) scratch.resize(size_t(queued) + count);
    const uint8_t* src = buffer->bytes.data() + begin;
    for (uint32_t i = 0; i < count; ++i, src += stride) {
        GlVertex& v = scratch[queued + i];
        float p[4] = {0, 0, 0, 1};
        std::memcpy(p, src, rhw ? 16 : 12);
        if (rhw) {
            // Render-target pixels (centres on integers, y down) to clip space
            // of the current viewport, with w = 1 / rhw for perspective.
            float w = p[3] != 0.0f ? 1.0f / p[3] : 1.0f;
            float xg = p[0] + 0.5f;
            float yg = static_cast<float>(backHeight) - (p[1] + 0.5f);
            float nx = 2.0f * (xg - static_cast<float>(vp.x)) / vw - 1.0f;
            float ny = 2.0f * (yg - glViewportY) / vh - 1.0f;
            float nz = 2.0f * p[2] - 1.0f;
            v.position[0] = nx * w;
            v.position[1] = ny * w;
            v.position[2] = nz * w;
            v.position[3] = w;
        } else {
            std::memcpy(v.position, p, sizeof p);
        }
        uint32_t argb = 0xFFFFFFFFu;
        if (diffuseAt >= 0) std::memcpy(&argb, src + diffuseAt, 4);
        v.colour[0] = static_cast<uint8_t>(argb >> 16);
        v.colour[1] = static_cast<uint8_t>(argb >> 8);
        v.colour[2] = static_cast<uint8_t>(argb);
        v.colour[3] = static_cast<uint8_t>(argb >> 24);
        for (uint32_t t = 0; t < 2; ++t) {
            if (t < texSets) std::memcpy(v.uv[t], src + texAt + t * 8, 8);
            else v.uv[t][0] = v.uv[t][1] = 0.0f;
        }
    }

    queued += count;
    queuedType = type;
    queuedRhw = rhw;
    if (type != PrimitiveType::TriangleList) FlushPending();
    return Result::Ok;
}

void GlDevice::FlushPending() {
    if (queued == 0) return;
    const uint32_t count = queued;
    queued = 0;
    if (state != Result::Ok || !gl.loaded) return;
    MakeCurrent();
    const DeviceStateSet& s = Current();
    const uint32_t fvf = s.fvf;
    const bool rhw = queuedRhw;
    const uint32_t texSets = (fvf & Fvf::TexCountMask) >> 8;
    ApplyViewport();
    const Viewport& vp = s.viewport;
    const float vw = static_cast<float>(std::max(1u, vp.width));
    const float vh = static_cast<float>(std::max(1u, vp.height));
    glMatrixMode(GL_PROJECTION);
    if (rhw) {
        glLoadIdentity();
        glDepthRange(0.0, 1.0);
    } else {
        // Row-vector matrices loaded as they are are the column-vector
        // transposes GL wants. The fix-up maps depth 0..w to -w..w and moves
        // the result half a pixel so that pixel centres fall where they do
        // with integer-centred pixels.
        const float fix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 1.0f / vw, -1.0f / vh, -1, 1};
        glLoadMatrixf(fix);
        glMultMatrixf(s.transforms[StatefulDevice::TransformSlot(TransformType::Projection)].data());
    }
    glMatrixMode(GL_MODELVIEW);
    if (rhw) {
        glLoadIdentity();
    } else {
        glLoadMatrixf(s.transforms[StatefulDevice::TransformSlot(TransformType::View)].data());
        glMultMatrixf(s.transforms[StatefulDevice::TransformSlot(TransformType::World)].data());
    }

    ApplyRenderStates();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(4, GL_FLOAT, sizeof(GlVertex), scratch[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(GlVertex), scratch[0].colour);
    for (uint32_t stage = 0; stage < textureUnits; ++stage) {
        uint32_t set = s.stage[stage][static_cast<uint32_t>(StageState::TexCoordIndex)] & 0xFFFF;
        gl.ClientActiveTexture(GL_TEXTURE0 + stage);
        glTexCoordPointer(2, GL_FLOAT, sizeof(GlVertex), scratch[0].uv[set < 2 ? set : 0]);
    }
    ApplyStages(texSets);
    glDrawArrays(GlPrimitive(queuedType), 0, static_cast<GLsizei>(count));
    ++issuedDraws;
}

class GlSystem final : public GraphicsSystem {
public:
    GlSystem() = default;

    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override {
        if (adapter != 0 || !mode) return Result::InvalidCall;
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return Result::NotAvailable;
        mode->width = static_cast<uint32_t>(desktop.w);
        mode->height = static_cast<uint32_t>(desktop.h);
        mode->refreshRate = static_cast<uint32_t>(desktop.refresh_rate);
        mode->format = SDL_BITSPERPIXEL(desktop.format) == 16 ? Format::R5G6B5 : Format::X8R8G8B8;
        return Result::Ok;
    }

    Result CheckDepthStencilMatch(uint32_t adapter, DeviceType, Format, Format, Format depthFormat) override {
        if (adapter != 0) return Result::InvalidCall;
        const VisualInfo& v = Visual();
        switch (depthFormat) {
            case Format::D24S8: return (v.depthBits >= 24 && v.stencilBits >= 8) ? Result::Ok : Result::NotAvailable;
            case Format::D24X8:
            case Format::D24X4S4:
            case Format::D32: return v.depthBits >= 24 ? Result::Ok : Result::NotAvailable;
            case Format::D16:
            case Format::D15S1: return v.depthBits >= 15 ? Result::Ok : Result::NotAvailable;
            default: return Result::NotAvailable;
        }
    }

    Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                             ResourceType, Format checkFormat) override {
        if (adapter != 0) return Result::InvalidCall;
        if (usage & Usage::DepthStencil)
            return CheckDepthStencilMatch(adapter, type, adapterFormat, adapterFormat, checkFormat);
        if (usage & Usage::RenderTarget) return Result::NotAvailable;
        GlFormat f;
        return GlFormatOf(checkFormat, f) ? Result::Ok : Result::NotAvailable;
    }

    Result GetDeviceCaps(uint32_t adapter, DeviceType, DeviceCaps* out) override {
        if (adapter != 0 || !out) return Result::InvalidCall;
        Visual();
        *out = caps;
        return Result::Ok;
    }

    Result CreateDevice(uint32_t adapter, DeviceType, WindowHandle window, uint32_t, PresentParameters& p,
                        GraphicsDevice** out) override {
        if (out) *out = nullptr;
        SDL_Window* sdl = (SdlWindow && window) ? SdlWindow(window) : nullptr;
        if (adapter != 0 || !sdl) return Result::InvalidCall;
        return CreateOn(sdl, p, out);
    }

    Result CreateOn(SDL_Window* sdl, PresentParameters& p, GraphicsDevice** out) {
        if (out) *out = nullptr;
        if (!sdl || !out) return Result::InvalidCall;
        if (!(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) return Result::InvalidCall;
        Visual();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GLContext context = SDL_GL_CreateContext(sdl);
        if (!context) return Result::NotAvailable;
        SDL_GL_MakeCurrent(sdl, context);
        if (p.enableAutoDepthStencil) {
            GLint depth = 0, stencil = 0;
            glGetIntegerv(GL_DEPTH_BITS, &depth);
            glGetIntegerv(GL_STENCIL_BITS, &stencil);
            bool fits = p.autoDepthStencilFormat == Format::D24S8 ? (depth >= 24 && stencil >= 8) : depth >= 15;
            if (!fits) {
                SDL_GL_DeleteContext(context);
                return Result::NotAvailable;
            }
        }
        auto* device = new GlDevice(sdl, context, caps);
        if (!device->ApplyPresentation(p)) {
            device->Release();
            return Result::NotAvailable;
        }
        device->Adopt(p);
        *out = device;
        return Result::Ok;
    }

private:
    // What the display's GL visual offers, probed once on a hidden window
    // with the attributes the game's window is made with.
    const VisualInfo& Visual() {
        if (visual.probed) return visual;
        visual.probed = true;
        SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!probe) {
            // The asked-for samples may be what fails; the visual without them decides.
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
            probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        }
        if (!probe) return visual;
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext context = SDL_GL_CreateContext(probe);
        if (context) {
            SDL_GL_MakeCurrent(probe, context);
            glGetIntegerv(GL_DEPTH_BITS, &visual.depthBits);
            glGetIntegerv(GL_STENCIL_BITS, &visual.stencilBits);
            GLint maxSize = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
            caps.maxTextureWidth = caps.maxTextureHeight = static_cast<uint32_t>(std::max(64, maxSize));
            GLint units = 1;
            glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
            caps.maxSimultaneousTextures = static_cast<uint32_t>(std::clamp<GLint>(units, 1, kMaxTextureStages));
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(probe);
        if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
        return visual;
    }

    VisualInfo visual;
    DeviceCaps caps = [] {
        DeviceCaps c;
        c.deviceType = DeviceType::Hal;
        c.textureCaps = TextureCap::Perspective | TextureCap::Pow2 | TextureCap::Alpha |
                        TextureCap::NonPow2Conditional | TextureCap::MipMap;
        c.stencilCaps = 0xFF;
        c.maxTextureWidth = c.maxTextureHeight = 2048;
        c.maxTextureBlendStages = kMaxTextureStages;
        c.maxSimultaneousTextures = 2;
        c.maxPrimitiveCount = 0xFFFFF;
        c.maxStreams = 1;
        return c;
    }();
};

}  // namespace

GraphicsSystem* CreateGlGraphicsSystem() {
    if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return new GlSystem();
}

Result CreateGlDeviceOnWindow(GraphicsSystem* system, SDL_Window* window, PresentParameters& parameters,
                              GraphicsDevice** out) {
    auto* gl = dynamic_cast<GlSystem*>(system);
    if (!gl) return Result::InvalidCall;
    return gl->CreateOn(window, parameters, out);
}

bool ReadBackBuffer(GraphicsDevice* device, int x, int y, int width, int height, std::vector<uint32_t>& out) {
    auto* gl = dynamic_cast<GlDevice*>(device);
    return gl && gl->ReadPixels(x, y, width, height, out);
}

bool ReadStencil(GraphicsDevice* device, int x, int y, int width, int height, std::vector<uint8_t>& out) {
    auto* gl = dynamic_cast<GlDevice*>(device);
    return gl && gl->ReadStencilValues(x, y, width, height, out);
}

uint64_t IssuedDrawCalls(GraphicsDevice* device) {
    auto* gl = dynamic_cast<GlDevice*>(device);
    return gl ? gl->IssuedDraws() : 0;
}

}  // namespace platform
