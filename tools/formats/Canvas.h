// Canvas: an A8R8G8B8 picture in memory and its writers (BMP, PNG, JPEG).
//
// Contract:
// - Pixels are 32-bit ARGB, row 0 at the top, blue in the low byte.
// - SaveBmp writes 24-bit BMP (alpha dropped); SavePng keeps alpha;
//   SaveJpeg writes quality `quality` (alpha dropped). All return false on
//   failure. The same canvas always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Canvas {
public:
    Canvas(int width, int height, uint32_t fill = 0xFF000000);

    int Width() const { return width; }
    int Height() const { return height; }
    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t argb);
    // Blends argb over the pixel with its alpha scaled by coverage (0..1).
    void Blend(int x, int y, uint32_t argb, float coverage = 1.0f);
    std::vector<uint32_t>& Pixels() { return pixels; }
    const std::vector<uint32_t>& Pixels() const { return pixels; }

    bool SaveBmp(const std::string& path) const;
    bool SavePng(const std::string& path) const;
    bool SaveJpeg(const std::string& path, int quality = 92) const;

private:
    int width;
    int height;
    std::vector<uint32_t> pixels;
};
