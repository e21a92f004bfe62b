// LevelsScenes: the five outdoor places the levels are played in, built as
// meshes, lights, materials and a camera in the game's Y-up space.
//
// Contract:
// - LevelsSceneKinds() lists the places in loading-picture order; the file
//   stem of kind k contains "lev0k".
// - BuildLevelScene(kind) gives a deterministic scene: the ants' field of
//   94 x 80 units around the origin lies flat at y = 0 and no static object
//   comes near any of the 40 ant paths; ground and scenery are split into
//   convex or height-field meshes, so that each axis direction of a mesh
//   projects onto its lightmap block without overlap; no face normal lies
//   near a tie between two axes. Object names carry the game's flags
//   (_xsx shadows, _xnx no lightmap, _xcx not collidable).
// - Only scenery with some part in the picture casts shadows, at run time or
//   baked; no caster stands under a light, and the scene is no larger than
//   the field's surroundings, so every shadow volume ends inside the drawn
//   depth or wholly beside the picture.
// - The camera looks straight down on the whole field with the game's fixed
//   projection (horizontal 1 / 1.5, vertical 1 / 2 at 4:3).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetbuilder/world/LevelsPlan.h"

class AntPathSet;

struct LevelsSceneKind {
    std::string fileStem;   // "lev01meadow"
    std::string texPrefix;  // prefix of the scene's texture files
};

const std::vector<LevelsSceneKind>& LevelsSceneKinds();

struct LevelsMesh {
    std::string name;
    std::string material;
    std::vector<LevelsPoint> vertices;
    std::vector<float> u, v;             // one per vertex, picture space
    std::vector<uint16_t> faces;         // three per triangle, outward (b - a) x (c - a)
    bool smooth = false;                 // bake with interpolated normals
    bool lightmap = true;                // false for _xnx objects
    bool occluder = true;                // casts baked shadows
    float texel = 0.5f;                  // lightmap texel size in world units
};

struct LevelsLight {
    std::string name;
    LevelsPoint position;
    int range = 100;
    uint32_t colour = 0;  // 0x00RRGGBB as the game reads it back
};

struct LevelsMaterial {
    std::string name;
    std::string textureFile;  // bare name inside Data
    std::function<void(class Canvas&)> paint;
    int size = 128;
};

struct LevelsScene {
    std::vector<LevelsMesh> meshes;
    std::vector<LevelsLight> lights;
    std::vector<LevelsMaterial> materials;
    LevelsPoint cameraPosition, cameraTarget;
    uint32_t skyTint = 0x403020;
};

LevelsScene BuildLevelScene(int kind, const AntPathSet& paths);
// A name that two of the scene's meshes and lights share (they are all named
// objects of one 3D Studio file, and readers such as Assimp reject a repeat);
// empty when every name is unique.
std::string RepeatedName(const LevelsScene& scene);

// Whether some vertex of the mesh lies inside the picture of the scene's
// camera (straight down, the game's 4:3 projection). Scenery that is not
// seen casts no shadow, baked or at run time.
bool LevelsSeenFromCamera(const LevelsScene& scene, const LevelsMesh& mesh);

// The camera of every level scene: straight down on the field's centre, as
// the game's score popups assume (they place themselves by the field's
// top-down mapping, x -47..47 across, z 40..-40 down the screen).
void LevelsLookDownOnField(LevelsPoint& position, LevelsPoint& target);
