// WaveWriter: 16-bit PCM wave files with the canonical 44-byte header.
//
// Contract:
// - EncodeWave returns the whole file: "RIFF" size "WAVE", a 16-byte "fmt "
//   chunk (format tag 1, channels, rate, byte rate, block align, 16 bits),
//   then "data" with its size at byte 40 and the samples from byte 44.
//   Multi-channel samples are interleaved. All fields little-endian.
// - WriteWave writes that file; false when it cannot be written.
// - Fixture builders may pass any header values through WaveHeader to make
//   damaged files; EncodeWave itself always writes consistent sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& samples, int sampleRate, int channels = 1);
bool WriteWave(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, int channels = 1);

// The fields of the canonical header as a reader sees them.
struct WaveHeader {
    uint32_t riffSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataSize = 0;
    bool tagsPresent = false;  // "RIFF", "WAVE", "fmt ", "data" where expected, fmt size 16
};

// Reads the 44 header bytes of `file`; false when it is shorter than 44 bytes.
bool ParseWaveHeader(const std::vector<uint8_t>& file, WaveHeader& header);
