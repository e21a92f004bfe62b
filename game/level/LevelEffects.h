// LevelEffects: the three particle managers that the actors of every level
// share for the whole run: landing dust ("Data\particlecloud.bmp"), score
// sparks ("Data\spark.bmp") and hit clouds ("Data\particlecloud.bmp").
//
// Contract:
// - Each is created with its texture on first use and lives until the
//   process ends; its bursts fade out there even after the actor or the
//   level that started them is gone.
// - AttachCamera(c) points every existing manager at c (the camera of the
//   level now in play; null when the level goes), and managers created
//   later start with it.
#pragma once

class Camera;
class ParticleRenderer;

namespace LevelEffects {
ParticleRenderer* Dust();
ParticleRenderer* Sparks();
ParticleRenderer* Clouds();
// The managers that exist so far (null where none was made yet).
ParticleRenderer* Existing(int i);  // 0 dust, 1 sparks, 2 clouds
void AttachCamera(Camera* camera);
}  // namespace LevelEffects
