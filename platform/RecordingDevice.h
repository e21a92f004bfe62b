// RecordingDevice: a complete GraphicsDevice that draws nothing, for tests.
//
// Contract:
// - Behaves as GraphicsDevice.h says: states read back, state blocks work,
//   vertex buffers and texture levels are real memory (locks return
//   writable bytes that a later lock reads back), pools behave on Reset.
// - Every call is appended to Calls() in order, with its arguments and its
//   result. A call made while a state block is recorded has inStateBlock set
//   (it did not change the device). A draw keeps a copy of the vertex bytes
//   it read and of the render / stage 0-1 states and textures it ran with.
// - SetKeepCalls(false): calls are no longer kept (Calls() stays empty and
//   the counts read 0) and draws copy nothing, so a long run that is not
//   looked at call by call makes nothing on the heap for the record; every
//   call still behaves, and fails when injected, as with calls kept.
// - Shader programs are offered only when SetCaps gives a shaderVersion
//   (the default caps give 0, as a device without them); a program draw
//   records the program, every stage's texture, the streams and constants.
// - Failure injection: FailNext(kind) makes the next call(s) of that kind
//   return the given result without doing anything (they are still
//   recorded); FailAlways until ClearFailures().
// - Device loss: LoseDevice() -> TestCooperativeLevel returns DeviceLost
//   (Reset fails with DeviceLost); RegainDevice() -> DeviceNotReset; a
//   successful Reset -> Ok, with the defaults re-applied, default-pool
//   objects still alive made lost (contents dropped, locks fail with
//   DeviceLost; a vertex buffer's bytes read as zeroes, so a draw from it
//   still records them), managed objects untouched.
// - SetStrictReset(true): Reset fails with InvalidCall while default-pool
//   objects are alive, as a strict driver does.
// - RecordingSystem is the matching "Direct3D object": it answers format
//   checks from its lists (SetStencilAvailable(false) drops D24S8), can be
//   given queued answers for CheckDepthStencilMatch, creates
//   RecordingDevices and keeps a reference to each until it is released.
// - UseRecordingSystem(system) makes CreateGraphicsSystem() hand out that
//   system (with a new reference) until UseRecordingSystem(nullptr).
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/StatefulDevice.h"

namespace platform {

enum class DeviceCallKind {
    // device
    TestCooperativeLevel,
    Reset,
    BeginScene,
    EndScene,
    Clear,
    Present,
    SetRenderState,
    GetRenderState,
    SetTextureStageState,
    GetTextureStageState,
    SetTransform,
    GetTransform,
    SetViewport,
    SetScissorRect,
    SetTexture,
    BeginStateBlock,
    EndStateBlock,
    CaptureStateBlock,
    ApplyStateBlock,
    DeleteStateBlock,
    CreateVertexBuffer,
    LockVertexBuffer,
    UnlockVertexBuffer,
    SetStreamSource,
    SetVertexShader,
    DrawPrimitive,
    CreateTexture,
    LockTexture,
    UnlockTexture,
    GetRenderTarget,
    GetDepthStencilSurface,
    SetRenderTarget,
    GetDeviceCaps,
    CreateShaderProgram,
    DeleteShaderProgram,
    SetShaderProgram,
    SetShaderConstants,
    SetStreamSourceAt,
    CopyBackBufferToTexture,
    CopyBackBufferRectToTexture,
    DrawIndexedPrimitive,
    Flush,
    // system
    GetAdapterDisplayMode,
    CheckDepthStencilMatch,
    CheckDeviceFormat,
    GetSystemCaps,
    CreateDevice,
};

struct DeviceCall {
    DeviceCallKind kind = DeviceCallKind::TestCooperativeLevel;
    Result result = Result::Ok;
    // Texture stage, stream number or texture level.
    uint32_t stage = 0;
    // RenderState / StageState / TransformType / PrimitiveType / clear flags /
    // lock flags / usage, as a number.
    uint32_t state = 0;
    // Value set; clear colour; first vertex of a draw; state-block handle;
    // lock offset; buffer or texture width; depth format checked.
    uint32_t value = 0;
    // Primitives drawn; lock size; stencil value of a clear; texture height.
    uint32_t count = 0;
    float z = 0.0f;  // depth of a clear
    // SetScissorRect and CopyBackBufferRectToTexture: the rectangle; Clear:
    // the scissor rectangle it was limited to (the test on), else empty.
    SurfaceRect rect;
    const void* object = nullptr;  // texture, buffer or surface involved
    bool inStateBlock = false;
    bool inScene = false;
    std::array<float, 16> matrix{};  // SetTransform
    // Draws only:
    uint32_t fvf = 0;
    uint32_t stride = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;  // indexed draws: the indices drawn
    std::array<const void*, kMaxTextureStages> textures{};  // every stage
    uint32_t program = 0;  // draws: the shader program (0: fixed stages); CreateShaderProgram: the handle
    struct States {
        std::array<uint32_t, kRenderStateCount> render{};
        SurfaceRect scissor;
        std::array<std::array<uint32_t, kStageStateCount>, 2> stage{};
        // Program draws: the streams and constants they ran with.
        std::array<StatefulDevice::Stream, kMaxStreams> streams{};
        std::array<float, kMaxShaderConstants * 4> constants{};
    };
    std::shared_ptr<const States> statesAtDraw;  // kept apart: most calls are not draws

    uint32_t RenderStateAtDraw(RenderState s) const {
        return statesAtDraw ? statesAtDraw->render[static_cast<uint32_t>(s)] : 0;
    }
    // stage 0 or 1
    uint32_t StageStateAtDraw(uint32_t stage, StageState s) const {
        return statesAtDraw && stage < 2 ? statesAtDraw->stage[stage][static_cast<uint32_t>(s)] : 0;
    }
};

// Failure injection and call recording shared by the device and the system.
class CallLog {
public:
    const std::vector<DeviceCall>& Calls() const { return calls; }
    void ClearCalls() { calls.clear(); }
    // Whether calls are appended to Calls() (they are, unless told otherwise).
    void SetKeepCalls(bool keep) { keepCalls = keep; }
    bool KeepsCalls() const { return keepCalls; }
    std::vector<DeviceCall> CallsOf(DeviceCallKind kind) const;
    size_t Count(DeviceCallKind kind) const;
    // SetRenderState calls of state (outside state blocks), optionally only those with value.
    size_t CountRenderStateSets(RenderState state) const;
    size_t CountRenderStateSets(RenderState state, uint32_t value) const;

    void FailNext(DeviceCallKind kind, Result result = Result::Fail, int times = 1);
    void FailAlways(DeviceCallKind kind, Result result = Result::Fail);
    void ClearFailures() { failures.clear(); }

protected:
    // The injected failure for this call, or Ok (and uses one up).
    Result Injected(DeviceCallKind kind);
    // The call as kept; with calls not kept, a scratch record that the next
    // call overwrites (the caller still fills it in).
    DeviceCall& Record(DeviceCall call);

private:
    struct Failure {
        Result result;
        int timesLeft;  // -1: always
    };
    std::vector<DeviceCall> calls;
    std::map<DeviceCallKind, Failure> failures;
    bool keepCalls = true;
    DeviceCall scratch;
};

class RecordingDevice : public StatefulDevice, public CallLog {
public:
    // A device as CreateDevice makes it; a zero back-buffer size becomes 640 x 480.
    explicit RecordingDevice(const PresentParameters& parameters = DefaultParameters());

    static PresentParameters DefaultParameters();

    Result TestCooperativeLevel() override;
    Result Reset(PresentParameters& parameters) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
    Result Present() override;
    void Flush() override;

    Result SetRenderState(RenderState state, uint32_t value) override;
    Result GetRenderState(RenderState state, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) override;
    Result SetTransform(TransformType type, const float* matrix16) override;
    Result GetTransform(TransformType type, float* matrix16) override;
    Result SetViewport(const Viewport& viewport) override;
    Result SetScissorRect(const SurfaceRect& rect) override;
    Result SetTexture(uint32_t stage, DeviceTexture* texture) override;

    Result BeginStateBlock() override;
    Result EndStateBlock(StateBlockHandle* handle) override;
    Result CaptureStateBlock(StateBlockHandle handle) override;
    Result ApplyStateBlock(StateBlockHandle handle) override;
    Result DeleteStateBlock(StateBlockHandle handle) override;

    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBuffer** out) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override;
    Result SetVertexShader(uint32_t fvf) override;
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    // Recorded like a program's DrawPrimitive, kind DrawIndexedPrimitive,
    // value the first index, with the indices drawn.
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t firstIndex, uint32_t primitiveCount) override;

    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         DeviceTexture** out) override;
    Result GetRenderTarget(DeviceSurface** out) override;
    Result GetDepthStencilSurface(DeviceSurface** out) override;
    Result SetRenderTarget(DeviceSurface* target, DeviceSurface* depthStencil) override;
    Result GetDeviceCaps(DeviceCaps* caps) override;

    Result CreateShaderProgram(const ShaderInput* inputs, uint32_t inputCount, const char* vertexText,
                               const char* fragmentText, ShaderHandle* out) override;
    Result DeleteShaderProgram(ShaderHandle handle) override;
    Result SetShaderProgram(ShaderHandle handle) override;
    Result SetShaderConstants(uint32_t first, const float* values, uint32_t count) override;
    Result SetStreamSourceAt(uint32_t stream, VertexBuffer* buffer, uint32_t stride, uint32_t offset) override;
    Result CopyBackBufferToTexture(DeviceTexture* texture) override;
    Result CopyBackBufferRectToTexture(DeviceTexture* texture, const SurfaceRect& rect) override;

    // Simulation controls.
    void LoseDevice() { cooperative = Result::DeviceLost; }
    void RegainDevice() { cooperative = Result::DeviceNotReset; }
    void SetStrictReset(bool strict) { strictReset = strict; }
    void SetCaps(const DeviceCaps& caps) { deviceCaps = caps; }
    // Whether presents keep the back buffer: BackBufferKept() is then true
    // from a present until the next reset or loss (default false).
    void SetPresentsKeepBackBuffer(bool keeps) { keepsBackBuffer = keeps; }
    bool BackBufferKept() const override { return kept && cooperative == Result::Ok; }

    // Observations.
    const PresentParameters& Parameters() const { return parameters; }
    bool InScene() const { return inScene; }
    bool HasStencil() const;
    bool HasDepth() const { return parameters.enableAutoDepthStencil; }
    size_t LiveObjects() const { return ResourceCount(); }
    size_t LiveDefaultPoolObjects() const { return LiveDefaultPoolCount(); }
    uint32_t ResetCount() const { return resets; }
    uint32_t PresentCount() const { return presents; }
    uint32_t BackBufferWidth() const { return parameters.backBufferWidth; }
    uint32_t BackBufferHeight() const { return parameters.backBufferHeight; }
    const DeviceSurface* CurrentRenderTarget() const { return renderTarget; }

    // Internal: the device's buffers and textures record their locks.
    using CallLog::Injected;
    using CallLog::Record;

protected:
    ~RecordingDevice() override;
    Buffer* NewBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) override;
    // Programs are offered when the caps give a shader version (the
    // default caps give none); their text is not compiled.
    bool OffersShaders() const override { return deviceCaps.shaderVersion != 0; }

private:
    DeviceCall& RecordState(DeviceCallKind kind, Result result);
    void AdoptParameters(const PresentParameters& p);

    PresentParameters parameters;
    DeviceCaps deviceCaps;
    Result cooperative = Result::Ok;
    bool strictReset = false;
    bool keepsBackBuffer = false;
    bool kept = false;
    bool inScene = false;
    uint32_t resets = 0;
    uint32_t presents = 0;
    DeviceSurface* backBuffer = nullptr;
    DeviceSurface* depthBuffer = nullptr;
    DeviceSurface* renderTarget = nullptr;  // referenced
    DeviceSurface* depthTarget = nullptr;   // referenced
};

class RecordingSystem : public GraphicsSystem, public CallLog {
public:
    RecordingSystem();

    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
    Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                  Format depthFormat) override;
    Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                             ResourceType resource, Format checkFormat) override;
    Result GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) override;
    Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle window, uint32_t behaviourFlags,
                        PresentParameters& parameters, GraphicsDevice** out) override;

    void SetDisplayMode(const DisplayMode& mode) { displayMode = mode; }
    // The client size a windowed device (zero back-buffer size) gets.
    void SetClientSize(uint32_t width, uint32_t height) {
        clientWidth = width;
        clientHeight = height;
    }
    void SetStencilAvailable(bool available);
    void SetDepthFormats(std::vector<Format> formats) { depthFormats = std::move(formats); }
    // The next CheckDepthStencilMatch calls answer these, in order, whatever the formats.
    void QueueDepthStencilResult(Result result) { depthStencilAnswers.push_back(result); }
    void SetRenderTargetTextures(bool supported) { renderTargetTextures = supported; }
    void SetCaps(const DeviceCaps& caps) { caps_ = caps; }

    // The last device created (the system holds a reference until it is released).
    RecordingDevice* LastDevice() const { return devices.empty() ? nullptr : devices.back(); }

protected:
    ~RecordingSystem() override;

private:
    DisplayMode displayMode;
    uint32_t clientWidth = 640;
    uint32_t clientHeight = 480;
    std::vector<Format> depthFormats;
    std::deque<Result> depthStencilAnswers;
    bool renderTargetTextures = true;
    DeviceCaps caps_;
    std::vector<RecordingDevice*> devices;
};

// Capabilities a RecordingDevice reports unless told otherwise.
DeviceCaps DefaultRecordingCaps();

void UseRecordingSystem(RecordingSystem* system);

}  // namespace platform
