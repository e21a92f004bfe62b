#include "tools/player/HeadlessGame.h"

#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameManager.h"
#include "input/InputManager.h"
#include "platform/RecordingDevice.h"
#include "render/VorelDXRenderer.h"
#include "tools/player/ManualClock.h"

HeadlessGame::HeadlessGame(InputManager& input, int width, int height, const HeadlessDevice& device) {
    GetSettings()->SetFullScreen(false);
    previousInput = ReplaceInputManager(&input);
    InitTrace();
    system = new platform::RecordingSystem();
    if (device.shaders) {
        platform::DeviceCaps caps = platform::DefaultRecordingCaps();
        caps.shaderVersion = 120;
        caps.maxSimultaneousTextures = platform::kMaxTextureStages;
        system->SetCaps(caps);
    }
    platform::UseRecordingSystem(system);
    GetRenderer()->Initialise(nullptr, width, height, false, false);
    if (platform::RecordingDevice* made = Device()) made->SetKeepCalls(device.keepCalls);
    game = GetGameManager();
    game->SetClock(ManualClock::Counter, ManualClock::ReadFrequency);
}

HeadlessGame::~HeadlessGame() {
    // The game's device goes with the recording system: every object made on
    // it (fonts, views, textures, state blocks) is released first, so the
    // next game in this process starts on a new device with nothing dead.
    GetDXRenderer()->ReleaseDevice();
    ReplaceInputManager(previousInput);
    platform::UseRecordingSystem(nullptr);
    system->Release();
}

void HeadlessGame::Start() {
    game->Initialise(nullptr);
    game->OnIntroFinished();
}

platform::RecordingDevice* HeadlessGame::Device() const { return system->LastDevice(); }
