#include "platform/Processors.h"

#include <sched.h>

#include <thread>

namespace platform {

int UsableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    // hardware_concurrency counts every processor of the machine, allowed or not.
    const unsigned all = std::thread::hardware_concurrency();
    return all > 0 ? static_cast<int>(all) : 1;
}

}  // namespace platform
