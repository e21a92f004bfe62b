// Renderer: every pixel the game shows goes through this object.
//
// Contract:
// - GetRenderer() creates the one renderer (a VorelDXRenderer) on first use;
//   it never returns another object. Creation touches no device; Initialise
//   does, and a failed Initialise leaves the renderer without a device.
// - Per frame: BeginFrame; when it returns false the caller skips the frame;
//   otherwise draw, EndFrame, PresentFrame.
// - The state switches may be called in any order, inside or outside a frame;
//   they only set device state. Most of them remember the last value in
//   RenderOptions and reach the device only when it changes: code that sets
//   device states directly must keep those caches true or force the value
//   (set another value first).
// - Views call AddStatic / AddDynamic once per draw call they make.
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

// Switches, caches and timing of the renderer. Callers may read and change
// the switches (clear flags, planes, showStatistics); the caches belong to
// the state operations and survive a device reset.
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
    uint8_t showStatistics = 0;
    uint8_t culling = 1;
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
    virtual void DisableCulling() {}
    virtual void EnableCulling() {}
    virtual Camera* GetCamera() { return nullptr; }
    virtual void SetProjectionMatrix(Matrix4 m) = 0;
    virtual Matrix4 GetProjectionMatrix() = 0;
    // A new texture holding the current render-target surface; the caller owns it.
    virtual Texture* GetRenderTarget() { return nullptr; }
    virtual void SetDepthTest(bool) {}
    // A screen-sized render-target texture, or null; the caller owns it.
    virtual Texture* CreateRenderTarget() { return nullptr; }
    virtual void SetFillSolid(bool) {}
    virtual void SetStencilDrawOnce() {}
    virtual void SetStageAlphaOp(int, TextureOp) {}
    virtual void SetTextureFiltering(bool) {}
    virtual void SetDepthBias(int) {}
    virtual void ClearTargets() {}
    // true: the perspective projection with the current depth bias;
    // false: the identity (2D drawing in clip space).
    virtual void SetPerspective(bool) {}
    virtual void ResetView() {}
    virtual bool SetRenderTarget(Texture*) { return false; }
    virtual int FinishScene() { return 0; }
    virtual int StartScene() { return 0; }
    // Releases and re-creates everything in the device's default pool.
    virtual void Restore() {}
    virtual void DrawText(int, int, const char*, uint32_t) {}
    virtual void SetBlend(bool, BlendFactor, BlendFactor) {}
    virtual void SetMipFilter(int, bool) {}
    virtual void SetStencilLitPass() {}
    virtual void EndStencilShadows(bool) {}
    virtual void SetShadowVolumeBackFaces() {}
    virtual void SetShadowVolumeFrontFaces() {}
    virtual void SetZWrite(bool) {}
    virtual void SetStageColorOp(int, TextureOp) {}
    // Binds the texture (null or a texture without image binds none).
    virtual void SetStageTexture(int stage, Texture* texture) {
        if (stage >= 0 && stage < kRenderStageCount) stageTextures[stage] = texture;
    }
    virtual void OnResize() {}
    // Not owned; the renderer keeps the pointer until the next call.
    virtual void SetCamera(Camera*) {}
    virtual void UpdateWindowOrigin() {}
    virtual bool PresentFrame() { return false; }
    virtual bool EndFrame() { return false; }
    virtual bool BeginFrame() { return false; }
    virtual bool Initialise(platform::WindowHandle window, int width, int height, bool fullScreen,
                            bool antialias) = 0;
    virtual ~Renderer() = default;

    void GetSize(int& outWidth, int& outHeight) const {
        outWidth = width;
        outHeight = height;
    }
    RenderOptions& GetOptions() { return options; }
    RenderStatistics& GetStatistics() { return statistics; }
    void SetShowStatistics(bool show) { options.showStatistics = show ? 1 : 0; }

protected:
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
