// LevelsBake: the lightmaps of a level scene, baked the way the game maps
// them back onto the scene.
//
// Contract:
// - BalanceLights scales each light's colour so that, unshadowed, the lights
//   together add about `target` to each channel of the field's ground.
// - BakeLevelScene adds one entry to `out` for every mesh that takes a
//   lightmap, in mesh order. For every axis direction in which the mesh has
//   faces (the game's FacesDirection on the face normal) it writes a block;
//   the block's texels map onto the faces as the game maps them: projected
//   on the plane chosen from the first face of that direction, the faces'
//   extent spread over the inner texels (one border texel on each side).
//   Layer 0 is a soft sky base; layer i + 1 is light i's ColourAt falloff,
//   darkened where the scene's geometry blocks the ray to the light.
// - Returns false, with the reason in `error`, when a face normal lies near a
//   tie between two axes (the game could then split the mesh differently).
#pragma once

#include <string>

#include "tools/assetbuilder/world/LevelsScenes.h"
#include "tools/formats/LightmapWriter.h"

struct LevelsBakeStats {
    int entries = 0;
    int blocks = 0;
    long texels = 0;
    long rays = 0;
};

void BalanceLights(LevelsScene& scene, float target);
bool BakeLevelScene(const LevelsScene& scene, LightmapWriter& out, LevelsBakeStats& stats, std::string& error);

// Whether some face normal of the mesh lies within a small margin of a tie
// between two axes, where the game's split by direction is fragile.
bool LevelsHasNearTie(const LevelsMesh& mesh);

// The game's per-light falloff: colour (0x00RRGGBB) scaled by the cosine and
// the linear range falloff, each channel truncated.
uint32_t LevelsColourAt(const LevelsLight& light, LevelsPoint p, LevelsPoint unitNormal);
