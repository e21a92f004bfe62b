// Steady play makes nothing on the heap: once every kind of event has had
// its first time (food and rock throws, landing dust, score popups, the
// food and score counters changing, coins, ants setting off), a real level
// played on the recording device calls no operator new: not drawn, drawn
// by the reference passes (a device without shader programs) and drawn by
// the folded path (a device with them), with shadows and without. The
// device keeps no calls, so what is counted is the game's own.
// The counting hook below replaces operator new for this test program;
// it only counts while a test asks it to.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "../support/PackPlayTest.h"
#include "game/GameManager.h"
#include "game/level/GameLevel.h"
#include "platform/RecordingDevice.h"
#include "render/SceneRenderer.h"
#include "render/VorelScene.h"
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

// Called for every counted allocation; a breakpoint on it (gdb: break
// AllocationCounted, then bt) shows who allocates.
__attribute__((noinline)) void AllocationCounted() {
    counted.fetch_add(1, std::memory_order_relaxed);
    asm volatile("");
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) AllocationCounted();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every other form takes the same heap, so that whatever a library makes
// with one form and frees with another meets malloc and free on both sides.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting.load(std::memory_order_relaxed)) AllocationCounted();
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

struct SteadyCase {
    const char* name;
    bool drawn;
    bool shaders;  // the device offers shader programs: scenes take the folded path
    bool shadows;
    // Seconds of warm-up and of counted play. A drawn game is slower to
    // play headless, so its stretches are shorter; the warm-up stays longer
    // than the counted play (the player's list of tick times keeps the room
    // the warm-up gave it).
    float warmUp;
    float counted;
};

void PrintTo(const SteadyCase& c, std::ostream* out) { *out << c.name; }

class SteadyPlayAllocationTest : public PackPlayTest, public ::testing::WithParamInterface<SteadyCase> {};

// Level 35 on Easy lasts about 50 s with a good player. The warm-up gives
// every event kind its first time and brings the particle pools and the
// model, sprite, block and draw spares to their working size; the counted
// play after it is more of the same, with ants still setting off, food and
// rocks thrown, ants fed (popups, the score and food counters, coins).
TEST_P(SteadyPlayAllocationTest, ThrowsPopupsCoinsAndReleasesAllocateNothingAfterTheWarmUp) {
    const SteadyCase& c = GetParam();
    HeadlessDevice device;
    device.shaders = c.shaders;
    device.keepCalls = false;
    player.reset();
    player = std::make_unique<ScriptedPlayer>(800, 600, 0.02f, device);
    player->SetDrawing(c.drawn);
    player->SetShadows(c.shadows);

    ASSERT_TRUE(player->StartGame(35, 1));
    ASSERT_TRUE(player->DismissBanner());
    PlayResult warmUp = player->PlayLevel(ScriptedPlayer::Style::Good, c.warmUp);
    ASSERT_FALSE(warmUp.finished) << "the level ended in the warm-up";
    GameLevel* level = player->Level();
    ASSERT_NE(level, nullptr);
    const int fedBefore = level->Fed();
    const int nextAntBefore = level->NextAnt();
    const int scoreBefore = player->Game()->Score();
    const uint32_t presentsBefore = player->Device()->PresentCount();
    // The player's own list of tick times keeps its room (it holds more
    // than the counted stretch adds).
    player->ForgetTickCpu();

    CountedAllocations allocations;
    PlayResult played = player->PlayLevel(ScriptedPlayer::Style::Good, c.counted);
    const long made = allocations.Stop();

    ASSERT_FALSE(played.finished) << "the level ended before the counted play did";
    ASSERT_EQ(player->Level(), level);
    // The counted stretch is busy play, not a quiet field.
    EXPECT_GT(played.foodThrown, 5);
    EXPECT_GT(played.rocksThrown, 0);
    EXPECT_GT(level->Fed(), fedBefore);
    EXPECT_GT(level->NextAnt(), nextAntBefore);
    EXPECT_GT(player->Game()->Score(), scoreBefore);
    // It drew (or not) the way the case says, every tick.
    const uint32_t presents = player->Device()->PresentCount() - presentsBefore;
    const int ticks = static_cast<int>(player->TickCpu().size());
    if (c.drawn)
        EXPECT_EQ(presents, static_cast<uint32_t>(ticks));
    else
        EXPECT_EQ(presents, 0u);
    const SceneRenderer* scene = level->GetScene()->GetSceneRenderer();
    EXPECT_EQ(scene->DrewFolded(), c.drawn && c.shaders);
    EXPECT_EQ(scene->Shadows(), c.shadows);
    EXPECT_EQ(made, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Drawing, SteadyPlayAllocationTest,
    ::testing::Values(SteadyCase{"NotDrawn", false, false, false, 25.0f, 20.0f},
                      SteadyCase{"NotDrawnShadows", false, false, true, 25.0f, 20.0f},
                      SteadyCase{"ReferencePasses", true, false, false, 20.0f, 10.0f},
                      SteadyCase{"ReferencePassesShadows", true, false, true, 20.0f, 10.0f},
                      // The folded path's frame lists and memos are at their
                      // working size once the field is at its busiest.
                      SteadyCase{"Folded", true, true, false, 27.0f, 10.0f},
                      SteadyCase{"FoldedShadows", true, true, true, 27.0f, 10.0f}),
    [](const ::testing::TestParamInfo<SteadyCase>& info) { return std::string(info.param.name); });

}  // namespace
