// Renderer: every pixel the game shows goes through this object.
//
// Contract:
// - GetRenderer() creates the one renderer (a VorelDXRenderer) on first use;
//   it never returns another object. Creation touches no device; Initialise
//   does, and a failed Initialise leaves the renderer without a device.
// - Per frame: BeginFrame; when it returns false the caller skips the frame;
//   otherwise draw, EndFrame, PresentFrame.
// - The state switches may be called in any order, inside or outside a frame;
//   they only set device state. Those marked cached remember the last value
//   in RenderOptions::cache (stage textures in the renderer) and reach the
//   device only when it changes: code that sets device states directly must
//   keep those caches true or force the value (set another value first). A
//   device reset keeps the caches; a new device starts them all again.
// - Views call AddStatic / AddDynamic once per draw call they make.
// - Renderer itself draws nothing: each virtual operation with a body here
//   does nothing in it (a null, false or 0 result), except that
//   SetStageTexture records the texture. The lines below promise what the
//   device renderer does.
// - Everything runs on the main thread.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "scene/Matrix4.h"

class Camera;
class Texture;

enum class BlendFactor : int {
    Zero = 0,
    One = 1,
    SrcColor = 2,
    DestColor = 3,
    SrcAlpha = 4,
    InvSrcAlpha = 5,
    InvSrcColor = 6,
};

enum class TextureOp : int {
    Modulate = 0,
    Modulate2x = 1,
    SelectArg1 = 2,
    SelectArg2 = 3,
    DotProduct3 = 4,
    Add = 5,
    Disable = 6,
};

constexpr int kRenderStageCount = 10;

// The last value each cached state switch gave the device (-1: none yet).
// A device reset keeps them (the device keeps its states); Initialise resets
// them as one value, so every member belongs to a switch of the device.
struct RenderStateCache {
    int colourOpCache[kRenderStageCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int alphaOpCache[kRenderStageCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t zWrite = 1;
    uint8_t mipFilter[kRenderStageCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t blendEnabled = 0;
    uint8_t filtering = 1;
    uint8_t fillSolid = 1;
    int blendSource = -1;
    int blendDest = -1;
    int depthBias = 0;
    uint8_t culling = 1;

    bool operator==(const RenderStateCache&) const = default;
};

// Switches, timing and the state caches of the renderer. Callers may read
// and change the switches (clear flags, planes, showStatistics); the cache
// belongs to the state operations.
struct RenderOptions {
    uint32_t clearColour = 0x00000000;
    uint8_t clearTarget = 1;
    uint8_t clearDepth = 1;
    uint8_t clearStencil = 1;
    float nearPlane = 0.05f;
    float farPlane = 500.0f;
    int framesPerSecond = 0;
    int totalMilliseconds = 0;
    unsigned int lastTick = 0;
    int framesCounted = 0;
    float aspect = 1.0f;
    uint8_t showStatistics = 0;
    RenderStateCache cache;
};

// Per-frame counters; BeginFrame zeroes all but frameNumber, which counts
// presented frames for the whole run.
struct RenderStatistics {
    int staticTriangles = 0;
    int staticVertices = 0;
    int dynamicTriangles = 0;
    int dynamicVertices = 0;
    int frameNumber = 0;
    int drawCalls = 0;

    // Each adds to its pair and counts one draw call; AddStatic returns the
    // new draw-call count.
    int AddStatic(int triangles, int vertices) {
        staticTriangles += triangles;
        staticVertices += vertices;
        return ++drawCalls;
    }
    void AddDynamic(int triangles, int vertices) {
        dynamicTriangles += triangles;
        dynamicVertices += vertices;
        ++drawCalls;
    }
};

class Renderer {
public:
    // ---- frame
    // Clears the buffers BeginFrame clears (the stencil only if there is one).
    virtual void ClearTargets() {}
    // Ends the scene unless the device is unusable; the device's result code (0: done).
    virtual int FinishScene() { return 0; }
    // Begins a scene; the device's result code (0: done).
    virtual int StartScene() { return 0; }
    // Resets the device, releasing and re-creating the default-pool objects
    // of the renderer's font and of the views around it; stages 0 and 1 end
    // up with no texture.
    virtual void Restore() {}
    // Re-reads the window's size and resets the transforms; the viewport and
    // the aspect stay as Initialise made them.
    virtual void OnResize() {}
    // Windowed: re-reads the screen position of the client origin; full screen: nothing.
    virtual void UpdateWindowOrigin() {}
    // Shows the frame (true even when the device was lost on the way); false
    // when the device is unusable, and then nothing is shown.
    virtual bool PresentFrame() { return false; }
    // The same for a caller that goes on at once with the next frame: the
    // device may leave the swap itself to the next frame's drawing or to
    // ShowPresentedFrame (GraphicsDevice::PresentLater), which the caller
    // runs before it waits or stops drawing.
    virtual bool PresentFrameLater() { return PresentFrame(); }
    virtual void ShowPresentedFrame() {}
    // Draws the statistics when asked and ends the scene; false when the device is unusable.
    virtual bool EndFrame() { return false; }
    // Resets a device that asks for it, clears, begins the scene and applies
    // the frame states; false: skip this frame.
    virtual bool BeginFrame() { return false; }
    // Kept targets. A scene renderer that can draw a frame over the last
    // one (restoring only what changed) asks for it at the end of its
    // frame; the caller of BeginFrame allows it for one frame when the
    // scene is the first thing that frame draws. BeginFrame then leaves
    // the back buffer uncleared when the device still holds the last frame,
    // and TakeKeptTargets (once) tells the scene renderer so: it must clear
    // (ClearTargets) if it cannot draw over it after all.
    virtual void KeepTargetsForNextFrame() {}
    virtual void AllowKeptTargets(bool) {}
    virtual bool TakeKeptTargets() { return false; }
    // Makes the device for the window and applies the device defaults; false
    // leaves no device. Meant to run once; called again, it starts over on a
    // new device.
    virtual bool Initialise(platform::WindowHandle window, int width, int height, bool fullScreen,
                            bool antialias) = 0;
    // Releases the device (nothing in the base).
    virtual ~Renderer() = default;
    void GetSize(int& outWidth, int& outHeight) const {
        outWidth = width;
        outHeight = height;
    }

    // ---- states
    // Back-face culling off; BeginFrame applies the switch again each frame.
    virtual void DisableCulling() {}
    // Back-face culling on (counter-clockwise faces are culled).
    virtual void EnableCulling() {}
    // Depth test on or off; not cached.
    virtual void SetDepthTest(bool) {}
    // Solid or wireframe fill; reaches the device every time.
    virtual void SetFillSolid(bool) {}
    // With a stencil buffer: each pixel is blended at most once until the stencil is cleared.
    virtual void SetStencilDrawOnce() {}
    // Alpha blending and its factors; cached (disabling when disabled does nothing).
    virtual void SetBlend(bool, BlendFactor, BlendFactor) {}
    // The four shadow presets, used front faces, back faces, lit pass, end.
    // Without a stencil buffer they set only their depth, colour, culling and
    // blending states.
    // Lit pass: adds light (blending one, one) only where the stencil count is 0.
    virtual void SetStencilLitPass() {}
    // End: depth writes, normal culling, no blending, no stencil test; clears the stencil when asked.
    virtual void EndStencilShadows(bool) {}
    // A volume's back faces count the stencil down where they fail the depth test.
    virtual void SetShadowVolumeBackFaces() {}
    // A volume's front faces count the stencil up where they fail the depth test; colour unchanged.
    virtual void SetShadowVolumeFrontFaces() {}
    // Depth writes on or off; cached.
    virtual void SetZWrite(bool) {}

    // ---- transforms
    // The camera last given to SetCamera; null before.
    virtual Camera* GetCamera() { return nullptr; }
    // The projection transform, set and read as is.
    virtual void SetProjectionMatrix(Matrix4 m) = 0;
    virtual Matrix4 GetProjectionMatrix() = 0;
    // The perspective projection with depth bias b (depth moves towards the
    // camera by b * 0.00001); cached.
    virtual void SetDepthBias(int) {}
    // true: the perspective projection with the current depth bias;
    // false: the identity (2D drawing in clip space).
    virtual void SetPerspective(bool) {}
    // The view transform becomes the identity.
    virtual void ResetView() {}
    // The view transform becomes the camera's (a null camera leaves it); not
    // owned, kept until the next call.
    virtual void SetCamera(Camera*) {}

    // ---- textures
    // A new texture holding the current render-target surface; the caller owns it.
    virtual Texture* GetRenderTarget() { return nullptr; }
    // A screen-sized render-target texture, or null; the caller owns it, and
    // Restore does not release it.
    virtual Texture* CreateRenderTarget() { return nullptr; }
    // The alpha operation of stage 0..9 (diffuse with the texture on stage 0,
    // with the previous stage's result on later stages); cached; other stages
    // are ignored.
    virtual void SetStageAlphaOp(int, TextureOp) {}
    // Stage 0 filtering: anisotropic when on, point when off; cached.
    virtual void SetTextureFiltering(bool) {}
    // Draws into the texture from now on, with the device's depth buffer; false on failure.
    virtual bool SetRenderTarget(Texture*) { return false; }
    // Linear mip filtering of a stage on or off; cached.
    virtual void SetMipFilter(int, bool) {}
    // The colour operation of stage 0..9, as SetStageAlphaOp; cached.
    virtual void SetStageColorOp(int, TextureOp) {}
    // Binds the texture (null or a texture without image binds none); cached.
    virtual void SetStageTexture(int stage, Texture* texture) {
        if (stage >= 0 && stage < kRenderStageCount) stageTextures[stage] = texture;
    }

    // ---- text
    // Text in the renderer's own small font at pixel (x, y).
    virtual void DrawText(int, int, const char*, uint32_t) {}

    // ---- options and statistics
    RenderOptions& GetOptions() { return options; }
    RenderStatistics& GetStatistics() { return statistics; }
    // Draw the statistics text at the end of each frame.
    void SetShowStatistics(bool show) { options.showStatistics = show ? 1 : 0; }

    // ---- display
    // Switches between a window and full screen while the game runs. The
    // back buffer keeps its size; the device is reset, so its default-pool
    // objects are released and re-created as after a lost device. False
    // without a device, or when the reset failed (then the next frame tries
    // the restore again).
    virtual bool SetFullScreen(bool) { return false; }
    bool IsFullScreen() const { return fullScreen != 0; }
    // The next presented frame is kept as a screenshot (render/Screenshot.h).
    void RequestScreenshot() { screenshotRequested = true; }

protected:
    bool screenshotRequested = false;
    platform::WindowHandle window = nullptr;
    int width = 0;
    int height = 0;
    uint8_t fullScreen = 0;
    uint8_t antialias = 0;
    int windowOriginX = 0;
    int windowOriginY = 0;
    int desktopBitsPerPixel = 0;
    RenderOptions options;
    RenderStatistics statistics;
    uint32_t statisticsColour = 0xFF969696;
    Texture* stageTextures[kRenderStageCount] = {};
};

Renderer* GetRenderer();
