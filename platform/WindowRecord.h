// Internal to platform/: what a WindowHandle points at.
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

}  // namespace platform
