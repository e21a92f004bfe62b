// Stand-in until input lands.
#include "input/InputManager.h"

// Reports that no input is available, whatever window is given.
bool InputManager::Initialise(void*, platform::WindowHandle) { return false; }
InputManager* GetInputManager() {
    static InputManager input;
    return &input;
}
