// Stand-in until the ant paths land with the levels.
#include "game/AntPath.h"

void BuildAntPaths(float, float, float, float) {}
