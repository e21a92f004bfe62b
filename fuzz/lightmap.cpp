// A lightmap file read through a whole scene load: a fixed two-box scene
// with the fuzzed ".lmp" beside it, on the recording device.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/RecordingDevice.h"
#include "render/VorelDXRenderer.h"
#include "render/VorelScene.h"
#include "scene/Camera.h"

namespace {
platform::RecordingSystem* recording = nullptr;  // in use for the whole run
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterWorkFolder();
    if (!WriteLightmapScene("scene.3ds")) __builtin_trap();
    recording = new platform::RecordingSystem();
    platform::UseRecordingSystem(recording);
    if (!GetDXRenderer()->Initialise(nullptr, 320, 240, false, false)) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteInput("scene.lmp", data, size)) return 0;
    static Camera camera;
    VorelScene scene;
    scene.SetCamera(&camera);
    scene.SetAmbient(0xFF202020);
    if (!scene.Load("scene.3ds", 1.0f)) __builtin_trap();
    // The device keeps a record of every call; one input's is enough.
    if (recording && recording->LastDevice()) recording->LastDevice()->ClearCalls();
    return 0;
}
