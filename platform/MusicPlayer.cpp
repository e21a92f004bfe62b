// SDL_mixer calls the finished hook on its own thread (or inside
// Mix_HaltMusic); the hook only counts and posts, it never calls the mixer.
#include "platform/MusicPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <string>

#include "platform/FilePath.h"
#include "platform/SoundDevice.h"

namespace platform {

namespace {

// Atomic because the hook adds on the mixer's thread while the main thread takes and clears.
std::atomic<int> pendingCompletions{0};
// Set while the main thread halts the music itself: that is no completion.
std::atomic<bool> halting{false};

// The count goes up before the event type is looked at, so a completion can still be taken when
// SDL had no type left to register and no event is posted.
void SDLCALL OnMusicFinished() {
    if (halting.load()) return;
    pendingCompletions.fetch_add(1);
    Uint32 type = MusicEventType();
    if (type == static_cast<Uint32>(-1)) return;
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.user.code = kMusicEventCode;
    SDL_PushEvent(&event);
}

Mix_Music* AsMusic(void* music) { return static_cast<Mix_Music*>(music); }

bool AudioOpen() {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

// The flag must be up before Mix_HaltMusic, which runs the hook itself. The count is cleared last,
// so completions recorded before the halt go too.
void HaltQuietly() {
    halting.store(true);
    Mix_HaltMusic();
    halting.store(false);
    pendingCompletions.store(0);
}

}  // namespace

// SDL_RegisterEvents runs once, on the first call; later calls return the same type.
std::uint32_t MusicEventType() {
    static const Uint32 kType = SDL_RegisterEvents(1);
    return kType;
}

MusicPlayer::~MusicPlayer() { Close(); }

bool MusicPlayer::Open(const char* name) {
    Close();
    if (!name || !AudioOpen()) return false;
    // Registers the type on the opening thread, so the hook finds it ready.
    MusicEventType();
    std::string path = NativePath(name);
    Mix_Music* loaded = Mix_LoadMUS(path.c_str());
    if (!loaded) return false;
    music = loaded;
    Mix_HookMusicFinished(OnMusicFinished);
    return true;
}

void MusicPlayer::Close() {
    if (!music) return;
    if (AudioOpen()) HaltQuietly();
    Mix_HookMusicFinished(nullptr);
    Mix_FreeMusic(AsMusic(music));
    music = nullptr;
    pendingCompletions.store(0);
}

bool MusicPlayer::Run() {
    if (!music || !AudioOpen()) return false;
    // Mix_PlayingMusic is also non-zero for paused music, so the pause is tested inside this
    // branch.
    if (Mix_PlayingMusic()) {
        if (Mix_PausedMusic()) Mix_ResumeMusic();
        return true;
    }
    return Mix_PlayMusic(AsMusic(music), 1) == 0;
}

bool MusicPlayer::Stop() {
    if (!music || !AudioOpen()) return false;
    HaltQuietly();
    return true;
}

bool MusicPlayer::SetPositionToStart() {
    if (!music || !AudioOpen() || !Mix_PlayingMusic()) return false;
    return Mix_SetMusicPosition(0.0) == 0;
}

bool MusicPlayer::IsPlaying() const {
    return music && AudioOpen() && Mix_PlayingMusic() != 0;
}

void MusicPlayer::SetVolume(int hundredthsOfDecibel) {
    if (!AudioOpen()) return;
    Mix_VolumeMusic(MixerVolume(hundredthsOfDecibel));
}

bool MusicPlayer::TakeCompletion() {
    int pending = pendingCompletions.load();
    while (pending > 0) {
        // A failed exchange reloads pending and the loop tests it again, so the count cannot drop
        // below zero.
        if (pendingCompletions.compare_exchange_weak(pending, pending - 1)) return true;
    }
    return false;
}

}  // namespace platform
