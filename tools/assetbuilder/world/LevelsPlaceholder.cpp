// Stand-in until the scenes and level tables land.
#include "tools/assetbuilder/world/World.h"

bool BuildLevels(const std::string&, std::vector<std::string>&) { return true; }
