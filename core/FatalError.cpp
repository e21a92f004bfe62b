/*
 * Formats an error into a fixed buffer, passes it to the one installed handler or to standard
 * error, and ends the process.
 */
#include "core/FatalError.h"

#include <cstdio>
#include <cstdlib>

namespace {

FatalErrorHandler installed = nullptr;

}  // namespace

void FormatFatalError(char (&out)[256], const char* owner, const char* message, const char* detail) {
    if (detail)
        std::snprintf(out, sizeof out, "%s: %s %s", owner ? owner : "", message ? message : "", detail);
    else
        std::snprintf(out, sizeof out, "%s", message ? message : "");
}

FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler) {
    FatalErrorHandler previous = installed;
    installed = handler;
    return previous;
}

void ShowFatalError(const char* owner, const char* message, const char* detail) {
    char text[256];
    FormatFatalError(text, owner, message, detail);
    // The text lives on this stack frame, so a handler must copy it if it needs it beyond the
    // call.
    if (installed)
        installed(text);
    else
        std::fprintf(stderr, "Fatal Error: %s\n", text);
    std::exit(0);
}
