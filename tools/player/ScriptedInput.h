// ScriptedInput: an input manager whose keys, buttons and mouse motion are
// set by a program (the scripted player, a test) instead of read from the
// devices.
//
// Contract:
// - IsKeyDown and IsKeyDownRaw are true exactly for the indices in keys.
// - GetButtons gives 128 for a button held (left, right) and 0 otherwise;
//   the third button is never held. GetMotion gives motionX and motionY.
//   GetPad gives pad.
// - Initialise and Update do nothing; nothing changes but by the program.
#pragma once

#include <set>

#include "input/InputManager.h"

class ScriptedInput : public InputManager {
public:
    bool Initialise(void*, platform::WindowHandle) override { return true; }
    void Update() override {}
    bool IsKeyDown(int index) override { return keys.count(index) != 0; }
    bool IsKeyDownRaw(int index) override { return IsKeyDown(index); }
    void GetMotion(float& dx, float& dy) override {
        dx = motionX;
        dy = motionY;
    }
    void GetButtons(int* b0, int* b1, int* b2) override {
        if (b0) *b0 = left ? 128 : 0;
        if (b1) *b1 = right ? 128 : 0;
        if (b2) *b2 = 0;
    }
    void GetPad(PadSnapshot& out) override { out = pad; }

    std::set<int> keys;
    float motionX = 0.0f;
    float motionY = 0.0f;
    bool left = false;
    bool right = false;
    PadSnapshot pad;
};
