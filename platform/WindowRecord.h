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
    // The client size and spot the window last had as a plain window (not
    // full screen, maximised or minimised): what leaving full screen gives it
    // back (see LeaveFullScreen).
    int windowedWidth = 0;
    int windowedHeight = 0;
    int windowedX = 0;
    int windowedY = 0;
    // Until then (SDL ticks) the window has just left full screen and its
    // windowed frame is asked for again when the window manager replaces it.
    uint64_t settleUntil = 0;
    int settleRetries = 0;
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
// Takes the window out of full screen, back to its last windowed frame.
// A window manager leaving full screen restores the frame it saw before,
// and that restore can land after the size SDL asks for; for two seconds
// a size other than the windowed one is answered by asking for it again,
// at most three times, so a window manager that insists wins.
void LeaveFullScreen(SDL_Window* window);
// The message loop calls this on every size change and move: a plain
// window's frame is noted as its windowed one, and one that has just left
// full screen is given that frame again (see LeaveFullScreen).
void FollowWindowFrame(WindowRecord* window);

}  // namespace platform
