// ImageEncoder: pixels written out as an image file (screenshots).
//
// Contract: WritePngFile writes width x height A8R8G8B8 pixels (row 0 at
// the top) as an opaque 24-bit PNG at `path` (a native path). It writes a
// temporary file beside it and renames it into place, so the name never
// holds a partial picture. False on failure, with `why` set to a few words;
// nothing is left behind then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

bool WritePngFile(const std::string& path, int width, int height, const std::vector<uint32_t>& argb,
                  std::string& why);

}  // namespace platform
