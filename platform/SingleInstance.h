// SingleInstance: one running copy of the game per user and display.
//
// Contract:
// - AcquireSingleInstance(name) returns true in the first copy; the lock is
//   held until the process ends. In a later copy it asks the first one to
//   bring its window to the front and returns false.
// - The first copy answers such requests inside PeekMessage
//   (platform/MessageLoop.h) once its main window exists.
#pragma once

namespace platform {

bool AcquireSingleInstance(const char* name);
// Handles queued requests of later copies: brings the main window, when it
// exists, to the front.
void ServeSingleInstanceRequests();

}  // namespace platform
