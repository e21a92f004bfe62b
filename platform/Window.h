// Window: the game's one main window and the window queries the renderer
// needs (the Win32 window, rectangle and colour-depth calls).
//
// Contract:
// - A WindowHandle is null for "no window"; every query on null fails.
// - Rectangles are in screen pixels; the client rectangle starts at (0, 0).
// - The main window is an SDL window created with an OpenGL-capable visual
//   (double buffered, 24-bit depth, 8-bit stencil; 2 samples when the
//   creator asked for antialiasing and the display offers it).
// - SdlWindow() is for the platform's own OpenGL device only.
#pragma once

struct SDL_Window;

namespace platform {

struct WindowRecord;
using WindowHandle = WindowRecord*;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Outer frame of the window (decorations included), in screen pixels.
bool GetWindowRect(WindowHandle window, Rect& out);
// Client area: (0, 0, width, height).
bool GetClientRect(WindowHandle window, Rect& out);
// Converts a client point to screen coordinates in place.
bool ClientToScreen(WindowHandle window, int& x, int& y);
// Moves and sizes the outer frame; the client area shrinks by the decorations.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
// Colour depth of the display the window is on (BITSPIXEL).
int DisplayBitsPerPixel(WindowHandle window);

SDL_Window* SdlWindow(WindowHandle window);

}  // namespace platform
