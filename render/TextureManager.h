// TextureManager: loads, shares and deletes the game's textures.
//
// Contract:
// - GetTextureManager() creates the one manager on first use (it writes
//   "=== TEXTURE MANAGER CREATED ===" to a fresh "trace-textures.txt").
// - Load(path, false) returns the texture already loaded under exactly that
//   path (byte comparison) when there is one; otherwise, and always with
//   forceNew, it makes and lists a new one. Load never returns null for a
//   non-null path once the renderer has a device: a file that cannot be
//   opened or decoded gives a texture without image (GetD3DTexture() null).
//   A file that could not be opened leaves the texture unnamed, so a later
//   Load tries the file again.
// - Loaded textures have a full mip chain and texels of exactly the colour
//   key (opaque pure blue, 0xFF0000FF) become fully transparent.
// - CreateFromMemory(pixels, w, h): w x h A8R8G8B8 values, rows top to
//   bottom; level 0 holds them exactly (null pixels: created unfilled).
// - Release(t) unlinks and deletes t (also when it is not listed); null is
//   ignored. Textures are in the managed pool and survive device resets.
// - ReleaseImages() releases the image (and surface) of every listed texture
//   before their device goes; the Texture objects stay, so their holders
//   (sprites, meshes, scenes) keep valid pointers, which draw untextured.
//   RestoreImages(), once a new device is there, loads the images of those
//   textures again from their files and returns how many it loaded;
//   textures made from memory stay without image (their owner makes them
//   again). Both are the renderer's, around a change of device.
// - Prefetch(path) reads the file now and has its picture decoded (mip
//   chain and colour key included) on the worker pool, so that the Load
//   that makes the texture later only creates the device texture: a level
//   names what it will load early and decodes it while it does other work.
//   Nothing is traced, listed or created by it; a path already listed or
//   prefetched, or a file that cannot be opened, is left alone. The Load
//   that finds a prefetched path takes its picture (waiting for it or
//   decoding it then) and traces as an ordinary load; the texels are the
//   same either way. DropPrefetched() forgets the pictures no Load took.
// - Every message goes to "trace-textures.txt".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class Texture;

class TextureManager {
public:
    TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;
    ~TextureManager();

    Texture* Load(const char* path, bool forceNew);
    Texture* CreateFromMemory(const uint32_t* pixels, int width, int height);
    void Release(Texture* texture);
    void ReleaseImages();
    int RestoreImages();
    void Prefetch(const char* path);
    void DropPrefetched();
    // Pictures prefetched and not taken yet.
    int PrefetchedCount() const { return static_cast<int>(prefetched.size()); }
    uint32_t GetColourKey() const { return colourKey; }
    // Textures listed, most recent first.
    int Count() const;

private:
    struct Node {
        Texture* texture = nullptr;
        Node* next = nullptr;
    };
    Texture* CreateFromFile(const char* path);
    void LoadImage(Texture* texture, const char* path);
    void Insert(Texture* texture);
    struct Decoding;

    Node head;
    std::unordered_map<std::string, std::shared_ptr<Decoding>> prefetched;
    uint32_t colourKey = 0xFF0000FF;
};

TextureManager* GetTextureManager();
