// Wall-clock milliseconds and the median, shared by the peer programs and
// bench_level, so that their figures are comparable.
#pragma once

#include <algorithm>
#include <chrono>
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
