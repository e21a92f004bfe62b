// Stand-in until the models land.
#include "tools/assetbuilder/world/World.h"

bool BuildModels(const std::string&, std::vector<std::string>&) { return true; }
