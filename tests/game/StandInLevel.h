// A level with nothing in it whose outcome and counts the game-flow tests
// set, handed to the game manager through its level factory.
#pragma once

#include <memory>

#include "game/Level.h"

struct StandInControls {
    bool outcomeReady = false;
    bool won = false;
    int ants = 0, requiredFed = 0, requiredHits = 0, foodLeft = 0;
    int restarts = 0;
    int created = 0;
};

inline StandInControls& StandIn() {
    static StandInControls controls;
    return controls;
}

class StandInLevel : public Level {
public:
    void Restart() override { ++StandIn().restarts; }
    void Update(float) override {}
    void Draw() override {}
    void HandleInput() override {}
    bool OutcomeReady() const override { return StandIn().outcomeReady; }
    bool Won() const override { return StandIn().won; }
    int AntCount() const override { return StandIn().ants; }
    int RequiredFed() const override { return StandIn().requiredFed; }
    int RequiredHits() const override { return StandIn().requiredHits; }
    int FoodLeft() const override { return StandIn().foodLeft; }

    static std::unique_ptr<Level> Make(int) {
        ++StandIn().created;
        return std::make_unique<StandInLevel>();
    }
};
