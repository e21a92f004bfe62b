/*
 * Builds a 16-bit wave file in memory, saves it, and reads header fields back. The encoder appends
 * through the Put helpers, so the order of its calls is the file layout. The parser picks the same
 * fields from fixed offsets through the Get helpers, so the two must change together.
 */
#include "tools/formats/WaveWriter.h"

#include <cstdio>
#include <cstring>

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// No bounds check: the caller must ensure that at + 1 lies inside the buffer.
uint32_t Get16(const std::vector<uint8_t>& in, size_t at) { return uint32_t(in[at]) | (uint32_t(in[at + 1]) << 8); }
uint32_t Get32(const std::vector<uint8_t>& in, size_t at) { return Get16(in, at) | (Get16(in, at + 2) << 16); }

}  // namespace

std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& samples, int sampleRate, int channels) {
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    const uint32_t blockAlign = uint32_t(channels) * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    PutTag(out, "RIFF");
    // Counts the bytes after this field: 44 header bytes less 8, plus the samples. Four samples
    // take 8 bytes, giving 44 here and a 52-byte file.
    Put32(out, 36 + dataSize);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uint32_t(channels));
    Put32(out, uint32_t(sampleRate));
    Put32(out, uint32_t(sampleRate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataSize);
    for (int16_t s : samples) Put16(out, uint16_t(s));
    return out;
}

bool WriteWave(const std::string& path, const std::vector<int16_t>& samples, int sampleRate, int channels) {
    std::vector<uint8_t> bytes = EncodeWave(samples, sampleRate, channels);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first in the && so that it runs even after a short write; its flush can fail
    // too.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

bool ParseWaveHeader(const std::vector<uint8_t>& file, WaveHeader& header) {
    if (file.size() < 44) return false;
    auto tagAt = [&file](size_t at, const char* tag) { return std::memcmp(file.data() + at, tag, 4) == 0; };
    header.riffSize = Get32(file, 4);
    header.formatTag = uint16_t(Get16(file, 20));
    header.channels = uint16_t(Get16(file, 22));
    header.sampleRate = Get32(file, 24);
    header.byteRate = Get32(file, 28);
    header.blockAlign = uint16_t(Get16(file, 32));
    header.bitsPerSample = uint16_t(Get16(file, 34));
    header.dataSize = Get32(file, 40);
    // Wrong tags don't fail the call: the fields stay filled and the result is still true, so
    // callers must check this flag.
    header.tagsPresent = tagAt(0, "RIFF") && tagAt(8, "WAVE") && tagAt(12, "fmt ") && Get32(file, 16) == 16 &&
                         tagAt(36, "data");
    return true;
}
