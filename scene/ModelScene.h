// ModelScene: what a movable model needs of the scene that draws it.
//
// Contract:
// - AddDynamicObject takes a mesh in without owning it; a mesh the scene
//   cannot draw (not a renderable mesh) is refused with a trace line.
// - RemoveObject takes a mesh out without destroying it (its shadow volumes
//   leave the scene and are cleared by the mesh) and ignores meshes that
//   are not in the scene.
// - RebuildObjectShadows builds the mesh's shadow volumes again, as adding
//   it does; nothing for a mesh that is not in the scene or casts none.
#pragma once

class MeshObject;

class ModelScene {
public:
    virtual void AddDynamicObject(MeshObject* mesh) = 0;
    virtual void RemoveObject(MeshObject* mesh) = 0;
    virtual void RebuildObjectShadows(MeshObject* mesh) = 0;

protected:
    ~ModelScene() = default;
};
