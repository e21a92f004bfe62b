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
