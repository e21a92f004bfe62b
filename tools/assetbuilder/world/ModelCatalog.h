// The model catalogue: every model of the pack, built in memory.
//
// Contract:
// - MakeModels returns one ModelAsset per "Data\\*.3ds" file, in a fixed
//   order, each with the texture its material names; the same call always
//   gives the same meshes, keys and pixels.
// - Mesh names: a model's collision volume is the one mesh named "bbox"
//   (never drawn); the ant's and the enemy's shadow caster is "body".
// - Animated models: ant1 and en1 cycle over frames 0..19, butterfly1 over
//   0..30, spider over 0..20 (the last frame repeats the first pose).
#pragma once

#include <string>
#include <vector>

#include "tools/assetbuilder/world/ModelKit.h"
#include "tools/formats/Canvas.h"
#include "tools/formats/ThreeDSWriter.h"

struct ModelAsset {
    std::string file;         // "ant1.3ds"
    std::string textureFile;  // "tex-ant1.png"
    ThreeDSWriter writer;
    Canvas texture{256, 256};

    explicit ModelAsset(const std::string& name);
    // Adds a drawn mesh with the model's material, and its keyframe node.
    void AddPart(const std::string& name, const kit::PartBuilder& part, const ThreeDSWriter::Node& node);
    void AddStatic(const std::string& name, const kit::PartBuilder& part);
    // The collision volume: no material, static.
    void AddCollision(const kit::PartBuilder& part);
};

std::vector<ModelAsset> MakeCreatureModels();  // ant1, en1, butterfly1, spider
std::vector<ModelAsset> MakePropModels();      // coin, chest, power-ups, food, rock, ball, stone, grass, plants
std::vector<ModelAsset> MakeModels();
