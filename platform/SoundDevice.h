// SoundDevice: the audio output and its static sound buffers.
//
// Contract:
// - SoundDevice::Create() opens the audio output (SDL's choice of driver) and
//   returns null when there is none. One device exists at a time; the music
//   player plays through the same output. Buffers must be destroyed before
//   their device.
// - A SoundBuffer holds one effect, decoded once when it is created, and
//   plays on a mixer channel of its own, so two buffers never cut each other
//   off.
// - Volumes are hundredths of a decibel, -10000 (silent) to 0 (as recorded);
//   MixerVolume gives the mixer's gain 10^(v/2000) x 128, rounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct Mix_Chunk;

namespace platform {

// The format block of a wave file (a WAVEFORMAT record, 16 bytes on disk).
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

int MixerVolume(int hundredthsOfDecibel);

class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Takes effect at once, also on a buffer that is playing.
    void SetVolume(int hundredthsOfDecibel);
    int Volume() const { return volume; }
    // Plays the buffer once from its start; a buffer that is still playing
    // plays on from where it is (there is no second copy of it).
    bool Play();
    bool IsPlaying() const;

private:
    friend class SoundDevice;
    SoundBuffer(Mix_Chunk* chunk, int channel) : chunk(chunk), channel(channel) {}

    Mix_Chunk* chunk;
    int channel;
    int volume = 0;
};

class SoundDevice {
public:
    static std::unique_ptr<SoundDevice> Create();
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // A buffer of the given samples (bytes of them, in format); null when the
    // format cannot be played or there is not one whole sample frame.
    std::unique_ptr<SoundBuffer> CreateBuffer(const WaveFormat& format, const void* samples, std::size_t bytes);

private:
    SoundDevice() = default;
};

}  // namespace platform
