/*
 * Keeps a GL texture in step with pixel levels held in system memory. A coming write first draws
 * the queue, then marks the texture dirty; the next Bind uploads all levels and clears the mark.
 * Dropping the contents deletes the GL name, and a later Bind makes a new one.
 */
#include "platform/GlTexture.h"

#include "platform/GlDeviceInternal.h"

namespace platform {

bool GlFormatOf(Format f, GlFormat& out) {
    switch (f) {
        case Format::A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
        case Format::X8R8G8B8: out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
        case Format::A4R4G4B4: out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
        case Format::A1R5G5B5: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
        case Format::X1R5G5B5: out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
        case Format::R5G6B5: out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
        default: return false;
    }
}

GlTexture::~GlTexture() { DeleteName(); }

void GlTexture::WillWrite() {
    if (auto* device = static_cast<GlDevice*>(Owner())) device->FlushPending();
    dirty = true;
}

void GlTexture::DropContents() {
    DeleteName();
    Texture::DropContents();
}

void GlTexture::Bind() {
    if (name == 0) {
        glGenTextures(1, &name);
        dirty = true;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    if (!dirty || Lost()) return;
    GlFormat f;
    if (!GlFormatOf(format, f)) return;
    // Rows are tightly packed: three 16-bit pixels take 6 bytes, where GL's default alignment of 4
    // would step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size()) - 1);
    for (size_t i = 0; i < levels.size(); ++i) {
        const Level& l = levels[i];
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, static_cast<GLsizei>(l.width),
                     static_cast<GLsizei>(l.height), 0, f.format, f.type, l.bytes.data());
    }
    dirty = false;
}

void GlTexture::DeleteName() {
    // Deleting needs a current context; the name is forgotten either way.
    if (name != 0 && SDL_GL_GetCurrentContext()) glDeleteTextures(1, &name);
    name = 0;
}

}  // namespace platform
