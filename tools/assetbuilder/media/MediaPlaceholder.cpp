// Stand-in until the pictures and sounds land.
#include "tools/assetbuilder/Pack.h"

bool BuildMedia(const std::string&, std::vector<std::string>&) { return true; }
