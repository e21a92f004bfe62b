/*
 * Drives one graphics device: creates it for a window, opens, closes and presents frames, and
 * brings the device and what was made on it back after a loss or a screen mode change. The setters
 * between BeginFrame and EndFrame turn small enums into device states and remember most of them in
 * options.cache, so repeated requests cost nothing and BeginFrame and ApplyDeviceDefaults can
 * write many of them again. Initialise must succeed before anything is drawn; without a device the
 * setters only record values or return. The stencil presets at the end are steps of one shadow
 * sequence and depend on the argument order that SetStageColorOp writes.
 */
#include "render/VorelDXRenderer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "core/TraceLog.h"
#include "platform/GlDevice.h"
#include "platform/Timing.h"
#include "render/Font.h"
#include "render/Screenshot.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "render/VorelViewDXSolid.h"
#include "render/VorelViewDXStaticSolid.h"
#include "render/VorelViewDXStaticTextured1.h"
#include "render/VorelViewDXTextured1.h"
#include "scene/Camera.h"

using namespace platform;

namespace {


// A value without a case of its own falls out of the switch and becomes Zero, so a new blend
// factor needs a case here before it has an effect.
uint32_t MapBlend(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::Zero: return Blend::Zero;
        case BlendFactor::One: return Blend::One;
        case BlendFactor::SrcColor: return Blend::SrcColor;
        case BlendFactor::DestColor: return Blend::DestColor;
        case BlendFactor::SrcAlpha: return Blend::SrcAlpha;
        case BlendFactor::InvSrcAlpha: return Blend::InvSrcAlpha;
        case BlendFactor::InvSrcColor: return Blend::InvSrcColor;
    }
    return Blend::Zero;
}

// Disable and values without a case leave the switch together and give StageOp::Disable, which
// ends the texture stages at that point.
uint32_t MapTextureOp(TextureOp op) {
    switch (op) {
        case TextureOp::Modulate: return StageOp::Modulate;
        case TextureOp::Modulate2x: return StageOp::Modulate2x;
        case TextureOp::SelectArg1: return StageOp::SelectArg1;
        case TextureOp::SelectArg2: return StageOp::SelectArg2;
        case TextureOp::DotProduct3: return StageOp::DotProduct3;
        case TextureOp::Add: return StageOp::Add;
        case TextureOp::Disable: break;
    }
    return StageOp::Disable;
}

// One trial for ProbeStencil: the state is set to the value and read back, and the label names the
// outcome in the trace.
struct StencilProbe {
    RenderState state;
    uint32_t value;
    const char* label;
};

// Several rows share a state and differ only in the value. ProbeStencil restores the old value
// after each row, so the order of the rows affects only the order of the trace lines.
const StencilProbe kStencilProbes[] = {
    {RenderState::StencilEnable, 1, "Stencil Buffer"},
    {RenderState::StencilFail, StencilOp::Keep, "Stencil Fail Keep"},
    {RenderState::StencilFail, StencilOp::Zero, "Stencil Fail Zero"},
    {RenderState::StencilFail, StencilOp::Incr, "Stencil Fail Incr"},
    {RenderState::StencilFail, StencilOp::Decr, "Stencil Fail Decr"},
    {RenderState::StencilZFail, StencilOp::Keep, "Stencil ZFail Keep"},
    {RenderState::StencilZFail, StencilOp::Zero, "Stencil ZFail Zero"},
    {RenderState::StencilZFail, StencilOp::Incr, "Stencil ZFail Incr"},
    {RenderState::StencilZFail, StencilOp::Decr, "Stencil ZFail Decr"},
    {RenderState::StencilPass, StencilOp::Keep, "Stencil Pass Keep"},
    {RenderState::StencilPass, StencilOp::Zero, "Stencil Pass Zero"},
    {RenderState::StencilPass, StencilOp::Incr, "Stencil Pass Incr"},
    {RenderState::StencilPass, StencilOp::Decr, "Stencil Pass Decr"},
    {RenderState::StencilFunc, Cmp::Never, "Stencil Func Never"},
    {RenderState::StencilFunc, Cmp::Less, "Stencil Func Less"},
    {RenderState::StencilFunc, Cmp::Equal, "Stencil Func Equal"},
    {RenderState::StencilFunc, Cmp::Greater, "Stencil Func Greater"},
    {RenderState::StencilFunc, Cmp::Always, "Stencil Func Always"},
};

}  // namespace

// The renderer is made on the first call and nothing here deletes it, so it does not depend on the
// order in which statics are destroyed at exit.
VorelDXRenderer* GetDXRenderer() {
    static VorelDXRenderer* renderer = new VorelDXRenderer();
    return renderer;
}

// Hands out the same object as GetDXRenderer, seen through its general interface, so both callers
// share one device and one state cache.
Renderer* GetRenderer() { return GetDXRenderer(); }

VorelDXRenderer::VorelDXRenderer() = default;

VorelDXRenderer::~VorelDXRenderer() { ReleaseDevice(); }

// Takes everything down in the order users first, device next, graphics system last. Both pointers
// are tested and set to null, so a call before any device exists, or a second call, does nothing.
// Initialise relies on this when it starts over.
void VorelDXRenderer::ReleaseDevice() {
    if (device != nullptr) {
        // Nothing made on this device may outlive it: every font (the menu's
        // as well as the renderer's), the views' buffers and the textures'
        // images go first, so no object keeps a pointer into a dead device.
        SetStageTexture(0, nullptr);
        // Unbinding goes through SetStageTexture so that the remembered pointer becomes null along
        // with the device's binding.
        SetStageTexture(1, nullptr);
        device->SetStreamSource(0, nullptr, 0);
        Font::ReleaseAllOn(device);
        VorelViewDXSolid::ReleaseBuffers();
        VorelViewDXTextured1::ReleaseBuffers();
        VorelViewDXStaticTextured1::ReleaseBuffers();
        VorelViewDXStaticSolid::Pool().Discard();
        if (TextureManager* textures = GetTextureManager()) textures->ReleaseImages();
        device->Release();
        device = nullptr;
        // Tells the next successful Initialise that the views' buffers and the texture images have
        // to be brought back.
        releasedDevice = true;
    }
    if (direct3D != nullptr) {
        direct3D->Release();
        direct3D = nullptr;
    }
}

// ---------------------------------------------------------------- start-up

bool VorelDXRenderer::Initialise(WindowHandle newWindow, int newWidth, int newHeight,
                                 bool newFullScreen, bool newAntialias) {
    // The old device must be gone before the window, size and caches below change, because its
    // release still uses them.
    ReleaseDevice();
    // Reads the flag rather than testing for a device now. If one Initialise released the device
    // and then failed in CreateDevice, the next one finds no device to release, but the flag is
    // still true and the buffers and images are restored after all.
    const bool hadDevice = releasedDevice;
    // A new device holds its own defaults: the state caches start again.
    options.cache = RenderStateCache{};
    // Clears every stage, not only the two that ReleaseDevice unbinds. A pointer left from the old
    // device would make SetStageTexture take the texture for bound and skip the call.
    std::fill(std::begin(stageTextures), std::end(stageTextures), nullptr);
    Trace(0, "======================================\nInitialising 3D engine using DX API.");
    Trace(0, "= Resolution: %d x %d (%s)", newWidth, newHeight,
          newFullScreen ? "Full Screen" : "Windowed");

    window = newWindow;
    width = newWidth;
    height = newHeight;
    fullScreen = newFullScreen ? 1 : 0;
    antialias = newAntialias ? 1 : 0;
    // 800 x 600 gives 1.333. A height of 0 gives 1, which avoids the division.
    options.aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;

    Rect frame;
    // The window's present corner is only the starting value; SizeWindowForBackBuffer may move the
    // window, and its origin replaces this one when it succeeds.
    if (GetWindowRect(window, frame)) {
        windowOriginX = frame.left;
        windowOriginY = frame.top;
    }
    desktopBitsPerPixel = DisplayBitsPerPixel(window);
    Trace(0, "= Windows Display BPP: %d", desktopBitsPerPixel);

    int originX = windowOriginX;
    int originY = windowOriginY;
    if (SizeWindowForBackBuffer(window, width, height, fullScreen != 0, originX, originY)) {
        windowOriginX = originX;
        windowOriginY = originY;
    }

    direct3D = CreateGraphicsSystem(kGraphicsSdkVersion);
    if (direct3D == nullptr) {
        TraceError("Failed to create DirectDraw object.");
        return false;
    }
    Trace(0, "= Direct3D object created");

    DisplayMode mode{};
    direct3D->GetAdapterDisplayMode(0, &mode);

    // These parameters stay in the member after creation: ResetDevice passes them again, and
    // SetFullScreen edits only the two fields that depend on the mode.
    presentParameters = PresentParameters{};
    // The back buffer has the chosen size in a window too: the window can be
    // resized and maximised, and the picture is scaled into it.
    presentParameters.backBufferWidth = static_cast<uint32_t>(width);
    presentParameters.backBufferHeight = static_cast<uint32_t>(height);
    presentParameters.backBufferFormat = mode.format;
    if (antialias) presentParameters.multiSampleType = MultiSample::Samples2;
    presentParameters.swapEffect = SwapEffect::Discard;
    presentParameters.windowed = !fullScreen;
    presentParameters.enableAutoDepthStencil = true;
    presentParameters.autoDepthStencilFormat = Format::D24S8;
    // Immediate presents without waiting for the vertical retrace. In a window the field keeps its
    // default, as SetFullScreen also sets it.
    if (fullScreen) presentParameters.fullScreenPresentationInterval = PresentInterval::Immediate;

    // Starts from the 24 bit depth, 8 bit stencil format and falls back to 16 bit depth without
    // stencil when the adapter refuses the pair. ClearFlags and the stencil presets test
    // stencilAvailable, so it has to agree with the format chosen here.
    stencilAvailable = 1;
    const char* formatText = "ZBuffer-24, Stencil-8";
    if (Failed(direct3D->CheckDepthStencilMatch(0, DeviceType::Hal, mode.format, mode.format, Format::D24S8))) {
        presentParameters.autoDepthStencilFormat = Format::D16;
        stencilAvailable = 0;
        formatText = "ZBuffer-16, Stencil-0 (video does not support 8bit stencil buffer.";
    }
    // Asks again with the format finally chosen. After D24S8 was accepted this is the same
    // question; after the fallback it is the test of D16, and a refusal gives up multisampling
    // before the device is created.
    if (Failed(direct3D->CheckDepthStencilMatch(0, DeviceType::Hal, mode.format, mode.format,
                                              presentParameters.autoDepthStencilFormat))) {
        presentParameters.multiSampleType = MultiSample::None;
    }

    if (Failed(direct3D->CreateDevice(0, DeviceType::Hal, window,
                                      CreateFlag::SoftwareVertexProcessing | CreateFlag::FpuPreserve,
                                      presentParameters, &device))) {
        TraceError("Failed to create Direct3D Device.");
        // The other methods take a non-null device as usable, so a failed creation must leave
        // null. direct3D stays until the next ReleaseDevice.
        device = nullptr;
        return false;
    }
    depthFormat = presentParameters.autoDepthStencilFormat;
    Trace(0, "= Direct3D device created. Surface format: %s.", formatText);

    ReportCapabilities();
    ProbeStencil();

    // The font object outlives devices and is made once; only its device objects are created anew
    // for each device.
    if (font == nullptr) font = new Font("Arial", 10, 0);
    font->CreateDeviceObjects(device);
    font->RestoreDeviceObjects();

    if (hadDevice) {
        // The views' shared buffers come back on the new device (the static
        // textured ones from their copies; the static solid ones rebuild).
        VorelViewDXSolid::RestoreBuffers();
        VorelViewDXTextured1::RestoreBuffers();
        VorelViewDXStaticTextured1::RestoreBuffers();
        // The images the old device held come back from their files.
        if (TextureManager* textures = GetTextureManager()) textures->RestoreImages();
        // Cleared only here, after the restore, so that a failure earlier in this method leaves
        // the work to the next attempt.
        releasedDevice = false;
    }

    // The first frame rate measurement in Present counts from here, so loading time before this
    // point does not lower it.
    options.lastTick = TickCount();
    ApplyDeviceDefaults();
    Trace(0, "End initialising 3D engine using DX API.\n======================================");
    return true;
}

// Writes to the trace only. No setting depends on the answers, so a failed query is noted and
// start-up goes on.
void VorelDXRenderer::ReportCapabilities() {
    DeviceCaps caps{};
    Trace(0, "Direct3D HAL capabilities:");
    if (Failed(device->GetDeviceCaps(&caps))) {
        Trace(0, "\t* failed to query for capabilities;");
        return;
    }
    if (caps.textureCaps & TextureCap::NonPow2Conditional)
        Trace(0, "\t* Support textures non power of 2 conditional;");
    if (caps.textureCaps & TextureCap::Pow2) Trace(0, "\t* Support textures power of 2;");
    Trace(0, (caps.textureCaps & TextureCap::MipMap) ? "\t* Support mipmaped textures;"
                                                      : "\t* Does not support mipmaped textures;");
    Trace(0, (caps.textureCaps & TextureCap::SquareOnly) ? "\t* Support ony square textures;"
                                                          : "\t* Support non square textures;");
}

// Tries each stencil setting on the real device and traces whether it reads back as written. The
// result does not change stencilAvailable, which the format check in Initialise decided.
void VorelDXRenderer::ProbeStencil() {
    for (const StencilProbe& probe : kStencilProbes) {
        uint32_t old = 0;
        uint32_t readBack = 0;
        bool ok = Succeeded(device->GetRenderState(probe.state, &old));
        // The call stands before "&& ok" here and in the next lines, so it runs even after an
        // earlier failure. Swapping the operands would skip the write that puts the old value
        // back.
        ok = Succeeded(device->SetRenderState(probe.state, probe.value)) && ok;
        ok = Succeeded(device->GetRenderState(probe.state, &readBack)) && ok;
        ok = Succeeded(device->SetRenderState(probe.state, old)) && ok;
        Trace(0, ok && readBack == probe.value ? "%s - Supported." : "%s - Failed.", probe.label);
    }
}

// ---------------------------------------------------------------- defaults

Matrix4 VorelDXRenderer::PerspectiveMatrix(int bias) const {
    float w = static_cast<float>(width);
    float h = w / options.aspect;
    float screenHeight = static_cast<float>(height);
    if (h > screenHeight) {
        h = screenHeight;
    } else if (h < screenHeight) {
        h = screenHeight;
        w = screenHeight * options.aspect;
        if (w > static_cast<float>(width)) w = static_cast<float>(width);
    }
    float nearPlane = options.nearPlane;
    float farPlane = options.farPlane;
    Matrix4 m;
    m.m[0][0] = 1.5f;
    m.m[1][1] = h != 0.0f ? 1.5f * w / h : 1.5f;
    m.m[2][2] = farPlane / (farPlane - nearPlane);
    m.m[2][3] = 1.0f;
    // The bias is taken off before the division by view depth, so it pulls geometry towards the
    // viewer and fades with distance. A bias of 10 subtracts 0.0001; that is the full shift at
    // depth 1 and 0.00001 at depth 10.
    m.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane) - static_cast<float>(bias) * 0.00001f;
    return m;
}

// The view becomes identity as well, so a camera's view has to be sent again with SetCamera after
// this.
void VorelDXRenderer::ResetTransforms() {
    Matrix4 identity = Matrix4::Identity();
    device->SetTransform(TransformType::World, identity.Data());
    device->SetTransform(TransformType::View, identity.Data());
    device->SetTransform(TransformType::Projection, PerspectiveMatrix(0).Data());
}

// Fits the picture to options.aspect by cutting the height and centring it, which leaves bars
// above and below. 800 x 600 with aspect 2 gives 400 + 1 = 401 rows starting at (600 - 401) / 2 =
// 99. An aspect of 0 uses the whole height.
void VorelDXRenderer::ApplyViewport() {
    int h = height;
    if (options.aspect != 0.0f) {
        // The cast drops the fraction, so the added 1 keeps a quotient such as 599.99 from costing
        // a row: 599 + 1 = 600 is not below 600, and the full height stays.
        int fitted = static_cast<int>(static_cast<float>(width) / options.aspect) + 1;
        if (fitted < h) h = fitted;
    }
    viewport.x = 0;
    viewport.y = static_cast<uint32_t>((height - h) / 2);
    viewport.width = static_cast<uint32_t>(width);
    viewport.height = static_cast<uint32_t>(h);
    viewport.minZ = 0.0f;
    viewport.maxZ = 1.0f;
    device->SetViewport(viewport);
}

// Writes the states a fresh or just reset device lacks. Initialise and ResetDevice both end with
// it; what it takes from options.cache, such as mip filter and fill mode, therefore survives a
// reset.
void VorelDXRenderer::ApplyDeviceDefaults() {
    ResetTransforms();
    ApplyViewport();
    // Texture is argument 1 and diffuse argument 2 here, the reverse of SetStageColorOp.
    // Modulate2x multiplies the two, so the order makes no difference until that method writes its
    // own arguments together with a new operation.
    device->SetTextureStageState(0, StageState::ColorArg2, StageArg::Diffuse);
    device->SetTextureStageState(0, StageState::ColorOp, StageOp::Modulate2x);
    device->SetTextureStageState(0, StageState::ColorArg1, StageArg::Texture);
    device->SetTextureStageState(1, StageState::ColorArg2, StageArg::Current);
    device->SetTextureStageState(1, StageState::ColorOp, StageOp::Disable);
    device->SetTextureStageState(1, StageState::ColorArg1, StageArg::Texture);
    if (stencilAvailable) {
        device->SetRenderState(RenderState::StencilEnable, 1);
        device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
        device->SetRenderState(RenderState::StencilMask, 0xFFFFFFFFu);
    }
    for (int stage = 0; stage < 3; ++stage) {
        device->SetTextureStageState(stage, StageState::MipFilter,
                                     options.cache.mipFilter[stage] ? TexFilter::Linear : TexFilter::None);
    }
    for (int stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, StageState::TexCoordIndex, static_cast<uint32_t>(stage));
        if (options.cache.filtering) {
            device->SetTextureStageState(stage, StageState::MagFilter, TexFilter::Linear);
            device->SetTextureStageState(stage, StageState::MinFilter, TexFilter::Linear);
        }
    }
    // Sends the cached value through the setter, which has no early return and so reaches the
    // device even though the cache does not change.
    SetFillSolid(options.cache.fillSolid != 0);
}

// ---------------------------------------------------------------- frames

uint32_t VorelDXRenderer::ClearFlags() const {
    uint32_t flags = 0;
    if (options.clearTarget) flags |= ClearFlag::Target;
    if (options.clearDepth) flags |= ClearFlag::ZBuffer;
    if (stencilAvailable && options.clearStencil) flags |= ClearFlag::Stencil;
    return flags;
}

// Returns true only when a scene is open and drawing may start; on false the caller skips the
// frame. A device that can be reset is restored here and used at once if that worked. A device
// still lost gives false, and the next frame asks again.
bool VorelDXRenderer::BeginFrame() {
    // The counters are cleared before the first return, so a skipped frame reports zeros and not
    // the figures of the frame before.
    statistics.staticTriangles = 0;
    statistics.staticVertices = 0;
    statistics.dynamicTriangles = 0;
    statistics.dynamicVertices = 0;
    statistics.drawCalls = 0;
    if (!device) return false;

    Result level = device->TestCooperativeLevel();
    if (Failed(level)) {
        if (level == Result::DeviceNotReset) {
            Trace(0, "Failed to begin render. Try restore.");
            Restore();
            if (Failed(device->TestCooperativeLevel())) {
                Trace(0, "Failed to begin render after restore.");
                return false;
            }
        } else {
            Trace(0, "Failed to begin render for unknown reason.");
            return false;
        }
    }
    // The last frame stays for a scene renderer that draws over it.
    targetsKept = keepTargetsAsked && keptTargetsAllowed && device->BackBufferKept();
    // Both wishes hold for one frame only and must be made again for the next. They are dropped
    // after targetsKept has taken its value and even if BeginScene then fails.
    keepTargetsAsked = keptTargetsAllowed = false;
    if (!targetsKept) device->Clear(ClearFlags(), options.clearColour, 1.0f, 0);
    if (Failed(device->BeginScene())) return false;

    // Culling, depth writing and fill mode are written straight from the cache each frame. This
    // undoes direct writes, such as the stencil presets' CullMode, and brings the values back
    // after a reset, where setters like SetZWrite would see no change and stay silent.
    device->SetRenderState(RenderState::CullMode, options.cache.culling ? Cull::CCW : Cull::None);
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZWriteEnable, options.cache.zWrite);
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::SpecularEnable, 0);
    device->SetRenderState(RenderState::ShadeMode, Shade::Gouraud);
    device->SetRenderState(RenderState::FogEnable, 0);
    device->SetRenderState(RenderState::FillMode, options.cache.fillSolid ? Fill::Solid : Fill::Wireframe);
    return true;
}

// Draws the statistics inside the scene, so that text has to come before EndScene. The picture
// reaches the window only with Present.
bool VorelDXRenderer::EndFrame() {
    if (!device || Failed(device->TestCooperativeLevel())) {
        Trace(0, "Failed to end render");
        return false;
    }
    if (options.showStatistics && font != nullptr) {
        char line[96];
        // 125000 ms give 125 seconds, shown as 2:05.
        int seconds = options.totalMilliseconds / 1000;
        std::snprintf(line, sizeof line, "Time: %d:%02d  FPS: %d", seconds / 60, seconds % 60,
                      options.framesPerSecond);
        font->DrawText(5.0f, 5.0f, statisticsColour, line, 0, 1.0f);
        const float x = static_cast<float>(width - 100);
        const struct {
            const char* format;
            int value;
            float y;
        } lines[] = {
            {"Frame: %d", statistics.frameNumber, 5.0f},
            {"Tri: %d/fr", statistics.staticTriangles + statistics.dynamicTriangles, 20.0f},
            {"Vert: %d/fr", statistics.dynamicVertices + statistics.staticVertices, 35.0f},
            {"Dyn Tri: %d", statistics.dynamicTriangles, 50.0f},
            {"Sta Tri: %d", statistics.staticTriangles, 65.0f},
            {"Calls: %d", statistics.drawCalls, 80.0f},
        };
        // Each format must hold exactly one %d, because one int is passed for it.
        for (const auto& entry : lines) {
            std::snprintf(line, sizeof line, entry.format, entry.value);
            font->DrawText(x, entry.y, statisticsColour, line, 0, 1.0f);
        }
    }
    device->EndScene();
    return true;
}

void VorelDXRenderer::ShowPresentedFrame() {
    if (device) device->ShowPresented();
}

// The frame number rises on every call, while the frames used for the rate count only with a
// usable device. A failed present is traced, and a lost device is reset at once; the return value
// is still true, which says only that presenting was tried.
bool VorelDXRenderer::Present(bool later) {
    statistics.frameNumber += 1;
    if (!device || Failed(device->TestCooperativeLevel())) {
        Trace(0, "Failed to update window");
        return false;
    }
    options.framesCounted += 1;
    if (options.framesCounted % 50 == 0) {
        unsigned int now = TickCount();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x00000100 it gives 512.
        unsigned int elapsed = now - options.lastTick;
        // Fifty frames within one clock tick leave the rate as it was.
        if (elapsed != 0) options.framesPerSecond = static_cast<int>(50000u / elapsed);
        options.totalMilliseconds += static_cast<int>(elapsed);
        options.lastTick = now;
    }
    const bool screenshot = screenshotRequested;
    // Cleared before presenting, so one request gives one attempt even if the capture fails. A
    // request made while the device is unusable waits, since the method has returned before this
    // point.
    screenshotRequested = false;
    // The capture has to be announced before the present it belongs to; the picture is fetched
    // afterwards.
    if (screenshot) CaptureNextPresent(device);
    Result presented = later ? device->PresentLater() : device->Present();
    if (Failed(presented)) {
        Trace(0, "Failed to present");
        if (presented == Result::DeviceLost) ResetDevice();
    }
    if (screenshot) {
        int shotWidth = 0, shotHeight = 0;
        std::vector<uint32_t> pixels;
        if (TakePresentedPicture(device, shotWidth, shotHeight, pixels))
            SaveScreenshot(shotWidth, shotHeight, pixels);
        else
            TraceError("Screenshot not taken: the frame did not reach the screen.");
    }
    return true;
}

// Only the mode changes; the back buffer keeps its size. Asking for the mode already set succeeds
// without a reset.
bool VorelDXRenderer::SetFullScreen(bool on) {
    if (!device) return false;
    if ((fullScreen != 0) == on) return true;
    Trace(0, "= Switching to %s", on ? "Full Screen" : "Windowed");
    fullScreen = on ? 1 : 0;
    presentParameters.windowed = !on;
    presentParameters.fullScreenPresentationInterval = on ? PresentInterval::Immediate : PresentInterval::Default;
    // The whole restore path, as after a lost device: the reset drops the
    // default-pool objects, and they come back here.
    Restore();
    // Restore returns nothing, so the device itself is asked whether the switch worked.
    return device->TestCooperativeLevel() == Result::Ok;
}

// Resets with the stored parameters and then writes the default states, which a reset wipes. It
// releases nothing itself; Restore is the path that lets go of the buffers first.
bool VorelDXRenderer::ResetDevice() {
    Trace(0, "Begin reset D3D Device");
    // Counts attempts, so a failed reset is included.
    ++resets;
    if (Failed(device->Reset(presentParameters))) {
        Trace(0, "Failed to reset D3D Device");
        return false;
    }
    ApplyDeviceDefaults();
    Trace(0, "End reset D3D Device");
    return true;
}

// Release, reset and rebuild must stay in this order. If the reset fails, the buffers stay
// released and the method stops; BeginFrame calls it again while the device reports that it is not
// reset.
void VorelDXRenderer::Restore() {
    if (!device) return;
    Trace(0, "Begin restoring render surfaces");
    // A bound texture is held by the device, and one from CreateRenderTarget lives in the default
    // pool, so both stages are emptied before the reset.
    SetStageTexture(0, nullptr);
    SetStageTexture(1, nullptr);
    // The stream holds a reference to the last buffer drawn from; a reset
    // needs every default-pool buffer gone.
    device->SetStreamSource(0, nullptr, 0);
    if (font != nullptr) font->InvalidateDeviceObjects();
    VorelViewDXSolid::ReleaseBuffers();
    VorelViewDXTextured1::ReleaseBuffers();
    VorelViewDXStaticTextured1::ReleaseBuffers();
    if (!ResetDevice()) {
        Trace(0, "End restoring render surfaces - with errors.");
        return;
    }
    if (font != nullptr) font->RestoreDeviceObjects();
    VorelViewDXSolid::RestoreBuffers();
    VorelViewDXTextured1::RestoreBuffers();
    VorelViewDXStaticTextured1::RestoreBuffers();
    Trace(0, "End restoring render surfaces");
}

// Closes the scene in the middle of a frame, and StartScene opens it again; a frame must have an
// open scene when EndFrame is reached. Both return the device's result as an int, or Fail without
// a device.
int VorelDXRenderer::FinishScene() {
    if (!device) return static_cast<int>(Result::Fail);
    Result level = device->TestCooperativeLevel();
    if (Failed(level)) return static_cast<int>(level);
    return static_cast<int>(device->EndScene());
}

int VorelDXRenderer::StartScene() {
    if (!device) return static_cast<int>(Result::Fail);
    return static_cast<int>(device->BeginScene());
}

// Clears as BeginFrame does: the chosen colour, the farthest depth 1.0 and stencil 0, limited to
// the buffers enabled in options.
void VorelDXRenderer::ClearTargets() {
    if (device) device->Clear(ClearFlags(), options.clearColour, 1.0f, 0);
}

void VorelDXRenderer::DrawText(int x, int y, const char* text, uint32_t colour) {
    if (font != nullptr && text != nullptr)
        font->DrawText(static_cast<float>(x), static_cast<float>(y), colour, text, 0, 1.0f);
}

// ---------------------------------------------------------------- window

void VorelDXRenderer::OnResize() {
    if (window == nullptr) return;
    Rect rect;
    bool ok = fullScreen ? GetWindowRect(window, rect) : GetClientRect(window, rect);
    if (ok) {
        width = rect.Width();
        height = rect.Height();
    }
    if (device) ResetTransforms();
}

// The origin is the client area's top left corner on the screen, found by converting (0, 0). Full
// screen keeps the origin it has.
void VorelDXRenderer::UpdateWindowOrigin() {
    if (fullScreen) return;
    int x = 0;
    int y = 0;
    if (ClientToScreen(window, x, y)) {
        windowOriginX = x;
        windowOriginY = y;
    }
}

// Sends the view matrix as it is at this moment, so a camera that moves must be set again to show
// it. Null forgets the camera but leaves the device's view alone.
void VorelDXRenderer::SetCamera(Camera* newCamera) {
    camera = newCamera;
    if (device && camera != nullptr) device->SetTransform(TransformType::View, camera->View().Data());
}

// The camera stays remembered; only the device's view becomes identity.
void VorelDXRenderer::ResetView() {
    if (device) device->SetTransform(TransformType::View, Matrix4::Identity().Data());
}

// ---------------------------------------------------------------- transforms

void VorelDXRenderer::SetProjectionMatrix(Matrix4 m) {
    if (device) device->SetTransform(TransformType::Projection, m.Data());
}

Matrix4 VorelDXRenderer::GetProjectionMatrix() {
    Matrix4 m;
    if (device) device->GetTransform(TransformType::Projection, m.Data());
    return m;
}

// A changed bias sends a whole new perspective matrix and so overrides one given by
// SetProjectionMatrix. Without a device the value is kept for SetPerspective.
void VorelDXRenderer::SetDepthBias(int bias) {
    if (bias == options.cache.depthBias) return;
    options.cache.depthBias = bias;
    if (device) device->SetTransform(TransformType::Projection, PerspectiveMatrix(bias).Data());
}

// Switching off gives identity, so positions are then taken as clip space. Switching on uses the
// current depth bias again.
void VorelDXRenderer::SetPerspective(bool on) {
    if (!device) return;
    Matrix4 m = on ? PerspectiveMatrix(options.cache.depthBias) : Matrix4::Identity();
    device->SetTransform(TransformType::Projection, m.Data());
}

// ---------------------------------------------------------------- switches

void VorelDXRenderer::DisableCulling() {
    options.cache.culling = 0;
    if (device) device->SetRenderState(RenderState::CullMode, Cull::None);
}

void VorelDXRenderer::EnableCulling() {
    options.cache.culling = 1;
    if (device) device->SetRenderState(RenderState::CullMode, Cull::CCW);
}

// Not cached: BeginFrame turns the depth test on again, so switching it off lasts for the current
// frame at most.
void VorelDXRenderer::SetDepthTest(bool on) {
    if (device) device->SetRenderState(RenderState::ZEnable, on ? 1 : 0);
}

void VorelDXRenderer::SetFillSolid(bool on) {
    options.cache.fillSolid = on ? 1 : 0;
    if (device) device->SetRenderState(RenderState::FillMode, on ? Fill::Solid : Fill::Wireframe);
}

// Skips equal values, so the device's ZWriteEnable must not be changed behind the cache's back.
// BeginFrame repeats the cached value.
void VorelDXRenderer::SetZWrite(bool on) {
    uint8_t value = on ? 1 : 0;
    if (value == options.cache.zWrite) return;
    options.cache.zWrite = value;
    if (device) device->SetRenderState(RenderState::ZWriteEnable, value);
}

void VorelDXRenderer::SetBlend(bool enable, BlendFactor src, BlendFactor dest) {
    // While blending is off the factors do not matter, so switching it off again returns whatever
    // factors come with it.
    if (!enable && !options.cache.blendEnabled) return;
    // Any difference in the three values sends all three. After a disable with Zero and Zero, the
    // next enable differs at least in the first one and so restores its own factors.
    if ((enable ? 1 : 0) == options.cache.blendEnabled && static_cast<int>(src) == options.cache.blendSource &&
        static_cast<int>(dest) == options.cache.blendDest)
        return;
    options.cache.blendEnabled = enable ? 1 : 0;
    options.cache.blendSource = static_cast<int>(src);
    options.cache.blendDest = static_cast<int>(dest);
    if (!device) return;
    device->SetRenderState(RenderState::AlphaBlendEnable, enable ? 1 : 0);
    device->SetRenderState(RenderState::SrcBlend, MapBlend(src));
    device->SetRenderState(RenderState::DestBlend, MapBlend(dest));
}

// Argument 1 is always the vertex colour; argument 2 is the texture on stage 0 and the previous
// stage's result on later ones. SelectArg1 on stage 0 therefore shows the plain vertex colour and
// SelectArg2 the plain texture, which the shadow presets rely on. Stages out of range are ignored.
void VorelDXRenderer::SetStageColorOp(int stage, TextureOp op) {
    if (stage < 0 || stage >= kRenderStageCount) return;
    if (static_cast<int>(op) == options.cache.colourOpCache[stage]) return;
    options.cache.colourOpCache[stage] = static_cast<int>(op);
    if (!device) return;
    uint32_t s = static_cast<uint32_t>(stage);
    device->SetTextureStageState(s, StageState::ColorArg1, StageArg::Diffuse);
    device->SetTextureStageState(s, StageState::ColorArg2,
                                 stage > 0 ? StageArg::Current : StageArg::Texture);
    device->SetTextureStageState(s, StageState::ColorOp, MapTextureOp(op));
}

// Uses the same arguments as SetStageColorOp but a separate cache, so colour and alpha of a stage
// can change independently.
void VorelDXRenderer::SetStageAlphaOp(int stage, TextureOp op) {
    if (stage < 0 || stage >= kRenderStageCount) return;
    if (static_cast<int>(op) == options.cache.alphaOpCache[stage]) return;
    options.cache.alphaOpCache[stage] = static_cast<int>(op);
    if (!device) return;
    uint32_t s = static_cast<uint32_t>(stage);
    device->SetTextureStageState(s, StageState::AlphaArg2,
                                 stage > 0 ? StageArg::Current : StageArg::Texture);
    device->SetTextureStageState(s, StageState::AlphaArg1, StageArg::Diffuse);
    device->SetTextureStageState(s, StageState::AlphaOp, MapTextureOp(op));
}

// Compares Texture pointers, not their images. A texture whose image is released or replaced while
// bound must be unbound with null first, or a later call with the same pointer is skipped and the
// new image never reaches the device. A texture without image binds nothing.
void VorelDXRenderer::SetStageTexture(int stage, Texture* texture) {
    if (stage < 0 || stage >= kRenderStageCount) return;
    if (texture == stageTextures[stage]) return;
    stageTextures[stage] = texture;
    if (device)
        device->SetTexture(static_cast<uint32_t>(stage),
                           texture != nullptr ? texture->GetD3DTexture() : nullptr);
}

// The cached value is also what ApplyDeviceDefaults writes, so the choice returns after a reset.
void VorelDXRenderer::SetMipFilter(int stage, bool on) {
    if (stage < 0 || stage >= kRenderStageCount) return;
    uint8_t value = on ? 1 : 0;
    if (value == options.cache.mipFilter[stage]) return;
    options.cache.mipFilter[stage] = value;
    if (device)
        device->SetTextureStageState(static_cast<uint32_t>(stage), StageState::MipFilter,
                                     on ? TexFilter::Linear : TexFilter::None);
}

// Changes stage 0 only. Linear is written first and anisotropic over it, so the second pair counts
// where the device takes it.
void VorelDXRenderer::SetTextureFiltering(bool on) {
    uint8_t value = on ? 1 : 0;
    if (value == options.cache.filtering) return;
    options.cache.filtering = value;
    if (!device) return;
    if (on) {
        device->SetTextureStageState(0, StageState::MagFilter, TexFilter::Linear);
        device->SetTextureStageState(0, StageState::MinFilter, TexFilter::Linear);
        device->SetTextureStageState(0, StageState::MagFilter, TexFilter::Anisotropic);
        device->SetTextureStageState(0, StageState::MinFilter, TexFilter::Anisotropic);
    } else {
        device->SetTextureStageState(0, StageState::MagFilter, TexFilter::Point);
        device->SetTextureStageState(0, StageState::MinFilter, TexFilter::Point);
    }
}

// ---------------------------------------------------------------- stencil presets

void VorelDXRenderer::SetStencilBlock() {
    if (!stencilAvailable || !device) return;
    device->SetRenderState(RenderState::StencilEnable, 1);
    device->SetRenderState(RenderState::StencilRef, 0);
    device->SetRenderState(RenderState::StencilMask, 0xFFFFFFFFu);
    device->SetRenderState(RenderState::StencilWriteMask, 0xFFFFFFFFu);
}

// First step of the shadow sequence: draw the volume's front faces after this, its back faces
// after SetShadowVolumeBackFaces, then the light after SetStencilLitPass, and finish with
// EndStencilShadows. Depth must already hold the scene, and the stencil must be 0. Each front face
// hidden behind the scene adds 1.
void VorelDXRenderer::SetShadowVolumeFrontFaces() {
    if (!device) return;
    // Setting true and then false changes the cache in the second call at the latest, so the
    // disabling write is sure to reach the device even if the cache already said false.
    SetZWrite(true);
    SetZWrite(false);
    device->SetRenderState(RenderState::ZFunc, Cmp::Less);
    SetStageColorOp(0, TextureOp::SelectArg1);
    device->SetRenderState(RenderState::CullMode, Cull::CCW);
    // Source times zero plus target times one leaves the colours as they are, so the volume
    // changes only the stencil.
    SetBlend(true, BlendFactor::Zero, BlendFactor::One);
    // Without a stencil buffer the depth, culling and blend states above still apply, so the
    // volume stays invisible all the same.
    if (!stencilAvailable) return;
    SetStencilBlock();
    device->SetRenderState(RenderState::StencilFunc, Cmp::Always);
    device->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    device->SetRenderState(RenderState::StencilFail, StencilOp::Keep);
    device->SetRenderState(RenderState::StencilZFail, StencilOp::Incr);
}

// Same states as for the front faces, but the opposite faces are drawn and hidden ones subtract 1.
// Where a volume lies wholly behind the scene, its front face counts 0 to 1 and its back face 1 to
// 0, so the pixel stays lit. Drawing the front faces first keeps this count from going below 0.
void VorelDXRenderer::SetShadowVolumeBackFaces() {
    if (!device) return;
    SetZWrite(false);
    device->SetRenderState(RenderState::ZFunc, Cmp::Less);
    SetStageColorOp(0, TextureOp::SelectArg1);
    device->SetRenderState(RenderState::CullMode, Cull::CW);
    SetBlend(true, BlendFactor::Zero, BlendFactor::One);
    if (!stencilAvailable) return;
    SetStencilBlock();
    device->SetRenderState(RenderState::StencilFunc, Cmp::Always);
    device->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    device->SetRenderState(RenderState::StencilFail, StencilOp::Keep);
    device->SetRenderState(RenderState::StencilZFail, StencilOp::Decr);
}

// Adds light where the count came back to 0. Blending One and One sums, so a channel at 40 with
// 100 added becomes 140. LessEqual lets the scene's geometry pass when drawn again at the depth it
// already has; Less would reject it.
void VorelDXRenderer::SetStencilLitPass() {
    if (!device) return;
    SetZWrite(true);
    SetStageColorOp(0, TextureOp::SelectArg2);
    device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
    device->SetRenderState(RenderState::CullMode, Cull::CCW);
    SetBlend(true, BlendFactor::One, BlendFactor::One);
    if (!stencilAvailable) return;
    SetStencilBlock();
    device->SetRenderState(RenderState::StencilZFail, StencilOp::Keep);
    device->SetRenderState(RenderState::StencilFunc, Cmp::Equal);
    device->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
    device->SetRenderState(RenderState::StencilFail, StencilOp::Keep);
}

// Puts back depth writing, LessEqual, culling and no blending. Stage 0 keeps the colour operation
// of the last preset, so the next drawing has to choose its own. Clear the stencil when another
// light follows, because its volumes must count from 0.
void VorelDXRenderer::EndStencilShadows(bool clearStencil) {
    if (!device) return;
    SetZWrite(true);
    device->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
    device->SetRenderState(RenderState::CullMode, Cull::CCW);
    if (stencilAvailable) device->SetRenderState(RenderState::StencilEnable, 0);
    SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    if (stencilAvailable && clearStencil) device->Clear(ClearFlag::Stencil, 0, 1.0f, 0);
}

// Lets each pixel be drawn once: the first face meets 0, passes and makes it 1; a second face over
// it meets 1, fails and is not drawn. Overlapping transparent faces thus do not add up. The
// stencil must be 0 beforehand, and the masks stay as set earlier.
void VorelDXRenderer::SetStencilDrawOnce() {
    if (!device || !stencilAvailable) return;
    device->SetRenderState(RenderState::StencilEnable, 1);
    device->SetRenderState(RenderState::StencilRef, 0);
    device->SetRenderState(RenderState::StencilZFail, StencilOp::Keep);
    device->SetRenderState(RenderState::StencilFunc, Cmp::Equal);
    device->SetRenderState(RenderState::StencilPass, StencilOp::Incr);
    device->SetRenderState(RenderState::StencilFail, StencilOp::Incr);
}

// ---------------------------------------------------------------- render targets

Texture* VorelDXRenderer::CreateRenderTarget() {
    if (!device) return nullptr;
    if (Failed(direct3D->CheckDeviceFormat(0, DeviceType::Hal, Format::X8R8G8B8, Usage::RenderTarget,
                                           ResourceType::Texture, Format::X8R8G8B8)))
        return nullptr;
    DeviceTexture* target = nullptr;
    if (Failed(device->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                     Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &target)) ||
        target == nullptr) {
        Trace(0, "VorelDXRenderer: Failed to create render target.");
        return nullptr;
    }
    Texture* wrapper = new Texture(target);
    Trace(0, "VorelDXRenderer: Created one render target.");
    return wrapper;
}

// Wraps the surface now drawn to, so that a caller can keep it and hand it to SetRenderTarget
// later. Each call makes a new wrapper, which is the caller's to delete.
Texture* VorelDXRenderer::GetRenderTarget() {
    if (!device) return nullptr;
    DeviceSurface* surface = nullptr;
    if (Failed(device->GetRenderTarget(&surface)) || surface == nullptr) return nullptr;
    return new Texture(surface);
}

// Accepts both kinds of wrapper: one from GetRenderTarget brings its surface, one from
// CreateRenderTarget a texture whose level 0 is used.
bool VorelDXRenderer::SetRenderTarget(Texture* texture) {
    if (!device || texture == nullptr) return false;
    DeviceSurface* depthStencil = nullptr;
    // The present depth buffer is passed along with the new target, since passing null would
    // detach it and drawing would go on without depth.
    device->GetDepthStencilSurface(&depthStencil);
    DeviceSurface* target = texture->GetSurface();
    DeviceSurface* level = nullptr;
    if (target == nullptr && texture->GetD3DTexture() != nullptr &&
        Succeeded(texture->GetD3DTexture()->GetSurfaceLevel(0, &level)))
        target = level;
    Result result = device->SetRenderTarget(target, depthStencil);
    // Getting the level and the depth surface each added a reference. They are given back after
    // the switch, on success and failure alike, or the surfaces would never be freed.
    if (level != nullptr) level->Release();
    if (depthStencil != nullptr) depthStencil->Release();
    if (Failed(result)) {
        // Traces only the low 16 bits, the code part of the result: 0x88760868 would show as 2152.
        Trace(0, "VorelDXRenderer: Failed to set render target (%d).",
              static_cast<int>(static_cast<uint32_t>(result) & 0xFFFF));
        return false;
    }
    return true;
}
