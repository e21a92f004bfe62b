// StaticRenderView: what the two static view classes share, a pool of large
// vertex buffers in which each view owns one slice.
//
// Contract:
// - A view takes its slice at its first build: the first pool buffer that
//   exists and has room (fewer than 64 000 vertices in use afterwards). With
//   no room anywhere the view stays unbuilt and draws nothing.
// - A rebuilt view rewrites its own slice. A destroyed view's slice is
//   reclaimed before the next new slice is placed, but only once it is the
//   last used slice of its buffer (repeatedly, so a freed run at the end of
//   a buffer comes back whole).
// - Each draw of a built view is one draw call, counted with AddStatic.
// - Between BeginStaticBuildBatch() and EndStaticBuildBatch() a build takes
//   its slice and records it at once, as ever, but its vertices are written
//   at EndStaticBuildBatch, side by side on the worker pool (the same bytes
//   in the same places). Until then the owner's geometry, texture layers
//   and lights, and the view's settings, must stay as they were at the
//   build, and nothing may draw. Batches do not nest.
// - The pool's buffers are made one at a time, when a slice first looks
//   into a buffer that was not made yet (so a scene pays only for the
//   buffers it fills); a restore remakes the buffers that had been made.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ZeroedBytes.h"
#include "render/RenderView.h"

namespace platform {
class VertexBuffer;
}

constexpr int kMaxStaticPoolSize = 30;
constexpr int kStaticPoolVertices = 64000;

class StaticRenderView;

void BeginStaticBuildBatch();
void EndStaticBuildBatch();

class StaticViewPool {
public:
    struct Record {
        StaticRenderView* view;
        int poolIndex;
        int start;
        int count;
    };

    // withShadow: keep a system-memory copy of every buffer (for buffers in
    // the default pool, which a device reset empties).
    StaticViewPool(bool managed, bool withShadow, const char* name);

    // Takes the pool size current at the first call; the buffers come later.
    void EnsureCreated();
    void Compact();
    // The first buffer with room for count more vertices (making the buffers
    // it looks into), or -1.
    int FindRoom(int count);
    // A view gave its slice up (Compact has work only after one did).
    void NoteFreed() { ++freed; }
    platform::VertexBuffer* Buffer(int index) const;
    uint8_t* Shadow(int index) const;
    int Used(int index) const { return used[index]; }
    int Size() const { return size; }
    Record* AddRecord(StaticRenderView* view, int poolIndex, int start, int count);

    void ReleaseBuffers();
    void RestoreBuffers();
    // For a new device: releases the buffers and forgets every slice (the
    // views become unbuilt); the next view or build makes the pool again.
    void Discard();

    // Takes count more vertices of buffer index; returns the first of them.
    int Take(int index, int count) {
        int first = used[index];
        used[index] += count;
        return first;
    }

private:
    bool CreateBuffer(int index);

    bool managed;
    bool withShadow;
    const char* name;
    bool created = false;
    int size = 0;
    platform::VertexBuffer* buffers[kMaxStaticPoolSize] = {};
    bool made[kMaxStaticPoolSize] = {};  // the buffer was asked for (it may have failed)
    int freed = 0;                       // records whose view has gone
    // Made with the buffer, touched only as far as slices are written.
    platform::ZeroedBytes shadows[kMaxStaticPoolSize];
    int used[kMaxStaticPoolSize] = {};
    std::vector<Record*> records;
};

class StaticRenderView : public RenderView {
public:
    ~StaticRenderView() override;

    void Flush() override {}
    void Build() override;

    bool IsBuilt() const { return built != 0; }
    int GetStart() const { return start; }
    int GetPoolIndex() const { return poolIndex; }
    int GetTriangleCount() const { return triangleCount; }
    // The pool buffer that holds the slice; null while unbuilt or when the
    // buffer is missing (lost and not restored).
    platform::VertexBuffer* SliceBuffer() const { return poolIndex >= 0 ? pool.Buffer(poolIndex) : nullptr; }
    // Changes whenever any static view is built, rebuilt, unbuilt or
    // destroyed: whoever keeps copies of slices knows when they are stale.
    static uint64_t Generation() { return generation; }

protected:
    friend class StaticViewPool;
    StaticRenderView(StaticViewPool& pool, bool textured);
    void Unbuild() {
        ++generation;
        start = -1;
        poolIndex = -1;
        built = 0;
        record = nullptr;
    }
    // Draws the slice (unless drawing is suppressed) and counts it;
    // messageOnFailure traces a failed draw.
    void DrawSlice(bool messageOnFailure);
    // Writes faces [first, last) of the owner into out (and shadow).
    void WriteFaces(int first, int last, uint32_t colour, ViewVertex* out, uint8_t* shadow) const;
    friend void EndStaticBuildBatch();

    StaticViewPool& pool;
    bool textured;
    int start = -1;
    int triangleCount = 0;
    int poolIndex = -1;
    uint8_t built = 0;
    StaticViewPool::Record* record = nullptr;
    int pendingSlice = -1;  // its entry in the open build batch

private:
    static inline uint64_t generation = 0;
};
