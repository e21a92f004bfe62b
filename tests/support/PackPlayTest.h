// PackPlayTest: the fixture of tests that play real levels of the asset pack
// this build made (HM_BINARY_DIR/game) through the scripted player, headless.
// Each test gets a scratch folder, which the game writes its settings and
// traces into, with the pack's Data and Sounds linked in, and a new player
// at the main menu. A build that made no pack skips these tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TempDir.h"
#include "tools/player/PackFolder.h"
#include "tools/player/ScriptedPlayer.h"

class PackPlayTest : public ::testing::Test {
protected:
    static std::filesystem::path Pack() { return std::filesystem::path(HM_BINARY_DIR) / "game"; }

    void SetUp() override {
        if (!std::filesystem::exists(Pack() / "Data" / "levels.dat")) GTEST_SKIP() << "this build made no asset pack";
        ASSERT_TRUE(folder.Ok());
        ASSERT_TRUE(LinkPack(Pack(), std::filesystem::current_path()));
        player = std::make_unique<ScriptedPlayer>();
    }

    TempDir folder;
    std::unique_ptr<ScriptedPlayer> player;
};
