// GameLevel: one level in play: its scene, ants, enemies, bonuses and the
// outcome screen.
//
// Contract (what the game manager and the Hud rely on):
// - GameLevel(n) builds level n from "Data\levels.bck" and "Data\levels.dat".
// - Restart() lays the same level out again after a loss.
// - OutcomeReady() turns true 1.5 s after the level is over; Won() tells how.
// - SceneKind(n) is 1..5 by the first of "lev01".."lev05" in level n's scene
//   file name (1 when none); a missing "Data\levels.bck" is a fatal error.
#pragma once

class GameLevel {
public:
    explicit GameLevel(int levelNumber);
    virtual ~GameLevel();

    void Restart();
    void Update(float dt);
    void Draw();
    void HandleInput();
    bool OutcomeReady() const;
    bool Won() const;
    int AntCount() const;
    int RequiredFed() const;
    int RequiredHits() const;
    int FoodLeft() const;

    static int SceneKind(int levelNumber);
    // False while levels cannot be played yet: the game then stays on the
    // loading picture after "start".
    static bool IsPlayable();

private:
    int levelNumber;
};
