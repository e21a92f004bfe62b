/*
 * Translates window messages into game input and decides when frames may run. The active flag it
 * sets is read by the message loop, which draws while it is true and sleeps while it is false.
 * Mouse position and buttons are kept in the shell state, so that each report to the game carries
 * all of them. After its own handling, every message except WM_ERASEBKGND still goes to the
 * default procedure.
 */
#include "shell/WindowProcedure.h"

#include "audio/SoundManager.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameManager.h"
#include "platform/KeyNames.h"
#include "platform/MessageLoop.h"
#include "render/Renderer.h"
#include "shell/ShellState.h"

using namespace platform;

namespace {

// Bit 30 of a key-down message is set when the key was already down before it.
bool IsKeyRepeat(LParam flags) { return (flags >> 30) & 1; }

void ReportMouse(ShellState& shell) {
    GetGameManager()->OnMouse(static_cast<float>(shell.lastMouseX), static_cast<float>(shell.lastMouseY),
                              shell.leftButton, shell.rightButton);
}

}  // namespace

LResult WindowProcedure(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    ShellState& shell = GetShellState();
    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        GetSettings()->Save();
        shell.active = false;
        PostQuitMessage(0);
        break;
    case WM_SIZE:
        Trace(0, "WM_SIZE");
        if (wParam == SIZE_MINIMIZED) {
            Trace(0, "   WM_SIZE MINIMISED");
            shell.active = false;
        } else if (wParam == SIZE_RESTORED) {
            Trace(0, "   WM_SIZE RESTORED");
            // Restoring a window can bring both this message and WM_SETFOCUS. Whichever comes
            // first sets active, so the second one skips the release.
            if (shell.fullScreen && !shell.active) RestoreAfterFocusLoss();
            shell.active = true;
        }
        break;
    case WM_SETFOCUS:
        Trace(0, "WM_SETFOCUS");
        if (shell.fullScreen && !shell.active) RestoreAfterFocusLoss();
        shell.active = true;
        break;
    case WM_KILLFOCUS:
        Trace(0, "WM_KILLFOCUS");
        shell.active = false;
        break;
    case WM_PAINT:
        // Covers a paused window only: while active, the message loop draws the frames itself.
        if (!shell.introRunning && !shell.fullScreen && shell.initialised && !shell.active) GetGameManager()->Draw();
        break;
    case WM_ERASEBKGND:
        // Returning here keeps the default procedure from erasing the background.
        return 0;
    case WM_KEYDOWN:
        if (wParam == static_cast<WParam>(VK_F12)) {
            // One picture per press, not one per key repeat.
            if (shell.initialised && !IsKeyRepeat(lParam)) GetRenderer()->RequestScreenshot();
            break;
        }
        // The intro test comes first, so the game manager is not asked about name entry until the
        // intro is over.
        if (!shell.introRunning && GetGameManager()->IsNameEntryActive())
            GetGameManager()->OnKey(static_cast<int>(wParam));
        break;
    case WM_SYSKEYDOWN:
        // Without the repeat test, holding the keys down would switch back and forth.
        if (wParam == static_cast<WParam>(VK_RETURN) && !IsKeyRepeat(lParam)) ToggleFullScreen();
        break;
    case WM_MOUSEMOVE:
        shell.lastMouseX = LowWord(lParam);
        shell.lastMouseY = HighWord(lParam);
        ReportMouse(shell);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        shell.leftButton = message == WM_LBUTTONDOWN ? 1 : 0;
        ReportMouse(shell);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        shell.rightButton = message == WM_RBUTTONDOWN ? 1 : 0;
        ReportMouse(shell);
        break;
    case WM_MUSIC_EVENT:
        GetSoundManager()->OnMusicEvent();
        break;
    default:
        break;
    }
    return DefWindowProcedure(window, message, wParam, lParam);
}
