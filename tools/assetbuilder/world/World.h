// The world half of the asset pack.
//
// Contract:
// - BuildModels writes every "Data\\*.3ds" model and the textures they name.
// - BuildLevels writes the level scenes (3D Studio, with their .lmp
//   lightmaps and textures) and the level tables "Data\\levels.bck" and
//   "Data\\levels.dat".
// - Both follow the rules of tools/assetbuilder/Pack.h.
#pragma once

#include <string>
#include <vector>

bool BuildModels(const std::string& gameDir, std::vector<std::string>& written);
bool BuildLevels(const std::string& gameDir, std::vector<std::string>& written);
