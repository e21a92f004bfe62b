// A model keeps its own renderable copies of the file's meshes; the file's
// keyframe tracks drive the copies.
#include "game/GameModel.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/FileStream.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "platform/Timing.h"
#include "render/RenderMesh.h"
#include "scene/AnimationTrack.h"
#include "scene/TrackReceiver.h"

namespace {

// Every model file read in this run, kept as its first model made it: a
// level makes dozens of ants, enemies and stones from a handful of files,
// and parsing a file (normals, shallow-face test, edge table, smoothing)
// costs far more than copying what it gave. A file whose bytes have changed
// since is read again.
struct CachedModel {
    std::string bytes;
    std::vector<std::unique_ptr<RenderMesh>> meshes;
    // Each track in the order the loader handed it over, with the index of
    // the mesh it moves.
    std::vector<std::pair<size_t, std::unique_ptr<AnimationTrack>>> tracks;
};

std::map<std::string, CachedModel>& ModelCache() {
    // Never destroyed: the meshes outlive every scene of the run.
    static auto* cache = new std::map<std::string, CachedModel>();
    return *cache;
}

bool ReadWholeFile(const char* path, std::string& out) {
    std::unique_ptr<FileStream> stream(OpenFileStream(path, 1));
    if (!stream) return false;
    out.clear();
    char buffer[16384];
    for (int got; (got = stream->Read(buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(got));
    return true;
}

// Keeps the tracks the loader hands over, in order.
class TrackCollector : public TrackReceiver {
public:
    void AddTrack(AnimationTrack* track) override { tracks.emplace_back(track); }
    std::vector<std::unique_ptr<AnimationTrack>> tracks;
};

bool NamesCollision(const MeshObject* mesh) {
    const char* name = mesh->Name();
    return name && std::strstr(name, "bb");
}

}  // namespace

GameModel::GameModel(const char* path, ModelScene* modelScene, CasterRule casts) : scene(modelScene) {
    std::string bytes;
    const bool readable = path && ReadWholeFile(path, bytes);
    if (readable && CopyCached(path, bytes, casts)) return;

    // The loader hands the file's tracks over already driving the copies;
    // tracks for meshes it did not copy are deleted there. The copies' normals
    // are worked out once, when they are made smooth below.
    TrackCollector collected;
    std::unique_ptr<RenderMeshList> loaded =
        path ? RenderMesh::LoadAnimatedMeshes(path, &collected, false, 1.0f) : nullptr;
    if (!loaded) {
        TraceError("GameModel: cannot read the model \"%s\"", path ? path : "");
        return;
    }
    for (const std::unique_ptr<RenderMesh>& owned : *loaded)
        if (NamesCollision(owned.get())) hasCollisionMeshes = true;
    // Only the drawn casters need edge tables, and only while shadows are
    // drawn; the tables are made before the first copy is kept, so later
    // models of the file copy them.
    std::vector<RenderMesh*> casters;
    if (GetSettings()->Shadows())
        for (const std::unique_ptr<RenderMesh>& owned : *loaded)
            if ((!casts || casts(*owned)) && Drawn(*owned, hasCollisionMeshes)) casters.push_back(owned.get());
    RenderMesh::BuildEdgeTables(casters);
    for (std::unique_ptr<RenderMesh>& owned : *loaded) {
        RenderMesh* mesh = owned.release();
        mesh->MarkCastsShadow(!casts || casts(*mesh));
        mesh->SetLit(true);
        mesh->SetSmooth(true);
        meshes.push_back(mesh);
    }

    CachedModel cached;
    cached.bytes = std::move(bytes);
    bool cacheable = readable;
    for (const RenderMesh* mesh : meshes) {
        RenderMesh* copy = mesh->Clone();
        if (!copy) cacheable = false;
        cached.meshes.emplace_back(copy);
    }
    for (std::unique_ptr<AnimationTrack>& track : collected.tracks) {
        size_t index = 0;
        while (index < meshes.size() && meshes[index] != track->Target()) ++index;
        if (index == meshes.size()) {
            cacheable = false;
        } else {
            std::unique_ptr<AnimationTrack> kept(track->Clone());
            kept->SetTarget(nullptr);
            cached.tracks.emplace_back(index, std::move(kept));
        }
        animation.AddTrack(track.release());
    }
    if (cacheable) {
        auto kept = ModelCache().insert_or_assign(path, std::move(cached)).first;
        prototypes = &kept->second.meshes;
        cachedFile = kept->first.c_str();
    }
}

bool GameModel::Renew() {
    RemoveFromScene();
    if (!prototypes || meshes.empty() || prototypes->size() != meshes.size() || animation.TrackCount() != 0 ||
        batching)
        return false;
    for (size_t i = 0; i < meshes.size(); ++i)
        if ((*prototypes)[i]->VertexCount() != meshes[i]->VertexCount() ||
            (*prototypes)[i]->FaceCount() != meshes[i]->FaceCount())
            return false;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const RenderMesh& prototype = *(*prototypes)[i];
        RenderMesh* mesh = meshes[i];
        mesh->RestoreLike(prototype);
        mesh->SetLit(prototype.IsLit());
        mesh->MarkCastsShadow(prototype.CastsShadow());
    }
    position = Vector3();
    time = 0.0f;
    return true;
}

bool GameModel::CopyCached(const char* path, const std::string& bytes, CasterRule casts) {
    auto found = ModelCache().find(path);
    if (found == ModelCache().end() || found->second.bytes != bytes) return false;
    const CachedModel& cached = found->second;
    prototypes = &cached.meshes;
    cachedFile = found->first.c_str();
    // The loader's trace lines, as a fresh read of the file gives them.
    Trace(0, "*** Loading file: %s", path);
    const uint32_t start = platform::TickCount();
    for (const auto& prototype : cached.meshes)
        if (NamesCollision(prototype.get())) hasCollisionMeshes = true;
    // A first copy kept while shadows were off, or under another rule, may
    // lack the tables this model's casters need: they are made on it (as
    // read, never moved), so every copy gets the same.
    std::vector<RenderMesh*> missing;
    if (GetSettings()->Shadows())
        for (const auto& prototype : cached.meshes)
            if ((!casts || casts(*prototype)) && Drawn(*prototype, hasCollisionMeshes) && !prototype->EdgeTable())
                missing.push_back(prototype.get());
    RenderMesh::BuildEdgeTables(missing);
    int triangles = 0;
    for (const auto& prototype : cached.meshes) {
        RenderMesh* mesh = prototype->Clone();
        mesh->MarkCastsShadow(!casts || casts(*mesh));
        triangles += mesh->FaceCount();
        meshes.push_back(mesh);
    }
    for (const auto& [index, track] : cached.tracks) {
        AnimationTrack* copy = track->Clone();
        copy->SetTarget(meshes[index]);
        animation.AddTrack(copy);
    }
    const int ms = static_cast<int>(platform::TickCount() - start);
    Trace(0, "     - loaded meshes in %d ms", 0);
    Trace(0, "     - generated VorelObjects in %d ms", ms);
    Trace(0, "     - %d triangles", triangles);
    Trace(0, "*** Loaded in %d ms", ms);
    return true;
}

GameModel::~GameModel() {
    if (scene)
        for (RenderMesh* mesh : meshes) scene->RemoveObject(mesh);
    for (RenderMesh* mesh : meshes) delete mesh;
}

bool GameModel::Drawn(const RenderMesh& mesh, bool withCollisionMeshes) {
    return !withCollisionMeshes || (mesh.Name() && !NamesCollision(&mesh));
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
