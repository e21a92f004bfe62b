// VorelScene: a level's static world (the renderable objects made from a
// 3D Studio or BSP scene file, its lights, the camera it draws with, the
// lightmap pages, the shadow volumes and the scene's animation tracks) and
// the dynamic models gameplay adds to it.
//
// Contract:
// - Load(fileName, scale) clears the scene, then reads a BSP scene when the
//   name ends in "bsp" (any case, at least 4 characters), else a 3D Studio
//   scene with its lightmap file beside it (LightmapFileName). False, with
//   "No Objects or bad format in file." in the trace, when the file cannot
//   be read or holds no objects; the scene is then empty.
// - 3D Studio scenes: a camera in the file is copied into the scene's
//   camera; the file's first kMaxSceneLights lights join the light list,
//   and every light past them is dropped with one trace line ("* Scene
//   light %d dropped: ..."). Each mesh becomes objects by the flags of its
//   name (ParseNameFlags): dynamic and no-lightmap meshes one lit / static
//   copy; the other (static) meshes take the lightmap entries of the file in
//   turn, one object per axis direction that has faces and a block, each
//   with L + 1 lightmap layers (L = the lights kept; layer 0 has the ambient
//   colour added and opaque alpha; the file's blocks hold one layer per light
//   of the scene file and the layers of dropped lights are skipped), or one
//   copy without lightmaps when there is no file, no entry for it, or its
//   entry is damaged (one trace line; the rest of the scene still loads).
//   Keyframe tracks of dynamic meshes move their copies (Animation()).
// - BSP scenes: one lit object per mesh, no shadows, and one light at
//   (-1000, 1000, -1000), colour 0xFFFFFFFF, range 10000.
// - After a load the lightmaps are packed into pages, every object has its
//   views (slots as render/DrawableScene.h; static when not lit, also view
//   5 + i for lightmap layer i and view 3, textured and lit), shadow-casting
//   objects have one volume per light, and the scene renderer is prepared.
// - Ownership: objects from the file are owned and destroyed by Clear and
//   the destructor; objects added with AddDynamicObject or AddObject(o, true)
//   stay their owner's. RemoveObject takes an object out (its shadow volumes
//   leave the list; the mesh keeps them, and adding it again rewrites them in
//   place; it destroys the object only when owned and asked to). A dynamic
//   object added while the scene renderer's shadows are off gets its volumes
//   at the first Draw with shadows on (or when it is rebuilt); adding a
//   dynamic object again reuses the views it kept, so a model that comes and
//   goes makes nothing after its first time. Lightmap textures are released on Clear.
// - LoadTexturesOf(object) loads the picture that adding the object would
//   load (shared through the texture manager), without adding it, so that
//   adding it later decodes nothing. PrepareViewsOf(object) also makes the
//   views AddDynamicObject would make, and with the scene renderer's shadows
//   on the shadow volumes of a casting object (kept by the mesh, not in the
//   list), without adding it: its first addition then makes nothing. PrefetchTexturesOf(object) has that
//   picture decoded on the worker pool (TextureManager::Prefetch), for a
//   caller that loads several: it names them all first, then loads them.
//   Load prefetches the pictures of the file's objects as soon as it has
//   read them.
// - Draw() hands the camera to the renderer and draws through the scene
//   renderer. The camera is the owner's and may be null.
// - LastLoadTimes() gives the stages of the last Load in milliseconds
//   (zero for a stage it did not reach), for the load benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/DrawableScene.h"
#include "scene/LightList.h"
#include "scene/ModelScene.h"

class AnimationPlayer;
class LightmapImage;
class MeshObject;
class SceneRenderer;
class Texture;

// The flags an object name carries between two letters x.
struct NameFlags {
    bool shadows = false;
    bool dynamic = false;
    bool noLightmap = false;
    bool collidable = true;
};

class VorelScene : public DrawableScene, public ModelScene {
public:
    static constexpr int kAtlasSize = 128;

    VorelScene();
    VorelScene(const VorelScene&) = delete;
    VorelScene& operator=(const VorelScene&) = delete;
    virtual void Draw();
    ~VorelScene() override;

    bool Load(const char* fileName, float scale);
    void Clear();
    void SetAmbient(uint32_t colour);
    uint32_t Ambient() const { return ambient; }
    void AddObject(RenderMesh* object, bool notOwned);
    void AddDynamicObject(MeshObject* object) override;
    void RemoveObject(MeshObject* object) override { RemoveObject(object, false); }
    void RemoveObject(MeshObject* object, bool destroy);
    void RebuildObjectShadows(MeshObject* object) override;
    void RebuildShadows();
    void LoadTexturesOf(const RenderMesh* object) const;
    void PrefetchTexturesOf(const RenderMesh* object) const;
    void PrepareViewsOf(RenderMesh* object);

    // DrawableScene
    int ObjectCount() const override { return static_cast<int>(objects.size()); }
    RenderMesh* Object(int i) const override;
    LightList* GetLights() const override { return const_cast<LightList*>(&lights); }
    Camera* GetCamera() const override { return camera; }
    float GetSceneSize() const override { return sceneSize; }
    const std::vector<ShadowVolume*>& ShadowVolumes() const override { return shadowVolumes; }

    void SetCamera(Camera* c) { camera = c; }
    SceneRenderer* GetSceneRenderer() const { return renderer.get(); }
    bool IsOwned(int i) const;
    AnimationPlayer* Animation() const { return animation.get(); }
    const std::vector<LightmapImage*>& Atlases() const { return atlases; }
    const std::vector<Texture*>& LightmapTextures() const { return lightmapTextures; }
    // Empty before a load and after Clear; empty too when no lightmap file was found.
    const std::string& SceneFileName() const { return sceneFileName; }
    const std::string& LightmapFileName() const { return lightmapFileName; }

    struct LoadTimes {
        double parse = 0;      // reading the scene file
        double objects = 0;    // the renderable copies with their lightmap blocks
        double lightmaps = 0;  // packing the lightmap pages
        double views = 0;
        double shadows = 0;
        double total = 0;
    };
    const LoadTimes& LastLoadTimes() const { return loadTimes; }

    static NameFlags ParseNameFlags(const char* name);
    // fileName cut at its last '.' with ".lmp" appended (".lmp" without a '.').
    static std::string MakeLightmapFileName(const char* fileName);
    static bool IsBspName(const char* fileName);

private:
    struct LoadStats;
    struct LightmappedCopies;
    static void MakeLightmappedCopies(LightmappedCopies& work, int layers, uint32_t ambient);

    bool Load3ds(const char* fileName, float scale, LoadStats& stats);
    bool LoadBsp(const char* fileName, LoadStats& stats);
    void Append(RenderMesh* object, bool notOwned);
    void CreateViews(RenderMesh* object, bool isStatic);
    void BuildShadowsOf(RenderMesh* object);

    std::vector<RenderMesh*> objects;
    std::vector<uint8_t> notOwned;
    LightList lights;
    uint32_t ambient = 0;
    Camera* camera = nullptr;
    std::string sceneFileName;
    std::string lightmapFileName;
    std::vector<LightmapImage*> atlases;
    std::vector<Texture*> lightmapTextures;
    std::vector<ShadowVolume*> shadowVolumes;
    std::unique_ptr<SceneRenderer> renderer;
    // A model was added while the renderer's shadows were off.
    bool volumesDeferred = false;
    std::unique_ptr<AnimationPlayer> animation;
    float sceneSize = 0.0f;
    LoadTimes loadTimes;
};
