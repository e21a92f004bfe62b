// Internal to platform/: the OpenGL device class, shared by the files that
// implement it. GlDevice.cpp holds creation, reset, present, device loss
// and read-backs; GlDeviceStates.cpp the state changes and how render
// states, texture stages and combiners reach GL; GlDeviceDraw.cpp clears,
// draws and the queue of joined draws; GlTexture.cpp the GL textures;
// GlSystem.cpp the graphics system that makes devices.
#pragma once

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/GlDevice.h"
#include "platform/Letterbox.h"
#include "platform/StatefulDevice.h"

namespace platform {

// Entry points above OpenGL 1.1, looked up once a context exists.
struct GlFunctions {
    void (*ActiveTexture)(GLenum) = nullptr;
    void (*ClientActiveTexture)(GLenum) = nullptr;
    void (*BlendEquation)(GLenum) = nullptr;
    // Framebuffer objects (OpenGL 3.0, or ARB_framebuffer_object on 2.1),
    // for a picture drawn at its own size and scaled onto the window.
    void (*GenFramebuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteFramebuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindFramebuffer)(GLenum, GLuint) = nullptr;
    GLenum (*CheckFramebufferStatus)(GLenum) = nullptr;
    void (*FramebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    void (*GenRenderbuffers)(GLsizei, GLuint*) = nullptr;
    void (*DeleteRenderbuffers)(GLsizei, const GLuint*) = nullptr;
    void (*BindRenderbuffer)(GLenum, GLuint) = nullptr;
    void (*RenderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void (*BlitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) = nullptr;
    bool loaded = false;
    bool framebuffers = false;

    // OpenGL 2.0: programs and buffer objects (all null when any is missing).
    PFNGLCREATESHADERPROC CreateShader = nullptr;
    PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
    PFNGLCOMPILESHADERPROC CompileShader = nullptr;
    PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
    PFNGLDELETESHADERPROC DeleteShader = nullptr;
    PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
    PFNGLATTACHSHADERPROC AttachShader = nullptr;
    PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation = nullptr;
    PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
    PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
    PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
    PFNGLUSEPROGRAMPROC UseProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC Uniform1i = nullptr;
    PFNGLUNIFORM4FVPROC Uniform4fv = nullptr;
    PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;
    PFNGLVERTEXATTRIB4FPROC VertexAttrib4f = nullptr;
    PFNGLGENBUFFERSPROC GenBuffers = nullptr;
    PFNGLBINDBUFFERPROC BindBuffer = nullptr;
    PFNGLBUFFERDATAPROC BufferData = nullptr;
    PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
    PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
    PFNGLSTENCILOPSEPARATEPROC StencilOpSeparate = nullptr;
    PFNGLSTENCILFUNCSEPARATEPROC StencilFuncSeparate = nullptr;
    bool programs = false;

    void Load();
    void LoadPrograms();
};
extern GlFunctions gl;

// One vertex as handed to OpenGL.
struct GlVertex {
    float position[4];
    uint8_t colour[4];  // r, g, b, a
    float uv[2][2];
};

class GlDevice final : public StatefulDevice {
public:
    GlDevice(SDL_Window* window, SDL_GLContext context, const DeviceCaps& caps);

    Result TestCooperativeLevel() override;
    Result Reset(PresentParameters& p) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
    Result Present() override;
    Result PresentLater() override;
    void ShowPresented() override;
    void Flush() override;

    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t firstIndex, uint32_t primitiveCount) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         DeviceTexture** out) override;
    Result GetRenderTarget(DeviceSurface** out) override;
    Result GetDepthStencilSurface(DeviceSurface** out) override;
    Result SetRenderTarget(DeviceSurface* target, DeviceSurface* depthStencil) override;
    Result GetDeviceCaps(DeviceCaps* out) override;

    // Reads window pixels (rows top first) of the back buffer.
    bool ReadPixels(int x, int y, int w, int h, std::vector<uint32_t>& out);
    bool ReadStencilValues(int x, int y, int w, int h, std::vector<uint8_t>& out);

    // Every state a queued draw depends on is read when the queue is drawn,
    // so a change to one draws the queue first. Setting a state to the value
    // it has changes nothing and keeps the queue.
    Result SetViewport(const Viewport& viewport) override;
    Result SetScissorRect(const SurfaceRect& rect) override;
    Result SetRenderState(RenderState s, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, StageState s, uint32_t value) override;
    Result SetTransform(TransformType type, const float* matrix16) override;
    Result SetTexture(uint32_t stage, DeviceTexture* texture) override;
    Result SetVertexShader(uint32_t fvf) override;
    // The stream is read when a draw is queued, so changing it keeps the queue.
    Result ApplyStateBlock(StateBlockHandle handle) override;

    // Draws the queued triangles with the current states.
    void FlushPending();

    Result CopyBackBufferToTexture(DeviceTexture* texture) override;
    Result CopyBackBufferRectToTexture(DeviceTexture* texture, const SurfaceRect& rect) override;
    bool FragmentsAreBackBufferPixels() const override;
    // Its own picture framebuffer keeps what it held; a window's back buffer
    // does where the driver is Mesa's software rasteriser under X11, whose
    // swap copies the back buffer out and leaves it as it was. Either holds
    // only while the window keeps the size it had at the last present.
    bool BackBufferKept() const override;
    Result SetShaderProgram(ShaderHandle handle) override;
    uint64_t IssuedDraws() const { return issuedDraws; }

    uint32_t BackBufferWidth() const { return backWidth; }
    uint32_t BackBufferHeight() const { return backHeight; }

    // The next Present keeps the frame as the window shows it (bars
    // included), in window pixels, rows top first.
    void CaptureNextPresent() { captureRequested = true; }
    bool TakeCapture(int& width, int& height, std::vector<uint32_t>& argb);

    // Makes the window match the presentation parameters; false on failure.
    bool ApplyPresentation(PresentParameters& p);
    // Takes on the parameters: back-buffer size, formats, default states.
    void Adopt(const PresentParameters& p);

protected:
    ~GlDevice() override;

private:
    static int WatchWindow(void* self, SDL_Event* event);
    bool CannotDraw() const;
    void MakeCurrent();
    // Decides where the frame is drawn for the window's present size: into
    // the window directly when it is the back buffer's size; otherwise into
    // the picture framebuffer (back-buffer sized), which Present scales into
    // the window with bars; without framebuffers (or with multisampling,
    // which the window's own buffer holds) directly into the letterboxed
    // rectangle of the window.
    void ChooseTarget();
    bool EnsurePictureFramebuffer();
    void DeletePictureFramebuffer();
    // Shows the frame in the window: the picture framebuffer scaled into the
    // letterbox, or the bars beside a picture drawn in place made black.
    void ComposeWindow();
    // Present, swapping now or leaving the swap to ShowPresented.
    Result PresentNowOrLater(bool later);

    // GL window rectangle of a back-buffer rectangle (y down), scaled when
    // the window's drawable differs from the back buffer.
    void WindowRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, GLint out[4]);
    void ApplyViewport();
    void ApplyScissor();
    void ApplyRenderStates();
    void ApplyStages(uint32_t texSets);
    // Projection (with the device's depth and pixel-centre fix-up) and
    // model-view of the current transforms, or identities for XYZRHW.
    void LoadMatrices(bool rhw);
    // Binds stage textures with their filters for a program draw.
    void BindProgramTextures();
    // A program draw of count vertices from startVertex on, or, with
    // firstIndex not kNotIndexed, of count indices of the index buffer
    // from firstIndex on.
    static constexpr uint32_t kNotIndexed = 0xFFFFFFFFu;
    Result DrawWithProgram(PrimitiveType type, uint32_t startVertex, uint32_t count, uint32_t firstIndex = kNotIndexed);

    // Programs.
    Buffer* NewBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) override;
    bool OffersShaders() const override { return gl.programs; }
    Result CompileProgram(ShaderHandle handle, const Program& program, const char* vertexText,
                          const char* fragmentText) override;
    void ForgetProgram(ShaderHandle handle) override;
    struct GlProgram {
        GLuint name = 0;
        GLint constants = -1;
    };
    std::map<ShaderHandle, GlProgram> glPrograms;
    ShaderHandle boundProgram = 0;
    void SetCombiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, uint32_t stage);

    SDL_Window* window;
    Uint32 windowId;
    SDL_GLContext context;
    DeviceCaps caps;
    Result state = Result::Ok;
    bool lossSeen = false;
    bool inScene = false;
    bool fullScreen = false;
    bool hasDepth = false;
    Format depthFormat = Format::Unknown;
    Format backFormat = Format::X8R8G8B8;
    MultiSample multiSample = MultiSample::None;
    GLint depthBits = 0;
    GLint stencilBits = 0;
    uint32_t backWidth = 1;
    uint32_t backHeight = 1;
    uint32_t textureUnits = 1;
    GLuint whiteTexture = 0;
    // Where drawing goes: the target's size (the window's drawable, or the
    // back buffer when offscreen) and the rectangle of it the back buffer
    // covers.
    bool offscreen = false;
    // Whether a swap leaves the window's back buffer as it was (see
    // BackBufferKept), and what the last present left.
    bool swapKeepsBackBuffer = false;
    // Whether the driver draws on the processor, so that PresentLater leaves
    // the swap (which would wait for that drawing) to ShowPresented, and
    // whether a swap is left.
    bool swapsLater = false;
    bool swapLeft = false;
    bool keptSincePresent = false;
    int keptDrawableWidth = 0;
    int keptDrawableHeight = 0;
    int targetWidth = 1;
    int targetHeight = 1;
    ShownRect shown{0, 0, 1, 1};
    GLuint pictureFramebuffer = 0;
    GLuint pictureColour = 0;
    GLuint pictureDepth = 0;
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    bool pictureFramebufferFailed = false;
    bool captureRequested = false;
    int capturedWidth = 0;
    int capturedHeight = 0;
    std::vector<uint32_t> captured;
    // Draws issued back to back with the same states are queued and drawn
    // as one: the queue's vertices, already converted, and their primitive.
    std::vector<GlVertex> scratch;
    uint32_t queued = 0;
    PrimitiveType queuedType = PrimitiveType::TriangleList;
    bool queuedRhw = false;
    uint64_t issuedDraws = 0;
};

class GlTexture;

// Binds the texture to the active unit with the stage's filters and
// addressing, which OpenGL keeps in the texture object.
void BindWithSampler(GlTexture& texture, const std::array<uint32_t, kStageStateCount>& stage);

}  // namespace platform
