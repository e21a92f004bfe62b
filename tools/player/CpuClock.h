// CpuClock: processor time as the kernel counts it, for the figures of the
// scripted player and the benchmarks.
//
// Contract:
// - clock is CLOCK_THREAD_CPUTIME_ID for the calling thread alone, or
//   CLOCK_PROCESS_CPUTIME_ID for every thread of the process (the software
//   rasteriser's too). Only differences between two readings mean anything.
#pragma once

#include <time.h>

#include <cstdint>

inline int64_t CpuNanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
