// VirtualPad: a game controller made by SDL's virtual joystick driver, in
// this process, with the standard controller layout; a test plugs it in,
// moves its stick, presses its buttons and pulls it out again.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

namespace sdl_events {

class VirtualPad {
public:
    // Plugs a pad in; SDL's joystick support must be up.
    VirtualPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual test pad";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        // The driver takes the state from an open joystick.
        joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        // Triggers rest at one end of their travel.
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    ~VirtualPad() { Unplug(); }

    void Unplug() {
        if (!joystick) return;
        // Device indices shift as other joysticks go: find this one's.
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                EXPECT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        }
        ADD_FAILURE() << "the virtual pad is gone already";
    }
    // Changes arrive with the controllers' next update, as a device's would.
    void Axis(SDL_GameControllerAxis axis, Sint16 value) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, axis, value), 0) << SDL_GetError();
    }
    void Button(SDL_GameControllerButton button, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0), 0) << SDL_GetError();
    }
    // The controllers' update, as the message loop runs it when it looks for
    // events.
    static void Update() { SDL_GameControllerUpdate(); }

private:
    SDL_Joystick* joystick = nullptr;
};

}  // namespace sdl_events
