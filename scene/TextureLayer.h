// TextureLayer: one set of texture coordinates of a mesh (u and v per
// vertex) and the name of the texture they address: a file path, or
// "LightMap" for lightmap layers.
//
// Contract:
// - The layer owns copies of its coordinates and of its name; renaming
//   replaces the old name. Name() is null for a layer without a name.
// - Count() is the number of vertices the coordinates cover.
#pragma once

#include <string>
#include <vector>

class TextureLayer {
public:
    TextureLayer() = default;
    // Copies count entries of u and v (either may be null: zeros).
    TextureLayer(const char* textureName, const float* u, const float* v, int count);
    virtual ~TextureLayer() = default;

    const char* Name() const { return hasName ? name.c_str() : nullptr; }
    void SetName(const char* textureName);
    int Count() const { return static_cast<int>(u.size()); }
    // Replaces the coordinates by copies of count entries (null: zeros).
    void SetCoordinates(const float* newU, const float* newV, int count);
    const float* U() const { return u.data(); }
    const float* V() const { return v.data(); }
    float* U() { return u.data(); }
    float* V() { return v.data(); }

private:
    std::string name;
    bool hasName = false;
    std::vector<float> u;
    std::vector<float> v;
};
