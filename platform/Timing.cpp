/*
 * Forwards clock reads and sleeping to SDL, keeping no state of its own.
 */
#include "platform/Timing.h"

#include <SDL.h>

namespace platform {

uint64_t PerformanceCounter() { return SDL_GetPerformanceCounter(); }

uint64_t PerformanceFrequency() {
    uint64_t frequency = SDL_GetPerformanceFrequency();
    // A divisor of 1 keeps counts-to-seconds divisions defined.
    return frequency ? frequency : 1;
}

uint32_t TickCount() { return SDL_GetTicks(); }

void Sleep(int milliseconds) {
    // Cast to unsigned, -1 would wait about 49 days.
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
}

}  // namespace platform
