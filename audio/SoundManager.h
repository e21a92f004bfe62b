// SoundManager: sound effects and looping music.
//
// Contract:
// - GetSoundManager() creates the one instance on first use.
// - Initialise(window) returns false without an audio device; every later
//   operation then does nothing (LoadSound returns -1, PlayMusic false).
// - Volumes are hundredths of a decibel, -10000 (silent) to 0.
// - Effects: LoadSound(name, forceNew) returns an id 1..100, or -1 when the
//   file cannot be read or played, or 100 effects are loaded already. A name
//   loaded before (compared ignoring letter case) gives its id again unless
//   forceNew. Wave files are read by their canonical 44-byte header: format
//   at byte 20, data size at byte 40, samples from byte 44; chunk names are
//   not checked; a data size beyond the end of the file loads the samples
//   the file holds.
// - PlaySound(id, loudness) plays the effect once at PlayVolume(effects
//   volume, loudness); ids outside 1..count are ignored. An effect that is
//   still playing plays on (at the new volume), it is not started twice.
// - PlayMusic(name) replaces the current music and plays it from its start;
//   PlayMusic(nullptr) only stops it (and returns false). The music loops:
//   at its end the platform posts the music event (platform/MusicPlayer.h),
//   and OnMusicEvent(), called for it on the main thread, rewinds and plays
//   on. SetMusicVolume applies at once.
#pragma once

#include <memory>
#include <string>

#include "platform/Window.h"

namespace platform {
class SoundDevice;
class SoundBuffer;
class MusicPlayer;
}  // namespace platform

class SoundManager {
public:
    static constexpr int kMaxEffects = 100;

    SoundManager();
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    bool Initialise(platform::WindowHandle window);
    int LoadSound(const char* fileName, bool forceNew);
    void PlaySound(int id, float loudness);
    void SetEffectsVolume(int volume);
    void SetMusicVolume(int volume);
    bool PlayMusic(const char* fileName);
    void OnMusicEvent();

    int EffectsVolume() const { return effectsVolume; }
    int MusicVolume() const { return musicVolume; }
    bool IsMusicPlaying() const;

    // trunc(effectsVolume + (1 - loudness)^2 x (-10000 - effectsVolume)).
    static int PlayVolume(int effectsVolume, float loudness);

private:
    void ApplyMusicVolume();

    std::unique_ptr<platform::SoundDevice> device;
    std::unique_ptr<platform::SoundBuffer> buffers[kMaxEffects];
    platform::WindowHandle window = nullptr;
    std::string names[kMaxEffects];
    int count = 0;
    int effectsVolume = 0;
    int musicVolume = 0;
    std::unique_ptr<platform::MusicPlayer> music;
};

SoundManager* GetSoundManager();
