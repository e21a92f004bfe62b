// Internal to platform/: what a WindowHandle points at, in SDL's terms. Only
// platform code includes it; everything above sees WindowHandle alone
// (platform/Window.h), and platform links SDL privately, so its headers are
// not even on the include path there.
#pragma once

#include <SDL.h>

#include "platform/Window.h"

namespace platform {

struct WindowRecord {
    SDL_Window* sdl = nullptr;
    SDL_GLContext context = nullptr;
    uint32_t id = 0;
    bool fullScreen = false;
    bool destroyed = false;
    VisualInfo visual;
};

// The record of an SDL window id, null when it is not ours.
WindowRecord* RecordOfWindowId(uint32_t id);
// Brings SDL's video part up once; false when there is no display.
bool EnsureVideo();
// The SDL window of a live handle, null otherwise (the OpenGL device, the
// message box and the cursor draw on it).
SDL_Window* SdlWindow(WindowHandle window);

}  // namespace platform
