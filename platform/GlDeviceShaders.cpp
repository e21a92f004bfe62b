// The OpenGL device's programmable path: GLSL programs, vertex buffers kept
// in GL buffer objects, program draws and the copy of the back buffer into
// a texture.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/GlDeviceInternal.h"
#include "platform/GlTexture.h"

namespace platform {

namespace {

// Turns programs, buffers and draws handed to the device into OpenGL 2.0 calls. LoadPrograms looks
// up the entry points and decides whether programs are offered; CompileProgram then files linked
// programs in glPrograms under their handle. DrawWithProgram finds the program there, applies the
// device states, binds each input's GlBuffer, which uploads pending bytes at that moment, and
// issues the draw. Attribute location i stands for program input i and texture unit n for stage n,
// an agreement that compiling and drawing must both keep. The copies from the back buffer first
// draw the queued triangles, so that these are in the picture.
template <typename F>
void Find(F& entry, const char* name) {
    entry = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

// A vertex buffer whose bytes are mirrored in a GL buffer object. A lock
// that could write marks its range; the first program draw after it sends
// only the bytes of the marked ranges (a buffer restaged every frame sends
// what was staged, not its whole capacity). Fixed-function draws still
// read the system-memory bytes.
class GlBuffer final : public StatefulDevice::Buffer {
public:
    using Buffer::Buffer;
    ~GlBuffer() override { DeleteName(); }

    // Marking happens when the lock is taken, not when it ends, so bytes written after a later
    // Bind under the same lock are not sent. Failed and read-only locks mark nothing.
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override {
        Result r = Buffer::Lock(offset, size, data, flags);
        if (Succeeded(r) && !(flags & LockFlag::ReadOnly)) {
            // A size of 0 locks up to the end of the buffer. The marks merge into one span:
            // locking 32 bytes at 64 and then 16 bytes at 160 leaves 64 to 176, including the
            // untouched gap between them.
            const size_t end = size == 0 ? bytes.size() : size_t(offset) + size;
            dirtyLow = std::min(dirtyLow, size_t(offset));
            dirtyHigh = std::max(dirtyHigh, end);
        }
        return r;
    }

    // Binds the buffer object to `target` (vertices or indices), uploading
    // what changed.
    void Bind(GLenum target = GL_ARRAY_BUFFER) {
        // The name is made on first use, so a buffer that is never drawn from by a program costs
        // no GL object.
        if (name == 0) {
            gl.GenBuffers(1, &name);
            uploaded = false;
        }
        gl.BindBuffer(target, name);
        // A new object has no storage yet, so the whole buffer is sent and any marked range is
        // covered by that. BufferSubData can only fill storage that BufferData has already made.
        if (!uploaded) {
            gl.BufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
            uploaded = true;
        } else if (dirtyLow < dirtyHigh) {
            gl.BufferSubData(target, static_cast<GLintptr>(dirtyLow),
                             static_cast<GLsizeiptr>(dirtyHigh - dirtyLow), bytes.data() + dirtyLow);
        }
        // Low above high is the empty range: the test above then fails, and the min and max in
        // Lock take on the next range unchanged.
        dirtyLow = SIZE_MAX;
        dirtyHigh = 0;
    }

protected:
    // Dropping the name along with the bytes makes the next Bind create a new object and send
    // everything, rather than draw from stale contents.
    void DropContents() override {
        DeleteName();
        Buffer::DropContents();
    }

private:
    void DeleteName() {
        // GL calls need a current context. Without one the name is merely forgotten, so this can
        // also run after the context is gone.
        if (name != 0 && SDL_GL_GetCurrentContext() && gl.DeleteBuffers) gl.DeleteBuffers(1, &name);
        name = 0;
        uploaded = false;
    }

    GLuint name = 0;
    bool uploaded = false;  // the buffer object holds every byte as of the last Bind
    size_t dirtyLow = SIZE_MAX;
    size_t dirtyHigh = 0;
};

// The last compile or link message, for whoever debugs a program text.
std::string lastProgramLog;

// Returns whether the shader compiled, and on failure keeps its message in lastProgramLog. The
// buffer is zeroed and one byte larger than the length passed, so the text stays terminated.
bool Compiled(GLuint shader) {
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    char log[1024] = {};
    gl.GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    lastProgramLog = log;
    return false;
}

}  // namespace

// Empty until a first failure; a later success does not clear it. The pointer holds only until the
// next failure replaces the text.
const char* LastProgramLog() { return lastProgramLog.c_str(); }

// Needs a current context, since the version string is read from it. The programs flag is set only
// when the language version and all the entry points are there, so code that has checked it can
// call them without testing each one.
void GlFunctions::LoadPrograms() {
    Find(CreateShader, "glCreateShader");
    Find(ShaderSource, "glShaderSource");
    Find(CompileShader, "glCompileShader");
    Find(GetShaderiv, "glGetShaderiv");
    Find(GetShaderInfoLog, "glGetShaderInfoLog");
    Find(DeleteShader, "glDeleteShader");
    Find(CreateProgram, "glCreateProgram");
    Find(AttachShader, "glAttachShader");
    Find(BindAttribLocation, "glBindAttribLocation");
    Find(LinkProgram, "glLinkProgram");
    Find(GetProgramiv, "glGetProgramiv");
    Find(GetProgramInfoLog, "glGetProgramInfoLog");
    Find(DeleteProgram, "glDeleteProgram");
    Find(UseProgram, "glUseProgram");
    Find(GetUniformLocation, "glGetUniformLocation");
    Find(Uniform1i, "glUniform1i");
    Find(Uniform4fv, "glUniform4fv");
    Find(VertexAttribPointer, "glVertexAttribPointer");
    Find(EnableVertexAttribArray, "glEnableVertexAttribArray");
    Find(DisableVertexAttribArray, "glDisableVertexAttribArray");
    Find(VertexAttrib4f, "glVertexAttrib4f");
    Find(GenBuffers, "glGenBuffers");
    Find(BindBuffer, "glBindBuffer");
    Find(BufferData, "glBufferData");
    Find(BufferSubData, "glBufferSubData");
    Find(DeleteBuffers, "glDeleteBuffers");
    Find(StencilOpSeparate, "glStencilOpSeparate");
    Find(StencilFuncSeparate, "glStencilFuncSeparate");
    const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    int major = 0, minor = 0;
    // The version is compared as major * 100 + minor: "1.20" gives 120 and passes, "1.10" gives
    // 110 and fails. A null or unreadable string counts as too old.
    const bool glsl120 = version && std::sscanf(version, "%d.%d", &major, &minor) == 2 && major * 100 + minor >= 120;
    programs = glsl120 && CreateShader && ShaderSource && CompileShader && GetShaderiv && GetShaderInfoLog &&
               DeleteShader && CreateProgram && AttachShader && BindAttribLocation && LinkProgram && GetProgramiv &&
               GetProgramInfoLog && DeleteProgram && UseProgram && GetUniformLocation && Uniform1i && Uniform4fv &&
               VertexAttribPointer && EnableVertexAttribArray && DisableVertexAttribArray && VertexAttrib4f &&
               GenBuffers && BindBuffer && BufferData && BufferSubData && DeleteBuffers && StencilOpSeparate && StencilFuncSeparate;
}

// Program draws cast stream and index buffers to GlBuffer and refuse or skip other kinds, so
// buffers for them must be made here.
StatefulDevice::Buffer* GlDevice::NewBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) {
    return new GlBuffer(this, length, usage, fvf, pool);
}

// Compiles and links both texts and stores the program under the handle. A compile or link failure
// gives InvalidCall, leaves glPrograms as it was and puts the message in LastProgramLog.
Result GlDevice::CompileProgram(ShaderHandle handle, const Program& program, const char* vertexText,
                                const char* fragmentText) {
    if (!gl.programs) return Result::NotAvailable;
    MakeCurrent();
    GLuint vertex = gl.CreateShader(GL_VERTEX_SHADER);
    GLuint fragment = gl.CreateShader(GL_FRAGMENT_SHADER);
    gl.ShaderSource(vertex, 1, &vertexText, nullptr);
    gl.ShaderSource(fragment, 1, &fragmentText, nullptr);
    gl.CompileShader(vertex);
    gl.CompileShader(fragment);
    // The fragment shader is checked only if the vertex shader compiled, so when both fail the log
    // holds the vertex message.
    const bool ok = Compiled(vertex) && Compiled(fragment);
    GLuint name = 0;
    if (ok) {
        name = gl.CreateProgram();
        gl.AttachShader(name, vertex);
        gl.AttachShader(name, fragment);
        // Locations take effect only at link time, so they are bound before it. Input 0 is named
        // v0 in the text and gets location 0, the index DrawWithProgram uses for its array.
        for (size_t i = 0; i < program.inputs.size(); ++i)
            gl.BindAttribLocation(name, static_cast<GLuint>(i), ("v" + std::to_string(i)).c_str());
        gl.LinkProgram(name);
        GLint linked = GL_FALSE;
        gl.GetProgramiv(name, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            char log[1024] = {};
            gl.GetProgramInfoLog(name, sizeof log - 1, nullptr, log);
            lastProgramLog = log;
            gl.DeleteProgram(name);
            name = 0;
        }
    }
    // A linked program keeps working after this: GL holds attached shaders until the program
    // itself is deleted. After a failure it frees them.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    if (name == 0) return Result::InvalidCall;
    GlProgram made;
    made.name = name;
    // Uniform1i writes to the program in use, so the new one is made current while its samplers
    // are set.
    gl.UseProgram(name);
    made.constants = gl.GetUniformLocation(name, "c");
    // Sampler t2 reads unit 2, where BindProgramTextures puts stage 2. This is set once, as
    // uniforms stay with the program. A sampler the text does not use has location -1 and is
    // skipped.
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        GLint sampler = gl.GetUniformLocation(name, ("t" + std::to_string(stage)).c_str());
        if (sampler >= 0) gl.Uniform1i(sampler, static_cast<GLint>(stage));
    }
    gl.UseProgram(0);
    // Has to follow UseProgram(0): with the old handle left here, the next draw would think its
    // program still bound and skip UseProgram.
    boundProgram = 0;
    glPrograms[handle] = made;
    return Result::Ok;
}

// An unknown handle is ignored. Without a current context only the map entry goes.
void GlDevice::ForgetProgram(ShaderHandle handle) {
    auto found = glPrograms.find(handle);
    if (found == glPrograms.end()) return;
    if (SDL_GL_GetCurrentContext() && gl.programs) gl.DeleteProgram(found->second.name);
    glPrograms.erase(found);
}

// Makes no GL call itself: DrawWithProgram binds the program when CurrentProgram differs from
// boundProgram.
Result GlDevice::SetShaderProgram(ShaderHandle handle) { return StatefulDevice::SetShaderProgram(handle); }

// Gives every unit up to textureUnits a texture, with whiteTexture in place of a missing or lost
// one, so that a sampler never reads what an earlier draw left bound. Unit 0 is active again
// afterwards.
void GlDevice::BindProgramTextures() {
    const DeviceStateSet& s = Current();
    for (uint32_t stage = 0; stage < textureUnits; ++stage) {
        gl.ActiveTexture(GL_TEXTURE0 + stage);
        auto* texture = dynamic_cast<GlTexture*>(s.textures[stage]);
        if (!texture || texture->Lost()) {
            glBindTexture(GL_TEXTURE_2D, whiteTexture);
            continue;
        }
        BindWithSampler(*texture, s.stage[stage]);
    }
    gl.ActiveTexture(GL_TEXTURE0);
}

// Arguments are checked before the device state, so a bad call fails even while the device cannot
// draw. A valid call in that state is noted and returns Ok without reaching GL.
Result GlDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t firstIndex, uint32_t primitiveCount) {
    const uint32_t indexCount = VerticesForPrimitives(type, primitiveCount);
    const uint32_t* drawn = nullptr;
    if (primitiveCount == 0 || primitiveCount > caps.maxPrimitiveCount || RecordingStateBlock() ||
        Failed(CheckIndexedDraw(firstIndex, indexCount, &drawn)))
        return Result::InvalidCall;
    NoteDraw(type, 0, indexCount);
    if (state != Result::Ok || !gl.loaded) return Result::Ok;
    auto* buffer = dynamic_cast<GlBuffer*>(Indices());
    if (!buffer || buffer->Lost()) return Result::InvalidCall;
    return DrawWithProgram(type, 0, indexCount, firstIndex);
}

// Draws at once instead of queuing. With a firstIndex, startVertex is not used and count is a
// number of indices.
Result GlDevice::DrawWithProgram(PrimitiveType type, uint32_t startVertex, uint32_t count, uint32_t firstIndex) {
    const Program* program = FindProgram(CurrentProgram());
    auto found = glPrograms.find(CurrentProgram());
    if (!program || found == glPrograms.end()) return Result::InvalidCall;
    // Queued triangles were issued earlier and must be drawn before this draw changes the GL state
    // they rely on.
    FlushPending();
    MakeCurrent();
    ApplyViewport();
    LoadMatrices(false);
    ApplyRenderStates();
    BindProgramTextures();
    // Vertices come from generic attributes here, so client arrays still enabled by a
    // fixed-function draw must not be fetched too.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (boundProgram != CurrentProgram()) {
        gl.UseProgram(found->second.name);
        boundProgram = CurrentProgram();
    }
    // The location is -1 when the text does not use c. Otherwise the whole constant array is sent
    // on each draw, so changes to constants need no tracking.
    if (found->second.constants >= 0)
        gl.Uniform4fv(found->second.constants, static_cast<GLsizei>(kMaxShaderConstants), Constants().data());
    const auto& inputs = program->inputs;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const ShaderInput& input = inputs[i];
        const Stream& stream = StreamAt(input.stream);
        const GLuint location = static_cast<GLuint>(i);
        auto* buffer = dynamic_cast<GlBuffer*>(stream.buffer);
        // An input without a usable buffer gets a constant zero vector and no array, so the draw
        // does not fetch through an old pointer.
        if (!buffer || buffer->Lost()) {
            gl.DisableVertexAttribArray(location);
            gl.VertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 0.0f);
            continue;
        }
        // Must come before VertexAttribPointer, which records the buffer bound at that moment and
        // takes its pointer argument as a byte offset into it.
        buffer->Bind();
        // A colour is four bytes normalised to 0 to 1, so 255 arrives as 1.0. The remaining types
        // are two, three or four plain floats.
        const GLint size = input.type == ShaderInputType::Float2 ? 2 : input.type == ShaderInputType::Float3 ? 3 : 4;
        const GLenum kind = input.type == ShaderInputType::Colour ? GL_UNSIGNED_BYTE : GL_FLOAT;
        // For a stream starting at byte 64 and an input 12 bytes into the vertex, the first value
        // is at byte 76.
        const size_t at = size_t(stream.offset) + input.offset;
        gl.VertexAttribPointer(location, size, kind, input.type == ShaderInputType::Colour ? GL_TRUE : GL_FALSE,
                               static_cast<GLsizei>(stream.stride), reinterpret_cast<const void*>(at));
        gl.EnableVertexAttribArray(location);
    }
    // The attributes keep the buffers they recorded. Left bound, this one would make later
    // client-memory pointers count as offsets into it.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    GLenum mode = GL_TRIANGLES;
    switch (type) {
        case PrimitiveType::TriangleStrip: mode = GL_TRIANGLE_STRIP; break;
        case PrimitiveType::TriangleFan: mode = GL_TRIANGLE_FAN; break;
        case PrimitiveType::LineList: mode = GL_LINES; break;
        case PrimitiveType::LineStrip: mode = GL_LINE_STRIP; break;
        case PrimitiveType::PointList: mode = GL_POINTS; break;
        default: break;
    }
    // A swap left over by PresentLater has to happen before new drawing changes the back buffer it
    // is to show.
    ShowPresented();
    if (firstIndex == kNotIndexed) {
        glDrawArrays(mode, static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    } else {
        // Fixed-function draws read client arrays: the index buffer object
        // is bound only for this draw.
        static_cast<GlBuffer*>(Indices())->Bind(GL_ELEMENT_ARRAY_BUFFER);
        // Indices are 32 bits wide and the pointer is a byte offset into the bound index buffer:
        // firstIndex 6 starts at byte 24.
        glDrawElements(mode, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(size_t(firstIndex) * sizeof(uint32_t)));
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Enabled arrays would also be fetched by later draws that use no program. The program itself
    // stays bound, as boundProgram records.
    for (size_t i = 0; i < inputs.size(); ++i) gl.DisableVertexAttribArray(static_cast<GLuint>(i));
    ++issuedDraws;
    return Result::Ok;
}

Result GlDevice::CopyBackBufferToTexture(DeviceTexture* texture) {
    // The top-left corner as large as level 0: the rectangle copy clips the
    // back buffer to the texture.
    return CopyBackBufferRectToTexture(texture, SurfaceRect{0, 0, int(backWidth), int(backHeight)});
}

// Copies the part of the rectangle that lies inside both the back buffer and level 0, to the same
// left and top in the texture. An empty overlap is Ok and copies nothing; a texture of another
// kind is InvalidCall.
Result GlDevice::CopyBackBufferRectToTexture(DeviceTexture* texture, const SurfaceRect& rect) {
    auto* target = dynamic_cast<GlTexture*>(texture);
    if (!target) return Result::InvalidCall;
    SurfaceDesc desc;
    if (Failed(target->GetLevelDesc(0, desc))) return Result::InvalidCall;
    if (state != Result::Ok || !gl.loaded) return Result::Ok;
    const int right = std::min({rect.right, int(desc.width), int(backWidth)});
    const int bottom = std::min({rect.bottom, int(desc.height), int(backHeight)});
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    if (right <= left || bottom <= top) return Result::Ok;
    // Queued triangles are not in the back buffer yet, so the copy would miss them.
    FlushPending();
    ShowPresented();
    MakeCurrent();
    gl.ActiveTexture(GL_TEXTURE0);
    target->Bind();
    // Level 0 keeps GL's row order, as the whole copy leaves it: back-buffer
    // row y is texture row (copied height - 1 - y) of a whole copy, whose
    // height is the smaller of the two.
    const GLint copied = GLint(std::min(desc.height, backHeight));
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // GL counts rows from the bottom, so the source row depends on the height of what is read: the
    // picture framebuffer has the back buffer's height, the window its drawable's.
    const GLint frameHeight = offscreen ? GLint(backHeight) : GLint(dh);
    glReadBuffer(offscreen ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // With a 480-row offscreen picture, a 256 by 256 texture and a rectangle from (10, 20) to
    // (100, 60), copied is 256: 90 by 40 pixels go from GL row 420 to texture row 196. Back-buffer
    // row 20 ends up in texture row 235, which is 256 - 1 - 20.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, left, copied - bottom, left, frameHeight - bottom, right - left,
                        bottom - top);
    return Result::Ok;
}

// True when one fragment covers exactly one back-buffer pixel: in the picture framebuffer, or in a
// window drawn to without bars or scaling. A 640 by 480 back buffer drawn straight into a 1280 by
// 960 rectangle gives false.
bool GlDevice::FragmentsAreBackBufferPixels() const {
    return offscreen ||
           (shown.x == 0 && shown.y == 0 && uint32_t(shown.width) == backWidth && uint32_t(shown.height) == backHeight);
}

}  // namespace platform
