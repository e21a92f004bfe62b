// GlDevice: the GraphicsDevice on a real screen, over OpenGL 2.1
// (compatibility profile) with an SDL GL context on the game's window.
//
// Contract (beyond GraphicsDevice.h):
// - CreateGlGraphicsSystem() is the system CreateGraphicsSystem() hands out;
//   null when SDL's video subsystem cannot be started.
// - The device draws into the window given to CreateDevice. A windowed
//   device's back buffer is the window's client area; a full-screen device
//   makes the window a real full-screen window of the back-buffer size.
// - Antialiasing: MultiSample::Samples2 gives 2 samples when the window's
//   visual has them.
// - Depth/stencil checks answer from the visual the window really has
//   (D24S8 needs 8 stencil bits, D16 any depth buffer).
// - Device loss: lost while the window is minimised (or full screen and
//   without input focus), then needs-reset until Reset.
// - Managed textures keep a system-memory copy and survive Reset; default
//   pool buffers and textures are dropped by it.
#pragma once

#include "platform/GraphicsDevice.h"

namespace platform {

GraphicsSystem* CreateGlGraphicsSystem();

}  // namespace platform
