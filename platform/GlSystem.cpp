// GlSystem: the graphics system of a real screen. It answers adapter and
// format questions from the display's GL visual (probed once) and makes
// GlDevices on the game's windows.
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>

#include "platform/GlDeviceInternal.h"
#include "platform/GlTexture.h"
#include "platform/Window.h"
#include "platform/WindowRecord.h"

namespace platform {

namespace {

// Serves adapter 0 only. The caps start with fallback values that Visual() improves from a live
// context, so each method that reads the caps or the visual calls Visual() first.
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
        // Any desktop depth but 16 bits is reported as X8R8G8B8, including one SDL counts as 24
        // bits.
        mode->format = SDL_BITSPERPIXEL(desktop.format) == 16 ? Format::R5G6B5 : Format::X8R8G8B8;
        return Result::Ok;
    }

    // Judges by the probed visual alone; the device type and colour formats play no part. With 24
    // depth bits and no stencil, D24X8 is accepted and D24S8 is not.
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
        // Depth usage is settled first, by the visual. Textures as render targets are refused, and
        // the rest follows GlFormatOf, the same table GlTexture::Bind uploads with, so an accepted
        // format can be uploaded.
        if (usage & Usage::DepthStencil)
            return CheckDepthStencilMatch(adapter, type, adapterFormat, adapterFormat, checkFormat);
        if (usage & Usage::RenderTarget) return Result::NotAvailable;
        GlFormat f;
        return GlFormatOf(checkFormat, f) ? Result::Ok : Result::NotAvailable;
    }

    Result GetDeviceCaps(uint32_t adapter, DeviceType, DeviceCaps* out) override {
        if (adapter != 0 || !out) return Result::InvalidCall;
        // Called for its side effect: the probe writes the texture size and unit limits into caps.
        Visual();
        *out = caps;
        return Result::Ok;
    }

    Result CreateDevice(uint32_t adapter, DeviceType, WindowHandle window, uint32_t, PresentParameters& p,
                        GraphicsDevice** out) override {
        // Cleared before any check, so a caller sees null after each failure.
        if (out) *out = nullptr;
        SDL_Window* sdl = window ? SdlWindow(window) : nullptr;
        if (adapter != 0 || !sdl) return Result::InvalidCall;
        return CreateOn(sdl, p, out);
    }

private:
    Result CreateOn(SDL_Window* sdl, PresentParameters& p, GraphicsDevice** out) {
        if (out) *out = nullptr;
        if (!sdl || !out) return Result::InvalidCall;
        // A window made without the OpenGL flag cannot be given a context here.
        if (!(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) return Result::InvalidCall;
        // Must run before the device is made, which is handed the caps.
        Visual();
        // SDL reads these attributes when it creates a context, so they have to be set before that
        // call.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GLContext context = SDL_GL_CreateContext(sdl);
        if (!context) return Result::NotAvailable;
        SDL_GL_MakeCurrent(sdl, context);
        // Checks what the context really has, as the window may have fewer bits than wanted. D24S8
        // needs 24 and 8; any other format is content with 15 depth bits, so a 16-bit buffer
        // passes for D16.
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
        // From here on the device holds the context, and a failure releases the device instead of
        // deleting the context directly.
        auto* device = new GlDevice(sdl, context, caps);
        if (!device->ApplyPresentation(p)) {
            device->Release();
            return Result::NotAvailable;
        }
        device->Adopt(p);
        *out = device;
        return Result::Ok;
    }

    // What the display's GL visual offers, probed once on a hidden window
    // with the attributes the game's window is made with.
    const VisualInfo& Visual() {
        if (visualProbed) return visual;
        // Set before the attempt, so a failed probe is not repeated; the initial visual and
        // fallback caps then stay in use.
        visualProbed = true;
        SDL_Window* probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!probe) {
            // The asked-for samples may be what fails; the visual without them decides.
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
            probe = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        }
        if (!probe) return visual;
        // Probing changes the current context. The old one is remembered and put back at the end,
        // or a running device's GL calls would lose their target.
        SDL_GLContext previous = SDL_GL_GetCurrentContext();
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext context = SDL_GL_CreateContext(probe);
        if (context) {
            SDL_GL_MakeCurrent(probe, context);
            GLboolean doubleBuffer = GL_FALSE;
            glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
            visual.doubleBuffer = doubleBuffer == GL_TRUE;
            glGetIntegerv(GL_DEPTH_BITS, &visual.depthBits);
            glGetIntegerv(GL_STENCIL_BITS, &visual.stencilBits);
            glGetIntegerv(GL_SAMPLES, &visual.samples);
            GLint maxSize = 0;
            glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
            // A failed query leaves maxSize at 0, and the lower bound still gives a usable 64.
            caps.maxTextureWidth = caps.maxTextureHeight = static_cast<uint32_t>(std::max(64, maxSize));
            GLint units = 1;
            glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
            // Held between 1 and kMaxTextureStages, so a driver with more units cannot lead to
            // stages beyond the state arrays.
            caps.maxSimultaneousTextures = static_cast<uint32_t>(std::clamp<GLint>(units, 1, kMaxTextureStages));
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(probe);
        if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
        return visual;
    }

    bool visualProbed = false;
    VisualInfo visual;
    // Fallbacks for a probe that got no context. The texture size of 2048 and the two simultaneous
    // textures are replaced when it succeeds.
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
    // Starts SDL video only if nobody has yet, and returns null if that fails.
    if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    return new GlSystem();
}

Result CreateGlDeviceOnWindow(GraphicsSystem* system, WindowHandle window, PresentParameters& parameters,
                              GraphicsDevice** out) {
    // Null or another kind of graphics system gives a null cast and so InvalidCall.
    auto* glSystem = dynamic_cast<GlSystem*>(system);
    if (!glSystem) return Result::InvalidCall;
    return glSystem->CreateDevice(0, DeviceType::Hal, window, 0, parameters, out);
}

}  // namespace platform
