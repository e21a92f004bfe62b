/*
 * Runs a headless 800 by 600 game on a clock the test advances. The constructor writes the level
 * table before starting the game; after that, time passes only through Tick, and pointer input
 * goes in before the tick that should see it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "GameTestSupport.h"
#include "game/OverlayManager.h"
#include "scene/SceneObject.h"
#include "tools/player/ManualClock.h"

ScreenRect PlaceOf(int id) {
    SceneObject* sprite = GetGameManager()->Overlay()->GetSprite(id);
    EXPECT_NE(sprite, nullptr);
    if (!sprite) return {};
    Vector3 low, high;
    sprite->BoundingBox(low, high);
    // Turns -1..1 with y up into 0..1 with y down, so the top edge comes from high.y: high.y = 1
    // gives 0.
    return {(low.x + 1.0f) / 2.0f, (1.0f - high.y) / 2.0f, (high.x + 1.0f) / 2.0f, (1.0f - low.y) / 2.0f};
}

GameFixture::GameFixture() {
    std::filesystem::create_directory("Data");
    // Levels 1..5 use scenes of kinds 1..5; level 6 names no kind.
    TempDir::WriteAll("Data/levels.bck",
                      "1 Data\\lev01meadow.3ds\n2 Data\\lev02autumn.3ds\n3 Data\\lev03sand.3ds\n"
                      "4 Data\\lev04snow.3ds\n5 Data\\lev05dusk.3ds\n6 Data\\garden.3ds\n");
    headless = std::make_unique<HeadlessGame>(input, 800, 600);
    game = headless->Game();
    headless->Start();
}

GameFixture::~GameFixture() = default;

void GameFixture::Tick(double seconds) {
    ManualClock::Advance(seconds);
    game->Tick();
}

void GameFixture::Run(double seconds) {
    // The slack of 1e-9 keeps a sum of 0.05 steps that lands just below the target from adding a
    // tick.
    for (double done = 0.0; done < seconds - 1e-9; done += 0.05) Tick(0.05);
}

void GameFixture::PointAt(float x, float y, bool leftDown) {
    input.left = leftDown;
    game->OnMouse(x * 800.0f, y * 600.0f, leftDown ? 1 : 0, 0);
}

void GameFixture::Click(float x, float y) {
    PointAt(x, y, true);
    Tick(0.02);
    PointAt(x, y, false);
    Tick(0.02);
}

platform::RecordingDevice* GameFixture::Device() const { return headless->Device(); }
