/*
 * Holds a picture as one row-major array of pixels and edits it in memory. Get, Set and Blend
 * check the coordinates themselves, so drawing code need not clip at the edges. Each save copies
 * the pixels into a temporary SDL surface, passes it to an SDL or SDL_image writer and frees it,
 * leaving the canvas unchanged.
 */
#include "tools/formats/Canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

Canvas::Canvas(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

uint32_t Canvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[size_t(y) * width + x];
}

void Canvas::Set(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[size_t(y) * width + x] = argb;
}

// The weight a is the colour's alpha times coverage; the pixel keeps 1 - a of its old value.
// Opaque white at coverage 0.5 over opaque black gives 0xFF808080, as 127.5 + 0.5 makes 128.
void Canvas::Blend(int x, int y, uint32_t argb, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float a = float(argb >> 24) / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    uint32_t& dst = pixels[size_t(y) * width + x];
    auto mix = [a](uint32_t s, uint32_t d) { return uint32_t(float(s) * a + float(d) * (1.0f - a) + 0.5f); };
    uint32_t da = dst >> 24;
    uint32_t outA = uint32_t(std::min(255.0f, a * 255.0f + float(da) * (1.0f - a) + 0.5f));
    uint32_t r = mix((argb >> 16) & 0xFF, (dst >> 16) & 0xFF);
    uint32_t g = mix((argb >> 8) & 0xFF, (dst >> 8) & 0xFF);
    uint32_t b = mix(argb & 0xFF, dst & 0xFF);
    dst = (outA << 24) | (r << 16) | (g << 8) | b;
}

namespace {

// Wraps the pixels in an SDL surface; ARGB8888 matches our layout exactly.
SDL_Surface* WrapPixels(const std::vector<uint32_t>& pixels, int width, int height, bool keepAlpha) {
    // SDL's RGB888 also takes 32 bits per pixel, with the top byte unused, so the same row copy
    // serves both formats. The caller frees the surface.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32,
                                                          keepAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    if (!surface) return nullptr;
    for (int y = 0; y < height; ++y) {
        // Rows are copied one by one because the surface's pitch may exceed width * 4.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(y) * surface->pitch);
        std::copy_n(pixels.data() + size_t(y) * width, width, row);
    }
    return surface;
}

}  // namespace

bool Canvas::SaveBmp(const std::string& path) const {
    SDL_Surface* source = WrapPixels(pixels, width, height, false);
    if (!source) return false;
    // The conversion makes a new surface with three bytes per pixel, so the source can be freed at
    // once.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_BGR24, 0);
    SDL_FreeSurface(source);
    if (!rgb) return false;
    bool ok = SDL_SaveBMP(rgb, path.c_str()) == 0;
    SDL_FreeSurface(rgb);
    return ok;
}

bool Canvas::SavePng(const std::string& path) const {
    SDL_Surface* surface = WrapPixels(pixels, width, height, true);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

bool Canvas::SaveJpeg(const std::string& path, int quality) const {
    SDL_Surface* surface = WrapPixels(pixels, width, height, false);
    if (!surface) return false;
    bool ok = IMG_SaveJPG(surface, path.c_str(), quality) == 0;
    SDL_FreeSurface(surface);
    return ok;
}
