// LightmapImage: one block of lightmap texels read for an object, or one
// shared 128 × 128 page the packer copies blocks into.
//
// Contract:
// - texels holds width × height 32-bit values row by row, or nothing (a block
//   without texel data); HasTexels() tells which.
// - A page has isPage set; objects that refer to a page do not own it (the
//   scene's page list does), while a block that was never packed stays owned
//   by its object.
// - texture is created from the texels by whoever draws the image and shared
//   through the page; the image does not own it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Texture;

class LightmapImage {
public:
    LightmapImage() = default;
    // A width × height image, texels zero (none when either size is below 1).
    LightmapImage(int w, int h) : width(w), height(h) {
        if (w > 0 && h > 0) texels.assign(static_cast<size_t>(w) * h, 0u);
    }
    virtual ~LightmapImage() = default;

    bool HasTexels() const {
        return width > 0 && height > 0 && texels.size() == static_cast<size_t>(width) * height;
    }

    uint32_t value = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> texels;
    Texture* texture = nullptr;
    bool isPage = false;
};
