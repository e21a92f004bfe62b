// Window: the game's one main window and the window queries the renderer
// needs (the Win32 window, rectangle and colour-depth calls).
//
// Contract:
// - A WindowHandle is null for "no window"; every query on null fails.
// - Rectangles are in screen pixels; the client rectangle starts at (0, 0).
// - The main window is an SDL window created with an OpenGL-capable visual
//   (double buffered, 24-bit depth, 8-bit stencil; 2 samples when the
//   creator asked for antialiasing and the display offers it).
#pragma once

#include <cstdint>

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

// Creates the main window (hidden until ShowWindow): full screen gives a
// borderless window, otherwise a captioned, minimisable one; both can be
// resized and maximised (the picture is scaled into them). The
// X11 class is className. The icon is "Data\icon.png" when that file loads.
// The GL attributes are set before creation (double buffer, depth 24,
// stencil 8, and 2 samples when antialias is asked, retried without them
// when that fails); a context is made once to record what was obtained and
// then deleted, so the graphics device makes its own. Null when no window
// could be made.
WindowHandle CreateMainWindow(const char* title, const char* className, bool fullScreen, bool antialias);
void ShowWindow(WindowHandle window);
// Sends WM_DESTROY to the window procedure, then closes the window. The
// handle stays valid (every query on it then fails) until the process ends.
void DestroyWindow(WindowHandle window);
bool IsWindowAlive(WindowHandle window);
// Restores, raises and focuses the window.
void BringToFront(WindowHandle window);
bool SetForegroundWindow(WindowHandle window);
bool SetFocus(WindowHandle window);
// The window that has the keyboard focus; null when none of ours has it.
WindowHandle GetForegroundWindow();
// The one main window, null before CreateMainWindow.
WindowHandle MainWindow();

// What the OpenGL context actually obtained.
struct VisualInfo {
    bool doubleBuffer = false;
    int depthBits = 0;
    int stencilBits = 0;
    int samples = 0;
};
bool GetObtainedVisual(WindowHandle window, VisualInfo& out);
// Shows the back buffer.
void SwapWindow(WindowHandle window);
// Fills the back buffer with one colour (A8R8G8B8) through the current GL
// context (one is made for the window when none is current); for a frame
// with nothing else to draw.
void ClearWindow(WindowHandle window, uint32_t argb);

// Sizes the window for a back buffer of width x height, the way the renderer
// does: windowed, the client area becomes width x height times the desktop's
// scale (DesktopScaleFactor; 1 where SDL scales the drawable itself), the
// frame grows by the decorations and is centred on the usable area of its
// display (a frame larger than that area keeps its top left at the area's
// top left); full screen, the window gets that windowed size to return to
// and then covers its display at the desktop's own mode (no mode switch).
// originX/Y receive the client origin (windowed) or the display's origin
// (full screen) in screen pixels. False for no window.
bool SizeWindowForBackBuffer(WindowHandle window, int width, int height, bool fullScreen, int& originX,
                             int& originY);

}  // namespace platform
