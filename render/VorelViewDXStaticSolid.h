// VorelViewDXStaticSolid: flat-coloured triangles built once into a slice of
// the class's managed pool (which survives device resets).
//
// Contract:
// - Builds at its first Draw (or an explicit Build, after the owner's colour
//   or lights changed); a view for which no pool buffer has room draws
//   nothing. A failed draw writes "Failed to DrawPrimitive" to the trace.
#pragma once

#include "render/StaticRenderView.h"

class VorelViewDXStaticSolid : public StaticRenderView {
public:
    VorelViewDXStaticSolid();
    void Draw() override;

    static StaticViewPool& Pool();
};
