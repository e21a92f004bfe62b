// PngReader: the PNG files the asset pack is made of (8-bit RGB or RGBA,
// not interlaced, no palette and no transparent colour), decoded in one
// pass: the image data inflated whole, the rows unfiltered in place, the
// texels written as A8R8G8B8. The image decoder tries it before the general
// PNG reader and falls back to that one for anything it does not take.
//
// Contract:
// - ReadCommonPng: true with `width`, `height` and `pixels` (width * height,
//   rows top first) for a file it takes whole; those texels are the ones the
//   general reader gives for the same file. False, with the outputs as they
//   were, for every other file: another colour type or depth, interlace, a
//   chunk it does not know that the general reader must judge (PLTE, tRNS,
//   any unknown critical chunk), a damaged header, image data whose checksum
//   or length is wrong, or a side above kMaxImageSide. It never reads
//   outside `data` and never writes more than the header's size.
// - It touches no shared state: any thread may call it, several at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

bool ReadCommonPng(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height,
                   std::vector<uint32_t>& pixels);

}  // namespace platform
