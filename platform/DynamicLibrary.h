// DynamicLibrary: whether a shared library can be loaded.
//
// Contract: LibraryLoads(name) loads it (and keeps it loaded); true on
// success. GraphicsLibraryName() is the OpenGL library the game needs.
#pragma once

namespace platform {

bool LibraryLoads(const char* name);
const char* GraphicsLibraryName();

}  // namespace platform
