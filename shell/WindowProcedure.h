// WindowProcedure: turns the main window's messages into calls on the game
// manager and the sound manager, and keeps the shell's "active" flag.
//
// Contract: WM_CLOSE and WM_DESTROY save the settings and post the quit
// message; WM_SIZE (minimised / restored), WM_SETFOCUS and WM_KILLFOCUS set
// whether frames run; mouse messages reach OnMouse with the position of the
// last mouse move; WM_MUSIC_EVENT reaches the sound manager.
#pragma once

#include "platform/Messages.h"

platform::LResult WindowProcedure(platform::WindowHandle window, unsigned message, platform::WParam wParam,
                                  platform::LParam lParam);
