// Steady play makes nothing on the heap: once every kind of event has had
// its first time (food and rock throws, landing dust, score popups, the
// food and score counters changing, coins, ants setting off), a real level
// played on the recording device, drawn every tick, calls no operator new.
// The counting hook below replaces operator new for this test program;
// it only counts while a test asks it to.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "../support/PackPlayTest.h"
#include "game/GameManager.h"
#include "game/level/GameLevel.h"
#include "tools/player/ScriptedPlayer.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> counted{0};

// Counts the allocations of one stretch of play.
class CountedAllocations {
public:
    CountedAllocations() {
        counted = 0;
        counting = true;
    }
    ~CountedAllocations() { counting = false; }
    long Stop() {
        counting = false;
        return counted.load();
    }
};

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        // A breakpoint here (gdb: break on this line, then bt) shows who allocates.
        counted.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every other form takes the same heap, so that whatever a library makes
// with one form and frees with another meets malloc and free on both sides.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class SteadyPlayAllocationTest : public PackPlayTest {};

// Level 35 on Easy lasts about 50 s with a good player: 25 s of warm-up
// (every event kind, the particle pools filled, the model, sprite and block
// spares at their working size), then 20 s more of the same play counted,
// with ants still setting off, food and rocks thrown, ants fed (popups, the
// score and food counters, coins).
TEST_F(SteadyPlayAllocationTest, ThrowsPopupsCoinsAndReleasesAllocateNothingAfterTheWarmUp) {
    ASSERT_TRUE(player->StartGame(35, 1));
    ASSERT_TRUE(player->DismissBanner());
    PlayResult warmUp = player->PlayLevel(ScriptedPlayer::Style::Good, 25.0f);
    ASSERT_FALSE(warmUp.finished) << "the level ended in the warm-up";
    GameLevel* level = player->Level();
    ASSERT_NE(level, nullptr);
    const int fedBefore = level->Fed();
    const int nextAntBefore = level->NextAnt();
    const int scoreBefore = player->Game()->Score();
    // The player's own list of tick times keeps its room (it holds more
    // than the counted stretch adds).
    player->ForgetTickCpu();

    CountedAllocations allocations;
    PlayResult played = player->PlayLevel(ScriptedPlayer::Style::Good, 20.0f);
    const long made = allocations.Stop();

    ASSERT_FALSE(played.finished) << "the level ended before the counted play did";
    ASSERT_EQ(player->Level(), level);
    // The counted stretch is busy play, not a quiet field.
    EXPECT_GT(played.foodThrown, 5);
    EXPECT_GT(played.rocksThrown, 0);
    EXPECT_GT(level->Fed(), fedBefore);
    EXPECT_GT(level->NextAnt(), nextAntBefore);
    EXPECT_GT(player->Game()->Score(), scoreBefore);
    EXPECT_EQ(made, 0);
}

}  // namespace
