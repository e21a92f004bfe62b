/*
 * Runs the level step only after the model step has succeeded.
 */
#include "tools/assetbuilder/Pack.h"
#include "tools/assetbuilder/world/World.h"

bool BuildWorld(const std::string& gameDir, std::vector<std::string>& written) {
    return BuildModels(gameDir, written) && BuildLevels(gameDir, written);
}
