// Font: the printable ASCII characters of one face rendered once into a
// texture atlas, drawn as one textured screen-space quad per character.
//
// Contract:
// - Order of use: construct, CreateDeviceObjects(device), RestoreDeviceObjects(),
//   then DrawText any number of times. Around a device reset call
//   InvalidateDeviceObjects before and RestoreDeviceObjects after; the atlas
//   (managed pool) survives.
// - Whoever releases a device first calls ReleaseAllOn(device) (the
//   renderer does, in ReleaseDevice): every font made on it, whoever owns
//   it, deletes its device objects and forgets the device, so no font keeps
//   a texture, buffer or state block of a dead device. Such a font draws
//   nothing until CreateDeviceObjects gives it a device again.
// - The atlas is 256 x 256 for heights up to 20, 512 x 512 up to 40, 1024 x
//   1024 above, reduced to the device's maximum texture width (the glyphs
//   are then rendered smaller and drawn scaled back up).
// - DrawText(x, y, colour, text, flags, scale): top-left corner in screen
//   pixels; '\n' starts a new line at x; characters outside 32..126 are
//   skipped. Flags bit 2 (4) draws with linear filtering. The device states
//   the caller had set are the same after the call. One draw call per 50
//   characters. Without a device it returns a failure and draws nothing.
// - Results are device result codes.
#pragma once

#include <cstdint>

#include "platform/GraphicsDevice.h"

class Font {
public:
    static constexpr int kFirstChar = 32;
    static constexpr int kLastChar = 126;
    static constexpr int kVertexCapacity = 300;

    Font(const char* faceName, int height, int flags);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font();

    platform::Result CreateDeviceObjects(platform::GraphicsDevice* device);
    platform::Result RestoreDeviceObjects();
    void InvalidateDeviceObjects();
    // Invalidates and also releases the atlas (before its device goes away).
    void DeleteDeviceObjects();
    platform::Result DrawText(float x, float y, uint32_t colour, const char* text, int drawFlags,
                              float scale);
    static void ReleaseAllOn(platform::GraphicsDevice* device);
    platform::GraphicsDevice* Device() const { return device; }

    int TextureWidth() const { return textureWidth; }
    int TextureHeight() const { return textureHeight; }
    float TextScale() const { return textScale; }
    // Pixel height the glyphs were rendered with (0 before CreateDeviceObjects).
    int PixelHeight() const { return pixelHeight; }
    // Left u, top v, right u, bottom v of character c (32..126).
    const float* Glyph(int c) const { return glyphs[c - kFirstChar]; }
    platform::DeviceTexture* GetTexture() const { return texture; }

private:
    char faceName[80] = {};
    int height = 0;
    int flags = 0;
    platform::GraphicsDevice* device = nullptr;
    platform::DeviceTexture* texture = nullptr;
    platform::VertexBuffer* vertexBuffer = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    float textScale = 1.0f;
    int pixelHeight = 0;
    float glyphs[kLastChar - kFirstChar + 1][4] = {};
    platform::StateBlockHandle savedState = 0;
    platform::StateBlockHandle drawState = 0;
};
