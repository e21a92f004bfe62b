// ParticleRenderer: a particle manager that draws its particles.
//
// Contract:
// - Everything of ParticleManager, plus a camera and a texture, neither
//   owned (the texture belongs to the texture manager). Both start null.
// - SetParticleTexture(name) loads the texture through GetTextureManager()
//   (shared by path) and says whether a texture object came back; a file
//   that cannot be read still gives one, which draws untextured.
// - DrawParticles(), once per frame after the scene: every live particle
//   whose visible flag is set becomes a square of half-width Size() around
//   Position(), facing the camera (its right and up axes; without a camera
//   the x and y axes) and turned by Angle() about the look axis; two
//   triangles (R−U, −R−U, R+U) and (R+U, −R−U, −R+U) in the particle's
//   colour. With a texture they are textured (u, v from 0.01 to 0.99, v
//   0.99 at the top corners) and the stage modulates 2x; without one the
//   colour is drawn as it is. Blending is additive by source alpha and
//   depth is not written; all particles of one call share one staging
//   buffer (no state changes between them).
// - Afterwards depth writes are on, blending off and the stage 0 alpha
//   operation selects its second argument; the texture stays bound.
#pragma once

#include "scene/ParticleManager.h"

class Camera;
class Texture;

class ParticleRenderer : public ParticleManager {
public:
    ParticleRenderer() = default;
    ~ParticleRenderer() override = default;

    bool SetParticleTexture(const char* fileName);
    void SetCamera(Camera* newCamera) { camera = newCamera; }
    void DrawParticles();

    Texture* ParticleTexture() const { return texture; }
    Camera* GetCamera() const { return camera; }

private:
    Camera* camera = nullptr;
    Texture* texture = nullptr;
};
