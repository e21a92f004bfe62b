// FatalError: how any folder ends the game on an error it cannot recover
// from. The text is built here; what shows it is a hook that the shell
// installs at startup (its message box), so nothing below the shell needs
// to know about windows or boxes.
//
// Contract:
// - ShowFatalError(owner, message, detail) hands the text FormatFatalError
//   builds to the installed handler, then ends the process with exit code 0.
//   It never returns, whatever the handler does.
// - Without a handler (tests, tools), the text goes to standard error as one
//   line "Fatal Error: <text>" and nothing waits for anyone.
// - FormatFatalError writes "owner: message detail" (at most 255 characters;
//   the message alone without a detail).
// - SetFatalErrorHandler(handler) installs handler (null: back to the
//   default) and returns the one it replaces.
#pragma once

using FatalErrorHandler = void (*)(const char* text);

[[noreturn]] void ShowFatalError(const char* owner, const char* message, const char* detail);
void FormatFatalError(char (&out)[256], const char* owner, const char* message, const char* detail);
FatalErrorHandler SetFatalErrorHandler(FatalErrorHandler handler);
