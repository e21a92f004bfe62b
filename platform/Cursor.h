// Cursor: the pointer's position and the system cursor's visibility.
//
// Contract: GetCursorPos gives screen pixels; ScreenToClient converts them to
// the window's client pixels, and those to pixels of the picture once the
// graphics device draws one (as the mouse messages do; false for no window).
// ShowCursor(false) hides the system cursor over the game's window.
// SetCursorInPicture moves the pointer to a pixel of the picture (onto the
// middle of where that pixel is shown) as a mouse would, so the window
// receives the move like any other (false for no window).
#pragma once

#include "platform/Window.h"

namespace platform {

bool GetCursorPos(int& x, int& y);
bool ScreenToClient(WindowHandle window, int& x, int& y);
void ShowCursor(bool show);
bool SetCursorInPicture(WindowHandle window, int x, int y);

}  // namespace platform
