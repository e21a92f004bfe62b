// Controls of the stand-in level (game/GameLevelPlaceholder.cpp), so tests can
// drive the game manager through a level's whole life before levels exist.
#pragma once

namespace GameLevelStandIn {
void SetPlayable(bool playable);
void SetOutcome(bool ready, bool won);
void SetCounts(int ants, int requiredFed, int requiredHits, int foodLeft);
int Restarts();
}  // namespace GameLevelStandIn
