// InputManager: a once-per-frame keyboard and mouse snapshot.
//
// Contract (the shell's share): Initialise(instance, window) returns false
// when no input is available; the game then runs without it.
#pragma once

#include "platform/Window.h"

class InputManager {
public:
    bool Initialise(void* instance, platform::WindowHandle window);
};

InputManager* GetInputManager();
