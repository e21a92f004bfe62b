/*
 * Checks two conversions from tables of cases: SDL key codes to Windows virtual keys, and virtual
 * keys to the character typed without modifiers. In both, 0 means there is no result.
 */
#include "platform/KeyNames.h"
#include "platform/SdlKeys.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

namespace {

TEST(KeyNamesTest, SdlKeysBecomeWindowsVirtualKeys) {
    // Return and keypad Enter share 0x0D, so the two cannot be told apart after the conversion.
    struct Case {
        int sdl;
        int virtualKey;
    } cases[] = {
        {SDLK_a, 'A'},          {SDLK_z, 'Z'},        {SDLK_0, '0'},        {SDLK_9, '9'},
        {SDLK_RETURN, 0x0D},    {SDLK_KP_ENTER, 0x0D}, {SDLK_ESCAPE, 0x1B},  {SDLK_BACKSPACE, 0x08},
        {SDLK_SPACE, 0x20},     {SDLK_LEFT, 0x25},    {SDLK_UP, 0x26},      {SDLK_RIGHT, 0x27},
        {SDLK_DOWN, 0x28},      {SDLK_F1, 0x70},      {SDLK_F12, 0x7B},     {SDLK_KP_0, 0x60},
        {SDLK_KP_5, 0x65},      {SDLK_LSHIFT, 0x10},  {SDLK_MINUS, 0xBD},   {SDLK_CAPSLOCK, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::VirtualKeyFromSdl(c.sdl), c.virtualKey) << "SDL key " << c.sdl;
}

TEST(KeyNamesTest, VirtualKeysTypeTheirUnshiftedCharacter) {
    // Letters come back as capitals although no Shift is involved. Keypad digits start at 0x60, so
    // 0x63 types '3'.
    struct Case {
        int virtualKey;
        int character;
    } cases[] = {
        {'A', 'A'}, {'Q', 'Q'}, {'7', '7'}, {0x20, ' '}, {0x08, 8},   {0x0D, 13},
        {0xBD, '-'}, {0xBE, '.'}, {0x63, '3'}, {0x25, 0}, {0x10, 0}, {0x70, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::KeyToChar(c.virtualKey), c.character) << "key " << c.virtualKey;
}

}  // namespace
