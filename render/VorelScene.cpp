// The scene: loading (3D Studio with its lightmap file, or BSP), the
// renderable copies, lightmap packing, views, shadow volumes, and the
// dynamic objects gameplay adds.
#include "render/VorelScene.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/TraceLog.h"
#include "core/WorkerPool.h"
#include "scene/AnimationPlayer.h"
#include "platform/Timing.h"
#include "render/RenderMesh.h"
#include "render/RenderView.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/StaticRenderView.h"
#include "render/TextureManager.h"
#include "render/VorelViewDXStaticTextured1.h"
#include "render/VorelViewDXTextured1.h"
#include "scene/AnimationTrack.h"
#include "scene/BspReader.h"
#include "scene/Camera.h"
#include "scene/Geometry.h"
#include "scene/LightmapFile.h"
#include "scene/LightmapImage.h"
#include "scene/LightmapPacker.h"
#include "scene/ObjectGroup.h"
#include "scene/Reader3ds.h"
#include "scene/TextureLayer.h"
#include "scene/TrackList.h"

static_assert(kViewSingleLightBase + kMaxSceneLights <= SceneObject::kViewCount,
              "every kept light's single-light view has a slot");

struct VorelScene::LoadStats {
    int objects = 0;
    int faces = 0;
    int vertices = 0;
    Vector3 boxMin{10000000.0f, 1000000.0f, 1000000.0f};
    Vector3 boxMax{-1000000.0f, -1000000.0f, -1000000.0f};

    void Widen(const MeshObject& mesh) {
        Vector3 lo, hi;
        mesh.BoundingBox(lo, hi);
        boxMin = Vector3(std::min(boxMin.x, lo.x), std::min(boxMin.y, lo.y), std::min(boxMin.z, lo.z));
        boxMax = Vector3(std::max(boxMax.x, hi.x), std::max(boxMax.y, hi.y), std::max(boxMax.z, hi.z));
        objects += 1;
        faces += mesh.FaceCount();
        vertices += mesh.VertexCount();
    }
    float Size() const { return 1.1f * (boxMax - boxMin).Length(); }
};

namespace {

int Since(uint32_t start) { return static_cast<int>(platform::TickCount() - start); }

double Milliseconds() {
    return double(platform::PerformanceCounter()) * 1000.0 / double(platform::PerformanceFrequency());
}

// A copy of the source's faces that face `direction` (0-5), their vertices
// in source order; null when no face does.
RenderMesh* CopyObject(int direction, const MeshObject& source) {
    const int faceTotal = source.FaceCount();
    const Face* faces = source.Faces();
    const Vector3* normals = source.WorldFaceNormals();
    std::vector<int> remap(static_cast<size_t>(source.VertexCount()), -1);
    std::vector<int> kept;
    for (int f = 0; f < faceTotal; ++f)
        if (FacesDirection(normals[f], direction)) kept.push_back(f);
    if (kept.empty()) return nullptr;
    for (int f : kept)
        for (int k = 0; k < 3; ++k) remap[faces[f][k]] = 0;
    std::vector<Vector3> vertices;
    std::vector<int> sourceIndex;
    for (int v = 0; v < source.VertexCount(); ++v)
        if (remap[v] == 0) {
            remap[v] = static_cast<int>(vertices.size());
            vertices.push_back(source.WorldVertices()[v]);
            sourceIndex.push_back(v);
        }
    std::vector<int> indices;
    indices.reserve(kept.size() * 3);
    for (int f : kept)
        for (int k = 0; k < 3; ++k) indices.push_back(remap[faces[f][k]]);
    auto* copy = new RenderMesh(static_cast<int>(vertices.size()), static_cast<int>(kept.size()), vertices.data(),
                                indices.data(), true);
    const int count = static_cast<int>(vertices.size());
    for (int i = 0; i < MeshObject::LayerCapacity; ++i) {
        const TextureLayer* layer = source.Layer(i);
        if (!layer) continue;
        auto* own = new TextureLayer(layer->Name(), nullptr, nullptr, count);
        for (int j = 0; j < count; ++j) {
            const int s = sourceIndex[j];
            own->U()[j] = s < layer->Count() ? layer->U()[s] : 0.0f;
            own->V()[j] = s < layer->Count() ? layer->V()[s] : 0.0f;
        }
        copy->SetLayer(i, own);
    }
    return copy;
}

uint32_t AddAmbient(uint32_t texel, uint32_t ambient) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sum = ((texel >> shift) & 0xFF) + ((ambient >> shift) & 0xFF);
        out |= std::min<uint32_t>(sum, 255) << shift;
    }
    return out;
}

}  // namespace

// One object of the file as it joins the scene: its copies, made at once
// (source null) or by direction from the source's lightmap blocks.
struct VorelScene::LightmappedCopies {
    const MeshObject* source;
    NameFlags flags;
    LightmapFile::Blocks blocks;
    std::vector<RenderMesh*> copies;
};

// The copy of each direction with a block and faces, in direction order:
// ambient added to the block, its layers, coordinates onto the inner
// texels, and the switches (a caster gets its edge table here).
void VorelScene::MakeLightmappedCopies(LightmappedCopies& work, int layers, uint32_t ambient) {
    if (work.source == nullptr) return;
    const MeshObject* mesh = work.source;
    for (int d = 0; d < 6; ++d) {
        if (!work.blocks[d]) continue;
        RenderMesh* copy = CopyObject(d, *mesh);
        if (!copy) continue;
        copy->collidable = work.flags.collidable;
        copy->SetName(mesh->Name());
        LightmapFile::Block& block = *work.blocks[d];
        const size_t area = static_cast<size_t>(block.width) * static_cast<size_t>(block.height);
        for (size_t t = 0; t < area; ++t) block.texels[t] = AddAmbient(block.texels[t], ambient);
        copy->SetLightmaps(block.width, block.height, layers, block.texels.data(), block.values.data());
        // Onto the inner texels, so filtering never reaches past the block.
        const float w = static_cast<float>(block.width), h = static_cast<float>(block.height);
        for (int j = 0; j < layers; ++j) {
            TextureLayer* layer = copy->Layer(j);
            if (!layer) continue;
            for (int v = 0; v < layer->Count(); ++v) {
                layer->U()[v] = 1.0f / w + (w - 2.0f) * layer->U()[v] / w;
                layer->V()[v] = 1.0f / h + (h - 2.0f) * layer->V()[v] / h;
            }
        }
        copy->SetCastsShadow(work.flags.shadows);
        copy->SetLit(false);
        work.copies.push_back(copy);
    }
    work.blocks = LightmapFile::Blocks{};
}

namespace {

}  // namespace

VorelScene::VorelScene() : renderer(std::make_unique<SceneRenderer>(this)) {
    objects.reserve(100);
    notOwned.reserve(100);
}

VorelScene::~VorelScene() { Clear(); }

RenderMesh* VorelScene::Object(int i) const {
    return i >= 0 && i < ObjectCount() ? objects[static_cast<size_t>(i)] : nullptr;
}

bool VorelScene::IsOwned(int i) const { return i >= 0 && i < ObjectCount() && !notOwned[static_cast<size_t>(i)]; }

void VorelScene::Draw() {
    GetRenderer()->SetCamera(camera);
    // Models added while shadows were off got no volumes; once shadows are
    // on they get them before they are drawn.
    if (volumesDeferred && renderer->Shadows()) {
        volumesDeferred = false;
        for (size_t i = 0; i < objects.size(); ++i)
            if (notOwned[i] && objects[i]->CastsShadow()) BuildShadowsOf(objects[i]);
    }
    renderer->Draw();
}

void VorelScene::Clear() {
    // The tracks point at the objects, so they go first.
    animation.reset();
    for (size_t i = 0; i < objects.size(); ++i)
        if (!notOwned[i]) delete objects[i];
    objects.clear();
    notOwned.clear();
    for (LightmapImage* page : atlases) delete page;
    atlases.clear();
    for (Texture* texture : lightmapTextures) GetTextureManager()->Release(texture);
    lightmapTextures.clear();
    shadowVolumes.clear();
    lights.Clear();
    sceneFileName.clear();
    lightmapFileName.clear();
    renderer->Prepare();
}

void VorelScene::SetAmbient(uint32_t colour) {
    ambient = colour;
    lights.SetAmbient(colour);
}

// --- names -------------------------------------------------------------------

NameFlags VorelScene::ParseNameFlags(const char* name) {
    NameFlags flags;
    NameFlags found;
    bool inside = false;
    bool closed = false;
    for (const char* p = name ? name : ""; *p; ++p) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        if (c == 'x') {
            if (inside) closed = true;
            inside = !inside;
            continue;
        }
        if (!inside) continue;
        if (c == 's') {
            if (std::tolower(static_cast<unsigned char>(p[1])) != 't') found.shadows = true;
        } else if (c == 'd') {
            found.dynamic = true;
            found.noLightmap = true;
        } else if (c == 'n') {
            found.noLightmap = true;
            found.shadows = false;
        } else if (c == 'c') {
            found.collidable = false;
        }
    }
    return closed ? found : flags;
}

std::string VorelScene::MakeLightmapFileName(const char* fileName) {
    std::string name = fileName ? fileName : "";
    const size_t dot = name.rfind('.');
    name.resize(dot == std::string::npos ? 0 : dot);
    return name + ".lmp";
}

bool VorelScene::IsBspName(const char* fileName) {
    const size_t n = fileName ? std::strlen(fileName) : 0;
    if (n < 4) return false;
    const char* tail = fileName + n - 3;
    return std::tolower(static_cast<unsigned char>(tail[0])) == 'b' &&
           std::tolower(static_cast<unsigned char>(tail[1])) == 's' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'p';
}

// --- loading -----------------------------------------------------------------

bool VorelScene::Load(const char* fileName, float scale) {
    Trace(0, "========= VorelScene ==========");
    Trace(0, "* Loading Scene: %s", fileName ? fileName : "");
    const uint32_t start = platform::TickCount();
    loadTimes = LoadTimes();
    const double begun = Milliseconds();
    double mark = begun;
    auto stage = [&mark](double& into) {
        const double now = Milliseconds();
        into = now - mark;
        mark = now;
    };
    Clear();
    if (!fileName) {
        Trace(0, "No Objects or bad format in file.");
        return false;
    }
    sceneFileName = fileName;
    lightmapFileName = MakeLightmapFileName(fileName);

    LoadStats stats;
    const bool loaded = IsBspName(fileName) ? LoadBsp(fileName, stats) : Load3ds(fileName, scale, stats);
    if (!loaded) {
        Clear();
        return false;
    }
    Trace(0, "Generation of VorelEngine Objects done in %d ms", Since(start));
    stage(loadTimes.objects);
    loadTimes.objects -= loadTimes.parse;

    std::vector<LightmapOwner*> owners(objects.begin(), objects.end());
    PackLightmaps(owners, lights.Count(), atlases);
    Trace(0, "Lightmaps optimisations done in %d ms", Since(start));
    stage(loadTimes.lightmaps);

    int endFaces = 0;
    int endVertices = 0;
    // The static views' vertices are written side by side once all have their slices.
    BeginStaticBuildBatch();
    for (RenderMesh* object : objects) {
        CreateViews(object, !object->IsLit());
        endFaces += object->FaceCount();
        endVertices += object->VertexCount();
    }
    EndStaticBuildBatch();
    Trace(0, "Generation of VorelEngine view interfaces done in %d ms", Since(start));
    stage(loadTimes.views);

    Trace(0,
          "\n    - Loaded file stats:\n     - Initial:\n      -Obj: %d\n      -Tri: %d\n      -Vertices: %d\n     - "
          "End:\n      -Obj: %d\n      -Tri: %d\n      -Vertices: %d\n",
          stats.objects, stats.faces, stats.vertices, ObjectCount(), endFaces, endVertices);
    // The scene keeps no octree: nothing would ever be inserted into it.
    Trace(0, "    - Scene OctTree depth: %d\n    - Scene OctTree Nodes: %d\n", 0, 0);

    RebuildShadows();
    renderer->Prepare();
    stage(loadTimes.shadows);
    loadTimes.total = Milliseconds() - begun;
    if (animation) Trace(0, "Scene animation tracks: %d", animation->TrackCount());
    Trace(0, "Scene computed in %d ms", Since(start));
    Trace(0, "* Scene Loaded.");
    Trace(0, "========= VorelScene ==========");
    return true;
}

bool VorelScene::Load3ds(const char* fileName, float scale, LoadStats& stats) {
    const uint32_t start = platform::TickCount();
    const double begun = Milliseconds();
    Reader3ds reader;
    reader.SetScaling(true, scale);
    reader.SetCollectTracks(true);
    // The loaded meshes are only copied (the copies work out their own
    // normals); the copies by direction read the face normals alone.
    reader.SetComputeNormals(false);
    reader.SetFaceNormalsOnly(true);
    if (camera) reader.GetCamera() = *camera;
    std::unique_ptr<ObjectGroup> group(reader.Read(fileName, true));
    if (camera) *camera = reader.GetCamera();
    std::unique_ptr<TrackList> tracks(reader.TakeTrackList());
    animation = std::make_unique<AnimationPlayer>();
    if (!group) {
        Trace(0, "No Objects or bad format in file.");
        if (tracks)
            for (AnimationTrack* track : *tracks) delete track;
        animation.reset();
        return false;
    }
    Trace(0, "Scene loaded on %d ms", Since(start));
    loadTimes.parse = Milliseconds() - begun;
    // The pictures decode on the workers while the objects and lightmaps are
    // made; the views load them. A copy's picture is its source's first
    // layer (the lightmap layers go in front of it).
    for (const ObjectGroup* node = group.get(); node; node = node->Next())
        if (const auto* mesh = dynamic_cast<const MeshObject*>(node->Member()))
            if (const TextureLayer* layer = mesh->Layer(0); layer && layer->Name())
                GetTextureManager()->Prefetch(layer->Name());

    for (int i = 0; i < reader.GetLightCount(); ++i) {
        if (lights.Count() >= kMaxSceneLights) {
            Trace(0, "* Scene light %d dropped: a scene draws at most %d lights", i, kMaxSceneLights);
            continue;
        }
        auto* light = new PointLight(reader.GetLights()[i]);
        if (lights.Add(light) == 0) delete light;
    }

    LightmapFile lightmaps;
    const bool haveLightmaps = lightmaps.Open(lightmapFileName.c_str());
    if (!haveLightmaps) lightmapFileName.clear();
    // The file's blocks have a layer per light of the scene file; the
    // layers of dropped lights are read past and left out.
    const int fileLayers = reader.GetLightCount() + 1;
    const int layers = lights.Count() + 1;

    int lightmapIndex = 0;
    LightmapFile::Blocks blocks;
    // Every object in the order it joins the scene: made already, or its
    // copies by direction still to be made.
    std::vector<LightmappedCopies> pending;
    for (const ObjectGroup* node = group.get(); node; node = node->Next()) {
        const auto* mesh = dynamic_cast<const MeshObject*>(node->Member());
        if (!mesh) continue;
        stats.Widen(*mesh);
        const NameFlags flags = ParseNameFlags(mesh->Name());

        if (flags.dynamic || flags.noLightmap) {
            RenderMesh* copy = RenderMesh::CopyToRenderMesh(mesh, true);
            copy->SetName(mesh->Name());
            copy->SetCastsShadow(flags.shadows);
            copy->SetLit(flags.dynamic);
            pending.push_back(LightmappedCopies{nullptr, {}, {}, {copy}});
            if (tracks) {
                std::vector<AnimationTrack*> moved;
                for (AnimationTrack* track : *tracks)
                    if (track->Target() == mesh) moved.push_back(track);
                for (AnimationTrack* track : moved) {
                    tracks->Remove(track);
                    track->SetTarget(copy);
                    animation->AddTrack(track);
                }
            }
            continue;
        }

        const bool entry = haveLightmaps && lightmapIndex < lightmaps.EntryCount() &&
                           lightmaps.ReadEntry(lightmapIndex, fileLayers, blocks);
        ++lightmapIndex;
        if (!entry) {
            RenderMesh* copy = RenderMesh::CopyToRenderMesh(mesh, true);
            copy->collidable = flags.collidable;
            copy->SetCastsShadow(flags.shadows);
            copy->SetLit(false);
            copy->SetName(mesh->Name());
            pending.push_back(LightmappedCopies{nullptr, {}, {}, {copy}});
            continue;
        }
        // The copies by direction are pure computations on the mesh and its
        // blocks: they are made side by side once every entry is read, and
        // join the scene in this order.
        mesh->WorldFaceNormals();  // brought up to date here, so the copies only read
        pending.push_back(LightmappedCopies{mesh, flags, std::move(blocks), {}});
        blocks = LightmapFile::Blocks{};
    }
    std::vector<std::shared_ptr<WorkerPool::Task>> tasks;
    tasks.reserve(pending.size());
    for (LightmappedCopies& work : pending)
        tasks.push_back(GetWorkerPool()->Submit([&work, layers, ambient = ambient] { MakeLightmappedCopies(work, layers, ambient); }));
    for (auto& task : tasks) task->Wait();
    for (const LightmappedCopies& work : pending)
        for (RenderMesh* copy : work.copies) Append(copy, false);

    sceneSize = stats.Size();
    Trace(0, "Scene bounding box max size: %f", sceneSize);
    // Tracks for nothing that was kept would point at the loaded meshes.
    if (tracks)
        for (AnimationTrack* track : *tracks) delete track;
    return true;
}

bool VorelScene::LoadBsp(const char* fileName, LoadStats& stats) {
    const double begun = Milliseconds();
    BspReader reader;
    std::unique_ptr<ObjectGroup> group(reader.Read(fileName));
    loadTimes.parse = Milliseconds() - begun;
    if (!group) {
        Trace(0, "No Objects or bad format in file.");
        return false;
    }
    for (const ObjectGroup* node = group.get(); node; node = node->Next()) {
        const auto* mesh = dynamic_cast<const MeshObject*>(node->Member());
        if (!mesh) continue;
        stats.Widen(*mesh);
        RenderMesh* copy = RenderMesh::CopyToRenderMesh(mesh, true);
        copy->SetCastsShadow(false);
        copy->SetLit(true);
        Append(copy, false);
    }
    sceneSize = stats.Size();
    Trace(0, "Scene bounding box max size: %f", sceneSize);
    auto* light = new PointLight(Vector3(-1000.0f, 1000.0f, -1000.0f));
    light->SetColour(0xFFFFFFFF);
    light->SetRange(10000.0f);
    if (lights.Add(light) == 0) delete light;
    return true;
}

// --- objects -----------------------------------------------------------------

void VorelScene::Append(RenderMesh* object, bool isNotOwned) {
    if (objects.size() == objects.capacity()) {
        objects.reserve(objects.capacity() * 2);
        notOwned.reserve(objects.capacity());
    }
    objects.push_back(object);
    notOwned.push_back(isNotOwned ? 1 : 0);
}

void VorelScene::AddObject(RenderMesh* object, bool isNotOwned) {
    if (!object) return;
    CreateViews(object, !object->IsLit());
    Append(object, isNotOwned);
}

void VorelScene::AddDynamicObject(MeshObject* mesh) {
    auto* object = dynamic_cast<RenderMesh*>(mesh);
    if (!object) {
        Trace(0, "VorelScene: only renderable meshes can be added to the scene");
        return;
    }
    CreateViews(object, false);
    object->SetLit(true);
    // With shadows off nobody draws the volumes: an ant setting off would
    // pay three for nothing.
    if (object->CastsShadow()) {
        if (renderer->Shadows())
            BuildShadowsOf(object);
        else
            volumesDeferred = true;
    }
    Append(object, true);
}

void VorelScene::RemoveObject(MeshObject* mesh, bool destroy) {
    const auto found = std::find(objects.begin(), objects.end(), mesh);
    if (found == objects.end()) return;
    const size_t i = static_cast<size_t>(found - objects.begin());
    RenderMesh* object = *found;
    // Every volume of the object leaves the list, even when its switch was
    // turned off after they were built. The mesh keeps them (and deletes
    // them with itself): a model added again rewrites them in place.
    const std::vector<ShadowVolume*>& own = object->ShadowVolumes();
    shadowVolumes.erase(std::remove_if(shadowVolumes.begin(), shadowVolumes.end(),
                                       [&](ShadowVolume* v) { return std::find(own.begin(), own.end(), v) != own.end(); }),
                        shadowVolumes.end());
    const bool owned = !notOwned[i];
    objects.erase(found);
    notOwned.erase(notOwned.begin() + static_cast<long>(i));
    if (owned && destroy) delete object;
}

void VorelScene::RebuildShadows() {
    shadowVolumes.clear();
    for (RenderMesh* object : objects)
        if (object->CastsShadow()) BuildShadowsOf(object);
}

void VorelScene::RebuildObjectShadows(MeshObject* mesh) {
    const auto found = std::find(objects.begin(), objects.end(), mesh);
    if (found != objects.end() && (*found)->CastsShadow()) BuildShadowsOf(*found);
}

void VorelScene::BuildShadowsOf(RenderMesh* object) {
    for (int i = 0; i < lights.Count(); ++i) {
        const PointLight* light = lights.Light(i);
        if (!light) continue;
        ShadowVolume* volume = object->BuildShadowVolume(i, light->Position(), sceneSize, 0);
        if (volume && std::find(shadowVolumes.begin(), shadowVolumes.end(), volume) == shadowVolumes.end())
            shadowVolumes.push_back(volume);
    }
}

// --- views -------------------------------------------------------------------

namespace {

// The layer after the lightmaps carries the object's picture.
Texture* LoadPicture(const RenderMesh& object) {
    const TextureLayer* layer = object.Layer(object.LightmapCount());
    return layer && layer->Name() ? GetTextureManager()->Load(layer->Name(), false) : nullptr;
}

}  // namespace

void VorelScene::LoadTexturesOf(const RenderMesh* object) const {
    if (object) LoadPicture(*object);
}

void VorelScene::PrefetchTexturesOf(const RenderMesh* object) const {
    const TextureLayer* layer = object ? object->Layer(object->LightmapCount()) : nullptr;
    if (layer && layer->Name()) GetTextureManager()->Prefetch(layer->Name());
}

void VorelScene::PrepareViewsOf(RenderMesh* object) {
    if (!object) return;
    CreateViews(object, false);
    // Its volumes too, where adding it would build them: the mesh keeps
    // them (they join the list only when it is added), and its first
    // addition rewrites them in place.
    if (object->CastsShadow() && renderer->Shadows())
        for (int i = 0; i < lights.Count(); ++i)
            if (const PointLight* light = lights.Light(i)) object->BuildShadowVolume(i, light->Position(), sceneSize, 0);
}

void VorelScene::CreateViews(RenderMesh* object, bool isStatic) {
    RenderView* solid = RenderViewAt(*object, kViewSolidLit);
    if (!solid) {
        solid = CreateView(0, isStatic);
        object->SetView(kViewSolidLit, solid);
    }
    solid->SetLights(&lights);
    // A static object is not lit, and only a lit object is drawn through
    // its lit views (0 and 3): they are set up but take no slice and write
    // no vertices until something builds them (view 0 builds itself at its
    // first draw).

    if (isStatic) {
        RenderView* ambientView = CreateView(0, true);
        object->SetView(kViewAmbient, ambientView);
        const uint32_t own = object->colour;
        object->colour = ambient;
        ambientView->Build();
        object->colour = own;
    }

    const int c = object->LightmapCount();
    if (c == 0 && isStatic)
        for (int j = 0; j < lights.Count(); ++j) {
            RenderView* single = CreateView(0, true);
            single->SetLight(lights.Light(j));
            object->SetView(kViewSingleLightBase + j, single);
            single->Build();
        }

    const TextureLayer* layer = object->Layer(c);
    if (layer && layer->Name()) {
        Texture* texture = LoadPicture(*object);
        for (int slot : {kViewTextured, kViewTextured + 1}) {
            // A model that comes back (an ant walking its next path) keeps
            // its dynamic views: they hold nothing but these settings.
            RenderView* view = isStatic ? nullptr : dynamic_cast<VorelViewDXTextured1*>(RenderViewAt(*object, slot));
            const bool made = view == nullptr;
            const bool drawn = !isStatic || slot == kViewTextured;
            if (made) view = CreateView(1, isStatic);
            if (made && !drawn) static_cast<VorelViewDXStaticTextured1*>(view)->LeaveUnbuilt();
            view->SetLayerTexture(0, texture);
            view->SetLayerIndex(c);
            view->SetLights(slot != kViewTextured ? &lights : nullptr);
            if (made) object->SetView(slot, view);
            if (isStatic && drawn) view->Build();
        }
    }

    if (c > 0 && isStatic)
        for (int i = 0; i < c; ++i) {
            const int slot = kViewLightmapBase - 1 + i;
            if (object->View(slot)) continue;
            LightmapImage* image = object->GetLightmap(i);
            if (!image || !image->HasTexels()) continue;
            if (!image->texture) {
                image->texture = GetTextureManager()->CreateFromMemory(image->texels.data(), image->width,
                                                                       image->height);
                lightmapTextures.push_back(image->texture);
            }
            RenderView* view = CreateView(1, true);
            view->SetLayerTexture(0, image->texture);
            view->SetLayerIndex(i);
            object->SetView(slot, view);
            view->Build();
        }
}
