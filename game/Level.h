// Level: what the game manager asks of the level in play. GameLevel is the
// game's level; tests hand the game manager a stand-in through its factory.
//
// Contract:
// - The game manager calls HandleInput, Update(dt) and Draw every frame
//   while the game is playing (not paused), asks OutcomeReady and Won to
//   move on, Restart after a lost life (same level, same layout), and
//   deletes the level when another starts or the game ends.
// - The counts are read by the Hud for its banner and food counter.
#pragma once

#include <memory>

class Level {
public:
    virtual ~Level() = default;
    virtual void Restart() = 0;
    virtual void Update(float dt) = 0;
    virtual void Draw() = 0;
    virtual void HandleInput() = 0;
    virtual bool OutcomeReady() const = 0;
    virtual bool Won() const = 0;
    virtual int AntCount() const = 0;
    virtual int RequiredFed() const = 0;
    virtual int RequiredHits() const = 0;
    virtual int FoodLeft() const = 0;
};

// Makes level n; the game manager's default makes a GameLevel.
using LevelFactory = std::unique_ptr<Level> (*)(int levelNumber);
