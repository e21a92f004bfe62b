// Internal to platform/: SDL's keys as the codes the rest of the game uses.
// Only platform code and its tests may include it, since its arguments mean
// something only next to SDL's headers.
//
// Contract:
// - VirtualKeyFromSdl maps an SDL key code (SDL_Keycode) to a Windows
//   virtual key (platform/KeyNames.h), 0 when there is none.
// - DikFromScancode maps an SDL scancode to a DirectInput key code, 0 for
//   keys without one and for values outside SDL's scancodes.
#pragma once

namespace platform {

int VirtualKeyFromSdl(int sdlKeycode);
int DikFromScancode(int scancode);

}  // namespace platform
