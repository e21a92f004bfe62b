// Image loading with the game's colour key (pure blue), and the mip chain
// of what decodes.
#include <cstdint>

#include "platform/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ImageLevel image;
    if (!platform::DecodeImage(data, size, 0xFF0000FF, image)) {
        if (image.width != 0 || !image.pixels.empty()) __builtin_trap();
        return 0;
    }
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) __builtin_trap();
    if (image.width > platform::kMaxImageSide || image.height > platform::kMaxImageSide) __builtin_trap();
    for (uint32_t p : image.pixels)
        if (p == 0xFF0000FF) __builtin_trap();
    // The chain of a big image costs time, not coverage.
    if (static_cast<uint64_t>(image.width) * image.height <= 64 * 64) platform::BuildMipChain(image);
    return 0;
}
