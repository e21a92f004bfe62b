// SoundManager: sound effects and looping music.
//
// Contract (the shell's share):
// - Initialise(window) returns false without an audio device; every later
//   operation then does nothing.
// - Volumes are hundredths of a decibel, -10000 (silent) to 0.
// - OnMusicEvent() handles the music's pending end-of-file events (rewinds).
#pragma once

#include "platform/Window.h"

class SoundManager {
public:
    bool Initialise(platform::WindowHandle window);
    void SetEffectsVolume(int volume);
    void SetMusicVolume(int volume);
    void OnMusicEvent();
};

SoundManager* GetSoundManager();
