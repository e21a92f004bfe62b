#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

bool LibraryLoads(const char* name) {
    // Kept loaded, as the check is followed by the program that needs it.
    return name && dlopen(name, RTLD_NOW | RTLD_LOCAL) != nullptr;
}

const char* GraphicsLibraryName() { return "libGL.so.1"; }

}  // namespace platform
