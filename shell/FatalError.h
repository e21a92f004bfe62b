// FatalError: the shell's way of showing a fatal error (core/FatalError.h).
//
// Contract: InstallFatalErrorBox() makes every later ShowFatalError show its
// text in a box captioned "Fatal Error" with the warning icon, owned by the
// shell's errorOwnerWindow, before the process ends with exit code 0.
#pragma once

void InstallFatalErrorBox();
