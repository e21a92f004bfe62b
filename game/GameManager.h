// GameManager: the game's state machine, time step and draw order.
//
// Contract (the shell's share; the game module adds the rest):
// - GetGameManager() creates the one game manager on first use.
// - Tick() is called once per active loop pass after the intro; it measures
//   its own time step. Draw() draws one frame without advancing anything.
// - OnMouse takes client pixels and the button states (0/1).
#pragma once

#include "platform/Window.h"

class OverlayManager;

class GameManager {
public:
    void Initialise(platform::WindowHandle window);
    void Tick();
    void Draw();
    void OnMouse(float x, float y, int left, int right);
    bool IsNameEntryActive() const;
    void OnKey(int virtualKey);
    void OnIntroFinished();
    OverlayManager* Overlay();
};

GameManager* GetGameManager();
