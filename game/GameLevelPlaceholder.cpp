// Stand-in until levels can be played: a level with nothing in it whose
// outcome tests can set.
#include "game/GameLevel.h"
#include "game/GameLevelStandIn.h"

namespace {
// These values belong to the file, not to one GameLevel, so a test can set them before a level is
// built and they carry over to the next one.
bool playable = false;
bool outcomeReady = false;
bool outcomeWon = false;
int ants = 0, fed = 0, hits = 0, food = 0;
// Never set back to zero, so a test compares the count before and after.
int restarts = 0;
}  // namespace

namespace GameLevelStandIn {
void SetPlayable(bool on) { playable = on; }
void SetOutcome(bool ready, bool won) {
    outcomeReady = ready;
    outcomeWon = won;
}
void SetCounts(int a, int f, int h, int left) {
    ants = a;
    fed = f;
    hits = h;
    food = left;
}
int Restarts() { return restarts; }
}  // namespace GameLevelStandIn

GameLevel::GameLevel(int n) : levelNumber(n) {}
GameLevel::~GameLevel() = default;
// Only the count changes: an outcome that was ready stays ready until SetOutcome clears it.
void GameLevel::Restart() { ++restarts; }
void GameLevel::Update(float) {}
void GameLevel::Draw() {}
void GameLevel::HandleInput() {}
bool GameLevel::OutcomeReady() const { return outcomeReady; }
bool GameLevel::Won() const { return outcomeWon; }
int GameLevel::AntCount() const { return ants; }
int GameLevel::RequiredFed() const { return fed; }
int GameLevel::RequiredHits() const { return hits; }
int GameLevel::FoodLeft() const { return food; }
bool GameLevel::IsPlayable() { return playable; }
