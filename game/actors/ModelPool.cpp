#include "game/actors/ModelPool.h"

#include "render/RenderMesh.h"

ModelPool::ModelPool() = default;
ModelPool::~ModelPool() = default;

ModelPool::Kind* ModelPool::Find(const RenderMesh* shape) {
    for (Kind& kind : kinds)
        if (kind.shape == shape) return &kind;
    return nullptr;
}

int ModelPool::Spares(const RenderMesh* shape) const {
    for (const Kind& kind : kinds)
        if (kind.shape == shape) return static_cast<int>(kind.spares.size());
    return 0;
}

ModelPool::Kind* ModelPool::Known(const RenderMesh* shape) {
    if (Kind* kind = Find(shape)) return kind;
    kinds.push_back(Kind());
    Kind* kind = &kinds.back();
    kind->shape = shape;
    kind->pristine.reset(RenderMesh::CopyToRenderMesh(shape, true));
    // The few pieces in the air at once: room for them up front, so that
    // giving one back does not grow the list in play.
    kind->spares.reserve(16);
    return kind;
}

void ModelPool::Prepare(const RenderMesh* shape, bool edgeTable) {
    if (!shape) return;
    Kind* kind = Known(shape);
    // The edge table, built once here, goes with every copy made from the
    // pristine one: a throw with shadows on then searches no edges. It
    // depends only on the geometry, which a copy has exactly as the pristine
    // one until it is moved.
    if (edgeTable && kind->pristine && !kind->pristine->EdgeTable()) {
        kind->pristine->SetCastsShadow(true);
        kind->pristine->SetCastsShadow(false);
    }
}

std::unique_ptr<RenderMesh> ModelPool::Take(const RenderMesh* shape) {
    if (!shape) return nullptr;
    Kind* kind = Find(shape);
    if (kind && !kind->spares.empty()) {
        std::unique_ptr<RenderMesh> mesh = std::move(kind->spares.back());
        kind->spares.pop_back();
        // Turns and moves accumulate in the transform: restoring a fresh
        // copy's gives the same picture and the same flight as a new mesh.
        mesh->PlaceLike(*kind->pristine);
        return mesh;
    }
    if (!kind) kind = Known(shape);
    ++copies;
    // A clone of the pristine copy is the fresh copy of shape, edge table
    // included.
    if (RenderMesh* copy = kind->pristine ? kind->pristine->Clone() : nullptr) return std::unique_ptr<RenderMesh>(copy);
    return std::unique_ptr<RenderMesh>(RenderMesh::CopyToRenderMesh(shape, true));
}

void ModelPool::Give(const RenderMesh* shape, std::unique_ptr<RenderMesh> mesh) {
    if (!mesh) return;
    Kind* kind = Find(shape);
    // Only meshes taken from the pool come back; any other is simply deleted.
    if (!kind) return;
    kind->spares.push_back(std::move(mesh));
}

void ModelPool::Clear() { kinds.clear(); }
