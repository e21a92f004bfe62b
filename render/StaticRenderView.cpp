/*
 * Packs the triangles of many static meshes into a few large vertex buffers and draws each mesh as
 * one run of its buffer. Build gets a slice from the pool (Compact, FindRoom, then Take), and
 * fills it at once or, in a batch, queues it for EndStaticBuildBatch to share out among workers.
 * The pool's records tie slices to views: a destroyed view leaves its record behind with no view,
 * and Compact turns such records back into room. ReleaseBuffers and RestoreBuffers change the
 * buffers under the slices, while Discard drops the slices as well.
 */
#include "render/StaticRenderView.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "core/TraceLog.h"
#include "core/WorkerPool.h"
#include "platform/GraphicsDevice.h"
#include "render/VorelDXRenderer.h"
#include "scene/MeshObject.h"

using namespace platform;

namespace {
constexpr uint32_t kPoolBufferBytes = kStaticPoolVertices * sizeof(ViewVertex);

// A slice whose vertices are still to be written.
struct PendingSlice {
    // Null once the view is destroyed with the batch still open; the slice is then skipped.
    StaticRenderView* view;
    uint32_t colour;
    int faces;
    ViewVertex* out;
    uint8_t* shadow;
};

bool batching = false;
std::vector<PendingSlice> pending;

}  // namespace

void BeginStaticBuildBatch() {
    batching = true;
    pending.clear();
}

StaticViewPool::StaticViewPool(bool isManaged, bool shadow, const char* className)
    : managed(isManaged), withShadow(shadow), name(className) {}

bool StaticViewPool::CreateBuffer(int index) {
    // The old pointer is overwritten without a Release, so a caller that still holds a buffer here
    // releases it first, as RestoreBuffers does.
    buffers[index] = nullptr;
    GraphicsDevice* device = GetDXRenderer()->GetDevice();
    if (device == nullptr) return false;
    return Succeeded(device->CreateVertexBuffer(kPoolBufferBytes, Usage::WriteOnly, kViewVertexFormat,
                                                managed ? Pool::Managed : Pool::Default,
                                                &buffers[index])) &&
           buffers[index] != nullptr;
}

void StaticViewPool::EnsureCreated() {
    if (created) return;
    created = true;
    // Stays fixed until Discard clears created. It must not exceed kMaxStaticPoolSize, the length
    // of the arrays it bounds.
    size = GetStaticPoolSize();
}

VertexBuffer* StaticViewPool::Buffer(int index) const {
    return index >= 0 && index < size ? buffers[index] : nullptr;
}

uint8_t* StaticViewPool::Shadow(int index) const {
    // Null doubles as the sign that no copy is kept: WriteFaces then writes the vertex buffer
    // alone.
    if (!withShadow || index < 0 || index >= size) return nullptr;
    return const_cast<uint8_t*>(shadows[index].data());
}

void StaticViewPool::Compact() {
    if (freed == 0) return;
    // Slices are recorded in the order they were taken, so a freed run at the
    // end of a buffer is met last slice first by a walk from the back: one
    // pass takes the whole run, where a walk from the front took one slice
    // per pass. Which slices are reclaimed does not depend on the order.
    bool changed = true;
    // Say slices A, B and C of 300 vertices each fill 0 to 900. With B and C freed, C ends at 900
    // and used drops to 600, then B ends at 600 and used drops to 300. With only B freed nothing
    // matches, the pass changes nothing and the loop ends with freed still 1; B waits until C
    // goes.
    while (changed && freed > 0) {
        changed = false;
        for (size_t k = records.size(); k-- > 0;) {
            Record* r = records[k];
            if (r->view == nullptr && r->start + r->count == used[r->poolIndex]) {
                used[r->poolIndex] -= r->count;
                --freed;
                delete r;
                // Erasing here shifts only entries the backward walk has already passed, so k
                // stays valid.
                records.erase(records.begin() + static_cast<long>(k));
                changed = true;
            }
        }
    }
}

int StaticViewPool::FindRoom(int count) {
    for (int i = 0; i < size; ++i) {
        if (!made[i]) {
            // Set before the attempt, so a buffer that could not be created is passed over by
            // later searches instead of being tried each time; RestoreBuffers does try it again.
            made[i] = true;
            CreateBuffer(i);
            if (withShadow) shadows[i] = ZeroedBytes(kPoolBufferBytes);
        }
        // The comparison is strict, so the last vertex of a buffer is never used: with 63000 in
        // use, 999 more fit and 1000 do not.
        if (buffers[i] != nullptr && used[i] + count < kStaticPoolVertices) return i;
    }
    return -1;
}

StaticViewPool::Record* StaticViewPool::AddRecord(StaticRenderView* view, int poolIndex, int start,
                                                  int count) {
    // The pool owns the record and the view only points to it. It is deleted only after the view
    // has gone (Compact) or has dropped its pointer (Discard).
    Record* r = new Record{view, poolIndex, start, count};
    records.push_back(r);
    return r;
}

// used, made and the records are left alone, so the slices keep their places for RestoreBuffers.
void StaticViewPool::ReleaseBuffers() {
    for (int i = 0; i < size; ++i) {
        if (buffers[i] != nullptr) buffers[i]->Release();
        buffers[i] = nullptr;
    }
    Trace(0, "%s: Released VertexBuffers.", name);
}

void StaticViewPool::RestoreBuffers() {
    for (int i = 0; i < size; ++i) {
        if (!made[i]) continue;
        if (buffers[i] != nullptr) buffers[i]->Release();
        if (!CreateBuffer(i)) {
            Trace(0, "%s: Failed to restore VertexBuffer %d (create failed).", name, i);
            // One buffer that fails does not stop the others from being restored.
            continue;
        }
        uint8_t* data = nullptr;
        if (Failed(buffers[i]->Lock(0, 0, &data, LockFlag::None)) || data == nullptr) {
            Trace(0, "%s: Failed to restore VertexBuffer %d (lock failed).", name, i);
            continue;
        }
        // Copying from the front of the buffer up to used puts each slice back at its old start,
        // so the views need no rebuild.
        if (withShadow)
            std::memcpy(data, shadows[i].data(), static_cast<size_t>(used[i]) * sizeof(ViewVertex));
        buffers[i]->Unlock();
    }
    Trace(0, "%s: Restored VertexBuffers.", name);
}

void StaticViewPool::Discard() {
    for (Record* r : records) {
        // Unbuild clears the view's record pointer before the record is deleted; otherwise the
        // view's destructor would write to freed memory.
        if (r->view != nullptr) r->view->Unbuild();
        delete r;
    }
    records.clear();
    for (int i = 0; i < size; ++i) {
        if (buffers[i] != nullptr) buffers[i]->Release();
        buffers[i] = nullptr;
        used[i] = 0;
        made[i] = false;
        shadows[i].clear();
    }
    freed = 0;
    size = 0;
    created = false;
}

StaticRenderView::StaticRenderView(StaticViewPool& viewPool, bool isTextured)
    : pool(viewPool), textured(isTextured) {
    pool.EnsureCreated();
}

StaticRenderView::~StaticRenderView() {
    ++generation;
    // The entry is blanked, not erased, because other views hold indexes into pending that would
    // shift.
    if (pendingSlice >= 0) pending[static_cast<size_t>(pendingSlice)].view = nullptr;
    if (record == nullptr) return;
    record->view = nullptr;
    pool.NoteFreed();
}

void StaticRenderView::Build() {
    if (owner == nullptr) return;
    const int faces = owner->FaceCount();
    const int count = faces * 3;
    // Needed again here because Discard may have emptied the pool since the constructor ran.
    pool.EnsureCreated();
    if (poolIndex < 0) {
        pool.Compact();
        int i = pool.FindRoom(count);
        if (i < 0) return;
        poolIndex = i;
    }
    VertexBuffer* buffer = pool.Buffer(poolIndex);
    uint8_t* data = nullptr;
    if (buffer == nullptr || Failed(buffer->Lock(0, 0, &data, LockFlag::None)) || data == nullptr) {
        // A view that has its slice keeps it; a new one tries again later.
        if (!built) poolIndex = -1;
        return;
    }
    // Vertices are taken only after the lock has succeeded, so a failed first build uses up no
    // room. A rebuild keeps its start and takes nothing more, so the mesh must not have more faces
    // than at its first build.
    if (!built) start = pool.Take(poolIndex, count);
    ViewVertex* out = reinterpret_cast<ViewVertex*>(data) + start;
    uint8_t* shadow = pool.Shadow(poolIndex);
    // out counts in vertices but shadow in bytes, hence the multiplication.
    if (shadow) shadow += static_cast<size_t>(start) * sizeof(ViewVertex);
    const uint32_t colour = owner->colour;
    if (batching) {
        // The normals are brought up to date here, so the writers only read.
        owner->WorldFaceNormals();
        // A view built again in the batch (a textured view builds when it is
        // attached and once more when it is set up) is written once.
        const PendingSlice slice{this, colour, faces, out, shadow};
        if (pendingSlice >= 0) {
            pending[static_cast<size_t>(pendingSlice)] = slice;
        } else {
            pendingSlice = static_cast<int>(pending.size());
            pending.push_back(slice);
        }
    } else {
        WriteFaces(0, faces, colour, out, shadow);
    }
    buffer->Unlock();
    triangleCount = faces;
    built = 1;
    ++generation;
    if (record == nullptr) record = pool.AddRecord(this, poolIndex, start, count);
}

void StaticRenderView::WriteFaces(int first, int last, uint32_t colour, ViewVertex* out, uint8_t* shadow) const {
    // Both pointers stand at the start of the slice and each face has its own three vertices, so
    // tasks given separate ranges never write the same place. A range that begins at face 2048
    // starts at vertex 6144.
    for (int f = first; f < last; ++f) WriteFace(f, colour, textured, out + f * 3);
    if (shadow)
        std::memcpy(shadow + static_cast<size_t>(first) * 3 * sizeof(ViewVertex), out + first * 3,
                    static_cast<size_t>(last - first) * 3 * sizeof(ViewVertex));
}

void EndStaticBuildBatch() {
    batching = false;
    // Jobs of about this many faces: enough to outweigh handing them over,
    // few enough to share out.
    constexpr int kFacesPerJob = 2048;
    std::vector<std::shared_ptr<WorkerPool::Task>> tasks;
    size_t i = 0;
    int offset = 0;  // faces of pending[i] handed out already
    while (i < pending.size()) {
        // Whole slices, and large ones cut in parts.
        std::vector<std::pair<size_t, std::pair<int, int>>> job;
        int faces = 0;
        while (i < pending.size() && faces < kFacesPerJob) {
            // Slices of 500 and 3000 faces give a first job with all 500 and faces 0 to 1548 of
            // the second, 2048 in total; the next job gets the remaining 1548 to 3000. A slice
            // without faces is stepped over at once, since to equals its face count.
            const int to = std::min(pending[i].faces, offset + (kFacesPerJob - faces));
            job.push_back({i, {offset, to}});
            faces += to - offset;
            if (to == pending[i].faces) {
                ++i;
                offset = 0;
            } else {
                offset = to;
            }
        }
        tasks.push_back(GetWorkerPool()->Submit([job = std::move(job)] {
            for (const auto& [index, range] : job) {
                const PendingSlice& slice = pending[index];
                if (slice.view) slice.view->WriteFaces(range.first, range.second, slice.colour, slice.out, slice.shadow);
            }
        }));
    }
    // The tasks read pending by reference to the global, so it must not change or be cleared until
    // the last of them is done.
    for (auto& task : tasks) task->Wait();
    for (const PendingSlice& slice : pending)
        if (slice.view) slice.view->pendingSlice = -1;
    if (!pending.empty()) ++StaticRenderView::generation;  // the slices hold their vertices only now
    pending.clear();
}

void StaticRenderView::DrawSlice(bool messageOnFailure) {
    if (!IsViewDrawSuppressed() && triangleCount > 0) {
        GraphicsDevice* device = GetDXRenderer()->GetDevice();
        VertexBuffer* buffer = pool.Buffer(poolIndex);
        bool drawn = false;
        if (device != nullptr && buffer != nullptr) {
            device->SetStreamSource(0, buffer, sizeof(ViewVertex));
            device->SetVertexShader(kViewVertexFormat);
            drawn = Succeeded(device->DrawPrimitive(PrimitiveType::TriangleList,
                                                    static_cast<uint32_t>(start),
                                                    static_cast<uint32_t>(triangleCount)));
        }
        if (!drawn && messageOnFailure) Trace(0, "Failed to DrawPrimitive");
    }
    // Reached also when drawing is suppressed or has failed, so the statistics count what was
    // asked for, not what was drawn.
    GetRenderer()->GetStatistics().AddStatic(triangleCount, 3 * triangleCount);
}
