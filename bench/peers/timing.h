// Wall-clock milliseconds and the median, shared by the peer programs and
// bench_level, so that their figures are comparable; and the peers' common
// command line, PROGRAM FILE [--repeat R].
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

inline double NowMilliseconds() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The number of reads that `PROGRAM FILE [--repeat R]` asks for (9 when not
// given, at least 1); 0 after printing the usage when FILE is missing.
inline int RepeatsAsked(const char* program, int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [--repeat R]\n", program);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[2], "--repeat") == 0) return std::max(1, std::atoi(argv[3]));
    return 9;
}
