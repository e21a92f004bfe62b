#include "platform/Window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/DisplayScale.h"
#include "platform/FilePath.h"
#include "platform/Letterbox.h"
#include "platform/MessageLoop.h"
#include "platform/WindowRecord.h"

namespace platform {
namespace {

std::vector<std::unique_ptr<WindowRecord>>& Records() {
    static std::vector<std::unique_ptr<WindowRecord>> records;
    return records;
}

WindowHandle mainWindow = nullptr;

// How long, and how often, a window that left full screen is given its
// windowed frame again when the window manager's restore of an older frame
// lands late.
constexpr uint64_t kLeftFullScreenSettleMs = 2000;
constexpr int kLeftFullScreenRetries = 3;

bool Alive(WindowHandle window) { return window && window->sdl && !window->destroyed; }

void SetGlAttributes(bool multisample) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 2 : 0);
}

void BordersOf(WindowHandle window, int& top, int& left, int& bottom, int& right) {
    top = left = bottom = right = 0;
    if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
}

void SetIcon(SDL_Window* sdl) {
    std::string path = NativePath("Data\\icon.png");
    SDL_Surface* icon = IMG_Load(path.c_str());
    if (!icon) return;
    SDL_SetWindowIcon(sdl, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

bool EnsureVideo() {
    static bool tried = false;
    static bool up = false;
    if (tried) return up;
    tried = true;
    // The game ends through its window, not through signals turned into events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return up;
}

WindowRecord* RecordOfWindowId(uint32_t id) {
    for (auto& record : Records())
        if (record->id == id && !record->destroyed) return record.get();
    return nullptr;
}

WindowHandle CreateMainWindow(const char* title, const char* className, bool fullScreen, bool antialias) {
    if (className) {
        // SDL's X11 driver takes WM_CLASS from its environment when video starts.
        setenv("SDL_VIDEO_X11_WMCLASS", className, 1);
        SDL_SetHint(SDL_HINT_APP_NAME, className);
    }
    if (!EnsureVideo()) return nullptr;
    // Resizable and maximisable: the picture keeps its size and is scaled
    // into whatever the window is given.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullScreen) flags |= SDL_WINDOW_BORDERLESS;
    // The renderer gives the real size; until then a small default.
    const int x = SDL_WINDOWPOS_UNDEFINED, y = 0, width = 640, height = 480;

    SDL_Window* sdl = nullptr;
    SDL_GLContext context = nullptr;
    for (int attempt = antialias ? 0 : 1; attempt < 2 && !context; ++attempt) {
        SetGlAttributes(attempt == 0);
        sdl = SDL_CreateWindow(title ? title : "", x, y, width, height, flags);
        if (!sdl) continue;
        context = SDL_GL_CreateContext(sdl);
        if (!context) {
            SDL_DestroyWindow(sdl);
            sdl = nullptr;
        }
    }
    if (!sdl) return nullptr;

    auto record = std::make_unique<WindowRecord>();
    record->sdl = sdl;
    record->context = context;
    record->id = SDL_GetWindowID(sdl);
    record->fullScreen = fullScreen;
    SDL_GL_MakeCurrent(sdl, context);
    int value = 0;
    if (SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &value) == 0) record->visual.doubleBuffer = value != 0;
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &value) == 0) record->visual.depthBits = value;
    if (SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &value) == 0) record->visual.stencilBits = value;
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &value) == 0) record->visual.samples = value;
    SDL_GL_MakeCurrent(sdl, nullptr);
    SDL_GL_DeleteContext(context);
    record->context = nullptr;
    SetIcon(sdl);

    mainWindow = record.get();
    Records().push_back(std::move(record));
    return mainWindow;
}

WindowHandle MainWindow() { return mainWindow; }

void ShowWindow(WindowHandle window) {
    if (!Alive(window)) return;
    SDL_ShowWindow(window->sdl);
}

void DestroyWindow(WindowHandle window) {
    if (!Alive(window)) return;
    SendMessage(window, WM_DESTROY, 0, 0);
    if (window->destroyed) return;
    window->destroyed = true;
    if (window->context) SDL_GL_DeleteContext(window->context);
    window->context = nullptr;
    SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
}

bool IsWindowAlive(WindowHandle window) { return Alive(window); }

void BringToFront(WindowHandle window) {
    if (!Alive(window)) return;
    // SDL acts on its own idea of the window's state: bring it up to date
    // first, or a freshly minimised window would count as shown.
    SDL_PumpEvents();
    SDL_ShowWindow(window->sdl);
    SDL_RestoreWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    SDL_SetWindowInputFocus(window->sdl);
}

bool SetForegroundWindow(WindowHandle window) {
    if (!Alive(window)) return false;
    SDL_RaiseWindow(window->sdl);
    return true;
}

bool SetFocus(WindowHandle window) {
    if (!Alive(window)) return false;
    return SDL_SetWindowInputFocus(window->sdl) == 0;
}

WindowHandle GetForegroundWindow() {
    SDL_Window* focused = SDL_GetKeyboardFocus();
    return focused ? RecordOfWindowId(SDL_GetWindowID(focused)) : nullptr;
}

bool GetWindowRect(WindowHandle window, Rect& out) {
    if (!Alive(window)) return false;
    int x = 0, y = 0, w = 0, h = 0, top, left, bottom, right;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &w, &h);
    BordersOf(window, top, left, bottom, right);
    out = {x - left, y - top, x + w + right, y + h + bottom};
    return true;
}

bool GetClientRect(WindowHandle window, Rect& out) {
    if (!Alive(window)) return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    out = {0, 0, w, h};
    return true;
}

bool ClientToScreen(WindowHandle window, int& x, int& y) {
    if (!Alive(window)) return false;
    int originX = 0, originY = 0;
    SDL_GetWindowPosition(window->sdl, &originX, &originY);
    x += originX;
    y += originY;
    return true;
}

bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool) {
    if (!Alive(window)) return false;
    int top, left, bottom, right;
    BordersOf(window, top, left, bottom, right);
    int clientWidth = width - left - right, clientHeight = height - top - bottom;
    if (clientWidth < 1 || clientHeight < 1) return false;
    SDL_SetWindowSize(window->sdl, clientWidth, clientHeight);
    SDL_SetWindowPosition(window->sdl, x + left, y + top);
    return true;
}

int DisplayBitsPerPixel(WindowHandle window) {
    if (!Alive(window)) return 0;
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window->sdl);
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
    return SDL_BYTESPERPIXEL(mode.format) * 8;
}

SDL_Window* SdlWindow(WindowHandle window) { return Alive(window) ? window->sdl : nullptr; }

void SetWindowPicture(SDL_Window* window, int width, int height) {
    if (!window) return;
    WindowRecord* record = RecordOfWindowId(SDL_GetWindowID(window));
    if (!record) return;
    record->pictureWidth = width;
    record->pictureHeight = height;
}

void WindowPointToPicture(const WindowRecord* window, int& x, int& y) {
    if (!window || !window->sdl || window->pictureWidth <= 0 || window->pictureHeight <= 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    const ShownRect shown = LetterboxRect(window->pictureWidth, window->pictureHeight, w, h);
    WindowToPicture(shown, window->pictureWidth, window->pictureHeight, x, y, x, y);
}

void PicturePointToWindow(const WindowRecord* window, int& x, int& y) {
    if (!window || !window->sdl || window->pictureWidth <= 0 || window->pictureHeight <= 0) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window->sdl, &w, &h);
    const ShownRect shown = LetterboxRect(window->pictureWidth, window->pictureHeight, w, h);
    PictureToWindow(shown, window->pictureWidth, window->pictureHeight, x, y, x, y);
}

bool GetObtainedVisual(WindowHandle window, VisualInfo& out) {
    if (!Alive(window)) return false;
    out = window->visual;
    return true;
}

void SwapWindow(WindowHandle window) {
    if (Alive(window)) SDL_GL_SwapWindow(window->sdl);
}

void ClearWindow(WindowHandle window, uint32_t argb) {
    if (!Alive(window)) return;
    if (!SDL_GL_GetCurrentContext()) {
        if (!window->context) window->context = SDL_GL_CreateContext(window->sdl);
        if (!window->context) return;
        SDL_GL_MakeCurrent(window->sdl, window->context);
    }
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                 ((argb >> 24) & 0xFF) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool SizeWindowForBackBuffer(WindowHandle window, int width, int height, bool fullScreen, int& originX,
                             int& originY) {
    if (!Alive(window) || width <= 0 || height <= 0) return false;
    // A desktop that scales everything (HiDPI) gets a window as large on
    // screen as the chosen size is on a plain one; the picture inside keeps
    // the chosen size and is scaled up. Where SDL itself hands out a larger
    // drawable than the window (scaled Wayland), it has done that already.
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(window->sdl, &pointsW, &pointsH);
    SDL_GL_GetDrawableSize(window->sdl, &pixelsW, &pixelsH);
    const int scale = pixelsW > pointsW ? 1 : DesktopScaleFactor();
    const int clientWidth = width * scale, clientHeight = height * scale;

    // Leaving full screen first, so that the frame sizes below are the
    // window's own.
    window->windowedWidth = clientWidth;
    window->windowedHeight = clientHeight;
    if (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) LeaveFullScreen(window->sdl);
    Rect frame;
    GetWindowRect(window, frame);
    Rect client;
    GetClientRect(window, client);
    const int frameWidth = clientWidth + (frame.Width() - client.Width());
    const int frameHeight = clientHeight + (frame.Height() - client.Height());
    int x = frame.left, y = frame.top;
    // Window managers place the small first window and keep that spot when
    // it grows, which can leave a large one partly off screen. Centred on the
    // display's usable area it is whole; a frame larger than the area keeps
    // its top left (and so its caption) on screen.
    SDL_Rect area;
    const int display = SDL_GetWindowDisplayIndex(window->sdl);
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &area) == 0 && area.w > 0 && area.h > 0) {
        x = area.x + std::max(0, (area.w - frameWidth) / 2);
        y = area.y + std::max(0, (area.h - frameHeight) / 2);
    }
    MoveWindow(window, x, y, frameWidth, frameHeight, true);
    int top, left, bottom, right;
    BordersOf(window, top, left, bottom, right);
    originX = x + left;
    originY = y + top;
    window->windowedX = originX;
    window->windowedY = originY;
    if (fullScreen) {
        // Full screen is the desktop's own size: the display keeps its mode
        // and the picture is scaled onto it. The window size set above is
        // what the window returns to when it leaves full screen.
        SDL_Rect bounds{0, 0, 0, 0};
        SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds);
        originX = bounds.x;
        originY = bounds.y;
        SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    return true;
}

void LeaveFullScreen(SDL_Window* sdl) {
    WindowRecord* window = sdl ? RecordOfWindowId(SDL_GetWindowID(sdl)) : nullptr;
    if (!window || window->windowedWidth <= 0 || window->windowedHeight <= 0) {
        if (sdl) SDL_SetWindowFullscreen(sdl, 0);
        return;
    }
    // The size is given first: SDL gives a window leaving full screen its
    // last windowed size itself, and a window manager that restores the
    // frame after a later move would otherwise bring back an older one.
    SDL_SetWindowSize(sdl, window->windowedWidth, window->windowedHeight);
    SDL_SetWindowFullscreen(sdl, 0);
    window->settleUntil = SDL_GetTicks64() + kLeftFullScreenSettleMs;
    window->settleRetries = 0;
}

void FollowWindowFrame(WindowRecord* window) {
    if (!Alive(window)) return;
    if (SDL_GetWindowFlags(window->sdl) &
        (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
        return;
    int width = 0, height = 0, x = 0, y = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    SDL_GetWindowPosition(window->sdl, &x, &y);
    if (window->settleUntil != 0) {
        const bool settled = width == window->windowedWidth && height == window->windowedHeight;
        if (SDL_GetTicks64() > window->settleUntil || window->settleRetries >= kLeftFullScreenRetries) {
            window->settleUntil = 0;
        } else {
            if (!settled) {
                ++window->settleRetries;
                SDL_SetWindowSize(window->sdl, window->windowedWidth, window->windowedHeight);
                SDL_SetWindowPosition(window->sdl, window->windowedX, window->windowedY);
            }
            return;
        }
    }
    window->windowedWidth = width;
    window->windowedHeight = height;
    window->windowedX = x;
    window->windowedY = y;
}

}  // namespace platform
