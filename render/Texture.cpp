/*
 * Holds the references to a device texture or surface and a private copy of the name, and gives
 * them up together in the destructor.
 */
#include "render/Texture.h"

#include <cstring>

#include "core/TraceLog.h"
#include "platform/GraphicsDevice.h"

Texture::Texture(platform::DeviceTexture* wrapped) : texture(wrapped) {}

Texture::Texture(platform::DeviceSurface* wrapped) : surface(wrapped) {}

Texture::~Texture() {
    TraceTo("trace-textures.txt", 0, "+ Deleting texture: %s", name != nullptr ? name : "(null)");
    if (texture != nullptr) texture->Release();
    if (surface != nullptr) surface->Release();
    delete[] name;
}

void Texture::SetName(const char* text) {
    // The old name is freed before text is read, so text must not point into it.
    delete[] name;
    name = nullptr;
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    name = new char[length + 1];
    std::memcpy(name, text, length + 1);
}
