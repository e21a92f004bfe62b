// RenderMesh: the mesh everything in the 3D world is drawn as. A MeshObject
// with its baked lightmap records, a per-face table of neighbouring faces
// for shadow silhouettes, its own shadow volumes, and the lit and
// casts-shadow switches; plus the loaders that turn a 3D Studio file into a
// list of such meshes.
//
// Contract:
// - Geometry, transforms, layers and views are those of MeshObject.
// - Lightmaps: SetLightmaps(w, h, count, texels, values) replaces the
//   records with count new ones of w × h texels each (the records' texels
//   follow one another in `texels`; null texels give records without
//   texels, null values give value 0), and puts one "LightMap" texture
//   layer per record in front of the mesh's layers, with the planar
//   lightmap projection of the mesh; the lightmap layers of an earlier call
//   are taken out first, so lightmap layer j is always texture layer j.
//   Sizes or counts below 0 count as 0 (with a trace line). LightmapWidth /
//   LightmapHeight are those of record 0 (0 without records); GetLightmap(i)
//   is null outside 0 … count − 1; SetLightmap(i, record) stores the record
//   (ignored outside the range) and leaves the one it replaces to the
//   caller. The mesh deletes its records with itself, except shared pages
//   (isPage), which belong to their list.
// - Edge table: built once, the first time SetCastsShadow(true) finds none
//   (or when a shadow volume is built without one). Record f belongs to
//   face f; neighbourK is the record of the first other face (in face order)
//   with two corners within 0.00001 of the edge's end points, for the edges
//   (0 → 1), (1 → 2), (2 → 0); null when there is none. Positions, not
//   indices, decide, so split vertices still link faces (EdgeNeighbourSearch
//   gives that answer in about n log n, even when all corners coincide).
//   The table is never rebuilt. MarkCastsShadow(on) sets the switch and
//   builds nothing. BuildEdgeTables(meshes) builds the tables
//   the meshes lack side by side on the worker pool (each the table the mesh
//   would build itself), for a caller about to turn on the shadows of
//   several meshes at once.
// - BuildShadowVolume(lightIndex, L, extrusion, sample) writes (or rewrites
//   in place, for the same light and sample) the mesh's volume from a point
//   light at L, the back cap `extrusion` away from the mesh: faces with
//   (L − c0) · n > −0.001 face the light. Null for a mesh without faces.
//   The volume stays owned by the mesh; ClearShadowVolumes deletes them.
// - Clone() copies the mesh as it stands (geometry, normals, bounds,
//   transform, name, colour, layers, the lit and casts-shadow switches and
//   the edge table, linked within the copy) without views, lightmap records
//   or shadow volumes; null for a mesh that has lightmap records.
// - Loaders: LoadMeshes(path, computeNormals, scale) reads the file with the
//   3D Studio reader (scaling on by `scale`, textures wanted) and returns one
//   copy per mesh, in file order, lit on and casting no shadow; null when the
//   file cannot be read or holds no meshes. It traces "*** Loading file: %s",
//   and on success "     - loaded meshes in %d ms", "     - generated
//   VorelObjects in %d ms", "     - %d triangles", "*** Loaded in %d ms".
//   LoadAnimatedMeshes also hands every keyframe track that moves one of the
//   meshes, retargeted to its copy, to the receiver (tracks for nothing
//   loaded, or all of them without a receiver, are deleted). The caller owns
//   the list and the meshes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/ShadowVolume.h"
#include "scene/LightmapImage.h"
#include "scene/LightmapPacker.h"
#include "scene/MeshObject.h"

class TrackReceiver;

using LightmapRecord = LightmapImage;

struct EdgeRecord {
    EdgeRecord* neighbour0 = nullptr;  // across corner 0 → 1
    EdgeRecord* neighbour1 = nullptr;  // across corner 1 → 2
    EdgeRecord* neighbour2 = nullptr;  // across corner 2 → 0
    int lightState = 0;                // 1 facing the last light, 2 facing away
    int faceIndex = 0;

    EdgeRecord* Neighbour(int edge) const {
        return edge == 0 ? neighbour0 : edge == 1 ? neighbour1 : neighbour2;
    }
};

class RenderMesh;
using RenderMeshList = std::vector<std::unique_ptr<RenderMesh>>;

class RenderMesh : public MeshObject, public LightmapOwner {
public:
    // faceIndices holds 3 vertex indices per face.
    RenderMesh(int vertexCount, int faceCount, const Vector3* vertices, const int* faceIndices,
               bool computeNormals);
    ~RenderMesh() override;

    void SetLightmaps(int width, int height, int count, const uint32_t* texels, const uint32_t* values);
    int LightmapWidth() const;
    int LightmapHeight() const;
    int LightmapCount() const override { return static_cast<int>(lightmaps.size()); }
    LightmapRecord* GetLightmap(int i) const override;
    void SetLightmap(int i, LightmapRecord* record) override;
    TextureLayer* LightmapCoordinates(int i) const override;

    void SetLit(bool on) { lit = on ? 1 : 0; }
    bool IsLit() const { return lit != 0; }
    void SetCastsShadow(bool on);
    // The switch alone: a table missing is built when a volume first needs one.
    void MarkCastsShadow(bool on) { castsShadow = on ? 1 : 0; }
    static void BuildEdgeTables(const std::vector<RenderMesh*>& meshes);
    bool CastsShadow() const { return castsShadow != 0; }
    // One record per face, or null before the table is built.
    const EdgeRecord* EdgeTable() const { return edgeTable.get(); }

    const std::vector<ShadowVolume*>& ShadowVolumes() const { return shadowVolumes; }
    ShadowVolume* BuildShadowVolume(int lightIndex, const Vector3& lightPosition, float extrusion, int sample);
    void ClearShadowVolumes();

    // A RenderMesh with source's world geometry, colour, name and copies of
    // its texture layers; null for a null source.
    static RenderMesh* CopyToRenderMesh(const MeshObject* source, bool computeNormals);
    RenderMesh* Clone() const;
    static std::unique_ptr<RenderMeshList> LoadMeshes(const char* path, bool computeNormals, float scale);
    static std::unique_ptr<RenderMeshList> LoadAnimatedMeshes(const char* path, TrackReceiver* player,
                                                              bool computeNormals, float scale);

private:
    RenderMesh(const RenderMesh& other, CopyTag tag);
    void BuildEdgeTable();
    void DeleteLightmaps();
    static std::unique_ptr<RenderMeshList> Load(const char* path, TrackReceiver* player, bool animated,
                                                bool computeNormals, float scale);

    std::vector<LightmapRecord*> lightmaps;
    std::unique_ptr<EdgeRecord[]> edgeTable;
    uint8_t lit = 0;
    uint8_t castsShadow = 0;
    std::vector<ShadowVolume*> shadowVolumes;
};
