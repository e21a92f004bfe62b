/*
 * Brings the game up on the first pass of the message loop and then runs it frame by frame, with
 * one process-wide state tying the steps together. FirstFrameInit has to come first: it starts the
 * services and creates the two intro sprites that later frames fade. FrameTick then leads to
 * IntroStep until the second fade is over, and from there to the game manager's tick. The game
 * manager itself is initialised between the two fades.
 */
#include "shell/ShellState.h"

#include <cmath>

#include "audio/SoundManager.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameManager.h"
#include "game/level/GameLevel.h"
#include "game/MenuManager.h"
#include "game/OverlayManager.h"
#include "input/InputManager.h"
#include "platform/Cursor.h"
#include "platform/MessageBox.h"
#include "platform/Timing.h"
#include "render/RenderView.h"
#include "render/Renderer.h"
#include "scene/SceneObject.h"
#include "shell/Resources.h"

ShellState& GetShellState() {
    static ShellState state;
    return state;
}

// At a frequency of 1000 and an introClock of 5000, a now of 5005 is too soon and leaves the clock
// alone, so short passes add up; 5016 adds 0.016 s; 5600 moves the clock but drops its 0.6 s, so a
// long pause cannot make the fade jump.
IntroAdvanceResult IntroAdvance(ShellState& state, uint64_t now, uint64_t frequency) {
    if (frequency == 0) frequency = 1;
    // The operands are unsigned: subtracting a larger introClock would wrap to a huge step.
    double dt = now < state.introClock ? static_cast<double>(now) / static_cast<double>(frequency)
                                       : static_cast<double>(now - state.introClock) / static_cast<double>(frequency);
    if (dt < 0.01) return IntroAdvanceResult::TooSoon;
    state.introClock = now;
    if (dt > 0.5) return IntroAdvanceResult::Stalled;
    state.introElapsed += static_cast<float>(dt);
    return IntroAdvanceResult::Advanced;
}

// Phase 0 is opaque after about 1.43 s (255 / 178.5) and holds there; at 0.5 s it gives 89. Phase
// 1 at 0.25 s gives 255 - 63 = 192, and the clamp keeps it from going below 0 once elapsed passes
// 1 s.
int IntroAlpha(int phase, float elapsed) {
    auto clamped = [](double value) { return value > 255.0 ? 255 : static_cast<int>(std::trunc(value)); };
    if (phase == 0) return clamped(elapsed * 178.5);
    return 255 - clamped(elapsed * 255.0);
}

// Needs an alpha of 0 to 255, which lands in the top byte: 128 gives 0x80FFFFFF.
uint32_t IntroColour(int alpha) { return static_cast<uint32_t>(alpha) * 0x1000000u + 0xFFFFFFu; }

bool IntroPhaseOver(int phase, float elapsed) { return phase == 0 ? elapsed > 1.5f : elapsed > 1.0f; }

void FirstFrameInit() {
    ShellState& shell = GetShellState();
    Settings* settings = GetSettings();

    InitTrace();
    SetTraceLevel(10);
    CreateTraceFile("tracegame.txt");

    SetStaticPoolSize(3);

    Renderer* renderer = GetRenderer();
    if (!renderer->Initialise(shell.mainWindow, shell.screenWidth, shell.screenHeight, settings->FullScreen(),
                              settings->Antialias())) {
        platform::MessageBox(shell.mainWindow,
                             "Your card does not support the requested options. Try to unckeck video options and "
                             "use a lower resolution. If it still does not work, then check to see if your video "
                             "card is compatible with OpenGL 2.1.",
                             "Unsuported Graphics", platform::BoxButtons::Ok, platform::BoxIcon::Warning);
        platform::DestroyWindow(shell.mainWindow);
        return;
    }
    renderer->SetShowStatistics(false);

    GetInputManager()->Initialise(nullptr, shell.mainWindow);
    SoundManager* sound = GetSoundManager();
    sound->Initialise(shell.mainWindow);
    sound->SetEffectsVolume(VolumeFromSetting(settings->SoundVolume()));
    sound->SetMusicVolume(VolumeFromSetting(settings->MusicVolume()));

    platform::SetFocus(shell.mainWindow);
    platform::SetForegroundWindow(shell.mainWindow);
    shell.errorOwnerWindow = shell.mainWindow;

    int x = 0, y = 0;
    platform::GetCursorPos(x, y);
    platform::ScreenToClient(shell.mainWindow, x, y);
    GameManager* game = GetGameManager();
    game->SetLevelFactory(MakeGameLevel);
    // Gives the game a cursor position without waiting for a mouse message, with both buttons up.
    game->OnMouse(static_cast<float>(x), static_cast<float>(y), 0, 0);

    int width = 0, height = 0;
    renderer->GetSize(width, height);
    OverlayManager* overlay = game->Overlay();
    overlay->SetScreenSize(width, height);

    platform::ShowCursor(false);
    shell.fullScreen = settings->FullScreen();

    // The left picture ends at 0.5 and the right one starts at 0.4995, so no gap can show at the
    // seam; the outer edges reach 0.01 beyond 0 and 1.
    shell.introSprite1 = overlay->CreateSprite(-0.01f, -0.01f, 0.5f, 1.01f, kIntroPicture1);
    shell.introSprite2 = overlay->CreateSprite(0.4995f, -0.01f, 1.01f, 1.01f, kIntroPicture2);
    // Read last, so the time spent starting up does not count towards the fade.
    shell.introClock = platform::PerformanceCounter();
}

void IntroStep() {
    ShellState& shell = GetShellState();
    if (IntroAdvance(shell, platform::PerformanceCounter(), platform::PerformanceFrequency()) !=
        IntroAdvanceResult::Advanced)
        return;

    GameManager* game = GetGameManager();
    OverlayManager* overlay = game->Overlay();
    const uint32_t colour = IntroColour(IntroAlpha(shell.introPhase, shell.introElapsed));
    if (SceneObject* sprite = overlay->GetSprite(shell.introSprite1)) sprite->SetColour(colour);
    if (SceneObject* sprite = overlay->GetSprite(shell.introSprite2)) sprite->SetColour(colour);

    Renderer* renderer = GetRenderer();
    if (!renderer->BeginFrame()) {
        TraceTo("tracegame.txt", 0, "ERROR: Failed to begin 3d drawing");
        return;
    }
    overlay->DrawSprites(-1);
    renderer->EndFrame();
    renderer->PresentFrame();

    // Tested after presenting, so the last step of a phase is still shown.
    if (!IntroPhaseOver(shell.introPhase, shell.introElapsed)) return;
    if (shell.introPhase == 0) {
        game->Initialise(shell.mainWindow);
        // Restarted after Initialise, so that its running time is not counted in the fade-out.
        shell.introClock = platform::PerformanceCounter();
        shell.introPhase = 1;
        shell.introElapsed = 0.0f;
    } else {
        game->OnIntroFinished();
        overlay->RemoveSprite(shell.introSprite1);
        overlay->RemoveSprite(shell.introSprite2);
        shell.introRunning = false;
    }
}

void FrameTick() {
    ShellState& shell = GetShellState();
    if (shell.introRunning) {
        IntroStep();
        return;
    }
    if (shell.fullScreen && platform::GetForegroundWindow() != shell.mainWindow) {
        Trace(0, "FOCUS LOST - FULL SCREEN");
        shell.active = false;
        return;
    }
    GetGameManager()->Tick();
}

void RestoreAfterFocusLoss() {
    if (!GetShellState().introRunning) GetMenuManager()->ReleaseFont();
}

void ToggleFullScreen() {
    ShellState& shell = GetShellState();
    if (!shell.initialised || !shell.mainWindow) return;
    Renderer* renderer = GetRenderer();
    const bool on = !shell.fullScreen;
    Trace(0, on ? "SWITCH TO FULL SCREEN" : "SWITCH TO WINDOW");
    // The switch resets the device as a lost focus in full screen does: the
    // menu's font gives up its device objects first, as then.
    RestoreAfterFocusLoss();
    renderer->SetFullScreen(on);
    // Reads back the mode actually reached, so a switch that did not happen is not saved as if it
    // had.
    shell.fullScreen = renderer->IsFullScreen();
    Settings* settings = GetSettings();
    settings->SetFullScreen(shell.fullScreen);
    settings->Save();
}
