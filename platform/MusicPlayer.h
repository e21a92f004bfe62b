// MusicPlayer: one music file at a time, played from its name.
//
// Contract:
// - Plays through the SoundDevice's output; Open fails while no SoundDevice
//   exists. One player exists at a time.
// - Names are the game's (any '\' and letter case, platform/FilePath.h).
// - When the music reaches its end it stops and a completion is recorded;
//   for each completion an SDL event of type MusicEventType() (user.code
//   kMusicEventCode) is posted, from the mixer's thread, so that the main
//   loop can hand it on as the window's music message. TakeCompletion()
//   then takes the completions one by one on the main thread. Stopping,
//   closing or replacing the music records no completion and discards the
//   ones not yet taken.
// - Volumes are hundredths of a decibel and apply at once.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kMusicEventCode = 0x040A;

// The registered SDL event type of the music's completion events.
std::uint32_t MusicEventType();

class MusicPlayer {
public:
    MusicPlayer() = default;
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Closes the current music, then loads name (stopped, at its start).
    bool Open(const char* name);
    void Close();
    bool IsOpen() const { return music != nullptr; }

    // Plays from the current position; true when it is playing.
    bool Run();
    bool Stop();
    // Moves a playing music to its start; false when it is not playing.
    bool SetPositionToStart();
    bool IsPlaying() const;

    void SetVolume(int hundredthsOfDecibel);

    bool TakeCompletion();

private:
    void* music = nullptr;
};

}  // namespace platform
