/*
 * Keeps textures in a linked list and fills them from files or from pixels in memory. Load
 * searches the list by name and otherwise goes through LoadImage, which uses a picture decoded
 * ahead by Prefetch or reads the file itself. A failed load still yields a Texture in the list,
 * only without an image. For a change of device, ReleaseImages empties the Texture objects but
 * keeps them, and RestoreImages fills them again through LoadImage, so pointers held by callers
 * stay valid.
 */
#include "render/TextureManager.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/FileStream.h"
#include "core/TraceLog.h"
#include "core/WorkerPool.h"
#include "platform/GraphicsDevice.h"
#include "platform/ImageDecoder.h"
#include "render/Texture.h"
#include "render/VorelDXRenderer.h"

using namespace platform;

namespace {

constexpr const char* kTraceFile = "trace-textures.txt";
constexpr const char* kFromMemoryName = "fromMem";

}  // namespace

// A prefetched picture: the file's bytes, and the chain a worker decodes
// from them once the task has run.
struct TextureManager::Decoding {
    std::vector<uint8_t> bytes;
    std::vector<ImageLevel> chain;
    // Written by the worker together with chain, so both may be read only after waiting for the
    // task.
    bool decoded = false;
    std::shared_ptr<WorkerPool::Task> task;
};

namespace {

// The whole file, or false when it cannot be opened.
bool ReadFile(const char* path, std::vector<uint8_t>& buffer) {
    FileStream* stream = OpenFileStream(path, 1);
    if (stream == nullptr) return false;
    int size = stream->Size();
    buffer.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
    int read = size > 0 ? stream->Read(buffer.data(), size) : 0;
    delete stream;
    // Cut to what was really read. An empty file or a failed read therefore gives true with an
    // empty buffer, and the failure shows up later, at decoding.
    buffer.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return true;
}

}  // namespace

TextureManager* GetTextureManager() {
    // Made on the first call and kept from then on; null if the memory for it could not be had.
    static TextureManager* manager = new (std::nothrow) TextureManager();
    return manager;
}

TextureManager::TextureManager() {
    CreateTraceFile(kTraceFile);
    TraceTo(kTraceFile, 0, "=== TEXTURE MANAGER CREATED ===");
}

TextureManager::~TextureManager() {
    TraceTo(kTraceFile, 0, "=== DESTROING MANAGER CREATED ===");
    // head is a member that only anchors the list and holds no texture, so deletion starts at the
    // node after it.
    Node* node = head.next;
    while (node != nullptr) {
        Node* next = node->next;
        delete node->texture;
        delete node;
        node = next;
    }
    head.next = nullptr;
    TraceTo(kTraceFile, 0, "=== TEXTURE MANAGER DELETED ===");
}

int TextureManager::Count() const {
    int count = 0;
    for (Node* node = head.next; node != nullptr; node = node->next) ++count;
    return count;
}

void TextureManager::Insert(Texture* texture) {
    Node* node = new Node;
    node->texture = texture;
    // New textures go to the front, so after a forced load of a path already in the list, later
    // searches find the newer one.
    node->next = head.next;
    head.next = node;
}

Texture* TextureManager::Load(const char* path, bool forceNew) {
    if (path == nullptr) return nullptr;
    if (!forceNew) {
        for (Node* node = head.next; node != nullptr; node = node->next) {
            const char* name = node->texture->Name();
            // A file that could not be opened left its texture without a name, so it never matches
            // and the next Load tries again. One that opened but gave no image has its name and is
            // returned as it is.
            if (name != nullptr && std::strcmp(name, path) == 0) return node->texture;
        }
    }
    Texture* texture = CreateFromFile(path);
    Insert(texture);
    return texture;
}

Texture* TextureManager::CreateFromFile(const char* path) {
    Texture* texture = new Texture();
    LoadImage(texture, path);
    return texture;
}

void TextureManager::Prefetch(const char* path) {
    if (path == nullptr || prefetched.count(path) != 0) return;
    for (Node* node = head.next; node != nullptr; node = node->next) {
        const char* name = node->texture->Name();
        if (name != nullptr && std::strcmp(name, path) == 0) return;
    }
    auto decoding = std::make_shared<Decoding>();
    // The file is read here, on the calling thread; only the decoding goes to a worker. An
    // unreadable file leaves no entry, so a later Load tries it afresh and traces the error.
    if (!ReadFile(path, decoding->bytes)) return;
    // Copied so that the worker need not touch the manager.
    const uint32_t key = colourKey;
    // A weak hold: the decoding owns its task, so a strong one would keep both alive for ever.
    decoding->task = GetWorkerPool()->Submit([key, weak = std::weak_ptr<Decoding>(decoding)] {
        // Nothing is done if the entry was dropped before the task ran. While decoding, the locked
        // pointer keeps bytes and chain alive even if the entry goes meanwhile.
        if (std::shared_ptr<Decoding> work = weak.lock())
            work->decoded = DecodeMipChain(work->bytes.data(), work->bytes.size(), key, work->chain);
    });
    prefetched.emplace(path, std::move(decoding));
}

void TextureManager::DropPrefetched() {
    for (auto& [path, decoding] : prefetched) decoding->task->Cancel();
    prefetched.clear();
}

void TextureManager::LoadImage(Texture* texture, const char* path) {
    std::string line = std::string("* Creating Texture from file: ") + path;

    std::shared_ptr<Decoding> decoding;
    if (auto found = prefetched.find(path); found != prefetched.end()) {
        decoding = std::move(found->second);
        // A prefetched picture serves one load; a second forced load of the same path reads the
        // file.
        prefetched.erase(found);
        decoding->task->Wait();
    }
    std::vector<uint8_t> buffer;
    if (!decoding && !ReadFile(path, buffer)) {
        TraceTo(kTraceFile, 0, "ERROR: Failed to open file: %s", path);
        return;
    }

    GraphicsDevice* device = GetDXRenderer()->GetDevice();
    DeviceTexture* image = nullptr;
    if (device != nullptr) {
        // A prefetched picture that did not decode counts as a failure at once; the file is not
        // read a second time.
        const Result made = decoding ? (decoding->decoded ? CreateTextureFromMipChain(device, decoding->chain, &image)
                                                          : Result::Fail)
                                     : CreateTextureFromFileInMemory(device, buffer.data(), buffer.size(),
                                                                     colourKey, &image);
        if (Failed(made)) image = nullptr;
    }
    // Assigned without releasing an earlier image, so the texture must come in empty, as a new one
    // or one emptied by ReleaseImages does.
    texture->texture = image;
    // Set even without an image, so that Load finds this texture instead of reading the bad file
    // again.
    texture->SetName(path);

    if (image == nullptr) {
        TraceTo(kTraceFile, 0, "ERROR: Failed to create texture from file: %s", path);
        return;
    }
    SurfaceDesc desc;
    if (Succeeded(image->GetLevelDesc(0, desc))) {
        texture->width = static_cast<int>(desc.width);
        texture->height = static_cast<int>(desc.height);
    }
    TraceTo(kTraceFile, 0, "%s -> OK.", line.c_str());
}

void TextureManager::ReleaseImages() {
    for (Node* node = head.next; node != nullptr; node = node->next) {
        Texture* t = node->texture;
        // A texture that had no image is not marked as lost, so RestoreImages does not retry files
        // that had already failed.
        if (t->texture == nullptr && t->surface == nullptr) continue;
        if (t->texture != nullptr) t->texture->Release();
        if (t->surface != nullptr) t->surface->Release();
        // Cleared so that the destructor does not release the same reference again.
        t->texture = nullptr;
        t->surface = nullptr;
        t->lostWithDevice = true;
    }
}

int TextureManager::RestoreImages() {
    int restored = 0;
    // Returning before the loop keeps the lost marks, so a later call with a device can still
    // restore the images.
    if (GetDXRenderer()->GetDevice() == nullptr) return 0;
    for (Node* node = head.next; node != nullptr; node = node->next) {
        Texture* t = node->texture;
        if (!t->lostWithDevice) continue;
        // Cleared before the attempt, so an image that fails to come back is not tried again by
        // the next call.
        t->lostWithDevice = false;
        // Pixels made in memory went with the old device; their owner makes
        // them again. A file is read again.
        if (t->name == nullptr || std::strcmp(t->name, kFromMemoryName) == 0) continue;
        // A copy is needed because SetName frees the old name before it copies the new one;
        // passing t->name itself would have it read freed memory.
        const std::string path = t->name;
        LoadImage(t, path.c_str());
        if (t->texture != nullptr) ++restored;
    }
    return restored;
}

Texture* TextureManager::CreateFromMemory(const uint32_t* pixels, int width, int height) {
    Texture* texture = new Texture();
    // Listed before anything can fail, so the caller gets a texture the manager owns in every
    // case, perhaps without an image.
    Insert(texture);
    char line[96];
    std::snprintf(line, sizeof line, "* Creating texture from memory, Size: %d x %d", width, height);

    GraphicsDevice* device = GetDXRenderer()->GetDevice();
    DeviceTexture* image = nullptr;
    if (device == nullptr || width <= 0 || height <= 0 ||
        Failed(device->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 0,
                                     Usage::None, Format::A8R8G8B8, Pool::Managed, &image))) {
        TraceTo(kTraceFile, 0, "ERROR: Failed to create texture: %s", line);
        return texture;
    }
    texture->texture = image;
    texture->SetName(kFromMemoryName);

    if (pixels != nullptr) {
        LockedRect locked;
        if (Failed(image->LockRect(0, locked, nullptr, LockFlag::None))) {
            TraceTo(kTraceFile, 0, "ERROR: Failed to write to texture: %s", line);
            // The texture keeps its image and name here, but its size stays 0 x 0.
            return texture;
        }
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        uint8_t* target = static_cast<uint8_t*>(locked.bits);
        // Rows are copied one by one because the pitch may be larger than the row. At width 100 a
        // row is 400 bytes; with a pitch of 512, row 2 goes to byte 1024 while its source starts
        // at pixel 200.
        for (int y = 0; y < height; ++y)
            std::memcpy(target + static_cast<size_t>(y) * static_cast<size_t>(locked.pitch),
                        pixels + static_cast<size_t>(y) * static_cast<size_t>(width), rowBytes);
        image->UnlockRect(0);
    }
    texture->width = width;
    texture->height = height;
    TraceTo(kTraceFile, 0, "%s -> OK.", line);
    return texture;
}

void TextureManager::Release(Texture* texture) {
    if (texture == nullptr) return;
    // Starting from the anchor lets the first node be unlinked like the others, with no special
    // case.
    for (Node* previous = &head; previous->next != nullptr; previous = previous->next) {
        Node* node = previous->next;
        if (node->texture == texture) {
            previous->next = node->next;
            delete node;
            break;
        }
    }
    // Runs whether or not the texture was found in the list, so it must come from new and be
    // released only once.
    delete texture;
}
