/*
 * Routes the core's fatal errors into a message box whose owner window is looked up when the error
 * is shown, not at installation.
 */
#include "shell/FatalError.h"

#include "core/FatalError.h"
#include "platform/MessageBox.h"
#include "shell/ShellState.h"

namespace {

void ShowFatalErrorBox(const char* text) {
    platform::MessageBox(GetShellState().errorOwnerWindow, text, "Fatal Error", platform::BoxButtons::Ok,
                         platform::BoxIcon::Warning);
}

}  // namespace

void InstallFatalErrorBox() { SetFatalErrorHandler(ShowFatalErrorBox); }
