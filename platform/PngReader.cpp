#include "platform/PngReader.h"

#include <libdeflate.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <memory>

#include "platform/ImageDecoder.h"

namespace platform {

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool Named(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// A chunk's stored checksum covers its type and data.
bool ChecksumHolds(const uint8_t* chunk, uint32_t length) {
    return libdeflate_crc32(0, chunk + 4, size_t(length) + 4) == Be32(chunk + 8 + length);
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor a thread, made on first use and kept: it holds tables
// of about 10 kB that every image would otherwise allocate again.
libdeflate_decompressor* ThreadDecompressor() {
    static thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// Each byte of a and b added on its own, carries dropped.
uint32_t AddBytes(uint32_t a, uint32_t b) { return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u); }

// Each byte's floor((a + b) / 2).
uint32_t HalfSumBytes(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1); }

uint32_t LoadWord(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void StoreWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

int PaethByte(int a, int b, int c) {
    const int pa = b > c ? b - c : c - b;
    const int pb = a > c ? a - c : c - a;
    const int pc = (a + b - 2 * c) < 0 ? -(a + b - 2 * c) : (a + b - 2 * c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

#if defined(__SSE2__)
// The Paeth filter undone for four bytes a texel, a texel's channels in
// 16-bit lanes: the distances |above - above-left|, |left - above-left| and
// |left + above - 2 above-left| compared on all four channels at once.
void PaethFourBytes(uint8_t* row, const uint8_t* previous, size_t rowBytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i left = zero, upperLeft = zero;
    for (size_t i = 0; i < rowBytes; i += 4) {
        const __m128i up = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(LoadWord(previous + i))), zero);
        const __m128i stored = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(LoadWord(row + i))), zero);
        const __m128i upGrowth = _mm_sub_epi16(up, upperLeft);
        const __m128i leftGrowth = _mm_sub_epi16(left, upperLeft);
        const __m128i both = _mm_add_epi16(upGrowth, leftGrowth);
        const __m128i pa = _mm_max_epi16(upGrowth, _mm_sub_epi16(zero, upGrowth));
        const __m128i pb = _mm_max_epi16(leftGrowth, _mm_sub_epi16(zero, leftGrowth));
        const __m128i pc = _mm_max_epi16(both, _mm_sub_epi16(zero, both));
        const __m128i notLeft = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i notUp = _mm_cmpgt_epi16(pb, pc);
        const __m128i upOrCorner = _mm_or_si128(_mm_and_si128(notUp, upperLeft), _mm_andnot_si128(notUp, up));
        const __m128i predicted = _mm_or_si128(_mm_and_si128(notLeft, upOrCorner), _mm_andnot_si128(notLeft, left));
        left = _mm_and_si128(_mm_add_epi16(stored, predicted), low);
        StoreWord(row + i, uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(left, left))));
        upperLeft = up;
    }
}
#endif

// Undoes one row's filter in place. `previous` is the row above as
// unfiltered, or zeros for the first row. False for an unknown filter.
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t rowBytes, size_t bpp) {
    switch (filter) {
        case 0: return true;
        case 1:  // Sub: plus the byte one texel to the left
            if (bpp == 4) {
                for (size_t i = 4; i < rowBytes; i += 4) StoreWord(row + i, AddBytes(LoadWord(row + i), LoadWord(row + i - 4)));
            } else {
                for (size_t i = bpp; i < rowBytes; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
            }
            return true;
        case 2: {  // Up: plus the byte above
            size_t i = 0;
#if defined(__SSE2__)
            for (; i + 16 <= rowBytes; i += 16) {
                const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
            }
#endif
            for (; i < rowBytes; ++i) row[i] = uint8_t(row[i] + previous[i]);
            return true;
        }
        case 3:  // Average: plus the mean of left and above, rounded down
            if (bpp == 4) {
                StoreWord(row, AddBytes(LoadWord(row), HalfSumBytes(0, LoadWord(previous))));
                for (size_t i = 4; i < rowBytes; i += 4)
                    StoreWord(row + i,
                              AddBytes(LoadWord(row + i), HalfSumBytes(LoadWord(row + i - 4), LoadWord(previous + i))));
            } else {
                for (size_t i = 0; i < rowBytes; ++i) {
                    const int left = i >= bpp ? row[i - bpp] : 0;
                    row[i] = uint8_t(row[i] + ((left + previous[i]) >> 1));
                }
            }
            return true;
        case 4:  // Paeth: plus whichever of left, above and above-left is nearest their gradient
#if defined(__SSE2__)
            if (bpp == 4) {
                PaethFourBytes(row, previous, rowBytes);
                return true;
            }
#endif
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= bpp ? row[i - bpp] : 0;
                const int c = i >= bpp ? previous[i - bpp] : 0;
                row[i] = uint8_t(row[i] + PaethByte(a, previous[i], c));
            }
            return true;
        default: return false;
    }
}

}  // namespace

bool ReadCommonPng(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height,
                   std::vector<uint32_t>& pixels) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return false;
    const uint8_t* header = data + 8;
    if (Be32(header) != 13 || !Named(header + 4, "IHDR") || !ChecksumHolds(header, 13)) return false;
    const uint32_t w = Be32(header + 8), h = Be32(header + 12);
    const uint8_t depth = header[16], colourType = header[17];
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide || depth != 8 ||
        (colourType != 2 && colourType != 6) || header[18] != 0 || header[19] != 0 || header[20] != 0)
        return false;

    // The image data's chunks, which must follow one another, up to the
    // end chunk. Ancillary chunks other than tRNS change nothing the
    // general reader gives.
    static thread_local std::vector<uint8_t> compressed;
    compressed.clear();
    bool inData = false, dataEnded = false, ended = false;
    for (size_t at = 8 + 25; !ended;) {
        if (size - at < 12) return false;
        const uint32_t length = Be32(data + at);
        if (length > size - at - 12) return false;
        const uint8_t* chunk = data + at;
        const uint8_t* type = chunk + 4;
        if (Named(type, "IDAT")) {
            if (dataEnded || !ChecksumHolds(chunk, length)) return false;
            inData = true;
            compressed.insert(compressed.end(), chunk + 8, chunk + 8 + length);
        } else {
            if (inData) dataEnded = true;
            if (Named(type, "IEND")) ended = true;
            else if (Named(type, "tRNS") || (type[0] & 0x20) == 0) return false;  // critical, or a transparent colour
        }
        at += 12 + size_t(length);
    }
    if (!inData) return false;

    const size_t bpp = colourType == 6 ? 4 : 3;
    const size_t rowBytes = size_t(w) * bpp;
    const size_t rawBytes = (rowBytes + 1) * h;
    static thread_local std::vector<uint8_t> raw;
    raw.resize(rawBytes);
    libdeflate_decompressor* decompressor = ThreadDecompressor();
    if (!decompressor) return false;
    size_t consumed = 0, produced = 0;
    if (libdeflate_zlib_decompress_ex(decompressor, compressed.data(), compressed.size(), raw.data(), rawBytes,
                                      &consumed, &produced) != LIBDEFLATE_SUCCESS ||
        consumed != compressed.size() || produced != rawBytes)
        return false;

    static thread_local std::vector<uint8_t> zeros;
    zeros.assign(rowBytes, 0);
    const uint8_t* previous = zeros.data();
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* line = raw.data() + size_t(y) * (rowBytes + 1);
        if (!Unfilter(line[0], line + 1, previous, rowBytes, bpp)) return false;
        previous = line + 1;
    }

    pixels.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* in = raw.data() + size_t(y) * (rowBytes + 1) + 1;
        uint32_t* out = pixels.data() + size_t(y) * w;
        if (bpp == 4) {
            // Bytes R, G, B, A read as one little-endian word: R and B swap.
            for (uint32_t x = 0; x < w; ++x, in += 4) {
                const uint32_t v = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
                out[x] = (v & 0xFF00FF00u) | (v & 0xFFu) << 16 | ((v >> 16) & 0xFFu);
            }
        } else {
            for (uint32_t x = 0; x < w; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        }
    }
    width = w;
    height = h;
    return true;
}

}  // namespace platform
