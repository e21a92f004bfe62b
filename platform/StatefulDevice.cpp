/*
 * Keeps a rendering device's states, bindings, buffers, textures and program records in ordinary
 * memory and checks calls against them. State setters mostly write to the set Target picks: the
 * current one, or that of a state block being recorded, whose mask notes what was set; capture and
 * apply copy the masked items one way or the other. Bound objects are reference counted, so slots
 * change through Rebind. Resources register with their device, which can drop their contents.
 * While tracking is on, NoteClear and NoteDraw mark tiles from the current state, and rectangles
 * are built from the tiles on request.
 */
#include "platform/StatefulDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

void Identity(std::array<float, 16>& m) {
    m.fill(0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Replaces the object in a counted slot. The new object gains its reference before the old one
// loses its own, in case releasing the old one would also drop the last hold on the new. An
// unchanged pointer leaves both counts alone, and null just empties the slot.
template <typename T>
void Rebind(T*& slot, T* object) {
    if (slot == object) return;
    if (object) object->AddRef();
    if (slot) slot->Release();
    slot = object;
}

}  // namespace

// Starts with a back buffer of size zero, so ViewportFits refuses every viewport until a real size
// is set.
StatefulDevice::StatefulDevice() { ResetStates(false, 0, 0); }

// Gives up the device's own references first, while resources that die from it can still erase
// themselves from the set. Resources that others still hold survive the device; clearing their
// device pointer keeps their destructors from touching a set that is gone.
StatefulDevice::~StatefulDevice() {
    ReleaseBoundObjects();
    for (auto& entry : blocks) {
        ReleaseSet(entry.second->values, entry.second);
        delete entry.second;
    }
    // A recording that was begun but never ended is not in blocks yet, so it is freed separately.
    if (recording) {
        ReleaseSet(recording->values, recording);
        delete recording;
    }
    for (Resource* r : resources) r->device = nullptr;
}

// ------------------------------------------------------------ resources

StatefulDevice::Resource::Resource(StatefulDevice* owner, Pool p) : device(owner), pool(p) {
    if (device) device->resources.insert(this);
}

StatefulDevice::Resource::~Resource() {
    if (device) device->resources.erase(this);
}

StatefulDevice::Buffer::Buffer(StatefulDevice* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : Resource(device, pool), bytes(length), desc{length, usage, fvf, pool} {}

Result StatefulDevice::Buffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) {
    if (!data) return Result::InvalidCall;
    *data = nullptr;
    // The size is compared with what is left after offset, so the sum cannot wrap. In a buffer of
    // 100 bytes, offset 80 allows a size of 20 but not 30. Size 0 skips that test and gives the
    // pointer at offset. A second Lock before Unlock is refused.
    if (locked || offset > bytes.size() || (size != 0 && size > bytes.size() - offset)) return Result::InvalidCall;
    if (Lost()) return Result::DeviceLost;
    locked = true;
    *data = bytes.data() + offset;
    return Result::Ok;
}

Result StatefulDevice::Buffer::Unlock() {
    if (!locked) return Result::InvalidCall;
    locked = false;
    return Result::Ok;
}

// The swap hands the old bytes to a temporary that dies at the end of the statement. The length in
// desc stays as created.
void StatefulDevice::Buffer::DropContents() { ZeroedBytes().swap(bytes); }

StatefulDevice::Texture::Texture(StatefulDevice* device, uint32_t width, uint32_t height, uint32_t levelCount,
                                 uint32_t usage, Format format, Pool pool)
    : Resource(device, pool), usage(usage), format(format) {
    uint32_t bpp = FormatBytesPerPixel(format);
    for (uint32_t i = 0; i < levelCount; ++i) {
        Level l;
        // Each level halves the one before, and a side that would shift down to 0 stays at 1: an
        // 8x2 texture has levels 8x2, 4x1, 2x1 and 1x1. Rows are packed, so pitch is exactly width
        // times pixel size.
        l.width = std::max(1u, width >> i);
        l.height = std::max(1u, height >> i);
        l.pitch = l.width * bpp;
        l.bytes = ZeroedBytes(static_cast<size_t>(l.pitch) * l.height);
        levels.push_back(std::move(l));
    }
}

Result StatefulDevice::Texture::GetLevelDesc(uint32_t level, SurfaceDesc& out) const {
    if (level >= levels.size()) return Result::InvalidCall;
    const Level& l = levels[level];
    out = SurfaceDesc{format, ResourceType::Surface, usage, ResourcePool(), l.pitch * l.height, MultiSample::None,
                      l.width, l.height};
    return Result::Ok;
}

Result StatefulDevice::Texture::LockRect(uint32_t level, LockedRect& out, const SurfaceRect* rect, uint32_t flags) {
    // Cleared before any check, so a failed lock hands back no stale pointer.
    out = LockedRect{};
    if (level >= levels.size() || levels[level].locked || (usage & Usage::RenderTarget)) return Result::InvalidCall;
    Level& l = levels[level];
    // The rectangle's right and bottom edges are exclusive. It must hold at least one pixel and
    // lie wholly inside the level; null means the whole level.
    if (rect && (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
                 rect->right > int(l.width) || rect->bottom > int(l.height)))
        return Result::InvalidCall;
    if (Lost()) return Result::DeviceLost;
    // Called before the pointer is handed out, because the caller's writes through it cannot be
    // seen here.
    if (!(flags & LockFlag::ReadOnly)) WillWrite();
    l.locked = true;
    // Rows come first, then pixels: with a pitch of 64 and 4 bytes per pixel, left 2 and top 3
    // give 3 x 64 + 2 x 4 = 200. The pitch returned is still that of the whole level, as the
    // caller steps through the level's own rows.
    size_t offset = rect ? size_t(rect->top) * l.pitch + size_t(rect->left) * FormatBytesPerPixel(format) : 0;
    out.pitch = static_cast<int>(l.pitch);
    out.bits = l.bytes.data() + offset;
    return Result::Ok;
}

Result StatefulDevice::Texture::UnlockRect(uint32_t level) {
    if (level >= levels.size() || !levels[level].locked) return Result::InvalidCall;
    levels[level].locked = false;
    return Result::Ok;
}

Result StatefulDevice::Texture::GetSurfaceLevel(uint32_t level, DeviceSurface** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    if (level >= levels.size()) return Result::InvalidCall;
    *out = new Surface(this, level);
    return Result::Ok;
}

void StatefulDevice::Texture::DropContents() {
    for (Level& l : levels) ZeroedBytes().swap(l.bytes);
}

// A surface made from a texture level is a view: it copies nothing and holds a reference, so the
// texture outlives it. Lock and description calls go on to the parent with the level's index. A
// surface without a parent answers from its own desc and cannot be locked.
StatefulDevice::Surface::Surface(Texture* parentTexture, uint32_t levelIndex)
    : parent(parentTexture), level(levelIndex) {
    if (parent) parent->AddRef();
}

StatefulDevice::Surface::~Surface() {
    if (parent) parent->Release();
}

Result StatefulDevice::Surface::GetDesc(SurfaceDesc& out) const {
    if (parent) return parent->GetLevelDesc(level, out);
    out = desc;
    return Result::Ok;
}

Result StatefulDevice::Surface::LockRect(LockedRect& out, const SurfaceRect* rect, uint32_t flags) {
    if (parent) return parent->LockRect(level, out, rect, flags);
    out = LockedRect{};
    return Result::InvalidCall;
}

Result StatefulDevice::Surface::UnlockRect() { return parent ? parent->UnlockRect(level) : Result::InvalidCall; }

Result StatefulDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                          VertexBuffer** out) {
    if (!out) return Result::InvalidCall;
    *out = nullptr;
    if (length == 0) return Result::InvalidCall;
    *out = NewBuffer(length, usage, fvf, pool);
    return Result::Ok;
}

StatefulDevice::Buffer* StatefulDevice::NewBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool) {
    return new Buffer(this, length, usage, fvf, pool);
}

// Counts the levels down to 1x1, the first included. 8x2 passes through 4x1, 2x1 and 1x1, which
// makes 4. A request for 0 levels, or for more than the chain has, gets the full chain; a smaller
// one is kept.
uint32_t StatefulDevice::ChainLength(uint32_t width, uint32_t height, uint32_t levels) {
    uint32_t chain = 1;
    while (width > 1 || height > 1) {
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        ++chain;
    }
    return (levels == 0 || levels > chain) ? chain : levels;
}

// Lost resources are left out even though they stay registered, so the count is 0 right after
// LoseDefaultPool.
size_t StatefulDevice::LiveDefaultPoolCount() const {
    return static_cast<size_t>(std::count_if(resources.begin(), resources.end(), [](const Resource* r) {
        return r->pool == Pool::Default && !r->lost;
    }));
}

// The objects stay alive and registered, as their holders still have references; just the contents
// go. DropContents must not add or remove resources, since this loop is walking the set.
void StatefulDevice::LoseDefaultPool() {
    for (Resource* r : resources) {
        if (r->pool != Pool::Default) continue;
        r->lost = true;
        r->DropContents();
    }
}

void StatefulDevice::LoseAll() {
    for (Resource* r : resources) {
        r->lost = true;
        r->DropContents();
    }
}

// ---------------------------------------------------------------- states

int StatefulDevice::TransformSlot(TransformType type) {
    uint32_t value = static_cast<uint32_t>(type);
    if (type == TransformType::World) return 0;
    if (type == TransformType::View) return 1;
    if (type == TransformType::Projection) return 2;
    // Texture matrices follow the three fixed slots, so the one two places after Texture0 lands in
    // slot 5. A type outside the range gives -1, which SetTransform and GetTransform turn into
    // InvalidCall.
    uint32_t first = static_cast<uint32_t>(TransformType::Texture0);
    if (value >= first && value < first + kMaxTextureStages) return static_cast<int>(3 + value - first);
    return -1;
}

// Empties the texture and stream slots. With a mask, only slots the block has recorded own a
// reference and are released; the others are merely set to null. Without one, as for the current
// set, every filled slot is counted.
void StatefulDevice::ReleaseSet(DeviceStateSet& set, const StateBlock* mask) {
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        if (set.textures[s] && (!mask || mask->textures[s])) set.textures[s]->Release();
        set.textures[s] = nullptr;
    }
    if (set.stream && (!mask || mask->stream)) set.stream->Release();
    set.stream = nullptr;
}

void StatefulDevice::ReleaseBoundObjects() {
    ReleaseSet(current, nullptr);
    // Stream 0 holds a reference apart from the one in current.stream, so each is released on its
    // own.
    for (Stream& stream : streams) {
        if (stream.buffer) stream.buffer->Release();
        stream = Stream{};
    }
    if (indices) indices->Release();
    indices = nullptr;
}

// Puts the current set back to its defaults for a back buffer of the given size. Bindings are
// released first, through the old pointers. Programs, shader constants, finished state blocks and
// a recording in progress are left as they are.
void StatefulDevice::ResetStates(bool hasDepthBuffer, uint32_t width, uint32_t height) {
    ReleaseBoundObjects();
    // The tile grid depends on the back buffer's size, so tracking ends here and must be switched
    // on again after a reset.
    TrackDrawnRects(false);
    backWidth = width;
    backHeight = height;
    DeviceStateSet& s = current;
    // Every state not named below starts at 0.
    s.render.fill(0);
    auto rs = [&s](RenderState state, uint32_t value) { s.render[static_cast<uint32_t>(state)] = value; };
    rs(RenderState::ZEnable, hasDepthBuffer ? ZBuffer::True : ZBuffer::False);
    rs(RenderState::FillMode, Fill::Solid);
    rs(RenderState::ShadeMode, Shade::Gouraud);
    rs(RenderState::ZWriteEnable, 1);
    rs(RenderState::LastPixel, 1);
    rs(RenderState::SrcBlend, Blend::One);
    rs(RenderState::DestBlend, Blend::Zero);
    rs(RenderState::CullMode, Cull::CCW);
    rs(RenderState::ZFunc, Cmp::LessEqual);
    rs(RenderState::AlphaFunc, Cmp::Always);
    rs(RenderState::FogEnd, 0x3F800000u);  // 1.0f
    rs(RenderState::FogDensity, 0x3F800000u);
    rs(RenderState::StencilFail, StencilOp::Keep);
    rs(RenderState::StencilZFail, StencilOp::Keep);
    rs(RenderState::StencilPass, StencilOp::Keep);
    rs(RenderState::StencilFunc, Cmp::Always);
    rs(RenderState::CcwStencilFail, StencilOp::Keep);
    rs(RenderState::CcwStencilZFail, StencilOp::Keep);
    rs(RenderState::CcwStencilPass, StencilOp::Keep);
    rs(RenderState::CcwStencilFunc, Cmp::Always);
    rs(RenderState::StencilMask, 0xFFFFFFFFu);
    rs(RenderState::StencilWriteMask, 0xFFFFFFFFu);
    rs(RenderState::TextureFactor, 0xFFFFFFFFu);
    rs(RenderState::Clipping, 1);
    rs(RenderState::Lighting, 1);
    rs(RenderState::ColorVertex, 1);
    rs(RenderState::LocalViewer, 1);
    rs(RenderState::DiffuseMaterialSource, 1);
    rs(RenderState::SpecularMaterialSource, 2);
    // Float states are stored as their bits in a 32-bit value, here 1.0f; NoteDraw copies the bits
    // back into a float.
    rs(RenderState::PointSize, 0x3F800000u);
    rs(RenderState::MultisampleAntialias, 1);
    rs(RenderState::MultisampleMask, 0xFFFFFFFFu);
    rs(RenderState::ColorWriteEnable, ColorWrite::All);
    rs(RenderState::BlendOp, BlendOp::Add);
    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        auto& t = s.stage[stage];
        t.fill(0);
        auto ts = [&t](StageState state, uint32_t value) { t[static_cast<uint32_t>(state)] = value; };
        // Only stage 0 does any work by default; the later ones are disabled for both colour and
        // alpha. Each stage still starts with the texture coordinate set of its own number.
        ts(StageState::ColorOp, stage == 0 ? StageOp::Modulate : StageOp::Disable);
        ts(StageState::ColorArg1, StageArg::Texture);
        ts(StageState::ColorArg2, StageArg::Current);
        ts(StageState::AlphaOp, stage == 0 ? StageOp::SelectArg1 : StageOp::Disable);
        ts(StageState::AlphaArg1, StageArg::Texture);
        ts(StageState::AlphaArg2, StageArg::Current);
        ts(StageState::TexCoordIndex, stage);
        ts(StageState::AddressU, TexAddress::Wrap);
        ts(StageState::AddressV, TexAddress::Wrap);
        ts(StageState::AddressW, TexAddress::Wrap);
        ts(StageState::MagFilter, TexFilter::Point);
        ts(StageState::MinFilter, TexFilter::Point);
        ts(StageState::MipFilter, TexFilter::None);
        ts(StageState::MaxAnisotropy, 1);
        ts(StageState::ColorArg0, StageArg::Current);
        ts(StageState::AlphaArg0, StageArg::Current);
        ts(StageState::ResultArg, StageArg::Current);
    }
    for (auto& m : s.transforms) Identity(m);
    // Viewport and scissor both cover the whole back buffer, so neither cuts anything off until it
    // is changed.
    s.viewport = Viewport{0, 0, width, height, 0.0f, 1.0f};
    s.scissor = SurfaceRect{0, 0, int(width), int(height)};
    s.fvf = 0;
    s.stride = 0;
}

// The setters that use this leave the device's current state alone while a block is recorded. The
// getters read current directly, so during a recording they return the device's values and not the
// ones just recorded.
DeviceStateSet& StatefulDevice::Target() { return recording ? recording->values : current; }

Result StatefulDevice::SetRenderState(RenderState state, uint32_t value) {
    uint32_t index = static_cast<uint32_t>(state);
    if (index >= kRenderStateCount) return Result::InvalidCall;
    Target().render[index] = value;
    // The mask bit, not the value, says that a state belongs to the block, so recording a 0 still
    // counts.
    if (recording) recording->render.set(index);
    return Result::Ok;
}

Result StatefulDevice::GetRenderState(RenderState state, uint32_t* value) {
    uint32_t index = static_cast<uint32_t>(state);
    if (index >= kRenderStateCount || !value) return Result::InvalidCall;
    *value = current.render[index];
    return Result::Ok;
}

Result StatefulDevice::SetTextureStageState(uint32_t stage, StageState state, uint32_t value) {
    uint32_t index = static_cast<uint32_t>(state);
    if (stage >= kMaxTextureStages || index >= kStageStateCount) return Result::InvalidCall;
    Target().stage[stage][index] = value;
    if (recording) recording->stage[stage].set(index);
    return Result::Ok;
}

Result StatefulDevice::GetTextureStageState(uint32_t stage, StageState state, uint32_t* value) {
    uint32_t index = static_cast<uint32_t>(state);
    if (stage >= kMaxTextureStages || index >= kStageStateCount || !value) return Result::InvalidCall;
    *value = current.stage[stage][index];
    return Result::Ok;
}

Result StatefulDevice::SetTransform(TransformType type, const float* matrix16) {
    int slot = TransformSlot(type);
    if (slot < 0 || !matrix16) return Result::InvalidCall;
    std::memcpy(Target().transforms[slot].data(), matrix16, 16 * sizeof(float));
    if (recording) recording->transforms.set(slot);
    return Result::Ok;
}

Result StatefulDevice::GetTransform(TransformType type, float* matrix16) {
    int slot = TransformSlot(type);
    if (slot < 0 || !matrix16) return Result::InvalidCall;
    std::memcpy(matrix16, current.transforms[slot].data(), 16 * sizeof(float));
    return Result::Ok;
}

// Wants a viewport that is not empty, lies inside the back buffer and has an ordered depth range
// within 0 to 1. On a 640 pixel wide back buffer, x 600 with width 40 fits and width 41 does not.
bool StatefulDevice::ViewportFits(const Viewport& v) const {
    return !(v.width == 0 || v.height == 0 || v.x + v.width > backWidth || v.y + v.height > backHeight ||
             v.minZ < 0.0f || v.maxZ > 1.0f || v.minZ > v.maxZ);
}

Result StatefulDevice::SetViewport(const Viewport& viewport) {
    if (!ViewportFits(viewport)) return Result::InvalidCall;
    Target().viewport = viewport;
    if (recording) recording->viewport = true;
    return Result::Ok;
}

Result StatefulDevice::SetScissorRect(const SurfaceRect& rect) {
    if (rect.left < 0 || rect.top < 0 || rect.right < rect.left || rect.bottom < rect.top ||
        uint32_t(rect.right) > backWidth || uint32_t(rect.bottom) > backHeight)
        return Result::InvalidCall;
    // Goes straight to current even during a recording, as state blocks carry no scissor. An empty
    // rectangle, with left equal to right, is accepted.
    current.scissor = rect;
    return Result::Ok;
}

Result StatefulDevice::GetScissorRect(SurfaceRect* rect) {
    if (!rect) return Result::InvalidCall;
    *rect = current.scissor;
    return Result::Ok;
}

Result StatefulDevice::GetViewport(Viewport* viewport) {
    if (!viewport) return Result::InvalidCall;
    *viewport = current.viewport;
    return Result::Ok;
}

Result StatefulDevice::SetTexture(uint32_t stage, DeviceTexture* texture) {
    if (stage >= kMaxTextureStages) return Result::InvalidCall;
    DeviceStateSet& set = Target();
    if (recording && !recording->textures[stage]) {
        // The block's slot holds no reference yet.
        set.textures[stage] = nullptr;
        // From here on the block owns whatever the slot holds, and ReleaseSet will release it.
        // Recording a null texture sets the bit as well, so applying the block unbinds that stage.
        recording->textures.set(stage);
    }
    Rebind(set.textures[stage], texture);
    return Result::Ok;
}

Result StatefulDevice::GetTexture(uint32_t stage, DeviceTexture** texture) {
    if (stage >= kMaxTextureStages || !texture) return Result::InvalidCall;
    *texture = current.textures[stage];
    // The caller gets a reference of its own and must release it.
    if (*texture) (*texture)->AddRef();
    return Result::Ok;
}

Result StatefulDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) {
    if (stream != 0) return Result::InvalidCall;
    DeviceStateSet& set = Target();
    if (recording && !recording->stream) {
        set.stream = nullptr;
        recording->stream = true;
    }
    Rebind(set.stream, buffer);
    set.stride = stride;
    // Outside a recording the buffer goes into both current.stream, which NoteDraw reads, and
    // streams[0], which program draws are checked against. Each slot takes its own reference.
    if (!recording) {
        Rebind(streams[0].buffer, buffer);
        streams[0].stride = stride;
        streams[0].offset = 0;
    }
    return Result::Ok;
}

// ------------------------------------------------------------ programs

Result StatefulDevice::CreateShaderProgram(const ShaderInput* inputs, uint32_t inputCount, const char* vertexText,
                                           const char* fragmentText, ShaderHandle* out) {
    if (!out) return Result::InvalidCall;
    *out = 0;
    if (!OffersShaders()) return Result::NotAvailable;
    if (!vertexText || !fragmentText || inputCount > kMaxShaderInputs || (inputCount > 0 && !inputs))
        return Result::InvalidCall;
    Program made;
    for (uint32_t i = 0; i < inputCount; ++i) {
        if (inputs[i].stream >= kMaxStreams) return Result::InvalidCall;
        made.inputs.push_back(inputs[i]);
    }
    // The number is used up even if compiling fails. The program is entered in the map only after
    // it succeeds, so a failed one can never be selected.
    const ShaderHandle handle = nextProgram++;
    Result r = CompileProgram(handle, made, vertexText, fragmentText);
    if (Failed(r)) return r;
    programs[handle] = std::move(made);
    *out = handle;
    return Result::Ok;
}

Result StatefulDevice::DeleteShaderProgram(ShaderHandle handle) {
    auto found = programs.find(handle);
    if (found == programs.end()) return Result::InvalidCall;
    // Deleting the selected program falls back to 0, which SetShaderProgram takes as no program.
    if (program == handle) program = 0;
    ForgetProgram(handle);
    programs.erase(found);
    return Result::Ok;
}

Result StatefulDevice::SetShaderProgram(ShaderHandle handle) {
    if (handle != 0 && !programs.count(handle)) return Result::InvalidCall;
    program = handle;
    return Result::Ok;
}

Result StatefulDevice::SetShaderConstants(uint32_t first, const float* values, uint32_t count) {
    // Comparing count with the room left after first avoids a sum that could wrap. Each constant
    // is four floats, so constant 3 starts at float 12.
    if (!values || first >= kMaxShaderConstants || count > kMaxShaderConstants - first) return Result::InvalidCall;
    std::memcpy(&constants[first * 4], values, size_t(count) * 4 * sizeof(float));
    return Result::Ok;
}

// Writes to streams only, so neither the current set nor a recording sees it.
Result StatefulDevice::SetStreamSourceAt(uint32_t stream, VertexBuffer* buffer, uint32_t stride, uint32_t offset) {
    if (stream >= kMaxStreams) return Result::InvalidCall;
    Rebind(streams[stream].buffer, buffer);
    streams[stream].stride = stride;
    streams[stream].offset = offset;
    return Result::Ok;
}

Result StatefulDevice::SetIndices(VertexBuffer* buffer) {
    Rebind(indices, buffer);
    return Result::Ok;
}

Result StatefulDevice::CheckIndexedDraw(uint32_t firstIndex, uint32_t indexCount, const uint32_t** out) const {
    *out = nullptr;
    auto* buffer = dynamic_cast<const Buffer*>(indices);
    if (!FindProgram(program) || !buffer || buffer->Locked() || indexCount == 0) return Result::InvalidCall;
    // firstIndex counts indices of 4 bytes, not bytes: 3 indices from index 3 end at byte 24. The
    // sum is made in size_t so that it does not wrap at 32 bits.
    const size_t end = (size_t(firstIndex) + indexCount) * sizeof(uint32_t);
    if (end > buffer->Bytes().size()) return Result::InvalidCall;
    const auto* values = reinterpret_cast<const uint32_t*>(buffer->Bytes().data()) + firstIndex;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < indexCount; ++i) highest = std::max(highest, values[i]);
    // Treats the draw as one of vertices 0 to the highest index: indices 0, 1, 2, 2, 1, 3 need 4
    // vertices. An index of 0xFFFFFFFF wraps the count to 0, which CheckProgramDraw refuses.
    if (Failed(CheckProgramDraw(0, highest + 1))) return Result::InvalidCall;
    *out = values;
    return Result::Ok;
}

const StatefulDevice::Program* StatefulDevice::FindProgram(ShaderHandle handle) const {
    auto found = programs.find(handle);
    return found == programs.end() ? nullptr : &found->second;
}

Result StatefulDevice::CheckProgramDraw(uint32_t startVertex, uint32_t vertexCount) const {
    const Program* p = FindProgram(program);
    if (!p || vertexCount == 0) return Result::InvalidCall;
    for (const ShaderInput& input : p->inputs) {
        const Stream& s = streams[input.stream];
        // An input whose stream has no buffer is not checked and does not stop the draw.
        if (!s.buffer) continue;
        auto* buffer = dynamic_cast<const Buffer*>(s.buffer);
        if (!buffer || buffer->Locked() || s.stride == 0) return Result::InvalidCall;
        const uint32_t size = input.type == ShaderInputType::Float2 ? 8 : input.type == ShaderInputType::Float3 ? 12 : 4;
        // Finds where this input ends in the last vertex, which need not fill its whole stride.
        // With 4 vertices, stride 20 and a Float2 at offset 12, that is 3 x 20 + 12 + 8 = 80, so a
        // buffer of 80 bytes is just enough.
        const size_t end = size_t(s.offset) + size_t(startVertex + vertexCount - 1) * s.stride + input.offset + size;
        if (end > buffer->GetDesc().size) return Result::InvalidCall;
    }
    return Result::Ok;
}

Result StatefulDevice::SetVertexShader(uint32_t fvf) {
    Target().fvf = fvf;
    if (recording) recording->fvf = true;
    return Result::Ok;
}

Result StatefulDevice::BeginStateBlock() {
    if (recording) return Result::InvalidCall;
    // Begins with nothing marked. From now on the setters that go through Target fill this block,
    // until EndStateBlock moves it into blocks, which then owns it. Recordings do not nest.
    recording = new StateBlock();
    return Result::Ok;
}

Result StatefulDevice::EndStateBlock(StateBlockHandle* handle) {
    if (!recording || !handle) return Result::InvalidCall;
    StateBlockHandle h = nextHandle++;
    blocks[h] = recording;
    recording = nullptr;
    *handle = h;
    return Result::Ok;
}

// Serves both capture and apply, which differ only in which set is the target. Just the items
// marked in the mask are copied, so applying a block that recorded a single render state leaves
// the rest untouched. Textures and the stream go through Rebind because each set counts its own
// references.
void StatefulDevice::CopyInto(DeviceStateSet& to, const DeviceStateSet& from, const StateBlock& mask) {
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
        if (mask.render[i]) to.render[i] = from.render[i];
    for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
        for (uint32_t i = 0; i < kStageStateCount; ++i)
            if (mask.stage[s][i]) to.stage[s][i] = from.stage[s][i];
        if (mask.textures[s]) Rebind(to.textures[s], from.textures[s]);
    }
    for (uint32_t t = 0; t < kTransformSlots; ++t)
        if (mask.transforms[t]) to.transforms[t] = from.transforms[t];
    if (mask.viewport) to.viewport = from.viewport;
    if (mask.fvf) to.fvf = from.fvf;
    if (mask.stream) {
        Rebind(to.stream, from.stream);
        to.stride = from.stride;
    }
}

Result StatefulDevice::CaptureStateBlock(StateBlockHandle handle) {
    auto it = blocks.find(handle);
    if (recording || it == blocks.end()) return Result::InvalidCall;
    // Refreshes the items the block already marks; the mask itself does not change.
    CopyInto(it->second->values, current, *it->second);
    return Result::Ok;
}

Result StatefulDevice::ApplyStateBlock(StateBlockHandle handle) {
    auto it = blocks.find(handle);
    if (recording || it == blocks.end()) return Result::InvalidCall;
    CopyInto(current, it->second->values, *it->second);
    return Result::Ok;
}

Result StatefulDevice::DeleteStateBlock(StateBlockHandle handle) {
    auto it = blocks.find(handle);
    if (recording || it == blocks.end()) return Result::InvalidCall;
    // The references must go before the block does, as the mask that tells which slots own one is
    // part of it.
    ReleaseSet(it->second->values, it->second);
    delete it->second;
    blocks.erase(it);
    return Result::Ok;
}

Result StatefulDevice::TrackDrawnRects(bool on) {
    trackingDrawn = on;
    // Rounds up, so a partly covered tile at the right or bottom edge has a place: with 16 pixel
    // tiles, a width of 100 needs 7 columns. Switching on again also wipes earlier marks.
    drawnColumns = on ? int((backWidth + kDrawnTile - 1) / kDrawnTile) : 0;
    drawnRows = on ? int((backHeight + kDrawnTile - 1) / kDrawnTile) : 0;
    drawnTiles.assign(size_t(drawnColumns) * size_t(drawnRows), 0);
    drawnRects.clear();
    // Every tile row can hold half its columns' runs; made once.
    if (on) {
        drawnRects.reserve(size_t(drawnRows) * size_t(drawnColumns + 1) / 2);
        openRuns.reserve(size_t(drawnColumns + 1) / 2);
        nextRuns.reserve(size_t(drawnColumns + 1) / 2);
    }
    // An empty list already matches a blank grid, so nothing needs building until MarkDrawn says
    // otherwise.
    drawnRectsMade = true;
    return Result::Ok;
}

uint32_t StatefulDevice::DrawnRectCount() const {
    MakeDrawnRects();
    return static_cast<uint32_t>(drawnRects.size());
}

SurfaceRect StatefulDevice::DrawnRect(uint32_t index) const {
    MakeDrawnRects();
    return index < drawnRects.size() ? drawnRects[index] : SurfaceRect{};
}

// Turns the tiles into rectangles, one row at a time. Each run of marked tiles either extends a
// rectangle that ended in the row above with the same left and right edges, or starts a new one.
// With 16 pixel tiles, columns 2 and 3 marked in rows 0 and 1 give one rectangle from 32,0 to
// 64,32. The result is kept until a new mark is made.
void StatefulDevice::MakeDrawnRects() const {
    if (drawnRectsMade) return;
    drawnRectsMade = true;
    drawnRects.clear();
    // Runs of the row above, still open: their rectangles grow downwards
    // while the same run follows.
    std::vector<size_t>& open = openRuns;
    std::vector<size_t>& next = nextRuns;
    open.clear();
    for (int row = 0; row < drawnRows; ++row) {
        next.clear();
        const uint8_t* tiles = &drawnTiles[size_t(row) * size_t(drawnColumns)];
        for (int column = 0; column < drawnColumns;) {
            if (!tiles[column]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < drawnColumns && tiles[column]) ++column;
            // The last column and row of tiles may stick out past the back buffer, so the edges
            // are cut to its size.
            const int left = first * kDrawnTile, right = std::min(column * kDrawnTile, int(backWidth));
            const int top = row * kDrawnTile, bottom = std::min((row + 1) * kDrawnTile, int(backHeight));
            // The current size stands for no match. If a rectangle is then added, the same number
            // is its index, so joined is right for next in both cases.
            size_t joined = drawnRects.size();
            for (size_t k : open)
                if (drawnRects[k].left == left && drawnRects[k].right == right) joined = k;
            if (joined < drawnRects.size()) drawnRects[joined].bottom = bottom;
            else drawnRects.push_back(SurfaceRect{left, top, right, bottom});
            next.push_back(joined < drawnRects.size() ? joined : drawnRects.size() - 1);
        }
        // Only runs of this row can grow further; a rectangle that found no match here is
        // finished, even if the same columns are marked again lower down.
        open.swap(next);
    }
}

// The area that drawing can reach: the viewport, cut by the scissor when that test is on. The two
// may not overlap, which gives an inverted rectangle that MarkDrawn ignores.
SurfaceRect StatefulDevice::DrawLimit() const {
    const Viewport& vp = current.viewport;
    SurfaceRect limit{int(vp.x), int(vp.y), int(vp.x + vp.width), int(vp.y + vp.height)};
    if (current.render[static_cast<uint32_t>(RenderState::ScissorTestEnable)] != 0) {
        limit.left = std::max(limit.left, current.scissor.left);
        limit.top = std::max(limit.top, current.scissor.top);
        limit.right = std::min(limit.right, current.scissor.right);
        limit.bottom = std::min(limit.bottom, current.scissor.bottom);
    }
    return limit;
}

void StatefulDevice::MarkDrawn(const SurfaceRect& rect, const SurfaceRect& limit) {
    const int left = std::max({rect.left, limit.left, 0}), top = std::max({rect.top, limit.top, 0});
    const int right = std::min({rect.right, limit.right, int(backWidth)});
    const int bottom = std::min({rect.bottom, limit.bottom, int(backHeight)});
    if (left >= right || top >= bottom) return;
    drawnRectsMade = false;
    // Right and bottom are exclusive, hence the minus 1: with 16 pixel tiles, left 10 and right 32
    // touch tiles 0 and 1, while right 33 also touches tile 2.
    for (int row = top / kDrawnTile; row <= (bottom - 1) / kDrawnTile && row < drawnRows; ++row)
        std::fill_n(&drawnTiles[size_t(row) * size_t(drawnColumns) + size_t(left / kDrawnTile)],
                    std::min((right - 1) / kDrawnTile, drawnColumns - 1) - left / kDrawnTile + 1, uint8_t(1));
}

void StatefulDevice::NoteClear() {
    if (trackingDrawn) MarkDrawn(DrawLimit(), DrawLimit());
}

// Marks where a draw may land, from the state current at the time of the call. The result may be
// too large but is meant to miss nothing, so whatever cannot be worked out from the vertices marks
// the whole of DrawLimit.
void StatefulDevice::NoteDraw(PrimitiveType type, uint32_t startVertex, uint32_t vertexCount) {
    if (!trackingDrawn || vertexCount == 0) return;
    const SurfaceRect limit = DrawLimit();
    const auto* buffer = dynamic_cast<const Buffer*>(current.stream);
    const uint32_t position = current.fvf & Fvf::PositionMask;
    const size_t stride = current.stride;
    if (CurrentProgram() != 0 || !buffer || stride == 0 || (position != Fvf::Xyz && position != Fvf::XyzRhw) ||
        (size_t(startVertex) + vertexCount) * stride > buffer->Bytes().size()) {
        MarkDrawn(limit, limit);
        return;
    }
    // Points are drawn as squares of the point size round their position.
    float pointSize = 1.0f;
    if (type == PrimitiveType::PointList)
        std::memcpy(&pointSize, &current.render[static_cast<uint32_t>(RenderState::PointSize)], sizeof pointSize);
    // Written as a negated range so that NaN, which fails every comparison, also takes the
    // fallback.
    if (!(pointSize >= 0.0f && pointSize < 256.0f)) {
        MarkDrawn(limit, limit);
        return;
    }
    const Viewport& vp = current.viewport;
    float m[16];
    // XyzRhw positions are already in pixels, so they need no matrix, and m is left unset for
    // them.
    if (position == Fvf::Xyz) {
        // Row vectors, as the transforms are given: world, view, projection.
        const auto& world = current.transforms[size_t(TransformSlot(TransformType::World))];
        const auto& view = current.transforms[size_t(TransformSlot(TransformType::View))];
        const auto& projection = current.transforms[size_t(TransformSlot(TransformType::Projection))];
        float worldView[16];
        MultiplyMatrices(world.data(), view.data(), worldView);
        MultiplyMatrices(worldView, projection.data(), m);
    }
    // Each primitive's corners in pixels; the rectangle round a primitive's
    // corners is marked when its last corner is met.
    const uint32_t perPrimitive = type == PrimitiveType::PointList ? 1 : type == PrimitiveType::LineList ? 2 : 3;
    const bool list = type == PrimitiveType::PointList || type == PrimitiveType::LineList ||
                      type == PrimitiveType::TriangleList;
    // Two pixels' room takes in rounding, pixel centres and lines' width.
    const float room = 2.0f + std::ceil(pointSize * 0.5f);
    float xs[3] = {}, ys[3] = {};
    // Corners of the current list primitive behind the camera's plane.
    uint32_t behind = 0;
    float allLow[2] = {}, allHigh[2] = {};
    auto mark = [&](float minX, float minY, float maxX, float maxY) {
        // Converting a float outside int's range is undefined, so the value is clamped first, far
        // beyond the clip that MarkDrawn applies anyway.
        auto clampTo = [](float v) { return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f)); };
        MarkDrawn(SurfaceRect{clampTo(std::floor(minX - room)), clampTo(std::floor(minY - room)),
                              clampTo(std::ceil(maxX + room)), clampTo(std::ceil(maxY + room))},
                  limit);
    };
    const uint8_t* at = buffer->Bytes().data() + size_t(startVertex) * stride;
    for (uint32_t i = 0; i < vertexCount; ++i, at += stride) {
        float p[3];
        // Copied out because a vertex in the byte buffer need not be aligned for floats.
        std::memcpy(p, at, sizeof p);
        float x = p[0], y = p[1];
        const uint32_t slot = list ? i % perPrimitive : 0;
        if (slot == 0) behind = 0;
        if (position == Fvf::Xyz) {
            const float w = p[0] * m[3] + p[1] * m[7] + p[2] * m[11] + m[15];
            // A list primitive whose corners all lie behind the camera (w
            // not above 0) shows nothing: every point of it has w <= 0, and
            // a shown point has w > 0. One with only some of its corners at
            // or behind the camera's plane may reach any pixel, and so may
            // any strip or fan that has one.
            if (list && w <= 0.0f) {
                ++behind;
                // Skips on while corners are still to come, or when the last one completes a
                // primitive wholly behind. What remains is a last corner behind with an earlier
                // one in front. The opposite case, with the last corner in front, is caught by the
                // test of behind further down.
                if (slot + 1 < perPrimitive || behind == perPrimitive) continue;
                MarkDrawn(limit, limit);
                return;
            }
            // Catches strips and fans with a corner behind, a w too small to divide by, and NaN.
            if (!(w > 1e-6f)) {
                MarkDrawn(limit, limit);
                return;
            }
            const float cx = (p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12]) / w;
            const float cy = (p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13]) / w;
            // Maps -1 to 1 onto the viewport, with y turned over since pixels count downwards. In
            // a 640x480 viewport at 0,0, cx and cy of 0.5 give x 480 and y 120.
            x = float(vp.x) + (cx + 1.0f) * 0.5f * float(vp.width);
            y = float(vp.y) + (1.0f - cy) * 0.5f * float(vp.height);
        }
        if (!std::isfinite(x) || !std::isfinite(y)) {
            MarkDrawn(limit, limit);
            return;
        }
        // Lists: each primitive's own corners; strips and fans: all of
        // them together.
        if (!list) {
            // The first vertex seeds both ends; starting from 0 would stretch the rectangle to the
            // origin.
            if (i == 0) {
                allLow[0] = allHigh[0] = x;
                allLow[1] = allHigh[1] = y;
            }
            allLow[0] = std::min(allLow[0], x);
            allHigh[0] = std::max(allHigh[0], x);
            allLow[1] = std::min(allLow[1], y);
            allHigh[1] = std::max(allHigh[1], y);
            continue;
        }
        xs[slot] = x;
        ys[slot] = y;
        // Corners left over at the end of a list never complete a primitive, so they mark nothing.
        if (slot + 1 < perPrimitive) continue;
        if (behind > 0) {
            MarkDrawn(limit, limit);
            return;
        }
        float minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
        for (uint32_t k = 1; k < perPrimitive; ++k) {
            minX = std::min(minX, xs[k]);
            maxX = std::max(maxX, xs[k]);
            minY = std::min(minY, ys[k]);
            maxY = std::max(maxY, ys[k]);
        }
        mark(minX, minY, maxX, maxY);
    }
    // A strip or fan is marked once, after its last vertex, as one rectangle round all its
    // corners.
    if (!list) mark(allLow[0], allLow[1], allHigh[0], allHigh[1]);
}

}  // namespace platform
