// Stand-in until sound lands.
#include "audio/SoundManager.h"

// Always reports failure, as without an audio device; the setters below discard their values, and
// music events are ignored.
bool SoundManager::Initialise(platform::WindowHandle) { return false; }
void SoundManager::SetEffectsVolume(int) {}
void SoundManager::SetMusicVolume(int) {}
void SoundManager::OnMusicEvent() {}
SoundManager* GetSoundManager() {
    static SoundManager sound;
    return &sound;
}
