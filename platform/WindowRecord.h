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
    // The size of the picture the graphics device draws (its back buffer),
    // 0 before a device exists: mouse positions are reported in it.
    int pictureWidth = 0;
    int pictureHeight = 0;
};

// The record of an SDL window id, null when it is not ours.
WindowRecord* RecordOfWindowId(uint32_t id);
// Brings SDL's video part up once; false when there is no display.
bool EnsureVideo();
// The SDL window of a live handle, null otherwise (the OpenGL device, the
// message box and the cursor draw on it).
SDL_Window* SdlWindow(WindowHandle window);
// The graphics device tells the window the size of the picture it draws.
void SetWindowPicture(SDL_Window* window, int width, int height);
// A point in window coordinates (SDL's, so points on a scaled desktop) as a
// pixel of the picture, by the letterbox the device shows it in. Unchanged
// before a device has named its picture.
void WindowPointToPicture(const WindowRecord* window, int& x, int& y);
// The way back: a pixel of the picture as the window point it is shown at.
void PicturePointToWindow(const WindowRecord* window, int& x, int& y);

}  // namespace platform
