// DisplayScale: how much the desktop enlarges what it shows (HiDPI).
//
// Contract: DesktopScaleFactor() is the desktop's whole-number scale for
// windows (2 on a desktop set to 200 %), as the desktop's own toolkit
// reports it for the primary monitor; 1 when it cannot tell (no toolkit
// display, nothing set).
#pragma once

namespace platform {

int DesktopScaleFactor();

}  // namespace platform
