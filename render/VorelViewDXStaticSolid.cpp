#include "render/VorelViewDXStaticSolid.h"

StaticViewPool& VorelViewDXStaticSolid::Pool() {
    // Never destroyed: the pool lives for the whole run.
    static StaticViewPool* pool = new StaticViewPool(true, false, "VorelViewDXStaticSolid");
    return *pool;
}

VorelViewDXStaticSolid::VorelViewDXStaticSolid() : StaticRenderView(Pool(), false) {}

void VorelViewDXStaticSolid::Draw() {
    if (!built) Build();
    if (!built) return;
    DrawSlice(true);
}
