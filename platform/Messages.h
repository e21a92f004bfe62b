// Messages: the window messages the game's window procedure handles, with
// their Windows numeric values, and the procedure's signature.
//
// Contract:
// - A Message is what PeekMessage (platform/MessageLoop.h) hands out and
//   DispatchMessage delivers: window, message, wParam, lParam.
// - Mouse messages pack the client position into lParam: x in the low 16
//   bits, y in the high 16 bits (each signed). Once the graphics device
//   draws, the position is a pixel of its picture (the back buffer), however
//   the window scales it; a pointer over the bars beside a letterboxed
//   picture is at the picture's nearest edge. Key messages carry the Windows
//   virtual-key code in wParam; keys pressed with Alt come as WM_SYSKEYDOWN.
//   Bit 30 of a key message's lParam is set for a key held down (repeat).
#pragma once

#include <cstdint>

#include "platform/Window.h"

namespace platform {

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WindowProc = LResult (*)(WindowHandle window, unsigned message, WParam wParam, LParam lParam);

constexpr unsigned WM_DESTROY = 0x0002;
constexpr unsigned WM_SIZE = 0x0005;
constexpr unsigned WM_SETFOCUS = 0x0007;
constexpr unsigned WM_KILLFOCUS = 0x0008;
constexpr unsigned WM_PAINT = 0x000F;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_QUIT = 0x0012;
constexpr unsigned WM_ERASEBKGND = 0x0014;
constexpr unsigned WM_KEYDOWN = 0x0100;
// A key pressed with Alt held; bit 29 of lParam is then set, as on Windows.
constexpr unsigned WM_SYSKEYDOWN = 0x0104;
constexpr unsigned WM_INITDIALOG = 0x0110;
constexpr unsigned WM_COMMAND = 0x0111;
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_USER = 0x0400;
// The music's end-of-stream report, posted from the audio thread.
constexpr unsigned WM_MUSIC_EVENT = WM_USER + 10;

constexpr WParam SIZE_RESTORED = 0;
constexpr WParam SIZE_MINIMIZED = 1;
constexpr WParam SIZE_MAXIMIZED = 2;

constexpr WParam MK_LBUTTON = 0x0001;
constexpr WParam MK_RBUTTON = 0x0002;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

struct Message {
    WindowHandle window = nullptr;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

inline LParam MakeLParam(int low, int high) {
    return static_cast<LParam>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}
inline int16_t LowWord(LParam value) { return static_cast<int16_t>(value & 0xFFFF); }
inline int16_t HighWord(LParam value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

}  // namespace platform
