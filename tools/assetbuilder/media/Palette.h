// Palette: the pack's colours, shared by every picture so the set matches.
#pragma once

#include "tools/assetbuilder/media/Paint.h"

namespace palette {

inline paint::Col Cream() { return paint::Hex(0xFDF3D7); }
inline paint::Col CreamShade() { return paint::Hex(0xEBD6A8); }
inline paint::Col Ink() { return paint::Hex(0x3B2412); }  // outlines
inline paint::Col Brown() { return paint::Hex(0x7A4F2A); }
inline paint::Col BrownLight() { return paint::Hex(0xA9774A); }
inline paint::Col BrownDark() { return paint::Hex(0x4E3019); }
inline paint::Col GreenDark() { return paint::Hex(0x3E6B21); }
inline paint::Col Green() { return paint::Hex(0x6FA238); }
inline paint::Col GreenLight() { return paint::Hex(0xA8CF5A); }
inline paint::Col Yellow() { return paint::Hex(0xF6C945); }
inline paint::Col YellowLight() { return paint::Hex(0xFFF1B0); }
inline paint::Col Orange() { return paint::Hex(0xE8862A); }
inline paint::Col Red() { return paint::Hex(0xD2503A); }
inline paint::Col SkyTop() { return paint::Hex(0x79BCD8); }
inline paint::Col SkyLow() { return paint::Hex(0xF4E6C0); }

// The menu panel's colour where the menu words sit: their soft edges are
// blended against it before the see-through colour is keyed in.
inline paint::Col PanelMatte() { return paint::Hex(0x6B4526); }

}  // namespace palette
