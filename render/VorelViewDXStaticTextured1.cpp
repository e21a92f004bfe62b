/*
 * Draws textured triangles from a slice of a pool shared by the class, normally built as soon as
 * the view gets its owner.
 */
#include "render/VorelViewDXStaticTextured1.h"

StaticViewPool& VorelViewDXStaticTextured1::Pool() {
    // Never destroyed: the pool lives for the whole run.
    static StaticViewPool* pool = new StaticViewPool(false, true, "VorelViewDXStaticTextured1");
    return *pool;
}

VorelViewDXStaticTextured1::VorelViewDXStaticTextured1() : StaticRenderView(Pool(), true) {}

void VorelViewDXStaticTextured1::Attach(SceneObject* newOwner) {
    StaticRenderView::Attach(newOwner);
    if (buildOnAttach) Build();
}

void VorelViewDXStaticTextured1::Draw() {
    // Tested before the build below, so Draw never builds a view that has no slice yet.
    if (poolIndex < 0 || pool.Buffer(poolIndex) == nullptr) return;
    if (!built) Build();
    if (!built) return;
    DrawSlice(false);
}
