// FatalError: ends the game with a message box.
//
// Contract: ShowFatalError(owner, message, detail) shows "owner: message
// detail" (at most 255 characters; message alone without a detail) in a box
// captioned "Fatal Error" with the warning icon, then ends the process with
// exit code 0. It never returns.
#pragma once

[[noreturn]] void ShowFatalError(const char* owner, const char* message, const char* detail);
// The box's text as ShowFatalError builds it.
void FormatFatalError(char (&out)[256], const char* owner, const char* message, const char* detail);
