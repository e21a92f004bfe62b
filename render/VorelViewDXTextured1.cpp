/*
 * Batches textured triangles from all views of the class in one shared staging array and copies
 * them to a single dynamic device buffer. Draw takes faces from the owner, AddTriangles takes
 * loose arrays, and both append to the same batch, which is sent when full or at Flush. Nothing
 * here binds a texture, so a batch is drawn with whatever is bound when it is flushed, not when it
 * was staged.
 */
#include "render/VorelViewDXTextured1.h"

#include <cstring>
#include <new>

#include "core/TraceLog.h"
#include "platform/GraphicsDevice.h"
#include "render/VorelDXRenderer.h"
#include "scene/MeshObject.h"

using namespace platform;

namespace {

constexpr uint32_t kBufferBytes = VorelViewDXTextured1::kCapacity * sizeof(ViewVertex);

struct TexturedClassState {
    bool created = false;
    VertexBuffer* buffer = nullptr;
    ViewVertex* staging = nullptr;
    int staged = 0;
};

TexturedClassState state;

bool CreateBuffer() {
    // Cleared first, so a failed creation leaves null, which the staging and flushing code tests
    // for.
    state.buffer = nullptr;
    GraphicsDevice* device = GetDXRenderer()->GetDevice();
    if (device == nullptr) return false;
    return Succeeded(device->CreateVertexBuffer(kBufferBytes, Usage::WriteOnly | Usage::Dynamic,
                                                kViewVertexFormat, Pool::Default, &state.buffer)) &&
           state.buffer != nullptr;
}

// withBuffers false: only the staging memory (the restore path makes the buffer).
void EnsureClassState(bool withBuffers) {
    if (state.created) return;
    state.created = true;
    state.staging = new (std::align_val_t(32)) ViewVertex[VorelViewDXTextured1::kCapacity];
    if (withBuffers) CreateBuffer();
}

bool FlushClass(uint32_t lockFlags) {
    // True here does not mean the batch is empty: without a buffer, or with fewer than three
    // vertices, the staged count is left as it was.
    if (state.buffer == nullptr || state.staged <= 2) return true;
    const int staged = state.staged;
    if (!IsViewDrawSuppressed()) {
        uint8_t* data = nullptr;
        // Leaving before the count is reset keeps the batch for the next flush.
        if (Failed(state.buffer->Lock(0, 0, &data, lockFlags)) || data == nullptr) return false;
        std::memcpy(data, state.staging, static_cast<size_t>(staged) * sizeof(ViewVertex));
        state.buffer->Unlock();
        GraphicsDevice* device = GetDXRenderer()->GetDevice();
        device->SetStreamSource(0, state.buffer, sizeof(ViewVertex));
        device->SetVertexShader(kViewVertexFormat);
        device->DrawPrimitive(PrimitiveType::TriangleList, 0, static_cast<uint32_t>(staged / 3));
    }
    GetRenderer()->GetStatistics().AddDynamic(staged / 3, staged);
    state.staged = 0;
    return true;
}

bool MakeRoom(uint32_t lockFlags) {
    // With a limit of 2399, a batch ends at 2397 vertices, or 799 triangles, since three more
    // would make 2400. The caller's lock flags matter only when this forces a flush.
    if (state.staged + 3 <= VorelViewDXTextured1::kCapacity - 1) return true;
    FlushClass(lockFlags);
    return state.staged + 3 <= VorelViewDXTextured1::kCapacity - 1;
}

}  // namespace

VorelViewDXTextured1::VorelViewDXTextured1() { EnsureClassState(true); }

void VorelViewDXTextured1::Draw() {
    if (owner == nullptr || state.buffer == nullptr) return;
    const int faces = owner->FaceCount();
    const uint32_t colour = owner->colour;
    for (int f = 0; f < faces; ++f) {
        if (!MakeRoom(LockFlag::NoOverwrite)) return;
        WriteFace(f, colour, true, state.staging + state.staged);
        state.staged += 3;
    }
}

void VorelViewDXTextured1::Flush() { FlushClass(LockFlag::NoOverwrite); }

void VorelViewDXTextured1::AddTriangles(const Vector3* corners, const float* u, const float* v,
                                        int count, uint32_t colour) {
    if (state.buffer == nullptr || corners == nullptr || u == nullptr || v == nullptr) return;
    for (int t = 0; t < count; ++t) {
        // Discard lets the driver hand out new memory while earlier draws still read the old
        // contents. Triangles left after the loop go out with the flag of whichever call flushes
        // next.
        if (!MakeRoom(LockFlag::Discard)) return;
        ViewVertex* out = state.staging + state.staged;
        for (int corner = 0; corner < 3; ++corner) {
            // The three arrays run in parallel, one entry per corner: corner 1 of triangle 2 reads
            // entry 7 of each.
            const int i = t * 3 + corner;
            out[corner] = ViewVertex{corners[i].x, corners[i].y, corners[i].z, colour, u[i], v[i]};
        }
        state.staged += 3;
    }
}

// The staged count is not touched. While the buffer is missing nothing is added or sent, so
// vertices staged earlier wait for the first flush after a restore.
void VorelViewDXTextured1::ReleaseBuffers() {
    Trace(0, "VorelViewDXTextured1: Released VertexBuffer.");
    if (state.buffer != nullptr) state.buffer->Release();
    state.buffer = nullptr;
}

void VorelViewDXTextured1::RestoreBuffers() {
    // Marks the class as set up even if no view exists yet, so the first constructor will not
    // create a second buffer over this one.
    EnsureClassState(false);
    if (state.buffer != nullptr) return;
    Trace(0, CreateBuffer() ? "VorelViewDXTextured1: Restored VertexBuffer ok."
                            : "VorelViewDXTextured1: Failed to restore VertexBuffer.");
}

int VorelViewDXTextured1::StagedVertices() { return state.staged; }
