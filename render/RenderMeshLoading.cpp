// The copy from a loaded MeshObject and the 3D Studio file loaders of
// RenderMesh.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/TraceLog.h"
#include "platform/Timing.h"
#include "render/RenderMesh.h"
#include "scene/AnimationTrack.h"
#include "scene/ObjectGroup.h"
#include "scene/Reader3ds.h"
#include "scene/TextureLayer.h"
#include "scene/TrackList.h"
#include "scene/TrackReceiver.h"

namespace {

// The subtraction is unsigned, so it stays right when the tick counter wraps: from 0xFFFFFFF0 to
// 0x10 gives 32.
int Elapsed(uint32_t from, uint32_t to) { return static_cast<int>(to - from); }

}  // namespace

// The source's world vertices become the vertices the copy is constructed from, so the source's
// transform is already worked into them. The caller owns the result, and the source is left
// unchanged.
RenderMesh* RenderMesh::CopyToRenderMesh(const MeshObject* source, bool computeNormals) {
    if (!source) return nullptr;
    const int faceTotal = source->FaceCount();
    // The constructor wants a flat list, so corner k of face f goes to f * 3 + k; face 2 fills
    // entries 6 to 8.
    std::vector<int> indices(static_cast<size_t>(faceTotal) * 3);
    for (int f = 0; f < faceTotal; ++f)
        for (int k = 0; k < 3; ++k) indices[f * 3 + k] = source->Faces()[f][k];
    auto* copy = new RenderMesh(source->VertexCount(), faceTotal, source->WorldVertices(), indices.data(),
                                computeNormals);
    copy->colour = source->colour;
    const int vertices = copy->VertexCount();
    // Layers keep their slot numbers, and an empty slot in the source is skipped without closing
    // the gap.
    for (int i = 0; i < LayerCapacity; ++i) {
        const TextureLayer* layer = source->Layer(i);
        if (!layer) continue;
        // A layer shorter than the mesh (a damaged file) is padded with zeros.
        auto* own = new TextureLayer(layer->Name(), nullptr, nullptr, vertices);
        // The smaller count bounds both arrays: with 100 vertices and a layer of 80, entries 0 to
        // 79 are copied; a layer of 120 is cut to 100.
        const int n = std::min(vertices, layer->Count());
        std::copy(layer->U(), layer->U() + n, own->U());
        std::copy(layer->V(), layer->V() + n, own->V());
        copy->SetLayer(i, own);
    }
    copy->SetName(source->Name());
    copy->colour = source->colour;
    return copy;
}

std::unique_ptr<RenderMeshList> RenderMesh::LoadMeshes(const char* path, bool computeNormals, float scale) {
    return Load(path, nullptr, false, computeNormals, scale);
}

std::unique_ptr<RenderMeshList> RenderMesh::LoadAnimatedMeshes(const char* path, TrackReceiver* player,
                                                               bool computeNormals, float scale) {
    return Load(path, player, true, computeNormals, scale);
}

// Reads the file into a temporary group, copies each mesh out of it and, for animated loads, moves
// the matching tracks to the copies. The group is freed on return, so nothing handed out may still
// point into it.
std::unique_ptr<RenderMeshList> RenderMesh::Load(const char* path, TrackReceiver* player, bool animated,
                                                 bool computeNormals, float scale) {
    Trace(0, "*** Loading file: %s", path ? path : "");
    const uint32_t t0 = platform::TickCount();

    Reader3ds reader;
    reader.SetScaling(true, scale);
    // The loaded meshes are only copied (the copies work out their own
    // normals) and dropped, so the reader need not work theirs out.
    reader.SetComputeNormals(false);
    // The reader's switches have to be set before Read, which does the work.
    if (animated) reader.SetCollectTracks(true);
    std::unique_ptr<ObjectGroup> group(reader.Read(path, true));
    if (!group) return nullptr;

    const uint32_t t1 = platform::TickCount();
    Trace(0, "     - loaded meshes in %d ms", Elapsed(t0, t1));

    // Tracks not handed on die with this list, so none is left pointing at
    // the loaded meshes once the group is gone.
    std::unique_ptr<TrackList> tracks(animated ? reader.TakeTrackList() : nullptr);
    auto list = std::make_unique<RenderMeshList>();
    int triangles = 0;
    for (const ObjectGroup* node = group.get(); node; node = node->Next()) {
        // Group members that are not meshes are passed over.
        const auto* mesh = dynamic_cast<const MeshObject*>(node->Member());
        if (!mesh) continue;
        RenderMesh* copy = CopyToRenderMesh(mesh, computeNormals);
        copy->SetName(mesh->Name());
        copy->colour = mesh->colour;
        copy->SetCastsShadow(false);
        copy->SetLit(true);
        // From here the list owns the copy; the track below gets only a plain pointer to it.
        list->emplace_back(copy);
        triangles += mesh->FaceCount();
        if (!tracks) continue;
        // The matching tracks are gathered first because Remove changes the list this loop walks
        // through.
        std::vector<AnimationTrack*> moved;
        for (AnimationTrack* track : *tracks)
            if (track && track->Target() == mesh) moved.push_back(track);
        for (AnimationTrack* track : moved) {
            // The track leaves the list before it is handed over or deleted, so the clean-up at
            // the end cannot delete it a second time. Its target is changed because the loaded
            // mesh goes away with the group.
            tracks->Remove(track);
            track->SetTarget(copy);
            if (player)
                player->AddTrack(track);
            else
                delete track;
        }
    }

    const uint32_t t2 = platform::TickCount();
    Trace(0, "     - generated VorelObjects in %d ms", Elapsed(t1, t2));
    Trace(0, "     - %d triangles", triangles);
    Trace(0, "*** Loaded in %d ms", Elapsed(t0, t2));
    // What is left here targets none of the copied meshes.
    if (tracks)
        for (AnimationTrack* track : *tracks) delete track;
    return list;
}
