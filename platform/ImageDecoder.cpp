#include "platform/ImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/PngReader.h"

namespace platform {

namespace {

// Images are decoded on worker threads too: the first caller starts the
// decoders and any other waits for it.
void StartDecoders() {
    static const bool started = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG), true);
    (void)started;
}

// Texels exactly equal to the key become transparent black; key 0 keys nothing.
void KeyOut(std::vector<uint32_t>& pixels, uint32_t colourKey) {
    if (colourKey == 0) return;
    for (uint32_t& p : pixels)
        if (p == colourKey) p = 0;
}

// Weights of a tent of half-width `scale` (destination texel size in
// source texels), centred on destination texel i.
struct Tap {
    int index;
    float weight;
};

std::vector<std::vector<Tap>> TentTaps(uint32_t sourceSize, uint32_t destSize) {
    std::vector<std::vector<Tap>> taps(destSize);
    const float scale = float(sourceSize) / float(destSize);
    for (uint32_t i = 0; i < destSize; ++i) {
        float centre = (float(i) + 0.5f) * scale - 0.5f;
        int first = int(std::floor(centre - scale));
        int last = int(std::ceil(centre + scale));
        float total = 0.0f;
        for (int s = first; s <= last; ++s) {
            float w = 1.0f - std::fabs(float(s) - centre) / scale;
            if (w <= 0.0f) continue;
            int clamped = std::clamp(s, 0, int(sourceSize) - 1);
            taps[i].push_back(Tap{clamped, w});
            total += w;
        }
        for (Tap& t : taps[i]) t.weight /= total;
    }
    return taps;
}

enum class ImageKind { Unknown, Bmp, Png, Jpeg };

uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
int32_t Le32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Every chunk of a PNG file within the data, up to its end chunk. The PNG
// reader below takes a short read for data, so a chunk claiming more bytes
// than the file holds would have it inflate stale bytes for minutes.
bool PngChunksFit(const uint8_t* p, size_t size) {
    size_t at = 8;
    while (size - at >= 12) {
        const uint64_t length = Be32(p + at);
        if (length > size - at - 12) return false;
        const bool end = std::memcmp(p + at + 4, "IEND", 4) == 0;
        at += 12 + static_cast<size_t>(length);
        if (end) return true;
    }
    return false;
}

// The kind and the size an image's header claims, read before any decoder
// allocates for it; false when the header cannot be read.
bool ReadImageHeader(const uint8_t* p, size_t size, ImageKind& kind, int64_t& width, int64_t& height) {
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 24 && std::memcmp(p, kPngSignature, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
        kind = ImageKind::Png;
        width = Be32(p + 16);
        height = Be32(p + 20);
        return true;
    }
    if (size >= 26 && p[0] == 'B' && p[1] == 'M') {
        kind = ImageKind::Bmp;
        if (Le32(p + 14) == 12) {  // the old core header: 16-bit sizes
            width = p[18] | p[19] << 8;
            height = p[20] | p[21] << 8;
        } else {
            width = Le32(p + 18);
            height = Le32(p + 22);
            if (height < 0) height = -height;  // top-down rows
        }
        return true;
    }
    if (size >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        kind = ImageKind::Jpeg;
        // Markers up to the first frame header, which carries the size.
        size_t at = 2;
        while (at + 4 <= size) {
            if (p[at] != 0xFF) return false;
            const uint8_t marker = p[at + 1];
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                at += 2;
                continue;
            }
            const size_t length = Be16(p + at + 2);
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (length < 7 || at + 9 > size) return false;
                height = Be16(p + at + 5);
                width = Be16(p + at + 7);
                return true;
            }
            if (length < 2) return false;
            at += 2 + length;
        }
        return false;
    }
    return false;
}

}  // namespace

bool DecodeImage(const void* data, size_t size, uint32_t colourKey, ImageLevel& out) {
    out = ImageLevel{};
    if (!data || size == 0 || size > 0x7FFFFFFF) return false;
    ImageKind kind = ImageKind::Unknown;
    int64_t claimedWidth = 0, claimedHeight = 0;
    if (!ReadImageHeader(static_cast<const uint8_t*>(data), size, kind, claimedWidth, claimedHeight)) return false;
    // A few header bytes may claim any size; the decoders would allocate it
    // before finding the data missing.
    if (claimedWidth < 1 || claimedHeight < 1 || claimedWidth > kMaxImageSide || claimedHeight > kMaxImageSide)
        return false;
    if (kind == ImageKind::Png && !PngChunksFit(static_cast<const uint8_t*>(data), size)) return false;
    if (kind == ImageKind::Png &&
        ReadCommonPng(static_cast<const uint8_t*>(data), size, out.width, out.height, out.pixels)) {
        KeyOut(out.pixels, colourKey);
        return true;
    }
    StartDecoders();
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return false;
    SDL_Surface* loaded = kind == ImageKind::Png   ? IMG_LoadPNG_RW(rw)
                          : kind == ImageKind::Bmp ? IMG_LoadBMP_RW(rw)
                                                   : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!loaded) return false;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return false;
    if (argb->w <= 0 || argb->h <= 0 || argb->w > kMaxImageSide || argb->h > kMaxImageSide) {
        SDL_FreeSurface(argb);
        return false;
    }
    out.width = static_cast<uint32_t>(argb->w);
    out.height = static_cast<uint32_t>(argb->h);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    SDL_LockSurface(argb);
    for (uint32_t y = 0; y < out.height; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width],
                    static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                    static_cast<size_t>(out.width) * 4);
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    KeyOut(out.pixels, colourKey);
    return true;
}

ImageLevel DownsampleTentReference(const ImageLevel& source) {
    ImageLevel out;
    out.width = std::max(1u, source.width / 2);
    out.height = std::max(1u, source.height / 2);
    if (source.width == 0 || source.height == 0) return ImageLevel{};
    auto horizontal = TentTaps(source.width, out.width);
    auto vertical = TentTaps(source.height, out.height);
    // Horizontal pass into floats (4 channels), then vertical.
    std::vector<float> rows(static_cast<size_t>(out.width) * source.height * 4);
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : horizontal[x]) {
                uint32_t p = source.pixels[static_cast<size_t>(y) * source.width + t.index];
                for (int c = 0; c < 4; ++c) acc[c] += t.weight * float((p >> (8 * c)) & 0xFF);
            }
            std::memcpy(&rows[(static_cast<size_t>(y) * out.width + x) * 4], acc, sizeof acc);
        }
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : vertical[y]) {
                const float* r = &rows[(static_cast<size_t>(t.index) * out.width + x) * 4];
                for (int c = 0; c < 4; ++c) acc[c] += t.weight * r[c];
            }
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) {
                long v = std::lround(acc[c]);
                p |= uint32_t(std::clamp(v, 0L, 255L)) << (8 * c);
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = p;
        }
    return out;
}

namespace {

// The taps of TentTaps, flattened: dest texel i takes count[i] taps from
// first[i] on.
struct FlatTaps {
    std::vector<int> first, count, index;
    std::vector<float> weight;
};

void Flatten(const std::vector<std::vector<Tap>>& taps, FlatTaps& out) {
    out.first.clear();
    out.count.clear();
    out.index.clear();
    out.weight.clear();
    for (const std::vector<Tap>& list : taps) {
        out.first.push_back(static_cast<int>(out.index.size()));
        out.count.push_back(static_cast<int>(list.size()));
        for (const Tap& t : list) {
            out.index.push_back(t.index);
            out.weight.push_back(t.weight);
        }
    }
}

// lround clamped to 0..255, without the library call: a sum is never below
// zero, and a float less its whole part is exact, so half and more rounds
// up as lround does.
uint32_t RoundedByte(float sum) {
    if (!(sum >= 0.0f)) return 0;
    if (sum >= 255.0f) return 255;
    const uint32_t whole = uint32_t(sum);
    return whole + (sum - float(whole) >= 0.5f ? 1u : 0u);
}

// Four floats, one a channel, added and multiplied lane by lane.
typedef float Channels4 __attribute__((vector_size(16)));

// The reference's filter with the same products summed in the same order
// from the same zero, so every texel is the reference's bit for bit; only
// the loops differ: the source bytes are turned into floats once, a
// texel's four channels are summed side by side, and the vertical pass
// adds whole rows, tap after tap.
ImageLevel DownsampleTentFloat(const ImageLevel& source) {
    ImageLevel out;
    out.width = std::max(1u, source.width / 2);
    out.height = std::max(1u, source.height / 2);
    const uint32_t sw = source.width, ow = out.width, oh = out.height;
    static thread_local FlatTaps horizontal, vertical;
    Flatten(TentTaps(sw, ow), horizontal);
    Flatten(TentTaps(source.height, oh), vertical);
    static thread_local std::vector<Channels4> line, rows, sums;
    line.resize(sw);
    rows.resize(size_t(ow) * source.height);
    for (uint32_t y = 0; y < source.height; ++y) {
        const uint32_t* in = &source.pixels[size_t(y) * sw];
        for (uint32_t x = 0; x < sw; ++x)
            line[x] = Channels4{float(in[x] & 0xFF), float((in[x] >> 8) & 0xFF), float((in[x] >> 16) & 0xFF),
                                float(in[x] >> 24)};
        Channels4* row = &rows[size_t(y) * ow];
        for (uint32_t x = 0; x < ow; ++x) {
            Channels4 acc = {0, 0, 0, 0};
            const int first = horizontal.first[x], end = first + horizontal.count[x];
            for (int t = first; t < end; ++t)
                acc += horizontal.weight[size_t(t)] * line[size_t(horizontal.index[size_t(t)])];
            row[x] = acc;
        }
    }
    out.pixels.resize(size_t(ow) * oh);
    sums.resize(ow);
    for (uint32_t y = 0; y < oh; ++y) {
        std::fill(sums.begin(), sums.end(), Channels4{0, 0, 0, 0});
        const int first = vertical.first[y], end = first + vertical.count[y];
        for (int t = first; t < end; ++t) {
            const float w = vertical.weight[size_t(t)];
            const Channels4* r = &rows[size_t(vertical.index[size_t(t)]) * ow];
            for (uint32_t x = 0; x < ow; ++x) sums[x] += w * r[x];
        }
        uint32_t* dest = &out.pixels[size_t(y) * ow];
        for (uint32_t x = 0; x < ow; ++x) {
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) p |= RoundedByte(sums[x][c]) << (8 * c);
            dest[x] = p;
        }
    }
    return out;
}

// A texel's four channels as 16-bit lanes of one word, so that the filter
// sums them all in one addition: channels 0 and 2 in the low half, 1 and 3
// in the high half. Sums of up to 64 bytes fit a lane.
uint64_t Lanes(uint32_t p) { return uint64_t(p & 0x00FF00FFu) | uint64_t((p >> 8) & 0x00FF00FFu) << 32; }

// The texel of lanes that each hold 64 times a filtered channel: each lane
// rounded, (v + 32) / 64. A lane's result fits its low byte, so the mask
// drops what the shift brought down from the lane above.
uint32_t RoundedTexel(uint64_t sums) {
    const uint64_t rounded = ((sums + 0x0020002000200020ull) >> 6) & 0x00FF00FF00FF00FFull;
    return uint32_t(rounded & 0x00FF00FFu) | uint32_t(rounded >> 32) << 8;
}

}  // namespace

// A side of 2n halved to n takes the weights 1/8, 3/8, 3/8, 1/8 at
// 2i - 1 … 2i + 2 (clamped); a side of 1 stays. Products and sums of those
// weights with bytes, and of the second pass with the first, are exact in
// floating point, so the reference rounds exactly (V + 32) / 64 of the
// integer sums V: the same texels, without the tap lists and float rows.
ImageLevel DownsampleTent(const ImageLevel& source) {
    const uint32_t sw = source.width;
    const uint32_t sh = source.height;
    const bool halves = (sw % 2 == 0 || sw == 1) && (sh % 2 == 0 || sh == 1);
    if (sw == 0 || sh == 0 || source.pixels.size() < size_t(sw) * sh) return DownsampleTentReference(source);
    if (!halves) return DownsampleTentFloat(source);
    ImageLevel out;
    out.width = std::max(1u, sw / 2);
    out.height = std::max(1u, sh / 2);
    const uint32_t ow = out.width;
    const uint32_t oh = out.height;
    // The first pass's sums, eight times the filtered value, a texel's
    // channels in the lanes of one word.
    static thread_local std::vector<uint64_t> rows;
    rows.resize(size_t(ow) * sh);
    for (uint32_t y = 0; y < sh; ++y) {
        const uint32_t* in = &source.pixels[size_t(y) * sw];
        uint64_t* row = &rows[size_t(y) * ow];
        if (sw == 1) {
            row[0] = 8u * Lanes(in[0]);
            continue;
        }
        row[0] = 4u * Lanes(in[0]) + 3u * Lanes(in[1]) + Lanes(in[std::min(2u, sw - 1)]);
        for (uint32_t x = 1; x < ow; ++x) {
            const uint32_t* at = in + 2 * x - 1;
            const uint64_t e = 2 * x + 2 < sw ? Lanes(at[3]) : Lanes(at[2]);
            row[x] = Lanes(at[0]) + 3u * (Lanes(at[1]) + Lanes(at[2])) + e;
        }
    }
    out.pixels.resize(size_t(ow) * oh);
    for (uint32_t y = 0; y < oh; ++y) {
        uint32_t* dest = &out.pixels[size_t(y) * ow];
        if (sh == 1) {
            for (uint32_t x = 0; x < ow; ++x) dest[x] = RoundedTexel(8u * rows[x]);
            continue;
        }
        const uint64_t* ra = &rows[size_t(y == 0 ? 0 : 2 * y - 1) * ow];
        const uint64_t* rb = &rows[size_t(2 * y) * ow];
        const uint64_t* rd = &rows[size_t(2 * y + 1) * ow];
        const uint64_t* re = &rows[size_t(std::min(2 * y + 2, sh - 1)) * ow];
        for (uint32_t x = 0; x < ow; ++x) dest[x] = RoundedTexel(ra[x] + 3u * (rb[x] + rd[x]) + re[x]);
    }
    return out;
}

std::vector<ImageLevel> BuildMipChain(ImageLevel image) {
    std::vector<ImageLevel> chain;
    if (image.width == 0 || image.height == 0) return chain;
    chain.push_back(std::move(image));
    while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(DownsampleTent(chain.back()));
    return chain;
}

bool DecodeMipChain(const void* data, size_t size, uint32_t colourKey, std::vector<ImageLevel>& chain) {
    chain.clear();
    ImageLevel image;
    if (!DecodeImage(data, size, colourKey, image)) return false;
    chain = BuildMipChain(std::move(image));
    return !chain.empty();
}

Result CreateTextureFromMipChain(GraphicsDevice* device, const std::vector<ImageLevel>& chain, DeviceTexture** out,
                                 ImageInfo* info) {
    if (out) *out = nullptr;
    if (!device || !out) return Result::InvalidCall;
    if (chain.empty() || chain[0].width == 0 || chain[0].height == 0) return Result::Fail;
    DeviceTexture* texture = nullptr;
    Result r = device->CreateTexture(chain[0].width, chain[0].height, static_cast<uint32_t>(chain.size()), 0,
                                     Format::A8R8G8B8, Pool::Managed, &texture);
    if (Failed(r)) return r;
    uint32_t levels = std::min<uint32_t>(texture->GetLevelCount(), static_cast<uint32_t>(chain.size()));
    for (uint32_t level = 0; level < levels; ++level) {
        LockedRect lr;
        r = texture->LockRect(level, lr, nullptr, 0);
        if (Failed(r)) {
            texture->Release();
            return r;
        }
        const ImageLevel& l = chain[level];
        for (uint32_t y = 0; y < l.height; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch,
                        &l.pixels[static_cast<size_t>(y) * l.width], static_cast<size_t>(l.width) * 4);
        texture->UnlockRect(level);
    }
    if (info) *info = ImageInfo{chain[0].width, chain[0].height, levels};
    *out = texture;
    return Result::Ok;
}

Result CreateTextureFromFileInMemory(GraphicsDevice* device, const void* data, size_t size, uint32_t colourKey,
                                     DeviceTexture** out, ImageInfo* info) {
    if (out) *out = nullptr;
    if (!device || !out || !data || size == 0) return Result::InvalidCall;
    std::vector<ImageLevel> chain;
    if (!DecodeMipChain(data, size, colourKey, chain)) return Result::Fail;
    return CreateTextureFromMipChain(device, chain, out, info);
}

}  // namespace platform
