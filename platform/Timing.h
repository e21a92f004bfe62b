// Timing: the performance counter, the millisecond tick count and sleeping.
//
// Contract: the counter only grows while the process runs; frequency is its
// counts per second and never 0. TickCount is milliseconds since start-up.
#pragma once

#include <cstdint>

namespace platform {

uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();
uint32_t TickCount();
void Sleep(int milliseconds);

}  // namespace platform
