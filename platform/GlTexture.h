// Internal to platform/: a texture of the OpenGL device. Its levels live in
// system memory (StatefulDevice::Texture); the GL texture is made and
// refreshed from them when a draw binds it after a lock that could write.
#pragma once

#include <SDL_opengl.h>

#include "platform/StatefulDevice.h"

namespace platform {

// Pixel layout of a colour format for glTexImage2D.
struct GlFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

// False for a format the device does not offer for textures.
bool GlFormatOf(Format f, GlFormat& out);

class GlTexture final : public StatefulDevice::Texture {
public:
    using Texture::Texture;
    ~GlTexture() override;

    // Binds the texture to the active unit, uploading what changed.
    void Bind();

protected:
    // Queued draws sample the texture as it was when they were issued.
    void WillWrite() override;
    void DropContents() override;

private:
    void DeleteName();

    GLuint name = 0;
    bool dirty = true;
};

}  // namespace platform
