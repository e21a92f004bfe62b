/*
 * Creates particle managers on first request, keeps them in one array and hands the same pointers
 * out again. The attached camera is remembered separately, so a manager made after AttachCamera
 * starts with the same view as those it updated.
 */
#include "game/level/LevelEffects.h"

#include "render/ParticleRenderer.h"

namespace {

constexpr int kManagerCount = 3;
constexpr const char* kTextures[kManagerCount] = {"Data\\particlecloud.bmp", "Data\\spark.bmp",
                                                "Data\\particlecloud.bmp"};
// Never destroyed: bursts may still be fading while the process ends.
ParticleRenderer* managers[kManagerCount] = {};
Camera* attached = nullptr;

ParticleRenderer* Shared(int i) {
    if (!managers[i]) {
        managers[i] = new ParticleRenderer;
        managers[i]->SetParticleTexture(kTextures[i]);
        managers[i]->SetCamera(attached);
    }
    return managers[i];
}

}  // namespace

namespace LevelEffects {

ParticleRenderer* Dust() { return Shared(0); }
ParticleRenderer* Sparks() { return Shared(1); }
ParticleRenderer* Clouds() { return Shared(2); }

ParticleRenderer* Existing(int i) { return i >= 0 && i < kManagerCount ? managers[i] : nullptr; }

void AttachCamera(Camera* camera) {
    // Stored even when no manager exists yet, since Shared reads it on creation.
    attached = camera;
    for (ParticleRenderer* manager : managers)
        if (manager) manager->SetCamera(camera);
}

}  // namespace LevelEffects
