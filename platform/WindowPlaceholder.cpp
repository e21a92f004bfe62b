// Stand-in until the window module lands: there is no window, so every
// query fails.
#include "platform/Window.h"

namespace platform {

bool GetWindowRect(WindowHandle, Rect&) { return false; }
bool GetClientRect(WindowHandle, Rect&) { return false; }
bool ClientToScreen(WindowHandle, int&, int&) { return false; }
bool MoveWindow(WindowHandle, int, int, int, int, bool) { return false; }
int DisplayBitsPerPixel(WindowHandle) { return 0; }

}  // namespace platform
