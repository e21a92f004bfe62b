// The wave header and samples of a sound effect, on SDL's dummy audio
// output.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "audio/SoundManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EnterWorkFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A manager holds 100 effects; a fresh one before it is full, so every
    // input reaches the reader.
    static std::unique_ptr<SoundManager> sound;
    static int loads = 0;
    if (!sound || loads == SoundManager::kMaxEffects - 1) {
        sound.reset();
        sound = std::make_unique<SoundManager>();
        if (!sound->Initialise(platform::WindowHandle{})) __builtin_trap();
        loads = 0;
    }
    if (!WriteInput("in.wav", data, size)) return 0;
    const int id = sound->LoadSound("in.wav", true);
    if (id > 0) {
        ++loads;
        sound->PlaySound(id, 0.5f);
    }
    return 0;
}
