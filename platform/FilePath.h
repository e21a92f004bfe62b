// FilePath: the game's file names on a case-sensitive file system.
//
// Contract:
// - NativePath(name) turns '\' into '/'. When that path does not exist, each
//   component is looked up case-insensitively; a unique match is used. When
//   nothing matches (or the match is ambiguous) the translated name is
//   returned as it is, so creating a new file still works.
#pragma once

#include <string>

namespace platform {

std::string NativePath(const char* name);

}  // namespace platform

#include <cstdio>

namespace platform {

// Pushes an open file's written data to the disk (fsync); false on failure.
bool SyncFile(std::FILE* file);
// Renames from over to (both game names, see NativePath) in one step, so a
// reader sees either the old or the new file, never a partial one.
bool ReplaceFile(const char* from, const char* to);

}  // namespace platform
