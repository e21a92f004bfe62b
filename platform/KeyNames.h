// KeyNames: Windows virtual-key codes and the characters they type.
//
// Contract: KeyToChar(vk) gives the unshifted character of a virtual key
// ('A'..'Z' for letters, digits, blank, and a few punctuation keys; 8 for
// Backspace, 13 for Enter), 0 for keys that type nothing. Where SDL's keys
// become virtual keys is internal to platform/ (platform/SdlKeys.h).
#pragma once

namespace platform {

constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;
constexpr int VK_F12 = 0x7B;

int KeyToChar(int virtualKey);

}  // namespace platform
