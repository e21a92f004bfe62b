// What the window benchmarks share: a count of every ordinary heap
// allocation (so a frame that allocates shows up), processor and wall
// clocks, and the message pump. Include it in exactly one file of a
// benchmark program: it replaces that program's operator new.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/MessageLoop.h"
#include "platform/Timing.h"
#include "tools/player/CpuClock.h"

namespace bench {
inline std::atomic<long> allocations{0};
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace bench {

// clock: CLOCK_THREAD_CPUTIME_ID for the game's own thread, or
// CLOCK_PROCESS_CPUTIME_ID with the software rasteriser's threads.
using ::CpuSeconds;

inline double WallSeconds() {
    return double(platform::PerformanceCounter()) / double(platform::PerformanceFrequency());
}

inline void PumpMessages() {
    platform::Message message;
    while (platform::PeekMessage(message)) platform::DispatchMessage(message);
}

}  // namespace bench
