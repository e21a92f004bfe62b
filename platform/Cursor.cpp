#include "platform/Cursor.h"

#include <SDL.h>

#include "platform/WindowRecord.h"

namespace platform {

bool GetCursorPos(int& x, int& y) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    SDL_GetGlobalMouseState(&x, &y);
    return true;
}

bool ScreenToClient(WindowHandle window, int& x, int& y) {
    SDL_Window* sdl = SdlWindow(window);
    if (!sdl) return false;
    int originX = 0, originY = 0;
    SDL_GetWindowPosition(sdl, &originX, &originY);
    x -= originX;
    y -= originY;
    WindowPointToPicture(window, x, y);
    return true;
}

void ShowCursor(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// The game controller's pointer moves the system's own: the game
// follows the mouse's position, and a mouse that moves next is moved on from
// where the stick left the pointer.
bool SetCursorInPicture(WindowHandle window, int x, int y) {
    SDL_Window* sdl = SdlWindow(window);
    if (!sdl) return false;
    PicturePointToWindow(window, x, y);
    SDL_WarpMouseInWindow(sdl, x, y);
    return true;
}

}  // namespace platform
