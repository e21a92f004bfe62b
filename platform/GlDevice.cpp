#include "platform/GlDevice.h"

namespace platform {

// The OpenGL device follows; until it lands no real system exists.
GraphicsSystem* CreateGlGraphicsSystem() { return nullptr; }

}  // namespace platform
