// ManualClock: a performance counter that moves only when told, so that the
// game runs on game time whatever the machine's speed. The game manager
// reads it through SetClock(ManualClock::Counter, ManualClock::ReadFrequency).
//
// Contract:
// - One counter for the process, at 1000000 ticks (one second) to begin
//   with, kFrequency ticks a second; it never moves by itself.
// - Advance(seconds) moves it on by seconds rounded to the nearest tick;
//   AdvanceTicks(n) by exactly n ticks.
#pragma once

#include <cstdint>

class ManualClock {
public:
    static constexpr uint64_t kFrequency = 1000000;

    static uint64_t Counter() { return now; }
    static uint64_t ReadFrequency() { return kFrequency; }
    static void Advance(double seconds) { AdvanceTicks(uint64_t(seconds * double(kFrequency) + 0.5)); }
    static void AdvanceTicks(uint64_t ticks) { now += ticks; }

private:
    static inline uint64_t now = 1000000;
};
