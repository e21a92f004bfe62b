// VorelViewDXTextured1: textured triangles staged every frame.
//
// Contract:
// - Like VorelViewDXSolid with one device buffer and a staging buffer of
//   2 400 vertices; u and v come from the owner's texture layer layerIndex.
//   The single light is ignored; a light list lights the vertices.
// - Without its device buffer the class stages and draws nothing.
// - The texture is the caller's to bind (SetStageTexture) before Draw.
#pragma once

#include "render/RenderView.h"

class VorelViewDXTextured1 : public RenderView {
public:
    static constexpr int kCapacity = 2400;

    VorelViewDXTextured1();

    void Draw() override;
    void Flush() override;
    void Build() override { Draw(); }

    // count triangles: corners, u and v hold three entries per triangle.
    void AddTriangles(const Vector3* corners, const float* u, const float* v, int count,
                      uint32_t colour);

    static void ReleaseBuffers();
    static void RestoreBuffers();
    static int StagedVertices();
};
