// ShellState: the application shell's process-global state (one window, one
// game), and the steps of the main loop.
//
// Contract:
// - GetShellState() is the one state; fields start as documented below.
// - FirstFrameInit brings the services up (trace log, renderer, input, sound,
//   game manager, overlay, the intro sprites); FrameTick runs one frame of
//   an active pass: the intro fade, or the game manager's tick.
// - IntroStep measures its own step with the performance counter: passes
//   less than 0.01 s after the last accepted step do nothing, steps over
//   0.5 s are skipped. The pure halves (IntroAdvance, IntroAlpha) are
//   separate so they can be driven with any clock.
#pragma once

#include "audio/Volume.h"  // VolumeFromSetting, shared with the options page

#include <cstdint>

#include "platform/Window.h"

struct ShellState {
    platform::WindowHandle mainWindow = nullptr;
    platform::WindowHandle errorOwnerWindow = nullptr;
    bool active = true;
    bool introRunning = true;
    bool initialised = false;
    bool fullScreen = false;
    bool dialogCancelled = false;
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    uint64_t introClock = 0;
    int introPhase = 0;
    float introElapsed = 0.0f;
    int introSprite1 = 0;
    int introSprite2 = 0;
    int16_t lastMouseX = 0;
    int16_t lastMouseY = 0;
    int leftButton = 0;
    int rightButton = 0;
    char windowTitle[100] = {};
    char className[100] = {};
};

ShellState& GetShellState();

void FirstFrameInit();
void IntroStep();
void FrameTick();
void RestoreAfterFocusLoss();
// Alt+Enter: full screen becomes a window or the other way round, while the
// game runs; the choice is kept in the settings (and saved) as the dialog's
// check box would. Nothing before the renderer is up.
void ToggleFullScreen();

enum class IntroAdvanceResult { TooSoon, Stalled, Advanced };
// Steps 1-4 of the intro: the time since introClock (now / frequency when the
// counter wrapped); below 0.01 s nothing changes; otherwise introClock = now,
// and unless the step exceeds 0.5 s it is added to introElapsed.
IntroAdvanceResult IntroAdvance(ShellState& state, uint64_t now, uint64_t frequency);
// 0..255: phase 0 fades in at 178.5 per second, phase 1 fades out over 1 s.
int IntroAlpha(int phase, float elapsed);
// The sprites' colour for an alpha: white with that alpha.
uint32_t IntroColour(int alpha);
// Whether the current phase has run its course (phase 0: > 1.5 s, 1: > 1.0 s).
bool IntroPhaseOver(int phase, float elapsed);

