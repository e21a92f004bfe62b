/*
 * Checks that UsableProcessorCount matches the calling thread's affinity mask, also after that
 * mask shrinks to one processor.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

#include "platform/Processors.h"

// The count follows the affinity mask (a taskset), not the machine.
TEST(ProcessorsTest, TheCountIsWhatTheAffinityMaskAllows) {
    EXPECT_GE(platform::UsableProcessorCount(), 1);
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ(platform::UsableProcessorCount(), CPU_COUNT(&mine));
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &mine)) ++first;
    ASSERT_LT(first, CPU_SETSIZE);
    int narrowed = 0;
    // sched_setaffinity with 0 changes the calling thread, so a short-lived thread keeps the
    // test's own mask whole. If narrowing fails, narrowed stays 0.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0) narrowed = platform::UsableProcessorCount();
    }).join();
    EXPECT_EQ(narrowed, 1);
}
