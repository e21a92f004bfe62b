// Stand-in until the models, scenes and level tables land.
#include "tools/assetbuilder/Pack.h"

bool BuildWorld(const std::string&, std::vector<std::string>&) { return true; }
