// Stand-in until levels can be played: a level with nothing in it.
#include "game/GameLevel.h"

GameLevel::GameLevel(int n) : levelNumber(n) {}
GameLevel::~GameLevel() = default;
void GameLevel::Restart() {}
void GameLevel::Update(float) {}
void GameLevel::Draw() {}
void GameLevel::HandleInput() {}
bool GameLevel::OutcomeReady() const { return false; }
bool GameLevel::Won() const { return false; }
int GameLevel::AntCount() const { return 0; }
int GameLevel::RequiredFed() const { return 0; }
int GameLevel::RequiredHits() const { return 0; }
int GameLevel::FoodLeft() const { return 0; }
bool GameLevel::IsPlayable() { return false; }
