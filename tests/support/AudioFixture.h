// Helpers for the sound tests: a tiny wave-file builder, the choice of SDL's
// audio driver (disk output into a file, dummy, or none at all), and a reader
// for the disk driver's output (signed 16-bit stereo frames).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

struct WaveFixture {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 44100;
    std::uint16_t bitsPerSample = 16;
    int blockAlign = -1;                // -1: channels x bits / 8
    std::int64_t claimedDataSize = -1;  // -1: the size of samples
    std::vector<std::int16_t> samples;
    const char* riff = "RIFF";
    const char* wave = "WAVE";
    const char* fmt = "fmt ";
    const char* data = "data";

    static WaveFixture Constant(std::int16_t value, int frames) {
        WaveFixture wave;
        wave.samples.assign(static_cast<std::size_t>(frames), value);
        return wave;
    }

    std::string Bytes() const {
        std::string out;
        auto put16 = [&](std::uint32_t v) { out += char(v & 0xFF); out += char((v >> 8) & 0xFF); };
        auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
        std::uint16_t align = static_cast<std::uint16_t>(blockAlign >= 0 ? blockAlign : channels * bitsPerSample / 8);
        std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
        std::uint32_t claimed = claimedDataSize < 0 ? dataBytes : static_cast<std::uint32_t>(claimedDataSize);
        out.append(riff, 4);
        put32(36 + claimed);
        out.append(wave, 4);
        out.append(fmt, 4);
        put32(16);
        put16(formatTag);
        put16(channels);
        put32(sampleRate);
        put32(sampleRate * align);
        put16(align);
        put16(bitsPerSample);
        out.append(data, 4);
        put32(claimed);
        for (std::int16_t s : samples) put16(static_cast<std::uint16_t>(s));
        return out;
    }

    void Write(const std::string& path) const {
        std::ofstream file(path, std::ios::binary);
        file << Bytes();
    }
};

// Chooses SDL's audio driver for the devices opened after the call.
inline void UseDiskAudio(const std::string& outputFile) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", outputFile.c_str(), 1);
}
inline void UseDummyAudio() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
inline void UseNoAudio() { setenv("SDL_AUDIODRIVER", "no-such-audio-driver", 1); }

// The left channel of every frame the disk driver has written so far.
inline std::vector<std::int16_t> ReadDiskOutput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> left;
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        std::int16_t l, r;
        std::memcpy(&l, bytes.data() + at, 2);
        std::memcpy(&r, bytes.data() + at + 2, 2);
        left.push_back(l);
        if (l != r) left.back() = INT16_MIN;  // a mono source lands on both sides alike
    }
    return left;
}

// How many output frames carry each value.
inline std::map<int, int> Histogram(const std::vector<std::int16_t>& frames) {
    std::map<int, int> counts;
    for (std::int16_t v : frames) ++counts[v];
    return counts;
}

// Frames within one step of value: the format conversion on the way to the
// output may round the last bit.
inline int CountNear(const std::map<int, int>& counts, int value) {
    int total = 0;
    for (int v = value - 1; v <= value + 1; ++v) {
        auto found = counts.find(v);
        if (found != counts.end()) total += found->second;
    }
    return total;
}

// Removes the frames near each of values; what is left was not expected.
inline std::map<int, int> Unexpected(std::map<int, int> counts, std::initializer_list<int> values) {
    counts.erase(0);
    for (int value : values) {
        for (int v = value - 1; v <= value + 1; ++v) counts.erase(v);
    }
    return counts;
}

// Polls until done() holds; false when it never did. The limit is a safety
// net for a broken build, far above what the condition needs.
inline bool WaitUntil(const std::function<bool()>& done) {
    Uint32 start = SDL_GetTicks();
    while (!done()) {
        if (SDL_GetTicks() - start > 30000) return false;
        SDL_Delay(5);
    }
    return true;
}

// Waits until the disk driver has written at least seconds of output.
inline bool WaitForOutput(const std::string& path, double seconds) {
    std::size_t frames = static_cast<std::size_t>(seconds * 44100);
    return WaitUntil([&] { return ReadDiskOutput(path).size() >= frames; });
}
