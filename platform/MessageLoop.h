// MessageLoop: the main window's message queue.
//
// Contract:
// - RegisterWindowProcedure(procedure) names the procedure that
//   DispatchMessage and SendMessage deliver to (the window class's one).
// - PeekMessage removes at most one message and never blocks; false when
//   the queue is empty. WM_QUIT comes out of it like any other message, with
//   the exit code in wParam. Mouse moves that follow each other with no
//   other message between them come out as one, the latest (as on Windows).
//   Button and key messages keep their order with the moves.
// - PostMessage may be called from any thread; the message arrives through
//   PeekMessage on the main thread. PostQuitMessage queues WM_QUIT.
// - DefWindowProcedure gives the default handling: WM_CLOSE destroys the
//   window (which sends WM_DESTROY); everything else returns 0.
// - WaitForNextTick blocks until a message is queued or 10 ms have passed
//   since the previous wait returned; beforeWaiting, when given, runs first
//   if it is going to block.
// - Requests from a second copy of the game (platform/SingleInstance.h) are
//   handled inside PeekMessage by bringing the main window to the front.
#pragma once

#include "platform/Messages.h"

namespace platform {

void RegisterWindowProcedure(WindowProc procedure);
bool PeekMessage(Message& out);
LResult DispatchMessage(const Message& message);
LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
void PostQuitMessage(int exitCode);
LResult DefWindowProcedure(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
void WaitForNextTick(void (*beforeWaiting)() = nullptr);

}  // namespace platform
