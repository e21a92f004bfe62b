// VorelViewDXStaticTextured1: textured triangles built once, at Attach, into
// a slice of the class's pool in the default pool.
//
// Contract:
// - Every vertex is also kept in a system-memory copy of its pool buffer, so
//   RestoreBuffers brings the geometry back after a device reset without
//   any view being rebuilt. While a pool buffer is missing its views draw
//   nothing.
// - A view told LeaveUnbuilt() before it is attached takes no slice at
//   Attach (and so draws nothing) until it is built explicitly.
#pragma once

#include "render/StaticRenderView.h"

class VorelViewDXStaticTextured1 : public StaticRenderView {
public:
    VorelViewDXStaticTextured1();
    void Attach(SceneObject* owner) override;
    void Draw() override;
    void LeaveUnbuilt() { buildOnAttach = false; }

    static StaticViewPool& Pool();
    static void ReleaseBuffers() { Pool().ReleaseBuffers(); }
    static void RestoreBuffers() { Pool().RestoreBuffers(); }

private:
    bool buildOnAttach = true;
};
