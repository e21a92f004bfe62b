// A model keeps its own renderable copies of the file's meshes; the file's
// keyframe tracks drive the copies.
#include "game/GameModel.h"

#include <cstring>
#include <memory>

#include "core/Settings.h"
#include "core/TraceLog.h"
#include "render/RenderMesh.h"

namespace {

bool NamesCollision(const MeshObject* mesh) {
    const char* name = mesh->Name();
    return name && std::strstr(name, "bb");
}

}  // namespace

GameModel::GameModel(const char* path, ModelScene* modelScene) : scene(modelScene) {
    // The loader hands the file's tracks to the player, already driving the
    // copies; tracks for meshes it did not copy are deleted there.
    std::unique_ptr<RenderMeshList> loaded =
        path ? RenderMesh::LoadAnimatedMeshes(path, &animation, true, 1.0f) : nullptr;
    if (!loaded) {
        TraceError("GameModel: cannot read the model \"%s\"", path ? path : "");
        return;
    }
    for (std::unique_ptr<RenderMesh>& owned : *loaded) {
        RenderMesh* mesh = owned.release();
        mesh->SetCastsShadow(true);
        mesh->SetLit(true);
        mesh->SetSmooth(true);
        if (NamesCollision(mesh)) hasCollisionMeshes = true;
        meshes.push_back(mesh);
    }
}

GameModel::~GameModel() {
    if (scene)
        for (RenderMesh* mesh : meshes) scene->RemoveObject(mesh);
    for (RenderMesh* mesh : meshes) delete mesh;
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
    for (RenderMesh* mesh : meshes) mesh->Translate(d);
    RefreshShadows();
}

void GameModel::Update(float dt) {
    time += dt;
    animation.Advance(dt);
}

void GameModel::Rotate(const Quaternion& q) {
    for (RenderMesh* mesh : meshes) mesh->RotateAbout(q, position);
    RefreshShadows();
}

void GameModel::SetScale(float s) {
    for (RenderMesh* mesh : meshes) mesh->Scale(Vector3(s, s, s));
    RefreshShadows();
}

void GameModel::AddToScene() {
    // Adding twice would leave a second entry in the scene that outlives the
    // model.
    if (inScene) return;
    if (scene)
        for (RenderMesh* mesh : meshes)
            if (IsDrawn(mesh)) scene->AddDynamicObject(mesh);
    inScene = true;
}

void GameModel::RemoveFromScene() {
    if (scene)
        for (RenderMesh* mesh : meshes)
            if (IsDrawn(mesh)) scene->RemoveObject(mesh);
    inScene = false;
}

void GameModel::BeginBatch() {
    batching = true;
    for (RenderMesh* mesh : meshes) mesh->SuspendUpdates();
}

void GameModel::EndBatch(bool refreshShadows) {
    batching = false;
    for (RenderMesh* mesh : meshes) mesh->ResumeUpdates();
    if (refreshShadows) RefreshShadows();
}

void GameModel::RefreshShadows() {
    if (!inScene || batching || !scene || !GetSettings()->Shadows()) return;
    for (RenderMesh* mesh : meshes)
        if (IsDrawn(mesh)) scene->RebuildObjectShadows(mesh);
}

bool GameModel::SegmentHits(const Vector3& start, const Vector3& end, float radius) const {
    float length = (end - start).Length();
    Vector3 contact, point, normal;
    for (const RenderMesh* mesh : meshes) {
        if (!IsCollisionMesh(mesh)) continue;
        float h = mesh->SweepSphere(start, end, radius, contact, point, normal);
        if (-radius < h && h < length) return true;
    }
    return false;
}

bool GameModel::SphereTouches(const Vector3& centre, float radius) const {
    for (const RenderMesh* mesh : meshes) {
        if (!IsCollisionMesh(mesh)) continue;
        Vector3 c;
        float r = 0.0f;
        mesh->BoundingSphere(c, r);
        if ((centre - c).Length() < radius + r) return true;
    }
    return false;
}

bool GameModel::Touches(const GameModel& other) const {
    for (const RenderMesh* a : meshes) {
        if (!IsCollisionMesh(a)) continue;
        Vector3 ca;
        float ra = 0.0f;
        a->BoundingSphere(ca, ra);
        for (const RenderMesh* b : other.meshes) {
            if (!other.IsCollisionMesh(b)) continue;
            Vector3 cb;
            float rb = 0.0f;
            b->BoundingSphere(cb, rb);
            if ((ca - cb).Length() < ra + rb) return true;
        }
    }
    return false;
}
