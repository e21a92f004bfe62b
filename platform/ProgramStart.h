// ProgramStart: starts a program in a given working directory.
//
// Contract: program is a path (relative ones are taken relative to
// workingDirectory) started with no arguments beyond its own name; the call
// does not wait for it. False when it could not be started.
#pragma once

namespace platform {

bool StartProgram(const char* program, const char* workingDirectory);
// The process's current directory; empty on failure.
const char* CurrentDirectory();

}  // namespace platform
