// The asset pack: what the builder writes into the game's folder.
//
// Contract:
// - BuildMedia writes every picture, sound and music file (tools/assetbuilder/media).
// - BuildWorld writes every model, scene, lightmap and level table (tools/assetbuilder/world).
// - Each returns false after printing the reason to stderr; each adds the game
//   path ("Data\\ant1.3ds", "Sounds\\hit.wav") of every file it wrote to
//   `written`. The builder writes that list to "assets.txt" in the game folder.
// - Both are deterministic: the same build gives the same bytes.
#pragma once

#include <string>
#include <vector>

bool BuildMedia(const std::string& gameDir, std::vector<std::string>& written);
bool BuildWorld(const std::string& gameDir, std::vector<std::string>& written);
