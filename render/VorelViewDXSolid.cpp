/*
 * Gathers flat-coloured triangles from all views of the class in one system-memory array and sends
 * them to the device in batches. Draw and AddTriangles append at the staged count once MakeRoom
 * has found space; a full array goes out in the middle of the loop, the rest at Flush. The state
 * is one file-level struct, so a flush on one view also sends what the others staged. Device
 * buffers can be released and restored separately, while the staging array stays.
 */
#include "render/VorelViewDXSolid.h"

#include <cstring>
#include <new>

#include "core/TraceLog.h"
#include "platform/GraphicsDevice.h"
#include "render/VorelDXRenderer.h"
#include "scene/MeshObject.h"

using namespace platform;

namespace {

constexpr uint32_t kBufferBytes = VorelViewDXSolid::kCapacity * sizeof(ViewVertex);

struct SolidClassState {
    bool created = false;
    VertexBuffer* buffers[2] = {};
    ViewVertex* staging = nullptr;
    // Counts vertices, not triangles; it grows by three, so it is also the index where the next
    // triangle starts.
    int staged = 0;
    int current = 0;
};

SolidClassState state;

bool CreateBuffer(VertexBuffer*& out) {
    out = nullptr;
    GraphicsDevice* device = GetDXRenderer()->GetDevice();
    if (device == nullptr) return false;
    return Succeeded(device->CreateVertexBuffer(kBufferBytes, Usage::WriteOnly | Usage::Dynamic,
                                                kViewVertexFormat, Pool::Default, &out)) &&
           out != nullptr;
}

// withBuffers false: only the staging memory (the restore path makes the buffers).
void EnsureClassState(bool withBuffers) {
    // The flag is set whether or not the device buffers could be made, so later views do not try
    // again; RestoreBuffers does.
    if (state.created) return;
    state.created = true;
    state.staging = new (std::align_val_t(32)) ViewVertex[VorelViewDXSolid::kCapacity];
    if (!withBuffers) return;
    CreateBuffer(state.buffers[0]);
    CreateBuffer(state.buffers[1]);
}

// Draws the staged vertices; false when they could not reach the device
// (they stay staged).
bool FlushClass() {
    if (state.staged < 3) return true;
    const int staged = state.staged;
    // With drawing suppressed the batch is still counted and emptied, so staging goes on as in a
    // drawn frame.
    if (!IsViewDrawSuppressed()) {
        VertexBuffer* buffer = state.buffers[state.current];
        if (buffer == nullptr) return false;
        uint8_t* data = nullptr;
        if (Failed(buffer->Lock(0, 0, &data, LockFlag::NoOverwrite)) || data == nullptr) return false;
        std::memcpy(data, state.staging, static_cast<size_t>(staged) * sizeof(ViewVertex));
        buffer->Unlock();
        GraphicsDevice* device = GetDXRenderer()->GetDevice();
        device->SetStreamSource(0, buffer, sizeof(ViewVertex));
        device->SetVertexShader(kViewVertexFormat);
        device->DrawPrimitive(PrimitiveType::TriangleList, 0, static_cast<uint32_t>(staged / 3));
    }
    GetRenderer()->GetStatistics().AddDynamic(staged / 3, staged);
    state.staged = 0;
    // Reached only when the batch was consumed: a failed lock returns earlier and retries the same
    // buffer.
    state.current ^= 1;
    return true;
}

// Makes room for one more triangle; false when the buffer stays full.
bool MakeRoom() {
    // The limit is 8399, so 8394 staged vertices still accept a triangle, but 8397 do not. The
    // largest batch is therefore 8397 vertices, or 2799 triangles.
    if (state.staged + 3 <= VorelViewDXSolid::kCapacity - 1) return true;
    FlushClass();
    // Measures again instead of reading the flush result: a batch that could not be sent still
    // fills the array.
    return state.staged + 3 <= VorelViewDXSolid::kCapacity - 1;
}

}  // namespace

VorelViewDXSolid::VorelViewDXSolid() { EnsureClassState(true); }

void VorelViewDXSolid::Draw() {
    if (owner == nullptr) return;
    const int faces = owner->FaceCount();
    const uint32_t colour = owner->colour;
    for (int f = 0; f < faces; ++f) {
        // Faces staged before this point stay in the batch; the owner's remaining faces are left
        // out of this call.
        if (!MakeRoom()) return;
        WriteFace(f, colour, false, state.staging + state.staged);
        state.staged += 3;
    }
}

void VorelViewDXSolid::Flush() { FlushClass(); }

void VorelViewDXSolid::AddTriangles(const Vector3* corners, int count, uint32_t colour) {
    if (corners == nullptr) return;
    for (int t = 0; t < count; ++t) {
        if (!MakeRoom()) return;
        ViewVertex* out = state.staging + state.staged;
        for (int corner = 0; corner < 3; ++corner) {
            const Vector3& p = corners[t * 3 + corner];
            out[corner] = ViewVertex{p.x, p.y, p.z, colour, 0.0f, 0.0f};
        }
        state.staged += 3;
    }
}

void VorelViewDXSolid::ReleaseBuffers() {
    Trace(0, "VorelViewDXSolid: Released VertexBuffer");
    for (VertexBuffer*& buffer : state.buffers) {
        if (buffer != nullptr) buffer->Release();
        buffer = nullptr;
    }
}

void VorelViewDXSolid::RestoreBuffers() {
    EnsureClassState(false);
    if (state.buffers[0] != nullptr && state.buffers[1] != nullptr) return;
    bool ok = true;
    // Only missing buffers are made, because CreateBuffer overwrites the pointer without releasing
    // what it held. One failure does not keep the other from being tried.
    for (VertexBuffer*& buffer : state.buffers)
        if (buffer == nullptr && !CreateBuffer(buffer)) ok = false;
    Trace(0, ok ? "VorelViewDXSolid: Restored VertexBuffer ok."
                : "VorelViewDXSolid: Failed to restore VertexBuffer.");
}

int VorelViewDXSolid::StagedVertices() { return state.staged; }
