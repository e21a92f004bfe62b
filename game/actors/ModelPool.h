// ModelPool: spare copies of the shared projectile shapes, kept with their
// views and shadow volumes so that a level in steady play throws without
// making a mesh, a view or a volume per throw.
//
// Contract:
// - Take(shape) gives a copy of shape standing exactly where a fresh
//   RenderMesh::CopyToRenderMesh(shape, true) would stand (position, axes,
//   bounds and world data bit for bit): a spare given back earlier when
//   there is one, else a new copy (a clone of the pool's own first copy of
//   the shape, with its edge table when Prepare built one). Null for a null
//   shape.
// - Prepare(shape, edgeTable) makes that first copy now (a level does it
//   before play), with the edge table when edgeTable is set (shadows on), so
//   that copies casting shadows build none in play.
// - Give(shape, mesh) keeps mesh as a spare of shape. The caller has taken
//   it out of its scene first; the mesh keeps its views and volumes, which
//   the scene reuses (and rewrites in place) when it is added again.
// - Copies() counts the meshes the pool has made for its callers, Spares
//   the ones waiting. Clear() deletes the spares (and the pool does with
//   itself): before the scene whose views they hold goes.
// - A shape is known by its address: the shared meshes live for the run.
#pragma once

#include <memory>
#include <vector>

class RenderMesh;

class ModelPool {
public:
    ModelPool();
    ~ModelPool();
    ModelPool(const ModelPool&) = delete;
    ModelPool& operator=(const ModelPool&) = delete;

    std::unique_ptr<RenderMesh> Take(const RenderMesh* shape);
    void Give(const RenderMesh* shape, std::unique_ptr<RenderMesh> mesh);
    void Prepare(const RenderMesh* shape, bool edgeTable);
    void Clear();

    int Copies() const { return copies; }
    int Spares(const RenderMesh* shape) const;

private:
    struct Kind {
        const RenderMesh* shape = nullptr;
        // A fresh copy nobody moves: where every spare is put back to.
        std::unique_ptr<RenderMesh> pristine;
        std::vector<std::unique_ptr<RenderMesh>> spares;
    };
    Kind* Find(const RenderMesh* shape);
    // The kind of shape, made (with its pristine copy) when it is new.
    Kind* Known(const RenderMesh* shape);

    std::vector<Kind> kinds;
    int copies = 0;
};
