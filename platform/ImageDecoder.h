// ImageDecoder: image files held in memory (BMP, PNG, JPEG) turned into
// A8R8G8B8 pixels with a full mip chain, and into managed textures: the
// "texture from a file in memory" service of the texture manager.
//
// Contract:
// - DecodeImage: false (and nothing in `out`) for data that is not a
//   complete image of a known format; never reads outside `data`.
//   Pixels are A8R8G8B8, row 0 at the top; images without alpha are opaque.
//   The kind is told by the data's signature (a name's extension plays no
//   part). An image whose header claims a side above kMaxImageSide is
//   refused before it is decoded, so a small file never costs more than
//   kMaxImageSide squared texels. The PNG files PngReader takes are read
//   by it, the others by SDL_image; both give the same texels.
// - Colour key: a texel exactly equal to colourKey (compared as A8R8G8B8,
//   opaque alpha included) becomes 0x00000000; colourKey 0 keys nothing.
// - BuildMipChain: levels[0] is the image, each next level halves each side
//   (rounding down, never below 1) until 1 x 1; every texel is a tent
//   (triangle) filtered average of the level above, per channel, alpha
//   included, edges clamped.
// - CreateTextureFromFileInMemory: decodes, keys, builds the chain and
//   creates a Managed A8R8G8B8 texture of the image's own size with every
//   level filled. Failures: InvalidCall for bad arguments, Fail for
//   undecodable data, else the device's result. `out` is null on failure.
//   It is DecodeMipChain followed by CreateTextureFromMipChain.
// - DecodeImage, BuildMipChain and DecodeMipChain touch no device and no
//   shared state: they may run on any thread, several at once.
// - CreateTextureFromMipChain: the texture of a chain DecodeMipChain made
//   (Fail for an empty chain).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/GraphicsDevice.h"

namespace platform {

constexpr int64_t kMaxImageSide = 4096;

struct ImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // width * height, rows top first
};

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
};

bool DecodeImage(const void* data, size_t size, uint32_t colourKey, ImageLevel& out);

// One level down: each side halved (at least 1), tent filtered. Sides that
// are even (or 1) take an integer filter that gives the reference's texels
// exactly; any other side takes the reference's own floating-point sums in
// faster loops, which give its texels exactly too.
ImageLevel DownsampleTent(const ImageLevel& source);
// The general filter in floating point, kept as the reference the integer
// path is compared with.
ImageLevel DownsampleTentReference(const ImageLevel& source);

std::vector<ImageLevel> BuildMipChain(ImageLevel image);

// DecodeImage and BuildMipChain; false (and an empty chain) when the data
// does not decode.
bool DecodeMipChain(const void* data, size_t size, uint32_t colourKey, std::vector<ImageLevel>& chain);

Result CreateTextureFromMipChain(GraphicsDevice* device, const std::vector<ImageLevel>& chain, DeviceTexture** out,
                                 ImageInfo* info = nullptr);

Result CreateTextureFromFileInMemory(GraphicsDevice* device, const void* data, size_t size, uint32_t colourKey,
                                     DeviceTexture** out, ImageInfo* info = nullptr);

}  // namespace platform
