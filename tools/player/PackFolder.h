// PackFolder: what the tools that play a pack headless share: a scratch
// folder that links the pack's Data and Sounds (so the game's settings and
// traces never land in the pack), and the level's own creation time read
// back from its trace.
//
// Contract:
// - LinkPack(pack, folder) links folder/Data and folder/Sounds to the
//   pack's (absolute paths); false when either link cannot be made.
// - LastCreationMilliseconds() is the figure of the last "END - Creating
//   Level (done in %d ms)." line of tracegame.txt in the current folder;
//   -1 when there is none.
#pragma once

#include <filesystem>

bool LinkPack(const std::filesystem::path& pack, const std::filesystem::path& folder);
int LastCreationMilliseconds();
