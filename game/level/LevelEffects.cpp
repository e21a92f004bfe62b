#include "game/level/LevelEffects.h"

#include "render/ParticleRenderer.h"

namespace {

constexpr int ManagerCount = 3;
constexpr const char* Textures[ManagerCount] = {"Data\\particlecloud.bmp", "Data\\spark.bmp",
                                                "Data\\particlecloud.bmp"};
// Never destroyed: bursts may still be fading while the process ends.
ParticleRenderer* managers[ManagerCount] = {};
Camera* attached = nullptr;

ParticleRenderer* Shared(int i) {
    if (!managers[i]) {
        managers[i] = new ParticleRenderer;
        managers[i]->SetParticleTexture(Textures[i]);
        managers[i]->SetCamera(attached);
    }
    return managers[i];
}

}  // namespace

namespace LevelEffects {

ParticleRenderer* Dust() { return Shared(0); }
ParticleRenderer* Sparks() { return Shared(1); }
ParticleRenderer* Clouds() { return Shared(2); }

ParticleRenderer* Existing(int i) { return i >= 0 && i < ManagerCount ? managers[i] : nullptr; }

void AttachCamera(Camera* camera) {
    attached = camera;
    for (ParticleRenderer* manager : managers)
        if (manager) manager->SetCamera(camera);
}

}  // namespace LevelEffects
