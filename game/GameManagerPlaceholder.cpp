// Stand-in until the game manager lands: owns the overlay, draws cleared frames.
#include "game/GameManager.h"

#include "game/OverlayManager.h"
#include "render/Renderer.h"

namespace {
// Overlay() hands out this same object, so sprites added through it are the ones Draw() draws.
OverlayManager overlay;
}

void GameManager::Initialise(platform::WindowHandle) {}
// No time step is kept: every call tries to draw a frame.
void GameManager::Tick() { Draw(); }
void GameManager::Draw() {
    Renderer* renderer = GetRenderer();
    // When no frame was begun, drawing, ending and presenting are all skipped.
    if (!renderer->BeginFrame()) return;
    overlay.DrawSprites(-1);
    renderer->EndFrame();
    renderer->PresentFrame();
}
void GameManager::OnMouse(float, float, int, int) {}
bool GameManager::IsNameEntryActive() const { return false; }
void GameManager::OnKey(int) {}
void GameManager::OnIntroFinished() {}
OverlayManager* GameManager::Overlay() { return &overlay; }

GameManager* GetGameManager() {
    static GameManager manager;
    return &manager;
}
