// VorelViewDXSolid: flat-coloured triangles staged every frame.
//
// Contract:
// - Draw stages the owner's triangles (lit per vertex) into the class's
//   staging buffer of 8 400 vertices; a full buffer (no room for another
//   triangle below 8 399 vertices) is drawn at once. Flush draws what is
//   staged (nothing below 3 vertices). Each drawn batch is one draw call,
//   counted with AddDynamic; the class alternates between two device
//   buffers from one flush to the next.
// - When a flush cannot reach its device buffer (missing or lock failure)
//   the staged vertices stay and a Draw that needed the room stops staging.
// - Staging allocates nothing: the buffers are made once, with the first
//   view of the class, and kept for the whole run.
#pragma once

#include "render/RenderView.h"

class VorelViewDXSolid : public RenderView {
public:
    static constexpr int kCapacity = 8400;

    VorelViewDXSolid();

    void Draw() override;
    void Flush() override;
    void Build() override { Draw(); }

    // count triangles of three corners each, all in one colour, u = v = 0.
    void AddTriangles(const Vector3* corners, int count, uint32_t colour);

    static void ReleaseBuffers();
    static void RestoreBuffers();
    static int StagedVertices();
};
