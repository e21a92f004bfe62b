// LightmapPacker: the planar projection that gives an object's vertices their
// lightmap coordinates, and the packer that copies the objects' small
// lightmap blocks into shared 128 × 128 pages.
//
// Contract:
// - ProjectLightmap(layer, object) renames the layer "LightMap" and gives it
//   one (u, v) per vertex: the object's world vertices projected onto the
//   axis plane most facing its first face's normal (z: x-y, else y: x-z, else
//   x: z-y, ties in that order), its extent mapped onto [0, 1] × [0, 1].
// - PackLightmaps(objects, lightCount, pages) packs, for every lightmap layer
//   index 0 … 2·lightCount + 1, the blocks of all objects into new pages
//   appended to `pages` (the caller owns them). A packed block is destroyed,
//   the object's lightmap refers to the page, and the object's coordinates
//   for that layer are rewritten onto the block's texels one texel in from
//   each edge. Blocks wider or taller than a page, and blocks without texels,
//   stay with their objects. At least one page is made per layer index once
//   any object has lightmaps. Returns the final count it logs.
// - Progress is traced as "< Optimizing lightmaps (max size: 128)...",
//   "    - Initial LightMap Count: %d", "    - Final LightMap count: %d",
//   "> Optimizing lightmaps Done.".
#pragma once

#include <vector>

class LightmapImage;
class MeshObject;
class TextureLayer;

// What the packer needs of a lightmapped object.
class LightmapOwner {
public:
    virtual ~LightmapOwner() = default;
    virtual int LightmapCount() const = 0;
    // Null for an index outside 0 … LightmapCount() − 1.
    virtual LightmapImage* GetLightmap(int index) const = 0;
    // Stores the image; the packer destroys the block it replaces.
    virtual void SetLightmap(int index, LightmapImage* image) = 0;
    // The texture layer that belongs to lightmap layer index, or null.
    virtual TextureLayer* LightmapCoordinates(int index) const = 0;
};

constexpr int kLightmapPageSize = 128;

void ProjectLightmap(TextureLayer& layer, const MeshObject& object);
int PackLightmaps(const std::vector<LightmapOwner*>& objects, int lightCount, std::vector<LightmapImage*>& pages);
