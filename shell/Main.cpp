// The game's entry: single-instance guard, video settings dialog, main
// window, and the message loop that interleaves messages with frames.
#include <cstdio>

#include "core/Settings.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop.h"
#include "platform/SingleInstance.h"
#include "platform/Timing.h"
#include "shell/Resources.h"
#include "shell/ShellState.h"
#include "shell/VideoDialog.h"
#include "shell/WindowProcedure.h"

namespace {

// COM has no counterpart here; the failure path is kept for the record.
bool InitialiseComponents() { return true; }

int RunMessageLoop() {
    ShellState& shell = GetShellState();
    while (true) {
        platform::Message message;
        const bool gotMessage = platform::PeekMessage(message);
        if (gotMessage) {
            if (message.message == platform::WM_QUIT) return static_cast<int>(message.wParam);
            platform::DispatchMessage(message);
        }
        if (!shell.initialised) {
            FirstFrameInit();
            shell.initialised = true;
        } else if (shell.active) {
            FrameTick();
        }
        if (!shell.active)
            platform::Sleep(10);
        else if (!gotMessage)
            platform::WaitForNextTick();
    }
}

}  // namespace

int main() {
    ShellState& shell = GetShellState();
    if (!platform::AcquireSingleInstance("Hollowmarch")) return 0;

    if (!InitialiseComponents()) {
        platform::MessageBox(nullptr, "Error to CoInitialize.", "Windows Error", platform::BoxButtons::Ok,
                             platform::BoxIcon::None);
        return -1;
    }

    std::snprintf(shell.windowTitle, sizeof shell.windowTitle, "%s", LoadResourceString(IDS_TITLE));
    std::snprintf(shell.className, sizeof shell.className, "%s", LoadResourceString(IDS_CLASS_NAME));
    platform::RegisterWindowProcedure(WindowProcedure);

    shell.instance = nullptr;
    ShowVideoDialog();
    if (shell.dialogCancelled) return 0;

    Settings* settings = GetSettings();
    shell.mainWindow =
        platform::CreateMainWindow(shell.windowTitle, shell.className, settings->FullScreen(), settings->Antialias());
    if (!shell.mainWindow) return 0;
    platform::ShowWindow(shell.mainWindow);
    platform::SendMessage(shell.mainWindow, platform::WM_PAINT, 0, 0);

    return RunMessageLoop();
}
