// The scene kind of a level, read from the level's scene record.
#include "game/level/GameLevel.h"
#include "game/LevelRecord.h"

int GameLevel::SceneKind(int levelNumber) { return SceneKindOf(LoadSceneRecord(levelNumber).sceneName); }
