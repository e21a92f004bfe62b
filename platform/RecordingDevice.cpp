/*
 * Implements a graphics device and the system that creates it so that calls are logged and can be
 * made to fail on demand. The usual call first asks Injected() for a planned failure, then runs
 * its own checks or the StatefulDevice version, then records the result with its arguments, and
 * only then changes what depends on success. Buffers and textures find their way back to the same
 * log through their owning device. RecordingSystem keeps a reference to each device it creates,
 * and UseRecordingSystem() makes one system the answer of the graphics factory.
 */
#include "platform/RecordingDevice.h"

#include <algorithm>
#include <cstring>

namespace platform {

// ---------------------------------------------------------------- CallLog

std::vector<DeviceCall> CallLog::CallsOf(DeviceCallKind kind) const {
    // Returns copies in call order, so the result is unaffected by calls logged later. The state
    // snapshot of a draw is held by shared pointer and is not duplicated.
    std::vector<DeviceCall> out;
    for (const DeviceCall& c : calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

size_t CallLog::Count(DeviceCallKind kind) const {
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [kind](const DeviceCall& c) { return c.kind == kind; }));
}

// Sets made while a state block is being recorded are left out. The result is not looked at, so
// refused sets count as well.
size_t CallLog::CountRenderStateSets(RenderState state) const {
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [state](const DeviceCall& c) {
        return c.kind == DeviceCallKind::SetRenderState && !c.inStateBlock &&
               c.state == static_cast<uint32_t>(state);
    }));
}

// Setting the same value twice counts twice; nothing is compared with the state before.
size_t CallLog::CountRenderStateSets(RenderState state, uint32_t value) const {
    return static_cast<size_t>(std::count_if(calls.begin(), calls.end(), [state, value](const DeviceCall& c) {
        return c.kind == DeviceCallKind::SetRenderState && !c.inStateBlock &&
               c.state == static_cast<uint32_t>(state) && c.value == value;
    }));
}

// Replaces an earlier plan for the same kind; plans do not add up.
void CallLog::FailNext(DeviceCallKind kind, Result result, int times) { failures[kind] = Failure{result, times}; }

// A count of -1 fails the timesLeft > 0 test in Injected(), so the plan is never used up and lasts
// until another one replaces it.
void CallLog::FailAlways(DeviceCallKind kind, Result result) { failures[kind] = Failure{result, -1}; }

// Asking uses up one planned failure, so a method must ask once per call. With times = 2 the first
// call leaves 1, the second reaches 0 and erases the plan, and the third gets Ok.
Result CallLog::Injected(DeviceCallKind kind) {
    auto it = failures.find(kind);
    if (it == failures.end()) return Result::Ok;
    // Copied first, because the erase below invalidates the iterator.
    Result r = it->second.result;
    if (it->second.timesLeft > 0 && --it->second.timesLeft == 0) failures.erase(it);
    return r;
}

// Returns the stored entry so that the caller can fill in the fields of its own call. Finish with
// the reference before anything else is recorded.
DeviceCall& CallLog::Record(DeviceCall call) {
    // With keeping off, one scratch entry is reused: callers can still write their fields, but the
    // log does not grow and the next call overwrites them.
    if (!keepCalls) {
        scratch = std::move(call);
        return scratch;
    }
    calls.push_back(std::move(call));
    return calls.back();
}

// ------------------------------------------------------------- resources

namespace {

// The cast relies on these buffers and textures being created by a RecordingDevice with itself as
// owner. A null owner stays null.
RecordingDevice* Recorder(const StatefulDevice::Resource& resource) {
    return static_cast<RecordingDevice*>(resource.Owner());
}

// Records a call on a buffer or texture; nothing once its device is gone.
void RecordObjectCall(RecordingDevice* device, DeviceCallKind kind, Result result, const void* object,
                      uint32_t stage = 0, uint32_t state = 0, uint32_t value = 0, uint32_t count = 0) {
    if (!device) return;
    DeviceCall c;
    c.kind = kind;
    c.result = result;
    c.object = object;
    c.stage = stage;
    c.state = state;
    c.value = value;
    c.count = count;
    device->Record(std::move(c));
}

// A vertex buffer that logs its locks and unlocks in the device that made it, while the base class
// manages the bytes.
class RecordingVertexBuffer final : public StatefulDevice::Buffer {
public:
    using Buffer::Buffer;

    // An injected failure never reaches the base class, so the buffer is not locked and the
    // caller's pointer is set to null. Once the device is gone nothing can be injected or logged,
    // but the lock itself still works.
    Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override {
        RecordingDevice* device = Recorder(*this);
        Result r = device ? device->Injected(DeviceCallKind::LockVertexBuffer) : Result::Ok;
        if (Succeeded(r)) r = Buffer::Lock(offset, size, data, flags);
        else if (data) *data = nullptr;
        // Flags go into state, the offset into value and the size into count. The cast to
        // VertexBuffer gives the same address that SetStreamSource() logs, so entries can be
        // matched by object.
        RecordObjectCall(device, DeviceCallKind::LockVertexBuffer, r, static_cast<const VertexBuffer*>(this), 0,
                         flags, offset, size);
        return r;
    }

    // Unlocking has no planned failures; the base class's own result is logged.
    Result Unlock() override {
        Result r = Buffer::Unlock();
        RecordObjectCall(Recorder(*this), DeviceCallKind::UnlockVertexBuffer, r,
                         static_cast<const VertexBuffer*>(this));
        return r;
    }

protected:
    // The memory stays, zeroed: a draw from the buffer still records bytes.
    void DropContents() override { std::fill(bytes.begin(), bytes.end(), 0); }
};

// The texture counterpart of RecordingVertexBuffer, with the mip level logged as the stage.
class RecordingTexture final : public StatefulDevice::Texture {
public:
    using Texture::Texture;

    // Works like the buffer's Lock(): an injected failure leaves the texture unlocked and clears
    // the output. The level and flags are logged, the rectangle is not.
    Result LockRect(uint32_t level, LockedRect& out, const SurfaceRect* rect, uint32_t flags) override {
        RecordingDevice* device = Recorder(*this);
        Result r = device ? device->Injected(DeviceCallKind::LockTexture) : Result::Ok;
        if (Succeeded(r)) r = Texture::LockRect(level, out, rect, flags);
        else out = LockedRect{};
        RecordObjectCall(device, DeviceCallKind::LockTexture, r, static_cast<const DeviceTexture*>(this), level, flags);
        return r;
    }

    Result UnlockRect(uint32_t level) override {
        Result r = Texture::UnlockRect(level);
        RecordObjectCall(Recorder(*this), DeviceCallKind::UnlockTexture, r, static_cast<const DeviceTexture*>(this),
                         level);
        return r;
    }
};

// Holds a counted reference of its own, taken and dropped by UseRecordingSystem().
RecordingSystem* usedSystem = nullptr;

// The factory function. The added reference belongs to the caller, so its Release() does not use
// up the one held by usedSystem.
GraphicsSystem* HandOutUsedSystem(uint32_t) {
    if (!usedSystem) return nullptr;
    usedSystem->AddRef();
    return usedSystem;
}

}  // namespace

// --------------------------------------------------------------- device

PresentParameters RecordingDevice::DefaultParameters() {
    PresentParameters p;
    p.backBufferWidth = 640;
    p.backBufferHeight = 480;
    p.backBufferFormat = Format::X8R8G8B8;
    p.windowed = true;
    // D24S8 carries stencil bits, so HasStencil() is true and a stencil Clear() is accepted. It is
    // also among the depth formats a new RecordingSystem offers.
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = Format::D24S8;
    return p;
}

// Starting limits for both the device and the system. They are enforced: CreateTexture() refuses
// sides above the maximum texture size, and the draw calls refuse more than maxPrimitiveCount
// primitives.
DeviceCaps DefaultRecordingCaps() {
    DeviceCaps caps;
    caps.deviceType = DeviceType::Hal;
    caps.textureCaps = TextureCap::Perspective | TextureCap::Pow2 | TextureCap::Alpha |
                       TextureCap::NonPow2Conditional | TextureCap::MipMap;
    caps.stencilCaps = 0xFF;
    caps.maxTextureWidth = 2048;
    caps.maxTextureHeight = 2048;
    caps.maxTextureBlendStages = kMaxTextureStages;
    caps.maxSimultaneousTextures = 4;
    caps.maxPrimitiveCount = 0xFFFFF;
    caps.maxStreams = 1;
    return caps;
}

RecordingDevice::RecordingDevice(const PresentParameters& p) : deviceCaps(DefaultRecordingCaps()) {
    AdoptParameters(p);
}

// Each of the four pointers holds its own reference, even where renderTarget and backBuffer are
// the same surface, so each is released separately.
RecordingDevice::~RecordingDevice() {
    ReleaseBoundObjects();
    if (renderTarget) renderTarget->Release();
    if (depthTarget) depthTarget->Release();
    if (backBuffer) backBuffer->Release();
    if (depthBuffer) depthBuffer->Release();
}

// Shared by the constructor and Reset(): fills in missing sizes and format, replaces the buffers,
// binds them as the current targets and resets the states. On the first run there are no old
// surfaces to release.
void RecordingDevice::AdoptParameters(const PresentParameters& p) {
    parameters = p;
    if (parameters.backBufferWidth == 0) parameters.backBufferWidth = 640;
    if (parameters.backBufferHeight == 0) parameters.backBufferHeight = 480;
    if (parameters.backBufferFormat == Format::Unknown) parameters.backBufferFormat = Format::X8R8G8B8;
    // The bound targets are dropped together with the buffers, so a target chosen with
    // SetRenderTarget() does not stay bound across a reset.
    if (renderTarget) renderTarget->Release();
    if (depthTarget) depthTarget->Release();
    if (backBuffer) backBuffer->Release();
    if (depthBuffer) depthBuffer->Release();
    SurfaceDesc back{parameters.backBufferFormat, ResourceType::Surface, Usage::RenderTarget, Pool::Default,
                     0, parameters.multiSampleType, parameters.backBufferWidth, parameters.backBufferHeight};
    backBuffer = new Surface(back);
    // Cleared because the old surface was just released; without automatic depth it must not be
    // left dangling.
    depthBuffer = nullptr;
    if (parameters.enableAutoDepthStencil) {
        // Starts from the back buffer's description, so the size and multisample type of the two
        // match.
        SurfaceDesc depth = back;
        depth.format = parameters.autoDepthStencilFormat;
        depth.usage = Usage::DepthStencil;
        depthBuffer = new Surface(depth);
    }
    // A second reference to the same surface, so SetRenderTarget() can release renderTarget
    // without destroying the back buffer.
    renderTarget = backBuffer;
    renderTarget->AddRef();
    depthTarget = depthBuffer;
    if (depthTarget) depthTarget->AddRef();
    ResetStates(parameters.enableAutoDepthStencil, parameters.backBufferWidth, parameters.backBufferHeight);
}

// Goes by the adopted parameters, so binding another depth surface does not change the answer. D16
// and D24X8 give false.
bool RecordingDevice::HasStencil() const {
    return parameters.enableAutoDepthStencil &&
           (parameters.autoDepthStencilFormat == Format::D24S8 ||
            parameters.autoDepthStencilFormat == Format::D15S1 ||
            parameters.autoDepthStencilFormat == Format::D24X4S4);
}

// Stamps the entry with the scene and state block flags as they are now. When a method records
// therefore matters: BeginScene() records before it sets inScene, so its own entry says false,
// while the entry of a successful EndScene() says true.
DeviceCall& RecordingDevice::RecordState(DeviceCallKind kind, Result result) {
    DeviceCall c;
    c.kind = kind;
    c.result = result;
    c.inStateBlock = RecordingStateBlock();
    c.inScene = inScene;
    return Record(std::move(c));
}

// An injected failure hides the stored condition for this call but does not change it.
Result RecordingDevice::TestCooperativeLevel() {
    Result r = Injected(DeviceCallKind::TestCooperativeLevel);
    if (Succeeded(r)) r = cooperative;
    RecordState(DeviceCallKind::TestCooperativeLevel, r);
    return r;
}

// The checks run in order: an injected failure, a lost device, then, under strictReset, default
// pool objects still alive. The first failure is the one logged and returned.
Result RecordingDevice::Reset(PresentParameters& p) {
    Result r = Injected(DeviceCallKind::Reset);
    if (Succeeded(r) && cooperative == Result::DeviceLost) r = Result::DeviceLost;
    if (Succeeded(r) && strictReset && LiveDefaultPoolObjects() > 0) r = Result::InvalidCall;
    RecordState(DeviceCallKind::Reset, r);
    if (Failed(r)) {
        // A failed reset leaves the device waiting for another one.
        if (cooperative == Result::Ok) cooperative = Result::DeviceNotReset;
        return r;
    }
    LoseDefaultPool();
    kept = false;
    PresentParameters next = p;
    // A size of 0 means the present size: an 800 by 600 device reset with 0 by 0 stays 800 by 600.
    // Without this step AdoptParameters() would turn it into 640 by 480.
    if (next.backBufferWidth == 0) next.backBufferWidth = parameters.backBufferWidth;
    if (next.backBufferHeight == 0) next.backBufferHeight = parameters.backBufferHeight;
    AdoptParameters(next);
    // The caller gets back the size and format in use, with zeros and Unknown resolved.
    p.backBufferWidth = parameters.backBufferWidth;
    p.backBufferHeight = parameters.backBufferHeight;
    p.backBufferFormat = parameters.backBufferFormat;
    cooperative = Result::Ok;
    // A scene left open does not survive the reset, so the next BeginScene() is accepted.
    inScene = false;
    ++resets;
    return Result::Ok;
}

// Scenes do not nest: a second BeginScene() before EndScene() is an invalid call and leaves the
// first scene open.
Result RecordingDevice::BeginScene() {
    Result r = Injected(DeviceCallKind::BeginScene);
    if (Succeeded(r) && inScene) r = Result::InvalidCall;
    RecordState(DeviceCallKind::BeginScene, r);
    if (Succeeded(r)) inScene = true;
    return r;
}

Result RecordingDevice::EndScene() {
    Result r = Injected(DeviceCallKind::EndScene);
    if (Succeeded(r) && !inScene) r = Result::InvalidCall;
    RecordState(DeviceCallKind::EndScene, r);
    if (Succeeded(r)) inScene = false;
    return r;
}

// Accepts any mix of the three lowest flag bits, so 0 and 8 are both refused. Depth and stencil
// flags also need a buffer that has them.
Result RecordingDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
    Result r = Injected(DeviceCallKind::Clear);
    if (Succeeded(r)) {
        if (flags == 0 || (flags & ~7u)) r = Result::InvalidCall;
        else if ((flags & ClearFlag::ZBuffer) && !HasDepth()) r = Result::InvalidCall;
        else if ((flags & ClearFlag::Stencil) && !HasStencil()) r = Result::InvalidCall;
    }
    DeviceCall& c = RecordState(DeviceCallKind::Clear, r);
    // Filled in for refused calls too: flags in state, the colour in value and the stencil value
    // in count.
    c.state = flags;
    c.value = colour;
    c.z = z;
    c.count = stencil;
    // A rectangle is logged only while the scissor test is on; otherwise the entry keeps its
    // default one.
    if (Current().render[static_cast<uint32_t>(RenderState::ScissorTestEnable)]) c.rect = Current().scissor;
    if (Succeeded(r)) NoteClear();
    return r;
}

// Any condition other than Ok is reported as DeviceLost, including DeviceNotReset. Only successful
// calls count as presents.
Result RecordingDevice::Present() {
    Result r = Injected(DeviceCallKind::Present);
    if (Succeeded(r) && cooperative != Result::Ok) r = Result::DeviceLost;
    RecordState(DeviceCallKind::Present, r);
    if (Succeeded(r)) ++presents;
    // Set anew on each call, so a failed present clears it even when keepsBackBuffer is on.
    kept = Succeeded(r) && keepsBackBuffer;
    return r;
}

// Has no result to give, so no failure is injected and Ok is logged.
void RecordingDevice::Flush() { RecordState(DeviceCallKind::Flush, Result::Ok); }

// The pattern of the setters: an injected failure skips the base class and leaves the state as it
// was, yet the requested state and value are logged with the failed result.
Result RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    Result r = Injected(DeviceCallKind::SetRenderState);
    // Read before the base class runs and then written over the flag from RecordState(), so the
    // entry tells whether the call arrived while a block was being recorded.
    bool block = RecordingStateBlock();
    if (Succeeded(r)) r = StatefulDevice::SetRenderState(state, value);
    DeviceCall& c = RecordState(DeviceCallKind::SetRenderState, r);
    c.inStateBlock = block;
    c.state = static_cast<uint32_t>(state);
    c.value = value;
    return r;
}

Result RecordingDevice::GetRenderState(RenderState state, uint32_t* value) {
    Result r = Injected(DeviceCallKind::GetRenderState);
    if (Succeeded(r)) r = StatefulDevice::GetRenderState(state, value);
    DeviceCall& c = RecordState(DeviceCallKind::GetRenderState, r);
    c.state = static_cast<uint32_t>(state);
    // Read only after success; on failure the pointer may be null or its target never written.
    if (Succeeded(r)) c.value = *value;
    return r;
}

// Logs the stage, state and value apart, so that the same state on two stages can be told apart.
Result RecordingDevice::SetTextureStageState(uint32_t stage, StageState state, uint32_t value) {
    Result r = Injected(DeviceCallKind::SetTextureStageState);
    bool block = RecordingStateBlock();
    if (Succeeded(r)) r = StatefulDevice::SetTextureStageState(stage, state, value);
    DeviceCall& c = RecordState(DeviceCallKind::SetTextureStageState, r);
    c.inStateBlock = block;
    c.stage = stage;
    c.state = static_cast<uint32_t>(state);
    c.value = value;
    return r;
}

Result RecordingDevice::GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) {
    Result r = Injected(DeviceCallKind::GetTextureStageState);
    if (Succeeded(r)) r = StatefulDevice::GetTextureStageState(stage, state, value);
    DeviceCall& c = RecordState(DeviceCallKind::GetTextureStageState, r);
    c.stage = stage;
    c.state = static_cast<uint32_t>(state);
    if (Succeeded(r)) c.value = *value;
    return r;
}

Result RecordingDevice::SetTransform(TransformType type, const float* matrix16) {
    Result r = Injected(DeviceCallKind::SetTransform);
    bool block = RecordingStateBlock();
    if (Succeeded(r)) r = StatefulDevice::SetTransform(type, matrix16);
    DeviceCall& c = RecordState(DeviceCallKind::SetTransform, r);
    c.inStateBlock = block;
    c.state = static_cast<uint32_t>(type);
    // The matrix is copied into the entry, even for a refused call, so the caller may reuse its
    // array at once. A null pointer leaves the entry's default matrix.
    if (matrix16) std::memcpy(c.matrix.data(), matrix16, sizeof(float) * 16);
    return r;
}

Result RecordingDevice::GetTransform(TransformType type, float* matrix16) {
    Result r = Injected(DeviceCallKind::GetTransform);
    if (Succeeded(r)) r = StatefulDevice::GetTransform(type, matrix16);
    DeviceCall& c = RecordState(DeviceCallKind::GetTransform, r);
    c.state = static_cast<uint32_t>(type);
    // The caller's array is known to be filled only after success.
    if (Succeeded(r)) std::memcpy(c.matrix.data(), matrix16, sizeof(float) * 16);
    return r;
}

Result RecordingDevice::SetScissorRect(const SurfaceRect& rect) {
    Result r = Injected(DeviceCallKind::SetScissorRect);
    if (Succeeded(r)) r = StatefulDevice::SetScissorRect(rect);
    // The requested rectangle is logged whether or not it was accepted.
    RecordState(DeviceCallKind::SetScissorRect, r).rect = rect;
    return r;
}

Result RecordingDevice::SetViewport(const Viewport& viewport) {
    Result r = Injected(DeviceCallKind::SetViewport);
    bool block = RecordingStateBlock();
    if (Succeeded(r)) r = StatefulDevice::SetViewport(viewport);
    DeviceCall& c = RecordState(DeviceCallKind::SetViewport, r);
    c.inStateBlock = block;
    // The entry has no viewport fields: x, y, width and height go into stage, state, value and
    // count.
    c.stage = viewport.x;
    c.state = viewport.y;
    c.value = viewport.width;
    c.count = viewport.height;
    return r;
}

Result RecordingDevice::SetTexture(uint32_t stage, DeviceTexture* texture) {
    Result r = Injected(DeviceCallKind::SetTexture);
    bool block = RecordingStateBlock();
    if (Succeeded(r)) r = StatefulDevice::SetTexture(stage, texture);
    DeviceCall& c = RecordState(DeviceCallKind::SetTexture, r);
    c.inStateBlock = block;
    c.stage = stage;
    // A bare address without a reference. The texture may be gone by the time the log is read, so
    // compare it but do not use it.
    c.object = texture;
    return r;
}

// Recorded after the base class has run, so this entry's inStateBlock flag shows the condition
// after the call.
Result RecordingDevice::BeginStateBlock() {
    Result r = Injected(DeviceCallKind::BeginStateBlock);
    if (Succeeded(r)) r = StatefulDevice::BeginStateBlock();
    RecordState(DeviceCallKind::BeginStateBlock, r);
    return r;
}

Result RecordingDevice::EndStateBlock(StateBlockHandle* handle) {
    Result r = Injected(DeviceCallKind::EndStateBlock);
    if (Succeeded(r)) r = StatefulDevice::EndStateBlock(handle);
    DeviceCall& c = RecordState(DeviceCallKind::EndStateBlock, r);
    // The new handle exists only after success; the entries of the capture, apply and delete calls
    // carry it in value too.
    if (Succeeded(r)) c.value = *handle;
    return r;
}

Result RecordingDevice::CaptureStateBlock(StateBlockHandle handle) {
    Result r = Injected(DeviceCallKind::CaptureStateBlock);
    if (Succeeded(r)) r = StatefulDevice::CaptureStateBlock(handle);
    RecordState(DeviceCallKind::CaptureStateBlock, r).value = handle;
    return r;
}

// The handle is logged even when the base class refuses it.
Result RecordingDevice::ApplyStateBlock(StateBlockHandle handle) {
    Result r = Injected(DeviceCallKind::ApplyStateBlock);
    if (Succeeded(r)) r = StatefulDevice::ApplyStateBlock(handle);
    RecordState(DeviceCallKind::ApplyStateBlock, r).value = handle;
    return r;
}

Result RecordingDevice::DeleteStateBlock(StateBlockHandle handle) {
    Result r = Injected(DeviceCallKind::DeleteStateBlock);
    if (Succeeded(r)) r = StatefulDevice::DeleteStateBlock(handle);
    RecordState(DeviceCallKind::DeleteStateBlock, r).value = handle;
    return r;
}

Result RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                           VertexBuffer** out) {
    Result r = Injected(DeviceCallKind::CreateVertexBuffer);
    if (Succeeded(r)) r = StatefulDevice::CreateVertexBuffer(length, usage, fvf, pool, out);
    else if (out) *out = nullptr;
    // Usage goes into state, the length into value and the pool into count.
    DeviceCall& c = RecordState(DeviceCallKind::CreateVertexBuffer, r);
    c.state = usage;
    c.value = length;
    c.fvf = fvf;
    c.count = static_cast<uint32_t>(pool);
    if (Succeeded(r)) c.object = *out;
    return r;
}

// Puts the logging buffer in place of the plain one. The owner passed here is what Recorder()
// later returns.
StatefulDevice::Buffer* RecordingDevice::NewBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) {
    return new RecordingVertexBuffer(this, length, usage, fvf, pool);
}

Result RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
    Result r = Injected(DeviceCallKind::SetStreamSource);
    bool block = RecordingStateBlock();
    if (Succeeded(r)) r = StatefulDevice::SetStreamSource(stream, buffer, stride);
    DeviceCall& c = RecordState(DeviceCallKind::SetStreamSource, r);
    c.inStateBlock = block;
    c.stage = stream;
    c.object = buffer;
    c.stride = stride;
    // The stride is logged twice, in stride and in value.
    c.value = stride;
    return r;
}

// The vertex format is logged in both value and fvf; the latter is also where the entry of a
// DrawPrimitive() keeps it.
Result RecordingDevice::SetVertexShader(uint32_t fvf) {
    Result r = Injected(DeviceCallKind::SetVertexShader);
    bool block = RecordingStateBlock();
    if (Succeeded(r)) r = StatefulDevice::SetVertexShader(fvf);
    DeviceCall& c = RecordState(DeviceCallKind::SetVertexShader, r);
    c.inStateBlock = block;
    c.value = fvf;
    c.fvf = fvf;
    return r;
}

// Checks an indexed draw, logs it and, while calls are kept, stores a snapshot of the states and a
// copy of the indices. The snapshot is needed because later calls go on changing the device's
// state.
Result RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t firstIndex, uint32_t primitiveCount) {
    Result r = Injected(DeviceCallKind::DrawIndexedPrimitive);
    const uint32_t indexCount = VerticesForPrimitives(type, primitiveCount);
    const uint32_t* drawn = nullptr;
    // The chain stops at the first fault, so CheckIndexedDraw() runs only when the count and block
    // tests pass. If it does not run, drawn stays null and no indices are copied.
    if (Succeeded(r) && (primitiveCount == 0 || primitiveCount > deviceCaps.maxPrimitiveCount || RecordingStateBlock() ||
                         Failed(CheckIndexedDraw(firstIndex, indexCount, &drawn))))
        r = Result::InvalidCall;
    DeviceCall& c = RecordState(DeviceCallKind::DrawIndexedPrimitive, r);
    if (Succeeded(r)) NoteDraw(type, 0, indexCount);
    const DeviceStateSet& s = Current();
    c.state = static_cast<uint32_t>(type);
    c.value = firstIndex;
    c.count = primitiveCount;
    c.object = Indices();
    c.program = CurrentProgram();
    for (uint32_t i = 0; i < kMaxTextureStages; ++i) c.textures[i] = s.textures[i];
    // Not kept: nothing to look at later, so nothing is copied.
    if (!KeepsCalls()) return r;
    // Copies of this entry share the snapshot, which keeps the log cheap to copy.
    auto states = std::make_shared<DeviceCall::States>();
    states->render = s.render;
    states->scissor = s.scissor;
    // Stage states are kept for the first two stages only, while the textures of all stages are in
    // the entry.
    states->stage[0] = s.stage[0];
    states->stage[1] = s.stage[1];
    for (uint32_t i = 0; i < kMaxStreams; ++i) states->streams[i] = StreamAt(i);
    states->constants = Constants();
    c.statesAtDraw = std::move(states);
    // Copied because the index memory may be rewritten after the draw.
    if (drawn) c.indices.assign(drawn, drawn + indexCount);
    return r;
}

// Takes two kinds of draw. With a shader program set, the base class checks the streams; without
// one, the single stream set by SetStreamSource() is checked here and the vertex bytes it draws
// are copied into the entry.
Result RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    Result r = Injected(DeviceCallKind::DrawPrimitive);
    const DeviceStateSet& s = Current();
    // Null when no stream is set or the buffer is of another class; a draw without a program is
    // then refused.
    auto* buffer = dynamic_cast<Buffer*>(s.stream);
    uint32_t vertexCount = VerticesForPrimitives(type, primitiveCount);
    // Widened before multiplying, so large vertex numbers do not wrap at 32 bits where size_t is
    // wider. Start vertex 4, stride 24 and 6 vertices give begin 96 and length 144, so the buffer
    // must hold at least 240 bytes.
    size_t begin = static_cast<size_t>(startVertex) * s.stride;
    size_t length = static_cast<size_t>(vertexCount) * s.stride;
    const bool programDraw = CurrentProgram() != 0;
    if (Succeeded(r)) {
        if (programDraw) {
            if (primitiveCount == 0 || primitiveCount > deviceCaps.maxPrimitiveCount || RecordingStateBlock() ||
                Failed(CheckProgramDraw(startVertex, vertexCount)))
                r = Result::InvalidCall;
        } else if (!buffer || s.stride == 0 || primitiveCount == 0 || primitiveCount > deviceCaps.maxPrimitiveCount ||
                   RecordingStateBlock() || buffer->Locked() || begin + length > buffer->Bytes().size()) {
            r = Result::InvalidCall;
        }
    }
    DeviceCall& c = RecordState(DeviceCallKind::DrawPrimitive, r);
    // Noted only for accepted draws; refused ones appear in the log alone.
    if (Succeeded(r)) NoteDraw(type, startVertex, vertexCount);
    c.state = static_cast<uint32_t>(type);
    c.value = startVertex;
    c.count = primitiveCount;
    c.fvf = s.fvf;
    c.stride = s.stride;
    c.object = s.stream;
    c.program = CurrentProgram();
    for (uint32_t i = 0; i < kMaxTextureStages; ++i) c.textures[i] = s.textures[i];
    // The entry's plain fields are filled by now; the costly copies below are skipped when nobody
    // can look at them later.
    if (!KeepsCalls()) return r;
    auto states = std::make_shared<DeviceCall::States>();
    states->render = s.render;
    states->scissor = s.scissor;
    states->stage[0] = s.stage[0];
    states->stage[1] = s.stage[1];
    // Only program draws need these: for the others the object and stride fields already describe
    // the one stream.
    if (programDraw) {
        for (uint32_t i = 0; i < kMaxStreams; ++i) states->streams[i] = StreamAt(i);
        states->constants = Constants();
    }
    c.statesAtDraw = std::move(states);
    // A successful draw without a program has passed the null and range tests above, so the buffer
    // and both ends of the copy are valid.
    if (Succeeded(r) && !programDraw)
        c.vertices.assign(buffer->Bytes().begin() + static_cast<std::ptrdiff_t>(begin),
                          buffer->Bytes().begin() + static_cast<std::ptrdiff_t>(begin + length));
    return r;
}

// Unlike CreateVertexBuffer(), this does not go through the base class: the checks and the
// creation are done here.
Result RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                      Format format, Pool pool, DeviceTexture** out) {
    Result r = Injected(DeviceCallKind::CreateTexture);
    if (Succeeded(r)) {
        // Refuses empty sizes, formats without a size in bytes per pixel, sides above the caps,
        // and render targets outside the default pool.
        if (!out || width == 0 || height == 0 || FormatBytesPerPixel(format) == 0 ||
            width > deviceCaps.maxTextureWidth || height > deviceCaps.maxTextureHeight ||
            ((usage & Usage::RenderTarget) && pool != Pool::Default))
            r = Result::InvalidCall;
    }
    DeviceCall& c = RecordState(DeviceCallKind::CreateTexture, r);
    c.value = width;
    c.count = height;
    // The entry holds the level count as requested; the texture itself gets the one ChainLength()
    // works out.
    c.stage = levels;
    c.state = usage;
    c.fvf = static_cast<uint32_t>(format);
    c.stride = static_cast<uint32_t>(pool);
    // Cleared before the result is tested, so a refused call leaves null behind.
    if (out) *out = nullptr;
    if (Failed(r)) return r;
    auto* texture = new RecordingTexture(this, width, height, ChainLength(width, height, levels), usage, format, pool);
    // Logged as a DeviceTexture so that the address equals the one SetTexture() logs. Nothing has
    // been recorded since, so the entry is still the right one.
    c.object = static_cast<const DeviceTexture*>(texture);
    *out = texture;
    return Result::Ok;
}

Result RecordingDevice::GetRenderTarget(DeviceSurface** out) {
    Result r = Injected(DeviceCallKind::GetRenderTarget);
    if (Succeeded(r) && !out) r = Result::InvalidCall;
    // The current target is logged even when the call fails.
    RecordState(DeviceCallKind::GetRenderTarget, r).object = renderTarget;
    if (Failed(r)) {
        if (out) *out = nullptr;
        return r;
    }
    // The caller receives a reference of its own and must release it.
    renderTarget->AddRef();
    *out = renderTarget;
    return Result::Ok;
}

Result RecordingDevice::GetDepthStencilSurface(DeviceSurface** out) {
    Result r = Injected(DeviceCallKind::GetDepthStencilSurface);
    // Without a depth surface the answer is NotAvailable, even if out is null as well; InvalidCall
    // means a null out while a surface exists.
    if (Succeeded(r) && (!out || !depthTarget)) r = depthTarget ? Result::InvalidCall : Result::NotAvailable;
    RecordState(DeviceCallKind::GetDepthStencilSurface, r).object = depthTarget;
    if (Failed(r)) {
        if (out) *out = nullptr;
        return r;
    }
    depthTarget->AddRef();
    *out = depthTarget;
    return Result::Ok;
}

// The two arguments treat null differently: a null target keeps the current one, while a null
// depthStencil unbinds the depth surface.
Result RecordingDevice::SetRenderTarget(DeviceSurface* target, DeviceSurface* depthStencil) {
    Result r = Injected(DeviceCallKind::SetRenderTarget);
    if (Succeeded(r) && target) {
        SurfaceDesc desc;
        target->GetDesc(desc);
        // Only a surface made for rendering may become the target. The check comes before any
        // reference changes, so a refusal leaves both bindings alone.
        if (!(desc.usage & Usage::RenderTarget)) r = Result::InvalidCall;
    }
    DeviceCall& c = RecordState(DeviceCallKind::SetRenderTarget, r);
    c.object = target;
    if (Failed(r)) return r;
    if (target) {
        // Added before the old one is released, so setting the surface that is already bound
        // cannot destroy it. The depth surface below follows the same order.
        target->AddRef();
        renderTarget->Release();
        renderTarget = target;
    }
    if (depthStencil) depthStencil->AddRef();
    if (depthTarget) depthTarget->Release();
    depthTarget = depthStencil;
    return Result::Ok;
}

Result RecordingDevice::GetDeviceCaps(DeviceCaps* caps) {
    Result r = Injected(DeviceCallKind::GetDeviceCaps);
    if (Succeeded(r) && !caps) r = Result::InvalidCall;
    RecordState(DeviceCallKind::GetDeviceCaps, r);
    // Returns the device's own copy of the caps, which CreateDevice() replaced with those of the
    // system.
    if (Succeeded(r)) *caps = deviceCaps;
    return r;
}

// --------------------------------------------------------------- system

RecordingSystem::RecordingSystem()
    : displayMode{1024, 768, 60, Format::X8R8G8B8},
      depthFormats{Format::D16, Format::D24S8, Format::D24X8},
      caps_(DefaultRecordingCaps()) {}

// Gives up only the system's reference to each device; one that is still held elsewhere lives on.
RecordingSystem::~RecordingSystem() {
    for (RecordingDevice* d : devices) d->Release();
}

// Removes the format first, so repeated calls with true do not list it twice. The other depth
// formats stay as they are.
void RecordingSystem::SetStencilAvailable(bool available) {
    depthFormats.erase(std::remove(depthFormats.begin(), depthFormats.end(), Format::D24S8), depthFormats.end());
    if (available) depthFormats.push_back(Format::D24S8);
}

Result RecordingSystem::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) {
    Result r = Injected(DeviceCallKind::GetAdapterDisplayMode);
    // Adapter 0 is the only one that exists here.
    if (Succeeded(r) && (adapter != 0 || !mode)) r = Result::InvalidCall;
    DeviceCall c;
    c.kind = DeviceCallKind::GetAdapterDisplayMode;
    c.result = r;
    Record(std::move(c));
    if (Succeeded(r)) *mode = displayMode;
    return r;
}

Result RecordingSystem::CheckDepthStencilMatch(uint32_t adapter, DeviceType, Format adapterFormat,
                                               Format renderTargetFormat, Format depthFormat) {
    Result r = Injected(DeviceCallKind::CheckDepthStencilMatch);
    // Queued answers take precedence over the format list and the adapter test, and each is used
    // once. An injected failure leaves the queue untouched.
    if (Succeeded(r) && !depthStencilAnswers.empty()) {
        r = depthStencilAnswers.front();
        depthStencilAnswers.pop_front();
    } else if (Succeeded(r)) {
        bool known = std::find(depthFormats.begin(), depthFormats.end(), depthFormat) != depthFormats.end();
        if (adapter != 0) r = Result::InvalidCall;
        else if (!known) r = Result::NotAvailable;
    }
    DeviceCall c;
    c.kind = DeviceCallKind::CheckDepthStencilMatch;
    c.result = r;
    // The three formats are spread over the fields: adapter in state, render target in count,
    // depth in value.
    c.state = static_cast<uint32_t>(adapterFormat);
    c.count = static_cast<uint32_t>(renderTargetFormat);
    c.value = static_cast<uint32_t>(depthFormat);
    Record(std::move(c));
    return r;
}

Result RecordingSystem::CheckDeviceFormat(uint32_t adapter, DeviceType, Format adapterFormat, uint32_t usage,
                                          ResourceType resource, Format checkFormat) {
    Result r = Injected(DeviceCallKind::CheckDeviceFormat);
    // Depth usage is decided by depthFormats alone. Other formats need a known size per pixel, and
    // render targets also need renderTargetTextures to be on.
    if (Succeeded(r)) {
        if (adapter != 0) r = Result::InvalidCall;
        else if (usage & Usage::DepthStencil)
            r = std::find(depthFormats.begin(), depthFormats.end(), checkFormat) != depthFormats.end()
                    ? Result::Ok
                    : Result::NotAvailable;
        else if (FormatBytesPerPixel(checkFormat) == 0)
            r = Result::NotAvailable;
        else if ((usage & Usage::RenderTarget) && !renderTargetTextures)
            r = Result::NotAvailable;
    }
    DeviceCall c;
    c.kind = DeviceCallKind::CheckDeviceFormat;
    c.result = r;
    c.state = usage;
    c.stage = static_cast<uint32_t>(resource);
    c.value = static_cast<uint32_t>(checkFormat);
    c.count = static_cast<uint32_t>(adapterFormat);
    Record(std::move(c));
    return r;
}

Result RecordingSystem::GetDeviceCaps(uint32_t adapter, DeviceType, DeviceCaps* caps) {
    // Logged as a kind of its own, so a failure planned for the system's caps is not confused with
    // the device's GetDeviceCaps().
    Result r = Injected(DeviceCallKind::GetSystemCaps);
    if (Succeeded(r) && (adapter != 0 || !caps)) r = Result::InvalidCall;
    DeviceCall c;
    c.kind = DeviceCallKind::GetSystemCaps;
    c.result = r;
    Record(std::move(c));
    if (Succeeded(r)) *caps = caps_;
    return r;
}

Result RecordingSystem::CreateDevice(uint32_t adapter, DeviceType, WindowHandle, uint32_t behaviourFlags,
                                     PresentParameters& parameters, GraphicsDevice** out) {
    Result r = Injected(DeviceCallKind::CreateDevice);
    if (Succeeded(r) && (adapter != 0 || !out)) r = Result::InvalidCall;
    // Follows depthFormats, so after SetStencilAvailable(false) a request for D24S8 fails with
    // NotAvailable.
    if (Succeeded(r) && parameters.enableAutoDepthStencil &&
        std::find(depthFormats.begin(), depthFormats.end(), parameters.autoDepthStencilFormat) == depthFormats.end())
        r = Result::NotAvailable;
    DeviceCall c;
    c.kind = DeviceCallKind::CreateDevice;
    c.result = r;
    c.state = behaviourFlags;
    c.value = static_cast<uint32_t>(parameters.autoDepthStencilFormat);
    c.count = static_cast<uint32_t>(parameters.multiSampleType);
    Record(std::move(c));
    if (out) *out = nullptr;
    if (Failed(r)) return r;
    // Sizes are filled in on a copy; the caller's parameters stay as passed.
    PresentParameters p = parameters;
    // A window asked for at 0 by 0 gets the client size, and so does full screen with width 0.
    // Full screen with only the height 0 is left to AdoptParameters(), which makes it 480.
    if (p.windowed || p.backBufferWidth == 0) {
        if (p.backBufferWidth == 0) p.backBufferWidth = clientWidth;
        if (p.backBufferHeight == 0) p.backBufferHeight = clientHeight;
    }
    if (p.backBufferFormat == Format::Unknown) p.backBufferFormat = displayMode.format;
    auto* device = new RecordingDevice(p);
    device->SetCaps(caps_);
    device->AddRef();  // the system's own reference
    // Keeps the device, and with it its log, alive after the caller has released it.
    devices.push_back(device);
    *out = device;
    return Result::Ok;
}

void UseRecordingSystem(RecordingSystem* system) {
    // Added before the old reference is dropped, so installing the system already in use cannot
    // destroy it. Null removes the factory together with the system.
    if (system) system->AddRef();
    if (usedSystem) usedSystem->Release();
    usedSystem = system;
    SetGraphicsSystemFactory(system ? &HandOutUsedSystem : nullptr);
}

}  // namespace platform

namespace platform {

Result RecordingDevice::CreateShaderProgram(const ShaderInput* inputs, uint32_t inputCount, const char* vertexText,
                                            const char* fragmentText, ShaderHandle* out) {
    Result r = Injected(DeviceCallKind::CreateShaderProgram);
    if (Succeeded(r)) r = StatefulDevice::CreateShaderProgram(inputs, inputCount, vertexText, fragmentText, out);
    else if (out) *out = 0;
    DeviceCall& c = RecordState(DeviceCallKind::CreateShaderProgram, r);
    c.count = inputCount;
    // Holds the handle written by the base class, or 0 after an injected failure or with a null
    // out.
    c.program = out ? *out : 0;
    return r;
}

Result RecordingDevice::DeleteShaderProgram(ShaderHandle handle) {
    Result r = Injected(DeviceCallKind::DeleteShaderProgram);
    if (Succeeded(r)) r = StatefulDevice::DeleteShaderProgram(handle);
    RecordState(DeviceCallKind::DeleteShaderProgram, r).program = handle;
    return r;
}

// The requested handle is logged even if it is refused. What a draw really used is in the program
// field of its own entry.
Result RecordingDevice::SetShaderProgram(ShaderHandle handle) {
    Result r = Injected(DeviceCallKind::SetShaderProgram);
    if (Succeeded(r)) r = StatefulDevice::SetShaderProgram(handle);
    RecordState(DeviceCallKind::SetShaderProgram, r).program = handle;
    return r;
}

// Only the range is logged, not the values; those are in the constants snapshot of a later program
// draw.
Result RecordingDevice::SetShaderConstants(uint32_t first, const float* values, uint32_t count) {
    Result r = Injected(DeviceCallKind::SetShaderConstants);
    if (Succeeded(r)) r = StatefulDevice::SetShaderConstants(first, values, count);
    DeviceCall& c = RecordState(DeviceCallKind::SetShaderConstants, r);
    c.value = first;
    c.count = count;
    return r;
}

Result RecordingDevice::SetStreamSourceAt(uint32_t stream, VertexBuffer* buffer, uint32_t stride, uint32_t offset) {
    Result r = Injected(DeviceCallKind::SetStreamSourceAt);
    if (Succeeded(r)) r = StatefulDevice::SetStreamSourceAt(stream, buffer, stride, offset);
    DeviceCall& c = RecordState(DeviceCallKind::SetStreamSourceAt, r);
    c.stage = stream;
    c.object = buffer;
    c.stride = stride;
    // Here value holds the offset, whereas SetStreamSource() puts the stride there.
    c.value = offset;
    return r;
}

// Copies no pixels: it checks for null and logs which texture was asked for.
Result RecordingDevice::CopyBackBufferToTexture(DeviceTexture* texture) {
    Result r = Injected(DeviceCallKind::CopyBackBufferToTexture);
    if (Succeeded(r) && !texture) r = Result::InvalidCall;
    RecordState(DeviceCallKind::CopyBackBufferToTexture, r).object = texture;
    return r;
}

// Likewise only logs, with the rectangle stored as given.
Result RecordingDevice::CopyBackBufferRectToTexture(DeviceTexture* texture, const SurfaceRect& rect) {
    Result r = Injected(DeviceCallKind::CopyBackBufferRectToTexture);
    if (Succeeded(r) && !texture) r = Result::InvalidCall;
    DeviceCall& c = RecordState(DeviceCallKind::CopyBackBufferRectToTexture, r);
    c.object = texture;
    c.rect = rect;
    return r;
}

}  // namespace platform
