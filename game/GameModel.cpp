// A model keeps its own copies of the file's meshes: the reader's group and
// its nodes are released as soon as the copies exist and the tracks drive
// the copies instead.
#include "game/GameModel.h"

#include <cstring>
#include <memory>

#include "core/Settings.h"
#include "core/TraceLog.h"
#include "scene/MeshObject.h"
#include "scene/ObjectGroup.h"
#include "scene/Reader3ds.h"
#include "scene/TextureLayer.h"
#include "scene/TrackList.h"

namespace {

bool NamesCollision(const MeshObject* mesh) {
    const char* name = mesh->Name();
    return name && std::strstr(name, "bb");
}

// The mesh as it stands in the world, with its texture layers, name and
// colour, as a mesh of its own.
MeshObject* CopyMesh(const MeshObject& source) {
    std::vector<int> indices;
    indices.reserve(size_t(source.FaceCount()) * 3);
    for (int f = 0; f < source.FaceCount(); ++f)
        for (int corner : source.Faces()[f]) indices.push_back(corner);
    auto* copy = new MeshObject(source.VertexCount(), source.FaceCount(), source.WorldVertices(), indices.data(),
                                true);
    copy->SetColour(source.Colour());
    for (int i = 0; i < MeshObject::LayerCapacity; ++i)
        if (const TextureLayer* layer = source.Layer(i))
            copy->SetLayer(i, new TextureLayer(layer->Name(), layer->U(), layer->V(), layer->Count()));
    copy->SetName(source.Name());
    return copy;
}

}  // namespace

GameModel::GameModel(const char* path, ModelScene* modelScene) : scene(modelScene) {
    Reader3ds reader;
    reader.SetComputeNormals(true);
    reader.SetCollectTracks(true);
    std::unique_ptr<ObjectGroup> group(path ? reader.Read(path, true) : nullptr);
    if (!group) {
        TraceError("GameModel: cannot read the model \"%s\"", path ? path : "");
        return;
    }
    if (TrackList* list = reader.TakeTrackList()) {
        for (AnimationTrack* track : *list) animation.AddTrack(track);
        delete list;
    }
    for (const ObjectGroup* node = group.get(); node; node = node->Next()) {
        auto* source = dynamic_cast<MeshObject*>(node->Member());
        if (!source) continue;
        MeshObject* mesh = CopyMesh(*source);
        mesh->SetSmooth(true);
        if (NamesCollision(mesh)) hasCollisionMeshes = true;
        animation.Bind(source, mesh);
        meshes.push_back(mesh);
    }
    // Tracks whose node was not copied would otherwise drive a deleted mesh.
    for (const ObjectGroup* node = group.get(); node; node = node->Next())
        animation.DropTarget(node->Member());
}

GameModel::~GameModel() {
    if (scene)
        for (MeshObject* mesh : meshes) scene->RemoveObject(mesh);
    for (MeshObject* mesh : meshes) delete mesh;
}

bool GameModel::IsDrawn(const MeshObject* mesh) const {
    if (!hasCollisionMeshes) return true;
    return mesh->Name() && !NamesCollision(mesh);
}

bool GameModel::IsCollisionMesh(const MeshObject* mesh) const {
    return !hasCollisionMeshes || NamesCollision(mesh);
}

void GameModel::SetPosition(const Vector3& p) {
    Vector3 d = p - position;
    position = p;
    for (MeshObject* mesh : meshes) mesh->Translate(d);
    RefreshShadows();
}

void GameModel::Update(float dt) {
    time += dt;
    animation.Advance(dt);
}

void GameModel::Rotate(const Quaternion& q) {
    for (MeshObject* mesh : meshes) mesh->RotateAbout(q, position);
    RefreshShadows();
}

void GameModel::SetScale(float s) {
    for (MeshObject* mesh : meshes) mesh->Scale(Vector3(s, s, s));
    RefreshShadows();
}

void GameModel::AddToScene() {
    // Adding twice would leave a second entry in the scene that outlives the
    // model.
    if (inScene) return;
    if (scene)
        for (MeshObject* mesh : meshes)
            if (IsDrawn(mesh)) scene->AddDynamicObject(mesh);
    inScene = true;
}

void GameModel::RemoveFromScene() {
    if (scene)
        for (MeshObject* mesh : meshes)
            if (IsDrawn(mesh)) scene->RemoveObject(mesh);
    inScene = false;
}

void GameModel::BeginBatch() {
    batching = true;
    for (MeshObject* mesh : meshes) mesh->SuspendUpdates();
}

void GameModel::EndBatch(bool refreshShadows) {
    batching = false;
    for (MeshObject* mesh : meshes) mesh->ResumeUpdates();
    if (refreshShadows) RefreshShadows();
}

void GameModel::RefreshShadows() {
    if (!inScene || batching || !scene || !GetSettings()->Shadows()) return;
    for (MeshObject* mesh : meshes)
        if (IsDrawn(mesh)) scene->RebuildObjectShadows(mesh);
}

bool GameModel::SegmentHits(const Vector3& start, const Vector3& end, float radius) const {
    float length = (end - start).Length();
    Vector3 contact, point, normal;
    for (const MeshObject* mesh : meshes) {
        if (!IsCollisionMesh(mesh)) continue;
        float h = mesh->SweepSphere(start, end, radius, contact, point, normal);
        if (-radius < h && h < length) return true;
    }
    return false;
}

bool GameModel::SphereTouches(const Vector3& centre, float radius) const {
    for (const MeshObject* mesh : meshes) {
        if (!IsCollisionMesh(mesh)) continue;
        Vector3 c;
        float r = 0.0f;
        mesh->BoundingSphere(c, r);
        if ((centre - c).Length() < radius + r) return true;
    }
    return false;
}

bool GameModel::Touches(const GameModel& other) const {
    for (const MeshObject* a : meshes) {
        if (!IsCollisionMesh(a)) continue;
        Vector3 ca;
        float ra = 0.0f;
        a->BoundingSphere(ca, ra);
        for (const MeshObject* b : other.meshes) {
            if (!other.IsCollisionMesh(b)) continue;
            Vector3 cb;
            float rb = 0.0f;
            b->BoundingSphere(cb, rb);
            if ((ca - cb).Length() < ra + rb) return true;
        }
    }
    return false;
}
