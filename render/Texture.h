// Texture: one image the game puts on polygons (or one render-target surface).
//
// Contract:
// - GetD3DTexture() may be null (the file could not be loaded): binding such
//   a texture binds none and the polygons draw untextured.
// - Name() is the path the texture was loaded under, "fromMem" for textures
//   made from pixels, null for render-target wrappers and for files that
//   could not be opened.
// - The texture owns its device texture and surface; the destructor writes
//   "+ Deleting texture: %s" to "trace-textures.txt".
// - Textures from files and memory are made by the TextureManager, which
//   owns them; the wrapping constructors are for the renderer's targets.
#pragma once

namespace platform {
class DeviceTexture;
class DeviceSurface;
}  // namespace platform

class Texture {
public:
    Texture() = default;
    // Takes over the reference to an existing device texture (size 0 x 0, no name).
    explicit Texture(platform::DeviceTexture* texture);
    // Takes over the reference to an existing surface (no texture, size 0 x 0, no name).
    explicit Texture(platform::DeviceSurface* surface);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Re-creation of the image; nothing calls it, so it keeps what it has.
    virtual bool Recreate() { return false; }
    virtual void Touch(int) {}
    virtual ~Texture();
    virtual platform::DeviceTexture* GetD3DTexture() { return texture; }

    platform::DeviceSurface* GetSurface() const { return surface; }
    const char* Name() const { return name; }
    int Width() const { return width; }
    int Height() const { return height; }

private:
    friend class TextureManager;
    void SetName(const char* text);

    char* name = nullptr;
    int width = 0;
    int height = 0;
    platform::DeviceTexture* texture = nullptr;
    platform::DeviceSurface* surface = nullptr;
    // The image went with its device (TextureManager::ReleaseImages).
    bool lostWithDevice = false;
};
