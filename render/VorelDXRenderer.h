// VorelDXRenderer: the renderer over the Direct3D-8-style graphics device.
//
// Contract:
// - GetDevice() is null before a successful Initialise; views, fonts and the
//   texture manager create their device objects through it.
// - The device comes from the graphics system of the platform
//   (CreateGraphicsSystem); tests install a recording system with
//   platform::SetGraphicsSystemFactory before Initialise.
// - A reset (after a lost device, or in Restore) re-applies the device
//   defaults but keeps the state caches (RenderOptions::cache and the stage
//   textures).
//   Restore releases and re-creates the default-pool objects of the
//   renderer's font and of the view classes; other owners (fonts of their
//   own, render targets) release theirs before it and re-create them after.
// - ReleaseDevice() releases every object made on the device, whoever owns
//   it (every Font, the views' buffers, the texture manager's images), then
//   the device and the graphics system; GetDevice() is null after it. The
//   first to give up a device calls it (the destructor, Initialise, a
//   harness taking its recording system away), so nothing keeps a pointer
//   into a dead device.
// - Initialise is meant to run once. Called again, or after ReleaseDevice,
//   it releases what is left of the earlier device and makes it again on
//   the new one: the renderer's font, the view classes' buffers (static
//   solid views rebuild at their next draw) and the images of the texture
//   manager's file textures (those made from memory stay without image).
//   Fonts of other owners get their device objects from their owners again.
//   The state caches start again whole; the switches, the timing and the
//   statistics of RenderOptions carry over.
// - Without a stencil buffer (no D24S8) the stencil presets set only their
//   depth, colour, culling and blending states, and no clear touches the
//   stencil.
#pragma once

#include "platform/GraphicsDevice.h"
#include "render/Renderer.h"

class Font;

class VorelDXRenderer : public Renderer {
public:
    VorelDXRenderer();
    ~VorelDXRenderer() override;

    // frame
    void ClearTargets() override;
    int FinishScene() override;
    int StartScene() override;
    void Restore() override;
    void OnResize() override;
    void UpdateWindowOrigin() override;
    bool PresentFrame() override { return Present(false); }
    bool PresentFrameLater() override { return Present(true); }
    void ShowPresentedFrame() override;
    bool SetFullScreen(bool on) override;
    bool EndFrame() override;
    bool BeginFrame() override;
    void KeepTargetsForNextFrame() override { keepTargetsAsked = true; }
    void AllowKeptTargets(bool allowed) override { keptTargetsAllowed = allowed; }
    bool TakeKeptTargets() override {
        const bool kept = targetsKept;
        targetsKept = false;
        return kept;
    }
    bool Initialise(platform::WindowHandle window, int width, int height, bool fullScreen,
                    bool antialias) override;

    // states
    void DisableCulling() override;
    void EnableCulling() override;
    void SetDepthTest(bool on) override;
    void SetFillSolid(bool on) override;
    void SetStencilDrawOnce() override;
    void SetBlend(bool enable, BlendFactor src, BlendFactor dest) override;
    void SetStencilLitPass() override;
    void EndStencilShadows(bool clearStencil) override;
    void SetShadowVolumeBackFaces() override;
    void SetShadowVolumeFrontFaces() override;
    void SetZWrite(bool on) override;

    // transforms
    Camera* GetCamera() override { return camera; }
    void SetProjectionMatrix(Matrix4 m) override;
    Matrix4 GetProjectionMatrix() override;
    void SetDepthBias(int bias) override;
    void SetPerspective(bool on) override;
    void ResetView() override;
    void SetCamera(Camera* camera) override;

    // textures
    Texture* GetRenderTarget() override;
    Texture* CreateRenderTarget() override;
    void SetStageAlphaOp(int stage, TextureOp op) override;
    void SetTextureFiltering(bool on) override;
    bool SetRenderTarget(Texture* texture) override;
    void SetMipFilter(int stage, bool on) override;
    void SetStageColorOp(int stage, TextureOp op) override;
    void SetStageTexture(int stage, Texture* texture) override;

    // text
    void DrawText(int x, int y, const char* text, uint32_t colour) override;

    void ReleaseDevice();
    platform::GraphicsDevice* GetDevice() const { return device; }
    bool HasStencil() const { return stencilAvailable != 0; }
    Font* GetFont() const { return font; }
    const platform::Viewport& GetViewport() const { return viewport; }
    const platform::PresentParameters& GetPresentParameters() const { return presentParameters; }
    // How many times the device was reset: what a copy made on the device
    // before (of its back buffer, say) cannot be trusted after.
    int ResetCount() const { return resets; }
    // The perspective projection with depth bias b (the bias moves depth
    // towards the camera by b * 0.00001).
    Matrix4 PerspectiveMatrix(int bias) const;

private:
    // PresentFrame and PresentFrameLater.
    bool Present(bool later);
    bool ResetDevice();
    void ApplyDeviceDefaults();
    void ApplyViewport();
    void ResetTransforms();
    void ReportCapabilities();
    void ProbeStencil();
    void SetStencilBlock();
    uint32_t ClearFlags() const;
    bool keepTargetsAsked = false;
    bool keptTargetsAllowed = false;
    bool targetsKept = false;

    platform::GraphicsSystem* direct3D = nullptr;
    platform::GraphicsDevice* device = nullptr;
    platform::Viewport viewport{};
    Font* font = nullptr;
    Camera* camera = nullptr;
    uint8_t stencilAvailable = 0;
    // A device was released since the last Initialise (its objects come back on the next).
    bool releasedDevice = false;
    int resets = 0;
    platform::Format depthFormat = platform::Format::D16;
    platform::PresentParameters presentParameters{};
};

// The renderer singleton as its one implementation (GetRenderer() always
// makes a VorelDXRenderer).
VorelDXRenderer* GetDXRenderer();
