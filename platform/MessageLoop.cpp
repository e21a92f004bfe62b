/*
 * Turns SDL events into Windows-style messages and hands them to one registered window procedure.
 * PeekMessage polls SDL, Translate appends zero or more messages to the pending queue, and
 * DispatchMessage passes a removed message on. PostMessage goes the long way round, through SDL's
 * own queue, while SendMessage calls the procedure directly. The pending queue has no lock, so
 * PeekMessage belongs on one thread.
 */
#include "platform/MessageLoop.h"

#include "platform/MusicPlayer.h"

#include <SDL.h>

#include <deque>
#include <mutex>

#include "platform/KeyNames.h"
#include "platform/SdlKeys.h"
#include "platform/SingleInstance.h"
#include "platform/WindowRecord.h"

namespace platform {
namespace {

WindowProc procedure = nullptr;
// Needed because one SDL event can give several messages: an exposed window gives WM_ERASEBKGND
// and then WM_PAINT, which leave in two PeekMessage calls.
std::deque<Message> pending;
// 0 means that no event type has been registered, and PostMessage then fails.
Uint32 postedEventType = 0;

// Posted messages travel as SDL user events, which SDL queues thread-safely.
bool EnsurePostedEvents() {
    // The first call may come from any posting thread; call_once makes the others wait until the
    // type is set. A failed attempt is not repeated, so the type then stays 0.
    static std::once_flag once;
    std::call_once(once, [] {
        if (SDL_WasInit(SDL_INIT_EVENTS) == 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return;
        Uint32 type = SDL_RegisterEvents(1);
        if (type != static_cast<Uint32>(-1)) postedEventType = type;
    });
    return postedEventType != 0;
}

WParam MouseButtons(Uint32 state) {
    WParam buttons = 0;
    if (state & SDL_BUTTON(SDL_BUTTON_LEFT)) buttons |= MK_LBUTTON;
    if (state & SDL_BUTTON(SDL_BUTTON_RIGHT)) buttons |= MK_RBUTTON;
    return buttons;
}

void Queue(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    pending.push_back({window, message, wParam, lParam});
}

void Translate(const SDL_Event& event) {
    if (postedEventType != 0 && event.type == postedEventType) {
        // PostMessage sends the window's id, not its handle, so the record is looked up on
        // arrival; id 0 stands for a message without a window, such as WM_QUIT.
        WindowHandle window = event.user.windowID ? RecordOfWindowId(event.user.windowID) : nullptr;
        Queue(window, static_cast<unsigned>(event.user.code), reinterpret_cast<WParam>(event.user.data1),
              reinterpret_cast<LParam>(event.user.data2));
        return;
    }
    // The music player reports the end of its file from the mixer's thread;
    // the window procedure hands it to the sound manager.
    if (event.type == MusicEventType()) {
        Queue(nullptr, WM_MUSIC_EVENT, 0, 0);
        return;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT: {
        WindowHandle window = RecordOfWindowId(event.window.windowID);
        if (!window) return;
        int w = 0, h = 0;
        SDL_GetWindowSize(window->sdl, &w, &h);
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Queue(window, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_MINIMIZED: Queue(window, WM_SIZE, SIZE_MINIMIZED, 0); break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Queue(window, WM_SIZE, SIZE_RESTORED, MakeLParam(w, h));
            FollowWindowFrame(window);
            break;
        case SDL_WINDOWEVENT_MOVED: FollowWindowFrame(window); break;
        case SDL_WINDOWEVENT_MAXIMIZED: Queue(window, WM_SIZE, SIZE_MAXIMIZED, MakeLParam(w, h)); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Queue(window, WM_SETFOCUS, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Queue(window, WM_KILLFOCUS, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED:
            Queue(window, WM_ERASEBKGND, 0, 0);
            Queue(window, WM_PAINT, 0, 0);
            break;
        default: break;
        }
        return;
    }
    case SDL_KEYDOWN: {
        WindowHandle window = RecordOfWindowId(event.key.windowID);
        int virtualKey = VirtualKeyFromSdl(event.key.keysym.sym);
        if (!window || virtualKey == 0) return;
        // The low word is a repeat count of 1 and bits 16 to 23 hold the low byte of SDL's
        // scancode, not the Windows one. SDL_SCANCODE_A is 4, so a plain press of A gives 0x40001.
        LParam flags = 1 | (static_cast<LParam>(event.key.keysym.scancode & 0xFF) << 16);
        if (event.key.repeat) flags |= static_cast<LParam>(1) << 30;
        const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
        if (alt) flags |= static_cast<LParam>(1) << 29;
        Queue(window, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WParam>(virtualKey), flags);
        return;
    }
    case SDL_MOUSEMOTION: {
        WindowHandle window = RecordOfWindowId(event.motion.windowID);
        if (!window) return;
        int x = event.motion.x, y = event.motion.y;
        WindowPointToPicture(window, x, y);
        Queue(window, WM_MOUSEMOVE, MouseButtons(event.motion.state), MakeLParam(x, y));
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        WindowHandle window = RecordOfWindowId(event.button.windowID);
        if (!window) return;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        unsigned message;
        if (event.button.button == SDL_BUTTON_LEFT)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            return;
        int x = event.button.x, y = event.button.y;
        WindowPointToPicture(window, x, y);
        // SDL's button event names only the button that changed, so the mask of held buttons is
        // asked for separately.
        Queue(window, message, MouseButtons(SDL_GetMouseState(nullptr, nullptr)), MakeLParam(x, y));
        return;
    }
    default: return;
    }
}

// As on Windows, a queue holds one mouse move, the latest: moves that follow
// each other with nothing between them become one. The loop removes one
// message per frame, and a slow frame would otherwise fall further behind
// a moving mouse with every frame, and the clicks after the moves with it.
void CoalesceMouseMoves(Message& move) {
    while (true) {
        // Pending messages are older than anything still in SDL's queue, so they are tried first;
        // any other message, or a move in another window, ends the run and keeps its place.
        if (!pending.empty()) {
            const Message& next = pending.front();
            if (next.message != WM_MOUSEMOVE || next.window != move.window) return;
            move = next;
            pending.pop_front();
            continue;
        }
        SDL_Event next;
        // Peeking leaves the event in the queue, so a click behind the moves is not lost.
        // SDL_PeepEvents does not gather new input either, so the loop ends when the events
        // already collected run out.
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return;
        if (next.type != SDL_MOUSEMOTION) return;
        // The first motion event in the queue is the one at its head.
        if (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) != 1) return;
        // The resulting move lands in pending and is merged on the next round; a motion without a
        // known window adds nothing and is dropped.
        Translate(next);
    }
}

}  // namespace

void RegisterWindowProcedure(WindowProc windowProcedure) { procedure = windowProcedure; }

bool PeekMessage(Message& out) {
    EnsurePostedEvents();
    ServeSingleInstanceRequests();
    // SDL is polled only while pending is empty, which keeps messages in order, and polling
    // continues past events that translate to nothing. False therefore means that both queues ran
    // dry.
    SDL_Event event;
    while (pending.empty() && SDL_PollEvent(&event)) Translate(event);
    if (pending.empty()) return false;
    out = pending.front();
    pending.pop_front();
    if (out.message == WM_MOUSEMOVE) CoalesceMouseMoves(out);
    return true;
}

// WM_QUIT never reaches the procedure; whoever calls PeekMessage has to recognise it.
LResult DispatchMessage(const Message& message) {
    if (message.message == WM_QUIT || !procedure) return 0;
    return procedure(message.window, message.message, message.wParam, message.lParam);
}

// Runs the procedure at once on the calling thread, ahead of everything queued.
LResult SendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// Packs the message into an SDL user event that Translate unpacks: the number in code, wParam and
// lParam as pointer-sized values in data1 and data2. Only the values travel, so anything they
// point to must live until the message is handled.
bool PostMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam) {
    if (!EnsurePostedEvents()) return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = postedEventType;
    event.user.windowID = window ? window->id : 0;
    event.user.code = static_cast<Sint32>(message);
    event.user.data1 = reinterpret_cast<void*>(wParam);
    event.user.data2 = reinterpret_cast<void*>(lParam);
    // SDL_PushEvent gives 1 when queued, 0 when an event filter dropped it and a negative value on
    // error, so only 1 counts as posted.
    return SDL_PushEvent(&event) == 1;
}

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, static_cast<WParam>(exitCode), 0); }

LResult DefWindowProcedure(WindowHandle window, unsigned message, WParam, LParam) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

void WaitForNextTick(void (*beforeWaiting)()) {
    static Uint32 last = 0;
    Uint32 now = SDL_GetTicks();
    // Unsigned subtraction stays right when the millisecond counter wraps round to 0.
    Uint32 passed = now - last;
    if (passed < 10 && beforeWaiting) {
        beforeWaiting();
        // Measured again so that the callback's time comes out of the wait: 4 ms passed plus 3 ms
        // of callback leaves at most 3 ms, and a callback of 6 ms or more leaves none.
        passed = SDL_GetTicks() - last;
    }
    // With a null event SDL leaves the event that ended the wait in its queue, for PeekMessage to
    // find.
    if (passed < 10) SDL_WaitEventTimeout(nullptr, static_cast<int>(10 - passed));
    // The next interval counts from this return, so a late frame is not made up by shorter waits.
    last = SDL_GetTicks();
}

}  // namespace platform
