// GameModel: a movable object made of the meshes of one 3D Studio file (an
// ant, an enemy, a coin, a stone, ...), moved, turned and scaled as a unit,
// animated by the file's keyframe tracks, with collision queries.
//
// Contract:
// - Collision volumes: when some mesh name contains "bb" (case-sensitive)
//   the model has collision meshes; those are never drawn and are the only
//   meshes collision uses, and the drawn meshes are the other meshes that
//   have a name (a mesh without a name is then neither drawn nor collides).
//   Without "bb" every mesh is drawn and collides.
// - Every mesh is a renderable copy (RenderMesh) of the file's mesh, lit,
//   casting shadows and smooth; entities switch shadows off per mesh. A
//   caster rule given to the constructor says up front which meshes cast
//   (the others start with the switch off), so that only drawn casters get
//   their edge tables at creation, and only while the Settings Shadows
//   option is on; a mesh switched on later, or a model made while shadows
//   were off, gets its table when a volume first needs one. The tables are
//   those of the file's geometry as read, whichever model asks first.
// - A model whose file cannot be read has no meshes: it draws nothing and
//   touches nothing (one trace line).
// - A file is parsed once per run: later models of the same file (with the
//   same bytes) get copies of the meshes and tracks the first one made,
//   identical to what parsing it again would give.
// - The model starts at position (0, 0, 0), out of its scene. AddToScene
//   hands the drawn meshes to the scene (AddDynamicObject); RemoveFromScene
//   and the destructor take them out again (RemoveObject); the model keeps
//   owning its meshes throughout. The two may alternate any number of times;
//   AddToScene while in the scene does nothing.
// - SetPosition moves every mesh by the change of position; Rotate turns
//   every mesh about the position; SetScale scales every mesh's local
//   geometry, so factors accumulate (0.5 then 2 gives the loaded size back).
// - Shadow refresh: after SetPosition, Rotate, SetScale and EndBatch(true),
//   while in the scene, not batching, with a scene and with the Settings
//   Shadows option on, the scene rebuilds the shadows of each drawn mesh;
//   otherwise nothing is rebuilt. Between BeginBatch and EndBatch the meshes'
//   world updates are suspended.
// - Update(dt) adds dt to the model's time and advances its animation.
// - SegmentHits(start, end, r): some collision mesh's SweepSphere h lies in
//   (-r, |end - start|), both bounds open.
// - Renew() stands a used model as a new model of its file would stand:
//   out of the scene, at (0, 0, 0), time 0, every mesh with the geometry,
//   placement and switches of the file's first copy, keeping its views and
//   volumes (the scene rewrites them when it is added again). It makes
//   nothing and reads no file, so it writes none of the loader's trace
//   lines. False (the model is then as it was, out of the scene) for a
//   model without meshes or with animation tracks, or when this run's copy
//   of the file has since changed shape. SphereTouches / Touches compare
//   bounding spheres of collision meshes: closer than the sum of the radii.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scene/AnimationPlayer.h"
#include "scene/ModelScene.h"
#include "scene/Quaternion.h"
#include "scene/Vector3.h"

class MeshObject;
class RenderMesh;

class GameModel {
public:
    // Whether a mesh of the file casts shadows; null: every mesh does.
    using CasterRule = bool (*)(const RenderMesh& mesh);

    // Reads the file's meshes and keyframe tracks; scene may be null.
    GameModel(const char* path, ModelScene* scene, CasterRule casts = nullptr);
    GameModel(const GameModel&) = delete;
    GameModel& operator=(const GameModel&) = delete;

    virtual void SetPosition(const Vector3& p);
    virtual void Idle() {}
    virtual void Update(float dt);
    virtual ~GameModel();

    const Vector3& Position() const { return position; }
    void Rotate(const Quaternion& q);
    void SetScale(float s);
    void AddToScene();
    void RemoveFromScene();
    bool Renew();
    // The file this model's meshes were copied from, as the run's cache
    // names it (the text lives for the run); null when it was not cached.
    const char* CachedFile() const { return cachedFile; }
    void BeginBatch();
    void EndBatch(bool refreshShadows);
    void SetFrameCount(int n) { animation.SetFrameCount(n); }
    void SetFrameRate(float rate) { animation.SetFramesPerSecond(static_cast<int>(rate)); }

    const std::vector<RenderMesh*>& Meshes() const { return meshes; }
    bool HasCollisionMeshes() const { return hasCollisionMeshes; }
    bool IsDrawn(const MeshObject* mesh) const;
    bool IsCollisionMesh(const MeshObject* mesh) const;
    bool InScene() const { return inScene; }
    bool Batching() const { return batching; }
    float Time() const { return time; }
    AnimationPlayer& Animation() { return animation; }
    ModelScene* Scene() const { return scene; }

    bool SegmentHits(const Vector3& start, const Vector3& end, float radius) const;
    bool SphereTouches(const Vector3& centre, float radius) const;
    bool Touches(const GameModel& other) const;

private:
    void RefreshShadows();
    // Copies the meshes and tracks the file gave the first model made from
    // it; false when this run has not read the file yet or it has changed.
    bool CopyCached(const char* path, const std::string& bytes, CasterRule casts);
    // Whether mesh is drawn when the model's meshes are named as names says.
    static bool Drawn(const RenderMesh& mesh, bool withCollisionMeshes);

    Vector3 position;
    std::vector<RenderMesh*> meshes;
    // The file's first copy, as the run's cache keeps it; null when the
    // model was not cached.
    const std::vector<std::unique_ptr<RenderMesh>>* prototypes = nullptr;
    const char* cachedFile = nullptr;
    bool hasCollisionMeshes = false;
    bool batching = false;
    bool inScene = false;
    float time = 0.0f;
    ModelScene* scene = nullptr;
    AnimationPlayer animation;
};
