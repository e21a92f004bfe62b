// Reading little-endian fields out of a file image in the tests that parse
// the game's binary formats themselves. Out-of-range offsets throw from
// vector::at, which fails the test instead of reading past the image.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}

inline float F32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t bits = U32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
