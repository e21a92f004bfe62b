/*
 * Holds the lightmap records, the edge table and the shadow volumes of a mesh, and frees them with
 * it. The edge table links each face to its neighbours through pointers into one array; building a
 * volume first marks every face in that table as lit or away, then reads the marks of neighbouring
 * faces to find the silhouette. Volumes are kept per light and sample and rewritten in place. The
 * table is built from the world vertices as they stand at that moment.
 */
#include "render/RenderMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/TraceLog.h"
#include "core/WorkerPool.h"
#include "render/EdgeNeighbourSearch.h"
#include "scene/TextureLayer.h"

namespace {

// A face faces away from the light only clearly so; faces edge-on count as lit.
constexpr float kFacingTolerance = -0.001f;
// The silhouette quads start a hair outside the mesh so they do not fight
// with its own surface in the depth test.
constexpr float kSilhouetteLift = 0.0002f;
// A face writes at most 6 cap corners and 6 for each of its 3 edges, 24 in all, so a build never
// outgrows the reserved room.
constexpr int kCornersPerFace = 36;

}  // namespace

RenderMesh::RenderMesh(int vertices, int faceTotal, const Vector3* vertexArray, const int* faceIndices,
                       bool computeNormals)
    : MeshObject(vertices, faceTotal, vertexArray, faceIndices, computeNormals) {}

// Copies the edge table record by record, light marks included; shadow volumes and lightmap
// records are not taken over.
RenderMesh::RenderMesh(const RenderMesh& other, CopyTag tag)
    : MeshObject(other, tag), lit(other.lit), castsShadow(other.castsShadow) {
    if (!other.edgeTable) return;
    // At least one record is allocated, so a mesh without faces still has a non-null table and is
    // not built again.
    const size_t records = static_cast<size_t>(std::max(faceCount, 1));
    edgeTable = std::make_unique<EdgeRecord[]>(records);
    const EdgeRecord* from = other.edgeTable.get();
    // Neighbours are pointers into the other mesh's array and would dangle once it is gone. Each
    // is moved to the same offset here: a link to record 7 there becomes a link to record 7 of
    // this table.
    auto relink = [&](EdgeRecord* p) { return p ? edgeTable.get() + (p - from) : nullptr; };
    for (size_t i = 0; i < records; ++i) {
        edgeTable[i] = from[i];
        edgeTable[i].neighbour0 = relink(from[i].neighbour0);
        edgeTable[i].neighbour1 = relink(from[i].neighbour1);
        edgeTable[i].neighbour2 = relink(from[i].neighbour2);
    }
}

RenderMesh* RenderMesh::Clone() const {
    // The copy would have lightmap layers without their records, so such a mesh is refused.
    // Otherwise the caller owns the result.
    if (!lightmaps.empty()) return nullptr;
    return new RenderMesh(*this, CopyTag{});
}

RenderMesh::~RenderMesh() {
    ClearShadowVolumes();
    DeleteLightmaps();
}

// --- lightmaps ---------------------------------------------------------------

void RenderMesh::DeleteLightmaps() {
    for (LightmapRecord* record : lightmaps)
        if (record && !record->isPage) delete record;
    lightmaps.clear();
}

void RenderMesh::SetLightmaps(int width, int height, int count, const uint32_t* texels, const uint32_t* values) {
    if (width < 0 || height < 0 || count < 0) {
        Trace(0, "RenderMesh: lightmap of %d x %d, %d layers, taken as empty (object %s)", width, height, count,
              Name() ? Name() : "");
        if (width < 0) width = 0;
        if (height < 0) height = 0;
        if (count < 0) count = 0;
    }

    // The lightmap layers of an earlier call sit in front of the mesh's own.
    int previous = 0;
    // The count of old records limits the search, so a layer of the mesh's own that happens to be
    // called "LightMap" behind them is kept. This must run before DeleteLightmaps empties that
    // count.
    while (previous < LightmapCount() && Layer(previous) && Layer(previous)->Name() &&
           std::strcmp(Layer(previous)->Name(), "LightMap") == 0)
        ++previous;
    // Shifts the remaining layers to the front: with 2 old lightmaps, layer 2 moves to slot 0 and
    // the last two slots become null. Going upwards reads each slot before it is overwritten.
    if (previous > 0)
        for (int i = 0; i < LayerCapacity; ++i)
            layers[i] = i + previous < LayerCapacity ? std::move(layers[i + previous]) : nullptr;
    DeleteLightmaps();

    const size_t texelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    lightmaps.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto* record = new LightmapRecord();
        record->value = values ? values[i] : 0;
        record->width = width;
        record->height = height;
        // Record i takes its own slice: at 128 x 128, record 1 copies texels 16384 to 32767.
        if (texels && texelCount > 0)
            record->texels.assign(texels + texelCount * i, texels + texelCount * (i + 1));
        lightmaps.push_back(record);
    }
    // Each insertion at 0 pushes the mesh's own layers back by one, so after the loop they start
    // at index count.
    for (int i = 0; i < count; ++i) {
        auto* layer = new TextureLayer();
        ProjectLightmap(*layer, *this);
        InsertLayer(0, layer);
    }
}

int RenderMesh::LightmapWidth() const { return lightmaps.empty() || !lightmaps[0] ? 0 : lightmaps[0]->width; }

int RenderMesh::LightmapHeight() const { return lightmaps.empty() || !lightmaps[0] ? 0 : lightmaps[0]->height; }

LightmapRecord* RenderMesh::GetLightmap(int i) const {
    return i >= 0 && i < LightmapCount() ? lightmaps[i] : nullptr;
}

void RenderMesh::SetLightmap(int i, LightmapRecord* record) {
    if (i >= 0 && i < LightmapCount()) lightmaps[i] = record;
}

TextureLayer* RenderMesh::LightmapCoordinates(int i) const {
    return i >= 0 && i < LightmapCount() ? Layer(i) : nullptr;
}

// --- edge table --------------------------------------------------------------

void RenderMesh::SetCastsShadow(bool on) {
    castsShadow = on ? 1 : 0;
    // Switching shadows off keeps the table, so switching them on again costs nothing.
    if (on && !edgeTable) BuildEdgeTable();
}

void RenderMesh::BuildEdgeTables(const std::vector<RenderMesh*>& meshes) {
    std::vector<std::shared_ptr<WorkerPool::Task>> tasks;
    for (RenderMesh* mesh : meshes)
        if (mesh && !mesh->edgeTable) tasks.push_back(GetWorkerPool()->Submit([mesh] { mesh->BuildEdgeTable(); }));
    // The tasks hold bare mesh pointers, so the call returns only when all of them are done and
    // the caller may use or delete the meshes again.
    for (auto& task : tasks) task->Wait();
}

void RenderMesh::BuildEdgeTable() {
    edgeTable = std::make_unique<EdgeRecord[]>(static_cast<size_t>(std::max(faceCount, 1)));
    // Corners are laid out three per face without sharing, so corner k of face f is at 3 * f + k
    // and the search compares positions alone.
    std::vector<Vector3> corners(static_cast<size_t>(std::max(faceCount, 0)) * 3);
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k) corners[3 * f + k] = worldVertices[faces[f][k]];
    EdgeNeighbourSearch search(corners.data(), faceCount);
    for (int f = 0; f < faceCount; ++f) {
        EdgeRecord& record = edgeTable[f];
        record.faceIndex = f;
        EdgeRecord** slots[3] = {&record.neighbour0, &record.neighbour1, &record.neighbour2};
        for (int e = 0; e < 3; ++e) {
            const int j = search.Neighbour(f, e);
            *slots[e] = j >= 0 ? &edgeTable[j] : nullptr;
        }
    }
}

// --- shadow volumes ----------------------------------------------------------

void RenderMesh::ClearShadowVolumes() {
    for (ShadowVolume* volume : shadowVolumes) delete volume;
    shadowVolumes.clear();
}

// Builds front cap, back cap and silhouette quads, in that order, as a plain triangle list. An
// existing volume for the same light and sample is overwritten, so a pointer to it stays valid but
// its contents change.
ShadowVolume* RenderMesh::BuildShadowVolume(int lightIndex, const Vector3& light, float extrusion, int sample) {
    if (faceCount <= 0) return nullptr;
    if (!edgeTable) BuildEdgeTable();

    ShadowVolume* volume = nullptr;
    for (ShadowVolume* each : shadowVolumes)
        if (each->lightIndex == lightIndex && each->sample == sample) {
            volume = each;
            break;
        }
    const bool created = volume == nullptr;
    if (created) volume = new ShadowVolume();
    // A moving model rewrites its volumes every frame: the corner room is
    // reserved once (corners past the ones written are never drawn) and the
    // face lists keep their memory between builds. The corners are only made
    // as far as a build writes them: the room is several times what a volume
    // uses, and making all of it would touch every page of it.
    const size_t room = static_cast<size_t>(faceCount) * kCornersPerFace;
    if (volume->corners.capacity() < room) volume->corners.reserve(room);

    static thread_local std::vector<int> litFaces, awayFaces;
    litFaces.clear();
    awayFaces.clear();
    // All faces are marked before any neighbour is looked at, because the silhouette test needs
    // both sides of an edge. The marks are shared by all volumes of the mesh and hold only for the
    // light of the current build.
    for (int f = 0; f < faceCount; ++f) {
        const Vector3& c0 = worldVertices[faces[f][0]];
        float d = Dot(light - c0, WorldFaceNormals()[f]);
        if (d <= kFacingTolerance) {
            edgeTable[f].lightState = 2;
            awayFaces.push_back(f);
        } else {
            edgeTable[f].lightState = 1;
            litFaces.push_back(f);
        }
    }

    // The caps come from the lit faces. If there are none, every face is marked 2, so every edge
    // counts as silhouette and each face is extruded on its own.
    const bool walkLit = !litFaces.empty();
    const std::vector<int>& capFaces = walkLit ? litFaces : awayFaces;
    // Both caps take three corners a face, each silhouette edge six.
    size_t edges = 0;
    for (int f : capFaces)
        for (int e = 0; e < 3; ++e) {
            const EdgeRecord* neighbour = edgeTable[f].Neighbour(e);
            if (!neighbour || neighbour->lightState == 2) ++edges;
        }
    // Two lit faces sharing one edge, with no other neighbours, have 4 silhouette edges: 12 + 24 =
    // 36 corners, or 12 triangles.
    const size_t needed = 6 * capFaces.size() + 6 * edges;
    // The array only grows, so it may hold old corners past the current ones; triangleCount tells
    // how many count. The data pointer is taken after this, since resizing may move the storage.
    if (volume->corners.size() < needed) volume->corners.resize(needed);
    Vector3* out = volume->corners.data();
    int written = 0;  // corners
    for (int f : capFaces) {
        const Face& face = faces[f];
        out[written++] = worldVertices[face[0]];
        // Lit faces are written with their winding reversed, away faces as they are.
        out[written++] = worldVertices[walkLit ? face[2] : face[1]];
        out[written++] = worldVertices[walkLit ? face[1] : face[2]];
    }
    const int m = written / 3;
    if (m == 0) {
        if (created) delete volume;
        return nullptr;
    }

    // The back cap is the front cap pushed along the rays from the light. Its corners follow
    // directly, at 3 * m onwards, while the first 3 * m are only read.
    for (int k = 0; k < 3 * m; ++k) {
        const Vector3& p = out[k];
        out[written++] = p + Unit(p - light) * extrusion;
    }
    // Swapping two corners gives the back cap the opposite winding to the front cap.
    for (int t = m; t < 2 * m; ++t) std::swap(out[3 * t + 1], out[3 * t + 2]);

    int silhouettes = 0;
    for (int f : capFaces) {
        const Face& face = faces[f];
        for (int e = 0; e < 3; ++e) {
            const EdgeRecord* neighbour = edgeTable[f].Neighbour(e);
            // An edge between two lit faces lies inside the cap and gets no quad. This test must
            // match the counting loop above, or the corners would overrun the array.
            if (neighbour && neighbour->lightState != 2) continue;
            Vector3 p = worldVertices[face[e]];
            Vector3 q = worldVertices[face[(e + 1) % 3]];
            // Away caps are wound the other way round, so their edges are reversed to keep the
            // quads consistent with them.
            if (!walkLit) std::swap(p, q);
            Vector3 dp = Unit(p - light);
            Vector3 dq = Unit(q - light);
            Vector3 pLifted = p + dp * kSilhouetteLift;
            Vector3 qLifted = q + dq * kSilhouetteLift;
            Vector3 pFar = p + dp * extrusion;
            Vector3 qFar = q + dq * extrusion;
            out[written++] = qFar;
            out[written++] = pLifted;
            out[written++] = qLifted;
            out[written++] = qFar;
            out[written++] = pFar;
            out[written++] = pLifted;
            ++silhouettes;
        }
    }

    volume->triangleCount = 2 * m + 2 * silhouettes;
    volume->capTriangles = 2 * m;
    volume->sample = sample;
    volume->lightIndex = lightIndex;
    // A rewritten volume is already in the list; adding it again would delete it twice later.
    if (created) shadowVolumes.push_back(volume);
    return volume;
}
