// The game's entry: the command line, the game's folders, single-instance
// guard, video settings dialog, main window, and the message loop that
// interleaves messages with frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Settings.h"
#include "platform/FilePath.h"
#include "platform/MessageBox.h"
#include "platform/MessageLoop.h"
#include "platform/SingleInstance.h"
#include "platform/Timing.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "shell/FatalError.h"
#include "shell/Resources.h"
#include "shell/ShellState.h"
#include "shell/VideoDialog.h"
#include "shell/WindowProcedure.h"

#ifndef HM_VERSION
#define HM_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: hollowmarch [--help | --version]\n"
    "Starts Hollowmarch: the video settings dialog, then the game.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Installed, settings and high scores are kept in\n"
    "$XDG_DATA_HOME/hollowmarch (by default ~/.local/share/hollowmarch);\n"
    "run from its build folder, the game keeps them in the working directory.\n";

// Exit code when the game should stop after its command line, -1 to play.
// The desktop starts the game without arguments; anything else is a mistake
// worth reporting rather than ignoring.
int HandleCommandLine(int argc, char** argv) {
    if (argc <= 1) return -1;
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("hollowmarch %s\n", HM_VERSION);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "--version") != 0) {
            std::fprintf(stderr, "hollowmarch: unrecognised option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    std::fprintf(stderr, "hollowmarch: one option at a time\n%s", kUsage);
    return 2;
}

// A frame the level's drawing presented with its swap left to the next
// frame is shown before the loop waits.
void ShowPresentedFrame() { GetRenderer()->ShowPresentedFrame(); }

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
        if (!shell.active) {
            ShowPresentedFrame();
            platform::Sleep(10);
        } else if (!gotMessage) {
            platform::WaitForNextTick(ShowPresentedFrame);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int stopWith = HandleCommandLine(argc, argv);
    if (stopWith >= 0) return stopWith;
    InstallFatalErrorBox();
    // HM_RENDERER=reference draws scenes with the reference passes, for
    // comparing pictures or working round a driver; any other value, or
    // none, leaves the folded path where the device offers it.
    if (const char* choice = std::getenv("HM_RENDERER"); choice && std::strcmp(choice, "reference") == 0)
        SetReferenceScenePasses(true);

    // Before anything opens a file: where the pack and the player's files are.
    const std::string folderProblem = platform::SetUpGameFolders();

    ShellState& shell = GetShellState();
    if (!platform::AcquireSingleInstance("Hollowmarch")) return 0;

    if (!folderProblem.empty()) {
        std::fprintf(stderr, "hollowmarch: %s\n", folderProblem.c_str());
        platform::MessageBox(nullptr, folderProblem.c_str(), "Hollowmarch", platform::BoxButtons::Ok,
                             platform::BoxIcon::Warning);
    }

    std::snprintf(shell.windowTitle, sizeof shell.windowTitle, "%s", LoadResourceString(IDS_TITLE));
    std::snprintf(shell.className, sizeof shell.className, "%s", LoadResourceString(IDS_CLASS_NAME));
    platform::RegisterWindowProcedure(WindowProcedure);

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
