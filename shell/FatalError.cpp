#include "shell/FatalError.h"

#include <cstdio>
#include <cstdlib>

#include "platform/MessageBox.h"
#include "shell/ShellState.h"

void FormatFatalError(char (&out)[256], const char* owner, const char* message, const char* detail) {
    if (detail)
        std::snprintf(out, sizeof out, "%s: %s %s", owner ? owner : "", message ? message : "", detail);
    else
        std::snprintf(out, sizeof out, "%s", message ? message : "");
}

void ShowFatalError(const char* owner, const char* message, const char* detail) {
    char text[256];
    FormatFatalError(text, owner, message, detail);
    platform::MessageBox(GetShellState().errorOwnerWindow, text, "Fatal Error", platform::BoxButtons::Ok,
                         platform::BoxIcon::Warning);
    std::exit(0);
}
