#include "render/FoldedSceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/GraphicsDevice.h"
#include "render/DrawableScene.h"
#include "render/RenderMesh.h"
#include "render/RenderView.h"
#include "render/SceneRenderer.h"
#include "render/ShadowVolume.h"
#include "render/StaticRenderView.h"
#include "render/Texture.h"
#include "render/VorelDXRenderer.h"
#include "scene/Camera.h"
#include "scene/LightList.h"
#include "scene/PointLight.h"
#include "scene/TextureLayer.h"

using namespace platform;

namespace {

constexpr int kLights = FoldedSceneRenderer::kMaxLights;
constexpr uint32_t kViewStride = sizeof(ViewVertex);
constexpr uint32_t kLitStride = sizeof(FoldedSceneRenderer::LitVertex);
constexpr uint32_t kStaticStride = sizeof(FoldedSceneRenderer::StaticVertex);
// Streams: 0 position and ambient term, 1 + s light slot s's colour,
// kPictureStream the texture's coordinates, kMapStream + s slot s's
// lightmap coordinates. Stages: 0 the texture, 1 + s slot s's lightmap,
// kMaskStage and kMaskStage + 1 the shadow masks.
constexpr uint32_t kPictureStream = 1 + kLights;
constexpr uint32_t kMapStream = kPictureStream + 1;
constexpr uint32_t kMaskStage = 1 + kLights;
constexpr uint32_t kStagesUsed = kMaskStage + 2;
constexpr int kLightsPerMask = 3;
// What the box of the kept objects is grown by for the pixels a volume can
// darken of them, in world units.
constexpr float kKeptBoxHair = 0.05f;

// Every input reads at the offset a view vertex has it: position at 0,
// colour at 12, coordinates at 16. A lit vertex is read through the same
// inputs with each stream's offset moved onto its field.
const ShaderInput kShadeInputs[] = {
    {0, 0, ShaderInputType::Float3},  {0, 12, ShaderInputType::Colour}, {1, 12, ShaderInputType::Colour},
    {2, 12, ShaderInputType::Colour}, {3, 12, ShaderInputType::Colour}, {4, 12, ShaderInputType::Colour},
    {5, 16, ShaderInputType::Float2}, {6, 16, ShaderInputType::Float2}, {7, 16, ShaderInputType::Float2},
    {8, 16, ShaderInputType::Float2}, {9, 16, ShaderInputType::Float2},
};
static_assert(kPictureStream == 5 && kMapStream == 6, "the inputs above name these streams");
static_assert(offsetof(FoldedSceneRenderer::LitVertex, ambient) == 12);
static_assert(offsetof(FoldedSceneRenderer::LitVertex, light) == 16);
static_assert(offsetof(FoldedSceneRenderer::LitVertex, u) == 16 + 4 * kLights);

// gl_Vertex is input 0; colours arrive as (b, g, r, a) from ARGB words.
const char* const kShadeVertex = R"(#version 120
attribute vec4 v1, v2, v3, v4, v5;
attribute vec2 v6, v7, v8, v9, v10;
varying vec3 ambient, light0, light1, light2, light3;
varying vec2 picture, map0, map1, map2, map3;
void main() {
    gl_Position = ftransform();
    ambient = v1.zyx;
    light0 = v2.zyx;
    light1 = v3.zyx;
    light2 = v4.zyx;
    light3 = v5.zyx;
    picture = v6;
    map0 = v7;
    map1 = v8;
    map2 = v9;
    map3 = v10;
}
)";

// The fragment program of one kind of object: what a pixel gets from the
// passes, with only the terms that kind has (llvmpipe samples every texture
// a program names, taken branch or not). c[0].zw is 1 / the mask size. q()
// is the rounding of a blended pass's colour to the 8 bits of the target.
std::string FragmentText(uint32_t key, int slots) {
    const bool picture = key & 1u;
    const bool masks = key & 0x20u;
    std::string text =
        "#version 120\n"
        "uniform vec4 c[32];\n"
        "uniform sampler2D t0, t1, t2, t3, t4, t5, t6;\n"
        "varying vec3 ambient, light0, light1, light2, light3;\n"
        "varying vec2 picture, map0, map1, map2, map3;\n"
        "vec3 q(vec3 x) { return floor(clamp(x, 0.0, 1.0) * 255.0 + 0.5) / 255.0; }\n"
        "void main() {\n"
        "    vec3 sum = q(ambient);\n";
    if (masks && slots > 0) {
        text += "    vec2 at = gl_FragCoord.xy * c[0].zw;\n";
        text += "    vec3 lit = texture2D(t5, at).rgb;\n";
        if (slots > 3) text += "    float lit3 = texture2D(t6, at).r;\n";
    }
    static const char* const components[4] = {"lit.r", "lit.g", "lit.b", "lit3"};
    for (int s = 0; s < slots; ++s) {
        const std::string n = std::to_string(s);
        std::string term = "q(light" + n + ")";
        if (key & (2u << s)) term += " + q(texture2D(t" + std::to_string(1 + s) + ", map" + n + ").rgb)";
        if (masks) term = components[s] + std::string(" * (") + term + ")";
        text += "    sum += " + term + ";\n";
    }
    text += "    sum = min(sum, vec3(1.0));\n";
    if (picture) text += "    sum = min(2.0 * q(q(texture2D(t0, picture).rgb) * sum), vec3(1.0));\n";
    text += "    gl_FragColor = vec4(sum, 1.0);\n}\n";
    return text;
}

const ShaderInput kDepthInputs[] = {{0, 0, ShaderInputType::Float3}};
const char* const kDepthVertex = "#version 120\nvoid main() { gl_Position = ftransform(); }\n";
const char* const kDepthFragment = "#version 120\nvoid main() { gl_FragColor = vec4(0.0); }\n";
// The depth a fragment leaves in a 24-bit depth buffer, written as its three
// bytes (high byte red), so that a copy of the colours keeps the depths.
const char* const kDepthCodeFragment = R"(#version 120
void main() {
    float d = floor(gl_FragCoord.z * 16777215.0 + 0.5);
    float high = floor(d / 65536.0);
    float middle = floor((d - high * 65536.0) / 256.0);
    gl_FragColor = vec4(high, middle, d - high * 65536.0 - middle * 256.0, 255.0) / 255.0;
}
)";

// The kept static picture and depth, read back where each fragment lies:
// c[0].zw is 1 / the picture's size; the triangle's corners are clip
// coordinates. The depth comes back as the value it was written as.
const ShaderInput kPictureInputs[] = {{0, 0, ShaderInputType::Float3}};
const char* const kPictureVertex = "#version 120\nvoid main() { gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0); }\n";
const char* const kPictureFragment = R"(#version 120
uniform vec4 c[32];
uniform sampler2D t0, t1, t2, t3, t4, t5, t6;
void main() {
    vec2 at = gl_FragCoord.xy * c[0].zw;
    gl_FragColor = vec4(texture2D(t5, at).rgb, 1.0);
    vec3 code = floor(texture2D(t6, at).rgb * 255.0 + 0.5);
    gl_FragDepth = (code.r * 65536.0 + code.g * 256.0 + code.b) / 16777215.0;
}
)";

// A light's channel of a mask: 1 wherever the stencil test lets it through.
const char* const kMaskFragment = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

// c scaled channel by channel by a, alpha from c: the ambient pass's
// colour of a lit object, and a view's colour under one light.
uint32_t Scaled(uint32_t c, uint32_t a) {
    uint32_t result = c & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) result |= ((Channel(c, shift) * Channel(a, shift)) >> 8) << shift;
    return result;
}

// (group, object) pairs, made with the objects in increasing order, by
// group and objects in their order within one. A plain sort on the pair
// gives that order; a stable sort would ask for a buffer every frame.
void SortByGroup(std::vector<std::pair<int, int>>& order) { std::sort(order.begin(), order.end()); }

// FNV-1a over a vertex's bytes, for finding corners that are one vertex.
uint64_t BytesHash(const void* data, size_t size) {
    uint64_t hash = 1469598103934665603ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

StaticRenderView* StaticView(const RenderMesh& object, int slot) {
    return dynamic_cast<StaticRenderView*>(RenderViewAt(object, slot));
}

Texture* TextureOf(const RenderMesh& object, int slot) {
    RenderView* view = RenderViewAt(object, slot);
    return view ? view->GetLayerTexture(0) : nullptr;
}

// Whether the boxes [aLow, aHigh] and [bLow, bHigh] share a point.
bool Overlap(const Vector3& aLow, const Vector3& aHigh, const Vector3& bLow, const Vector3& bHigh) {
    return aLow.x <= bHigh.x && bLow.x <= aHigh.x && aLow.y <= bHigh.y && bLow.y <= aHigh.y && aLow.z <= bHigh.z &&
           bLow.z <= aHigh.z;
}

// Whether the box [aLow, aHigh] lies within [bLow, bHigh].
bool Within(const Vector3& aLow, const Vector3& aHigh, const Vector3& bLow, const Vector3& bHigh) {
    return aLow.x >= bLow.x && aLow.y >= bLow.y && aLow.z >= bLow.z && aHigh.x <= bHigh.x && aHigh.y <= bHigh.y &&
           aHigh.z <= bHigh.z;
}

// Grows the box [low, high] to hold the box [a, b].
void Enclose(Vector3& low, Vector3& high, const Vector3& a, const Vector3& b) {
    low = Vector3(std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z));
    high = Vector3(std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z));
}

template <typename T>
void ReleaseOf(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

FoldedSceneRenderer::FoldedSceneRenderer(DrawableScene* owner, SceneRenderer* passes)
    : scene(owner), reference(passes) {
    // Room for every tile row's runs of a large back buffer, so that steady
    // play does not grow them.
    overdrawn.reserve(1024);
    shownAgain.reserve(kMaxOverdrawnRects + 1);
    movingRects.reserve(256);
    quadCorners.reserve(kMaxOverdrawnRects * 18);
}

FoldedSceneRenderer::~FoldedSceneRenderer() { ReleaseDeviceObjects(); }

void FoldedSceneRenderer::ReleaseDeviceObjects() {
    // The device may have gone with a renderer that was initialised again:
    // only objects of the current device are still to be released.
    if (device && device == GetDXRenderer()->GetDevice()) {
        for (const auto& entry : shadePrograms)
            if (entry.second) device->DeleteShaderProgram(entry.second);
        if (depthProgram) device->DeleteShaderProgram(depthProgram);
        if (maskProgram) device->DeleteShaderProgram(maskProgram);
        ReleaseOf(screenTriangle);
        litVertices.Release();
        litIndices.Release();
        ReleaseOf(masks[0]);
        ReleaseOf(masks[1]);
        volumeVertices.Release();
        pictureQuads.Release();
        staticVertices.Release();
        staticIndices.Release();
        ReleaseOf(staticPicture);
        ReleaseOf(staticDepthPicture);
        if (pictureProgram) device->DeleteShaderProgram(pictureProgram);
        if (depthCodeProgram) device->DeleteShaderProgram(depthCodeProgram);
    }
    staticPicture = staticDepthPicture = nullptr;
    pictureProgram = depthCodeProgram = 0;
    pictureWidth = pictureHeight = 0;
    pictureMade = false;
    pictureLit.clear();
    staticVertices = staticIndices = litVertices = litIndices = volumeVertices = pictureQuads = FilledBuffer{};
    staticCopied = false;
    kinds.clear();
    members.clear();
    memberOf.clear();
    shadePrograms.clear();
    depthProgram = maskProgram = 0;
    screenTriangle = nullptr;
    masks[0] = masks[1] = nullptr;
    maskWidth = maskHeight = 0;
    device = nullptr;
}

bool FoldedSceneRenderer::Ready(GraphicsDevice* current) {
    if (!current) return false;
    if (device != current) {
        ReleaseDeviceObjects();
        DeviceCaps caps;
        if (Failed(current->GetDeviceCaps(&caps)) || caps.shaderVersion < 120 ||
            caps.maxSimultaneousTextures < kStagesUsed)
            return false;
        device = current;
        twoSided = caps.twoSidedStencil;
        if (!ShadeProgram(0, 0) ||
            Failed(device->CreateShaderProgram(kDepthInputs, std::size(kDepthInputs), kDepthVertex, kDepthFragment,
                                               &depthProgram)) ||
            Failed(device->CreateShaderProgram(kPictureInputs, std::size(kPictureInputs), kPictureVertex,
                                               kMaskFragment, &maskProgram)) ||
            !MakeScreenTriangle()) {
            ReleaseDeviceObjects();
            device = current;  // remembered, so a device without programs is asked once
            return false;
        }
    }
    return depthProgram != 0;
}

bool FoldedSceneRenderer::MakeScreenTriangle() {
    // One triangle in clip space whose middle covers the viewport.
    if (Failed(device->CreateVertexBuffer(3 * 12, Usage::WriteOnly, 0, Pool::Managed, &screenTriangle))) return false;
    float* corners = nullptr;
    if (Failed(screenTriangle->Lock(0, 0, reinterpret_cast<uint8_t**>(&corners), 0))) return false;
    const float made[9] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
    std::memcpy(corners, made, sizeof made);
    screenTriangle->Unlock();
    return true;
}

uint32_t FoldedSceneRenderer::ShadeProgram(uint32_t key, int lightSlots) {
    const uint32_t full = key | uint32_t(lightSlots) << 8;
    auto found = shadePrograms.find(full);
    if (found != shadePrograms.end()) return found->second;
    uint32_t handle = 0;
    const std::string fragment = FragmentText(key, lightSlots);
    if (Failed(device->CreateShaderProgram(kShadeInputs, std::size(kShadeInputs), kShadeVertex, fragment.c_str(),
                                           &handle)))
        handle = 0;
    shadePrograms[full] = handle;
    return handle;
}

const TextureLayer* FoldedSceneRenderer::LayerOf(const RenderMesh& object) {
    RenderView* textured = RenderViewAt(object, kViewTextured);
    return textured ? object.Layer(textured->LayerIndex()) : nullptr;
}

FoldedSceneRenderer::LitMemo& FoldedSceneRenderer::MemoOf(const RenderMesh* object, const TextureLayer* layer) {
    // A free memo goes to the object it held last, else to one it has the
    // room for (the smallest such), else to any; a new one only when none is free.
    LitMemo* free = nullptr;
    int freeRank = 3;
    for (LitMemo& memo : litMemos) {
        if (memo.object == object) {
            memo.frame = litFrame;
            return memo;
        }
        if (memo.object || freeRank == 0) continue;
        const int rank = memo.last == object ? 0 : memo.Holds(*object, layer) ? 1 : 2;
        if (rank < freeRank || (rank == 1 && freeRank == 1 && memo.vertices.capacity() < free->vertices.capacity())) {
            free = &memo;
            freeRank = rank;
        }
    }
    if (!free) free = &litMemos.emplace_back();
    free->object = free->last = object;
    free->frame = litFrame;
    free->valid = false;
    free->stillFrames = 0;
    return *free;
}

bool FoldedSceneRenderer::LitMemo::Holds(const RenderMesh& mesh, const TextureLayer* layer) const {
    const size_t vertexCount = size_t(mesh.VertexCount());
    const size_t faceCount = size_t(mesh.FaceCount());
    const size_t uvs = layer ? size_t(layer->Count()) : 0;
    const bool smoothMesh = mesh.IsSmooth();
    return world.capacity() >= vertexCount && normals.capacity() >= (smoothMesh ? vertexCount : faceCount) &&
           faces.capacity() >= (smoothMesh ? 0 : faceCount) && u.capacity() >= uvs && v.capacity() >= uvs &&
           vertices.capacity() >= (smoothMesh ? vertexCount : 3 * faceCount);
}

namespace {
template <typename T>
bool SameAs(const std::vector<T>& kept, const T* now, int count) {
    return kept.size() == size_t(count) && (count == 0 || std::memcmp(kept.data(), now, size_t(count) * sizeof(T)) == 0);
}
template <typename T>
void Keep(std::vector<T>& kept, const T* now, int count) {
    kept.assign(now, now + count);
}
}  // namespace

bool FoldedSceneRenderer::LitMemo::Matches(const RenderMesh& mesh, const Lighting& now,
                                           const TextureLayer* layer) const {
    if (!valid || std::memcmp(&lighting, &now, sizeof now) != 0 || colour != mesh.colour ||
        smooth != mesh.IsSmooth())
        return false;
    const int count = mesh.VertexCount();
    const int uvs = layer ? layer->Count() : 0;
    return SameAs(world, mesh.WorldVertices(), count) &&
           (smooth ? SameAs(normals, mesh.WorldVertexNormals(), count)
                   : SameAs(normals, mesh.WorldFaceNormals(), mesh.FaceCount()) &&
                         SameAs(faces, mesh.Faces(), mesh.FaceCount())) &&
           SameAs(u, layer ? layer->U() : nullptr, uvs) && SameAs(v, layer ? layer->V() : nullptr, uvs);
}

void FoldedSceneRenderer::LitMemo::Remember(const RenderMesh& mesh, const Lighting& now, const TextureLayer* layer,
                                            const LitVertex* made, int count) {
    lighting = now;
    colour = mesh.colour;
    smooth = mesh.IsSmooth();
    Keep(world, mesh.WorldVertices(), mesh.VertexCount());
    if (smooth) {
        Keep(normals, mesh.WorldVertexNormals(), mesh.VertexCount());
        faces.clear();
    } else {
        Keep(normals, mesh.WorldFaceNormals(), mesh.FaceCount());
        Keep(faces, mesh.Faces(), mesh.FaceCount());
    }
    const int uvs = layer ? layer->Count() : 0;
    Keep(u, layer ? layer->U() : nullptr, uvs);
    Keep(v, layer ? layer->V() : nullptr, uvs);
    Keep(vertices, made, count);
    valid = true;
}

bool FoldedSceneRenderer::StageLitObjects(const std::vector<uint8_t>& marks, bool keepStill,
                                          bool pictureStands, bool shadowed) {
    const int count = scene->ObjectCount();
    LightList* lights = scene->GetLights();
    const uint32_t ambient = lights ? lights->Ambient() : 0;
    // This frame's lit objects, a texture at a time (textures in the order
    // they are first met, objects in scene order within one).
    litPictures.clear();
    litOrder.clear();
    for (int i = 0; i < count; ++i) {
        if (marks[size_t(i)] == SceneRenderer::kNotVisible) continue;
        RenderMesh* object = scene->Object(i);
        if (!object || !object->IsLit() || object->FaceCount() <= 0) continue;
        Texture* picture = TextureOf(*object, kViewTextured);
        const size_t seen = size_t(std::find(litPictures.begin(), litPictures.end(), picture) - litPictures.begin());
        if (seen == litPictures.size()) litPictures.push_back(picture);
        litOrder.emplace_back(int(seen), i);
    }
    SortByGroup(litOrder);
    staging.clear();
    litIndexStaging.clear();
    litRuns.clear();
    litPieces.clear();
    // What every lit vertex's colours depend on besides its own mesh.
    LitMemo::Lighting lighting{};
    lighting.ambient = ambient;
    lighting.slots = slots;
    for (int s = 0; lights && s < slots; ++s) {
        const PointLight* light = lights->Light(lightIndex[s]);
        const Vector3& at = light->Position();
        const float values[4] = {at.x, at.y, at.z, light->Range()};
        std::memcpy(lighting.light[s], values, sizeof values);
        lighting.colours[s] = light->Colour();
    }
    ++litFrame;
    // Which objects stand as they stood (their memo matches), and which of
    // them go into the kept picture: those it holds, while they all still
    // stand and are seen; when it cannot hold them, or enough others have
    // stood still long enough to be worth making it again, those that have
    // stood kStillFrames frames (with shadows kStillFramesShadowed).
    litSame.assign(litOrder.size(), 0);
    litKept.assign(litOrder.size(), 0);
    litMemoAt.resize(litOrder.size());
    int pictureHeld = 0, standing = 0;
    const int stillEnough = shadowed ? kStillFramesShadowed : kStillFrames;
    for (size_t k = 0; k < litOrder.size(); ++k) {
        RenderMesh* object = scene->Object(litOrder[k].second);
        const TextureLayer* layer = LayerOf(*object);
        LitMemo& memo = MemoOf(object, layer);
        litMemoAt[k] = &memo;
        const bool same = memo.Matches(*object, lighting, layer);
        litSame[k] = same;
        memo.stillFrames = same ? memo.stillFrames + 1 : 0;
        const KeptLit entry{object, litPictures[size_t(litOrder[k].first)]};
        const bool inPicture = std::find(pictureLit.begin(), pictureLit.end(), entry) != pictureLit.end();
        if (inPicture && same) ++pictureHeld;
        if (!inPicture && memo.stillFrames >= stillEnough) standing += object->VertexCount();
    }
    const bool worthMaking = standing >= kStillVerticesToRemake ||
                             (shadowed && standing > 0 && litFrame - pictureFrame >= kStillFrames);
    const bool pictureHolds = pictureStands && pictureHeld == int(pictureLit.size()) && !worthMaking;
    keptLit.clear();
    for (size_t k = 0; keepStill && k < litOrder.size(); ++k) {
        const KeptLit entry{scene->Object(litOrder[k].second), litPictures[size_t(litOrder[k].first)]};
        const bool kept = pictureHolds ? std::find(pictureLit.begin(), pictureLit.end(), entry) != pictureLit.end()
                                       : litMemoAt[k]->stillFrames >= stillEnough;
        litKept[k] = kept;
        if (kept) keptLit.push_back(entry);
    }
    // Without shadows, a picture that holds shows the kept objects and
    // nothing draws them: their vertices are neither copied nor handed on.
    // With shadows the regions draw them again.
    const bool keptUndrawn = pictureHolds && !shadowed && keptPicturesOn;
    // The kept objects' runs first, so that their indices come first.
    keptIndexCount = 0;
    for (size_t at = 0; at < 2 * litOrder.size(); ++at) {
        const int group = at < litOrder.size() ? 0 : 1;
        const size_t k = at % litOrder.size();
        if (litKept[k] != (group == 0)) continue;
        if (group == 0 && keptUndrawn) continue;
        const auto& [pictureIndex, i] = litOrder[k];
        RenderMesh* object = scene->Object(i);
        if (litRuns.empty() || litRuns.back().picture != litPictures[size_t(pictureIndex)] ||
            litRuns.back().kept != (group == 0))
            litRuns.push_back({litPictures[size_t(pictureIndex)], static_cast<int>(litIndexStaging.size()), 0,
                               group == 0});
        // As the views write a face: world corners in index order, the
        // vertex normal of a smooth mesh or else the face normal, the
        // texture view's layer for the coordinates.
        const uint32_t colour = object->colour;
        const uint32_t ambientTerm = Scaled(colour, ambient);
        const TextureLayer* layer = LayerOf(*object);
        const int layerCount = layer ? layer->Count() : 0;
        const Vector3* vertices = object->WorldVertices();
        const bool smooth = object->IsSmooth();
        const int faces = object->FaceCount();
        const int vertexCount = object->VertexCount();
        const uint32_t base = static_cast<uint32_t>(staging.size());
        litPieces.push_back({static_cast<int>(litRuns.size()) - 1, static_cast<int>(litIndexStaging.size()), 3 * faces,
                             RectOfBox(object->BoundsMin(), object->BoundsMax())});
        const int made = smooth ? vertexCount : 3 * faces;
        staging.resize(size_t(base) + size_t(made));
        LitVertex* out = staging.data() + base;
        // An object that stands as it stood last frame, under the same
        // lights, is given last frame's vertices.
        LitMemo& memo = *litMemoAt[k];
        const bool same = litSame[k] != 0;
        // Only the normals these vertices are lit by are brought to the
        // mesh's axes: a smooth mesh's vertex normals, else its faces'.
        const Vector3* faceNormals = !same && !smooth ? object->WorldFaceNormals() : nullptr;
        const Vector3* vertexNormals = !same && smooth ? object->WorldVertexNormals() : nullptr;
        if (same) {
            std::memcpy(out, memo.vertices.data(), size_t(made) * sizeof(LitVertex));
        }
        // A smooth mesh's corners are lit by their vertex alone: each
        // vertex is lit once, however many faces share it.
        if (smooth && !same) {
            vertexLight.resize(size_t(vertexCount) * kLights);
            for (int index = 0; index < vertexCount; ++index)
                for (int s = 0; s < slots; ++s)
                    vertexLight[size_t(index) * kLights + size_t(s)] =
                        Scaled(colour, lights->Light(lightIndex[s])->ColourAt(vertices[index], vertexNormals[index]));
        }
        // Smooth: one vertex per mesh vertex, its corners indexing it; else
        // three per face, each with the face's normal.
        auto write = [&](LitVertex& v, int index, const uint32_t* colours, const Vector3* normal) {
            const Vector3& p = vertices[index];
            v = LitVertex{};
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.ambient = ambientTerm;
            for (int s = 0; s < slots; ++s)
                v.light[s] = colours ? colours[s] : Scaled(colour, lights->Light(lightIndex[s])->ColourAt(p, *normal));
            if (index < layerCount) {
                v.u = layer->U()[index];
                v.v = layer->V()[index];
            }
        };
        if (smooth && !same)
            for (int index = 0; index < vertexCount; ++index)
                write(out[index], index, &vertexLight[size_t(index) * kLights], nullptr);
        for (int f = 0; f < faces; ++f) {
            const Face& face = object->Faces()[f];
            for (int corner = 0; corner < 3; ++corner) {
                if (smooth) {
                    litIndexStaging.push_back(base + uint32_t(face[corner]));
                    continue;
                }
                const uint32_t at = uint32_t(3 * f + corner);
                if (!same) write(out[at], face[corner], nullptr, &faceNormals[f]);
                litIndexStaging.push_back(base + at);
            }
        }
        litRuns.back().indexCount += 3 * faces;
        if (group == 0) keptIndexCount += 3 * faces;
        if (!same) memo.Remember(*object, lighting, layer, out, made);
    }
    // Objects not drawn this frame give their room to others.
    for (LitMemo& memo : litMemos)
        if (memo.frame != litFrame) memo.object = nullptr;
    if (staging.empty()) return true;
    return Fill(litVertices, staging.data(), uint32_t(staging.size()) * kLitStride, 4096 * kLitStride,
                Usage::WriteOnly | Usage::Dynamic) &&
           Fill(litIndices, litIndexStaging.data(), uint32_t(litIndexStaging.size()) * 4, 8192 * 4,
                Usage::WriteOnly | Usage::Dynamic);
}

void FoldedSceneRenderer::FilledBuffer::Release() {
    ReleaseOf(buffer);
    capacity = 0;
}

bool FoldedSceneRenderer::Fill(FilledBuffer& target, const void* data, uint32_t bytes, uint32_t least,
                               uint32_t usage) {
    if (bytes > target.capacity) {
        target.Release();
        uint32_t capacity = std::max(least, 1u);
        while (capacity < bytes) capacity *= 2;
        if (Failed(device->CreateVertexBuffer(capacity, usage, 0, Pool::Managed, &target.buffer))) return false;
        target.capacity = capacity;
    }
    if (bytes == 0) return true;
    uint8_t* written = nullptr;
    if (Failed(target.buffer->Lock(0, bytes, &written, 0))) return false;
    std::memcpy(written, data, bytes);
    target.buffer->Unlock();
    return true;
}

bool FoldedSceneRenderer::KindOf(RenderMesh& object, StaticKind& kind,
                                 StaticRenderView* slices[2 + 2 * kLights]) const {
    for (int k = 0; k < 2 + 2 * kLights; ++k) slices[k] = nullptr;
    kind = StaticKind{};
    StaticRenderView* ambientView = StaticView(object, kViewAmbient);
    if (!ambientView || !ambientView->IsBuilt() || !ambientView->SliceBuffer()) return false;
    const int triangles = ambientView->GetTriangleCount();
    if (triangles <= 0) return false;
    slices[0] = ambientView;
    // A view joins the draw only when its slice holds the same triangles.
    auto usable = [&](StaticRenderView* view) {
        return view && view->IsBuilt() && view->SliceBuffer() && view->GetTriangleCount() == triangles ? view : nullptr;
    };
    for (int s = 0; s < slots; ++s) {
        const int l = lightIndex[s];
        RenderView* map = RenderViewAt(object, kViewLightmapBase + l);
        Texture* mapTexture = map ? map->GetLayerTexture(0) : nullptr;
        StaticRenderView* mapSlice = mapTexture ? usable(dynamic_cast<StaticRenderView*>(map)) : nullptr;
        if (mapSlice) {
            kind.key |= 2u << s;
            kind.maps[s] = mapTexture;
            slices[2 + kLights + s] = mapSlice;
        }
        // The single-light view is drawn only for objects without that
        // light's lightmap view.
        if (!map) slices[1 + s] = usable(StaticView(object, kViewSingleLightBase + l));
    }
    Texture* picture = TextureOf(object, kViewTextured);
    StaticRenderView* pictureSlice = picture ? usable(StaticView(object, kViewTextured)) : nullptr;
    if (pictureSlice) {
        kind.key |= 1u;
        kind.picture = picture;
        slices[1 + kLights] = pictureSlice;
    }
    return true;
}

bool FoldedSceneRenderer::StaticCopyCurrent() const {
    if (!staticCopied || staticGeneration != StaticRenderView::Generation() || staticSlots != slots) return false;
    for (int s = 0; s < slots; ++s)
        if (staticLightIndex[s] != lightIndex[s]) return false;
    return true;
}

bool FoldedSceneRenderer::CopyStaticObjects() {
    ++staticCopies;
    staticCopied = false;
    kinds.clear();
    members.clear();
    memberOf.clear();
    const int count = scene->ObjectCount();
    // Each object's kind, kinds in the order they are first met.
    std::vector<std::pair<int, int>> order;  // (kind, object)
    StaticRenderView* slices[2 + 2 * kLights];
    for (int i = 0; i < count; ++i) {
        RenderMesh* object = scene->Object(i);
        StaticKind kind;
        if (!object || object->IsLit() || !KindOf(*object, kind, slices)) continue;
        size_t k = 0;
        while (k < kinds.size() &&
               !(kinds[k].key == kind.key && kinds[k].picture == kind.picture &&
                 std::equal(kind.maps, kind.maps + kLights, kinds[k].maps)))
            ++k;
        if (k == kinds.size()) kinds.push_back(kind);
        order.emplace_back(int(k), i);
    }
    SortByGroup(order);
    staticStaging.clear();
    staticIndexStaging.clear();
    for (size_t m = 0; m < order.size(); ++m) {
        const auto [k, i] = order[m];
        RenderMesh* object = scene->Object(i);
        StaticKind ignored;
        KindOf(*object, ignored, slices);
        const int vertices = 3 * slices[0]->GetTriangleCount();
        StaticKind& kind = kinds[size_t(k)];
        if (kind.memberCount == 0) kind.firstMember = static_cast<int>(members.size());
        ++kind.memberCount;
        memberOf[object] = static_cast<int>(members.size());
        members.push_back({object, static_cast<int>(staticIndexStaging.size()), vertices});
        corners.assign(size_t(vertices), StaticVertex{});
        const size_t base = 0;
        // Reads a slice's vertices and hands each to `take`.
        auto each = [&](StaticRenderView* view, auto take) {
            if (!view) return;
            uint8_t* bytes = nullptr;
            const uint32_t at = uint32_t(view->GetStart()) * kViewStride;
            if (Failed(view->SliceBuffer()->Lock(at, uint32_t(vertices) * kViewStride, &bytes, LockFlag::ReadOnly)))
                return;
            const auto* v = reinterpret_cast<const ViewVertex*>(bytes);
            for (int j = 0; j < vertices; ++j) take(corners[base + size_t(j)], v[j]);
            view->SliceBuffer()->Unlock();
        };
        each(slices[0], [](StaticVertex& out, const ViewVertex& in) {
            out.x = in.x;
            out.y = in.y;
            out.z = in.z;
            out.ambient = in.colour;
        });
        for (int s = 0; s < kLights; ++s) {
            each(slices[1 + s], [s](StaticVertex& out, const ViewVertex& in) { out.light[s] = in.colour; });
            each(slices[2 + kLights + s], [s](StaticVertex& out, const ViewVertex& in) {
                out.map[s][0] = in.u;
                out.map[s][1] = in.v;
            });
        }
        each(slices[1 + kLights], [](StaticVertex& out, const ViewVertex& in) {
            out.u = in.u;
            out.v = in.v;
        });
        // Corners that agree in every byte are one vertex, drawn through
        // indices: the same triangles with fewer vertices to transform.
        seen.clear();
        for (const StaticVertex& corner : corners) {
            const uint64_t hash = BytesHash(&corner, sizeof corner);
            uint32_t index = UINT32_MAX;
            for (auto [at, end] = seen.equal_range(hash); at != end; ++at)
                if (std::memcmp(&staticStaging[at->second], &corner, sizeof corner) == 0) {
                    index = at->second;
                    break;
                }
            if (index == UINT32_MAX) {
                index = static_cast<uint32_t>(staticStaging.size());
                staticStaging.push_back(corner);
                seen.emplace(hash, index);
            }
            staticIndexStaging.push_back(index);
        }
    }
    // Exactly as large as the copy: it changes only when the views do.
    const uint32_t vertexBytes = uint32_t(staticStaging.size()) * kStaticStride;
    const uint32_t indexBytes = uint32_t(staticIndexStaging.size()) * 4;
    if (!Fill(staticVertices, staticStaging.data(), vertexBytes, vertexBytes, Usage::WriteOnly) ||
        !Fill(staticIndices, staticIndexStaging.data(), indexBytes, indexBytes, Usage::WriteOnly))
        return false;
    // The copy is of the views as they stand now; nothing is kept of the
    // staging but its room.
    staticStaging.clear();
    staticIndexStaging.clear();
    corners.clear();
    seen.clear();
    staticGeneration = StaticRenderView::Generation();
    staticSlots = slots;
    std::copy(lightIndex, lightIndex + kLights, staticLightIndex);
    staticCopied = true;
    return true;
}

bool FoldedSceneRenderer::MarkStaticMembers(const std::vector<uint8_t>& marks) {
    const int count = scene->ObjectCount();
    // A visible object drawn for the first time gets its ambient view now,
    // as a pass would build it.
    for (int i = 0; i < count; ++i) {
        if (marks[size_t(i)] == SceneRenderer::kNotVisible) continue;
        RenderMesh* object = scene->Object(i);
        if (!object || object->IsLit()) continue;
        StaticRenderView* ambientView = StaticView(*object, kViewAmbient);
        if (ambientView && !ambientView->IsBuilt()) ambientView->Build();
    }
    if (!StaticCopyCurrent() && !CopyStaticObjects()) return false;
    memberVisible.assign(members.size(), 0);
    for (int i = 0; i < count; ++i) {
        if (marks[size_t(i)] == SceneRenderer::kNotVisible) continue;
        RenderMesh* object = scene->Object(i);
        if (!object || object->IsLit()) continue;
        const auto found = memberOf.find(object);
        if (found != memberOf.end()) {
            memberVisible[size_t(found->second)] = 1;
            continue;
        }
        // Not in the copy: an object without faces or without a slice
        // draws nothing, as its passes would not.
        StaticRenderView* ambientView = StaticView(*object, kViewAmbient);
        if (!ambientView) return false;
    }
    return true;
}

void FoldedSceneRenderer::DrawTriangles(int firstIndex, int indexCount) {
    const int triangles = indexCount / 3;
    if (triangles > 0 && Succeeded(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, uint32_t(firstIndex),
                                                                uint32_t(triangles))))
        GetRenderer()->GetStatistics().AddStatic(triangles, 3 * triangles);
}

void FoldedSceneRenderer::DrawStaticRuns(int first, int count) {
    int runStart = 0, runEnd = 0;
    for (int m = first; m < first + count; ++m) {
        if (!memberVisible[size_t(m)]) continue;
        if (region && !memberRects[size_t(m)].Meets(*region)) continue;
        const StaticMember& member = members[size_t(m)];
        if (runEnd > runStart && member.firstIndex == runEnd) {
            runEnd += member.indexCount;
            continue;
        }
        DrawTriangles(runStart, runEnd - runStart);
        runStart = member.firstIndex;
        runEnd = runStart + member.indexCount;
    }
    DrawTriangles(runStart, runEnd - runStart);
}

void FoldedSceneRenderer::DrawObjects(uint32_t parts, bool depthOnly, bool withMasks, LitSelection selection) {
    masksOn = withMasks;
    Renderer* renderer = GetRenderer();
    float constants[4] = {};
    constants[2] = maskWidth ? 1.0f / float(maskWidth) : 0.0f;
    constants[3] = maskHeight ? 1.0f / float(maskHeight) : 0.0f;
    device->SetShaderConstants(0, constants, 1);
    const uint32_t maskBit = withMasks ? 0x20u : 0u;
    uint32_t current = depthOnly ? depthProgram : 0;
    device->SetShaderProgram(current);
    auto use = [&](uint32_t key) {
        const uint32_t program = ShadeProgram(key | maskBit, slots);
        if (program && program != current) device->SetShaderProgram(current = program);
        return program != 0;
    };

    if ((parts & kStaticPart) && staticVertices.buffer && staticIndices.buffer && !members.empty()) {
        device->SetStreamSourceAt(0, staticVertices.buffer, kStaticStride, 0);
        device->SetIndices(staticIndices.buffer);
        if (depthOnly) {
            DrawStaticRuns(0, static_cast<int>(members.size()));
        } else {
            // Each stream's offset puts its field where the inputs read a
            // view vertex's colour (12) or coordinates (16).
            for (int s = 0; s < kLights; ++s)
                device->SetStreamSourceAt(1 + s, s < slots ? staticVertices.buffer : nullptr, kStaticStride,
                                          uint32_t(offsetof(StaticVertex, light) + 4 * s - 12));
            device->SetStreamSourceAt(kPictureStream, staticVertices.buffer, kStaticStride,
                                      uint32_t(offsetof(StaticVertex, u) - 16));
            for (int s = 0; s < kLights; ++s)
                device->SetStreamSourceAt(kMapStream + s, s < slots ? staticVertices.buffer : nullptr, kStaticStride,
                                          uint32_t(offsetof(StaticVertex, map) + 8 * s - 16));
            for (const StaticKind& kind : kinds) {
                if (!use(kind.key)) continue;
                renderer->SetStageTexture(0, kind.picture);
                for (int s = 0; s < kLights; ++s) renderer->SetStageTexture(1 + s, kind.maps[s]);
                DrawStaticRuns(kind.firstMember, kind.memberCount);
            }
        }
    }

    device->SetIndices(nullptr);
    if ((parts & kLitPart) && litVertices.buffer && litIndices.buffer && !litRuns.empty()) {
        device->SetStreamSourceAt(0, litVertices.buffer, kLitStride, 0);
        device->SetIndices(litIndices.buffer);
        auto drawIndexed = [&](int firstIndex, int indexCount) {
            const int triangles = indexCount / 3;
            if (triangles > 0 && Succeeded(device->DrawIndexedPrimitive(PrimitiveType::TriangleList,
                                                                        uint32_t(firstIndex), uint32_t(triangles))))
                renderer->GetStatistics().AddStatic(triangles, 3 * triangles);
        };
        const int allIndices = litRuns.back().firstIndex + litRuns.back().indexCount;
        // Under a region: the pieces that meet it, neighbours of one run in
        // one draw.
        auto drawPieces = [&](bool shade) {
            int run = -1, from = 0, to = 0;
            auto flush = [&]() {
                if (to > from) drawIndexed(from, to - from);
                from = to = 0;
            };
            for (const LitPiece& piece : litPieces) {
                const bool kept = litRuns[size_t(piece.run)].kept;
                if ((selection == kKeptLit && !kept) || (selection == kMovingLit && kept)) continue;
                if (!piece.rect.Meets(*region)) continue;
                if (piece.run == run && piece.firstIndex == to) {
                    to += piece.indexCount;
                    continue;
                }
                flush();
                if (shade && piece.run != run) {
                    const LitRun& next = litRuns[size_t(piece.run)];
                    if (!use(next.picture ? 1u : 0u)) {
                        run = -1;
                        continue;
                    }
                    renderer->SetStageTexture(0, next.picture);
                }
                run = piece.run;
                from = piece.firstIndex;
                to = from + piece.indexCount;
            }
            flush();
        };
        if (region && depthOnly) {
            drawPieces(false);
        } else if (depthOnly) {
            if (selection == kKeptLit) drawIndexed(0, keptIndexCount);
            else if (selection == kMovingLit) drawIndexed(keptIndexCount, allIndices - keptIndexCount);
            else drawIndexed(0, allIndices);
        } else {
            for (int s = 0; s < kLights; ++s) {
                device->SetStreamSourceAt(1 + s, s < slots ? litVertices.buffer : nullptr, kLitStride,
                                          4 + 4 * uint32_t(s));
                device->SetStreamSourceAt(kMapStream + s, nullptr, 0, 0);
                renderer->SetStageTexture(1 + s, nullptr);
            }
            device->SetStreamSourceAt(kPictureStream, litVertices.buffer, kLitStride, 16 + 4 * kLights - 16);
            if (region) {
                drawPieces(true);
            } else {
                for (const LitRun& run : litRuns) {
                    if ((selection == kKeptLit && !run.kept) || (selection == kMovingLit && run.kept)) continue;
                    if (!use(run.picture ? 1u : 0u)) continue;
                    renderer->SetStageTexture(0, run.picture);
                    drawIndexed(run.firstIndex, run.indexCount);
                }
            }
        }
        device->SetIndices(nullptr);
    }
    device->SetShaderProgram(0);
}

bool FoldedSceneRenderer::CurrentPictureKey(PictureKey& key, int maskCount) const {
    key = PictureKey{};
    VorelDXRenderer* renderer = GetDXRenderer();
    renderer->GetSize(key.width, key.height);
    Viewport viewport;
    if (Failed(device->GetTransform(TransformType::View, key.view)) ||
        Failed(device->GetTransform(TransformType::Projection, key.projection)) ||
        Failed(device->GetTransform(TransformType::World, key.world)) || Failed(device->GetViewport(&viewport)))
        return false;
    key.viewport[0] = viewport.x;
    key.viewport[1] = viewport.y;
    key.viewport[2] = viewport.width;
    key.viewport[3] = viewport.height;
    key.clearColour = renderer->GetOptions().clearColour;
    const StageState filters[3] = {StageState::MinFilter, StageState::MagFilter, StageState::MipFilter};
    for (int f = 0; f < 3; ++f) device->GetTextureStageState(0, filters[f], &key.filters[f]);
    key.copies = staticCopies;
    key.resets = renderer->ResetCount();
    // The shadows of kept objects are in the picture too: it holds for the
    // lights it was made under.
    key.shadowMasks = maskCount;
    if (const LightList* lights = scene->GetLights()) {
        key.ambient = lights->Ambient();
        for (int s = 0; s < slots; ++s) {
            const PointLight* light = lights->Light(lightIndex[s]);
            const Vector3& at = light->Position();
            key.lights[s][0] = at.x;
            key.lights[s][1] = at.y;
            key.lights[s][2] = at.z;
            key.lights[s][3] = light->Range();
            key.lightColours[s] = light->Colour();
        }
    }
    return key.width > 0 && key.height > 0;
}

bool FoldedSceneRenderer::PreparePictures(const PictureKey& key) {
    if (!staticVertices.buffer || !staticIndices.buffer || members.empty() || !device->FragmentsAreBackBufferPixels())
        return false;
    if (!pictureProgram &&
        Failed(device->CreateShaderProgram(kPictureInputs, std::size(kPictureInputs), kPictureVertex,
                                           kPictureFragment, &pictureProgram)))
        pictureProgram = 0;
    if (!depthCodeProgram &&
        Failed(device->CreateShaderProgram(kDepthInputs, std::size(kDepthInputs), kDepthVertex, kDepthCodeFragment,
                                           &depthCodeProgram)))
        depthCodeProgram = 0;
    if (!pictureProgram || !depthCodeProgram) return false;
    if (!staticPicture || !staticDepthPicture || pictureWidth != key.width || pictureHeight != key.height) {
        ReleaseOf(staticPicture);
        ReleaseOf(staticDepthPicture);
        pictureMade = false;
        pictureWidth = pictureHeight = 0;
        for (DeviceTexture** made : {&staticPicture, &staticDepthPicture})
            if (Failed(device->CreateTexture(uint32_t(key.width), uint32_t(key.height), 1, 0, Format::X8R8G8B8,
                                             Pool::Managed, made)))
                return false;
        pictureWidth = key.width;
        pictureHeight = key.height;
    }
    return true;
}

void FoldedSceneRenderer::ShowPicture(const PictureKey& key) { ShowPictureThrough(key, screenTriangle, 1); }

void FoldedSceneRenderer::ShowPictureIn(const PictureKey& key, const std::vector<ScreenRect>& rects) {
    // Two triangles a rectangle, in clip space, whose edges lie on the
    // rectangle's pixel edges: a pixel is covered when its centre is inside,
    // so each draw covers what a scissor of the rectangle would let through.
    // Where rectangles overlap, their pixels get the same colour and depth
    // twice.
    Viewport viewport;
    if (rects.size() > kMaxOverdrawnRects || Failed(device->GetViewport(&viewport)) || viewport.width == 0 ||
        viewport.height == 0) {
        ShowPicture(key);
        return;
    }
    if (rects.empty()) return;
    quadCorners.clear();
    const float toX = 2.0f / float(viewport.width), toY = 2.0f / float(viewport.height);
    for (const ScreenRect& rect : rects) {
        const float left = float(rect.left - int(viewport.x)) * toX - 1.0f;
        const float right = float(rect.right - int(viewport.x)) * toX - 1.0f;
        const float top = 1.0f - float(rect.top - int(viewport.y)) * toY;
        const float bottom = 1.0f - float(rect.bottom - int(viewport.y)) * toY;
        const float corners[18] = {left, top,    0.0f, right, top,    0.0f, left,  bottom, 0.0f,
                                   left, bottom, 0.0f, right, top,    0.0f, right, bottom, 0.0f};
        quadCorners.insert(quadCorners.end(), std::begin(corners), std::end(corners));
    }
    if (!Fill(pictureQuads, quadCorners.data(), uint32_t(quadCorners.size() * sizeof(float)),
              kMaxOverdrawnRects * 18 * sizeof(float), Usage::WriteOnly)) {
        ShowPicture(key);
        return;
    }
    ShowPictureThrough(key, pictureQuads.buffer, uint32_t(rects.size()) * 2);
}

const std::vector<FoldedSceneRenderer::ScreenRect>& FoldedSceneRenderer::ShownAgain(
    const PictureKey& key, const std::vector<ScreenRect>& drawn, const std::vector<ScreenRect>& holes) {
    overdrawnCover.Make(drawn, holes, ScreenRect{0, 0, key.width, key.height}, shownAgain);
    for (const ScreenRect& r : shownAgain) pixelsOverLast += r.Area();
    return shownAgain;
}

void FoldedSceneRenderer::ShowPictureThrough(const PictureKey& key, VertexBuffer* corners, uint32_t triangles) {
    // The picture with its depth: one pass that writes every pixel's
    // colour and depth, for the lit objects to be tested against.
    const float constants[4] = {0.0f, 0.0f, 1.0f / float(key.width), 1.0f / float(key.height)};
    device->SetShaderConstants(0, constants, 1);
    device->SetTexture(kMaskStage, staticPicture);
    device->SetTexture(kMaskStage + 1, staticDepthPicture);
    uint32_t depthFunction = Cmp::LessEqual;
    device->GetRenderState(RenderState::ZFunc, &depthFunction);
    device->SetRenderState(RenderState::ZFunc, Cmp::Always);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->SetShaderProgram(pictureProgram);
    device->SetStreamSourceAt(0, corners, 12, 0);
    device->DrawPrimitive(PrimitiveType::TriangleList, 0, triangles);
    device->SetShaderProgram(0);
    device->SetTexture(kMaskStage, nullptr);
    device->SetTexture(kMaskStage + 1, nullptr);
    device->SetRenderState(RenderState::CullMode, Cull::CCW);
    device->SetRenderState(RenderState::ZFunc, depthFunction);
}

bool FoldedSceneRenderer::DrawStaticThroughPicture(const PictureKey& key, bool pictureStands,
                                                   const std::vector<ScreenRect>* onlyIn) {
    if (!PreparePictures(key)) return false;
    if (pictureMade && pictureStands && keptLit == pictureLit) {
        if (!onlyIn) {
            ShowPicture(key);
            return true;
        }
        ShowPictureIn(key, *onlyIn);
        return true;
    }
    // Made again. First the static objects' depth, in the depth buffer and
    // as colours on white (the cleared depth's code), copied; then their
    // picture on the clear colour over that depth (each surface passes the
    // less-or-equal test at its own depth), copied. The depth buffer keeps
    // the static depth for the lit objects of this frame.
    // The lit objects that stand still go in with the static ones.
    pictureMade = false;
    pictureLit.clear();
    device->Clear(ClearFlag::Target, 0xFFFFFFFFu, 1.0f, 0);
    const bool depthCopied = DrawKeptDepthCodes();
    device->Clear(ClearFlag::Target, key.clearColour, 1.0f, 0);
    DrawObjects(kStaticPart, false, false);
    DrawObjects(kLitPart, false, false, kKeptLit);
    if (!depthCopied || Failed(device->CopyBackBufferToTexture(staticPicture))) return true;  // drawn all the same
    PictureMade(key);
    return true;
}

bool FoldedSceneRenderer::DrawKeptDepthCodes() {
    device->SetShaderProgram(depthCodeProgram);
    device->SetStreamSourceAt(0, staticVertices.buffer, kStaticStride, 0);
    device->SetIndices(staticIndices.buffer);
    DrawStaticRuns(0, static_cast<int>(members.size()));
    if (keptIndexCount > 0 && litVertices.buffer && litIndices.buffer) {
        device->SetStreamSourceAt(0, litVertices.buffer, kLitStride, 0);
        device->SetIndices(litIndices.buffer);
        DrawTriangles(0, keptIndexCount);
    }
    device->SetIndices(nullptr);
    device->SetShaderProgram(0);
    return Succeeded(device->CopyBackBufferToTexture(staticDepthPicture));
}

void FoldedSceneRenderer::PictureMade(const PictureKey& key) {
    ++staticPictures;
    pictureLit = keptLit;
    pictureFrame = litFrame;
    pictureKey = key;
    pictureMembers = memberVisible;
    pictureMade = true;
}

bool FoldedSceneRenderer::EnsureMasks() {
    int width = 0, height = 0;
    GetRenderer()->GetSize(width, height);
    if (uint32_t(width) == maskWidth && uint32_t(height) == maskHeight && masks[0] && masks[1]) return true;
    for (DeviceTexture*& mask : masks) ReleaseOf(mask);
    maskWidth = maskHeight = 0;
    for (DeviceTexture*& mask : masks)
        if (width <= 0 || height <= 0 ||
            Failed(device->CreateTexture(uint32_t(width), uint32_t(height), 1, 0, Format::X8R8G8B8, Pool::Managed,
                                         &mask)))
            return false;
    maskWidth = uint32_t(width);
    maskHeight = uint32_t(height);
    return true;
}

void FoldedSceneRenderer::MakeMasks(int maskCount) {
    Renderer* renderer = GetRenderer();
    // The depth of the scene, which the volumes test against.
    renderer->SetZWrite(true);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    device->SetRenderState(RenderState::ColorWriteEnable, 0);
    DrawObjects(kAllParts, true, false);
    device->SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);

    if (twoSided && !StageVolumes()) twoSided = false;
    MaskChannels(maskCount);
    device->Clear(ClearFlag::Target, renderer->GetOptions().clearColour, 1.0f, 0);
}

void FoldedSceneRenderer::MaskChannels(int maskCount, bool copy) {
    Renderer* renderer = GetRenderer();
    const uint32_t channels[kLightsPerMask] = {ColorWrite::Red, ColorWrite::Green, ColorWrite::Blue};
    for (int m = 0; m < maskCount; ++m) {
        device->Clear(ClearFlag::Target, 0, 1.0f, 0);
        for (int k = 0; k < kLightsPerMask; ++k) {
            const int s = m * kLightsPerMask + k;
            if (s >= slots) break;
            if (twoSided) DrawVolumes(s);
            else reference->DrawShadowVolumes(lightIndex[s], 0);
            // Where the count is 0 the light reaches: its channel becomes 1.
            // Where it is not, the same draw sets it back to 0 for the next
            // light (clearing only the stencil of a packed depth and stencil
            // buffer would cost a pass of its own). A program of its own:
            // the fixed stages took several times as long for this quad.
            renderer->SetStencilLitPass();
            renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
            device->SetRenderState(RenderState::StencilFail, StencilOp::Zero);
            renderer->SetDepthTest(false);
            device->SetRenderState(RenderState::CullMode, Cull::None);
            device->SetRenderState(RenderState::ColorWriteEnable, channels[k]);
            device->SetShaderProgram(maskProgram);
            device->SetStreamSourceAt(0, screenTriangle, 12, 0);
            device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1);
            device->SetShaderProgram(0);
            device->SetStreamSourceAt(0, nullptr, 0, 0);
            device->SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
            device->SetRenderState(RenderState::StencilFail, StencilOp::Keep);
            renderer->SetDepthTest(true);
            renderer->EndStencilShadows(false);
        }
        if (!copy) continue;
        if (region)
            device->CopyBackBufferRectToTexture(masks[m],
                                                SurfaceRect{region->left, region->top, region->right, region->bottom});
        else device->CopyBackBufferToTexture(masks[m]);
    }
}

namespace {

// Whether a ray from `from` can pass through the sphere (a, radiusA) and
// then through the sphere (b, radiusB) no nearer `from` than the first
// one's near side: whether a shadow volume thrown from within the first can
// hold any point of the second.
bool ShadowCanReach(const Vector3& from, const Vector3& a, float radiusA, const Vector3& b, float radiusB) {
    const Vector3 toA = a - from, toB = b - from;
    const float lengthA = std::sqrt(toA.x * toA.x + toA.y * toA.y + toA.z * toA.z);
    const float lengthB = std::sqrt(toB.x * toB.x + toB.y * toB.y + toB.z * toB.z);
    if (lengthA <= radiusA || lengthB <= radiusB) return true;
    if (lengthB + radiusB < lengthA - radiusA) return false;
    const float cosine = (toA.x * toB.x + toA.y * toB.y + toA.z * toB.z) / (lengthA * lengthB);
    const float between = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    const float spread = std::asin(std::min(radiusA / lengthA, 1.0f)) + std::asin(std::min(radiusB / lengthB, 1.0f));
    return between <= spread + 1e-3f;
}

}  // namespace

bool FoldedSceneRenderer::ReceiverBox(Vector3& low, Vector3& high) {
    ownBoxVolumes.clear();
    const int count = scene->ObjectCount();
    // A lit object drawn outside the picture that lies outside the box of
    // the others (a knocked ant blinking far below the ground, a stone
    // thrown high) only counts where another caster's volume can reach it;
    // else it would lengthen every volume of the scene for nothing. Its own
    // volumes still end past it, for its own shadow on itself.
    receiverMoving.assign(size_t(count), 0);
    for (size_t k = 0; k < litOrder.size() && k < litKept.size(); ++k)
        if (!litKept[k] && litOrder[k].second >= 0 && litOrder[k].second < count)
            receiverMoving[size_t(litOrder[k].second)] = 1;
    bool any = false;
    auto take = [&](const RenderMesh* object) {
        if (!any) {
            low = object->BoundsMin();
            high = object->BoundsMax();
            any = true;
            return;
        }
        Enclose(low, high, object->BoundsMin(), object->BoundsMax());
    };
    for (int i = 0; i < count; ++i) {
        const RenderMesh* object = scene->Object(i);
        if (object && object->FaceCount() > 0 && !receiverMoving[size_t(i)]) take(object);
    }
    // Those within the box of the others change nothing; of the rest, the
    // ones another caster's volume can reach count, found over and over as
    // long as one found so can in turn reach another.
    const Vector3 fixedLow = low, fixedHigh = high;
    const bool anyFixed = any;
    for (int i = 0; i < count; ++i) {
        const RenderMesh* object = scene->Object(i);
        if (!object || object->FaceCount() <= 0 || !receiverMoving[size_t(i)]) continue;
        if (anyFixed && Within(object->BoundsMin(), object->BoundsMax(), fixedLow, fixedHigh)) {
            receiverMoving[size_t(i)] = 0;
            take(object);
        }
    }
    LightList* lights = scene->GetLights();
    auto sphereOf = [](const RenderMesh* object, Vector3& centre) {
        centre = (object->BoundsMin() + object->BoundsMax()) * 0.5f;
        const Vector3 half = (object->BoundsMax() - object->BoundsMin()) * 0.5f;
        return std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
    };
    bool found = true;
    while (found) {
        found = false;
        for (int i = 0; i < count; ++i) {
            const RenderMesh* object = scene->Object(i);
            if (!object || object->FaceCount() <= 0 || !receiverMoving[size_t(i)]) continue;
            Vector3 centre;
            const float radius = sphereOf(object, centre);
            bool reached = !lights;
            for (int c = 0; c < count && !reached; ++c) {
                const RenderMesh* caster = scene->Object(c);
                if (c == i || !caster || caster->ShadowVolumes().empty() || receiverMoving[size_t(c)]) continue;
                Vector3 casterCentre;
                const float casterRadius = sphereOf(caster, casterCentre);
                for (int s = 0; s < slots && !reached; ++s) {
                    const PointLight* light = lights->Light(lightIndex[s]);
                    reached = !light || ShadowCanReach(light->Position(), casterCentre, casterRadius, centre, radius);
                }
            }
            if (!reached) continue;
            receiverMoving[size_t(i)] = 0;
            take(object);
            found = true;
        }
    }
    // What is left reaches no other receiver's volume, but their own
    // volumes may reach each other and everything else.
    bool anyLeft = false;
    for (int i = 0; i < count; ++i) {
        const RenderMesh* object = scene->Object(i);
        if (!object || object->FaceCount() <= 0 || !receiverMoving[size_t(i)]) continue;
        if (!anyLeft) ownBoxLow = object->BoundsMin(), ownBoxHigh = object->BoundsMax();
        Enclose(ownBoxLow, ownBoxHigh, object->BoundsMin(), object->BoundsMax());
        anyLeft = true;
        ownBoxVolumes.insert(ownBoxVolumes.end(), object->ShadowVolumes().begin(), object->ShadowVolumes().end());
    }
    if (!any) {
        ownBoxVolumes.clear();
        // Nothing else to hold them: the box holds them all.
        for (int i = 0; i < count; ++i) {
            const RenderMesh* object = scene->Object(i);
            if (object && object->FaceCount() > 0) take(object);
        }
        if (!any) return false;
    }
    if (anyLeft) {
        Enclose(ownBoxLow, ownBoxHigh, low, high);
        GrowByMargin(ownBoxLow, ownBoxHigh);
    }
    GrowByMargin(low, high);
    return true;
}

void FoldedSceneRenderer::GrowByMargin(Vector3& low, Vector3& high) const {
    // A little room past the receivers, so that a back cap never meets a
    // surface it has to lie behind.
    const float margin = std::max(0.01f * scene->GetSceneSize(), 0.05f);
    low = low - Vector3(margin, margin, margin);
    high = high + Vector3(margin, margin, margin);
}

Vector3 FoldedSceneRenderer::Shortened(const Vector3& corner, const Vector3& light, const Vector3& low,
                                       const Vector3& high) {
    // Where the ray from the light through the corner leaves the box: past
    // that point there is nothing a volume could darken. Corners nearer
    // than that (the caster's own) stay where they are, so a corner maps
    // to one place whichever triangles share it and the shell stays closed.
    // Measured as a fraction of the way from the light to the corner, so
    // no square root is needed. A corner inside the box is one of those:
    // along each axis the bound lies at least as far as the corner, a
    // fraction of at least 1 (the caster's own corners, most of them).
    if (Within(corner, corner, low, high)) return corner;
    const Vector3 ray = corner - light;
    float leave = 1.0f;
    const float from[3] = {light.x, light.y, light.z};
    const float along[3] = {ray.x, ray.y, ray.z};
    const float lows[3] = {low.x, low.y, low.z};
    const float highs[3] = {high.x, high.y, high.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (along[axis] == 0.0f) continue;
        const float bound = along[axis] > 0.0f ? highs[axis] : lows[axis];
        leave = std::min(leave, (bound - from[axis]) / along[axis]);
    }
    if (!(leave < 1.0f) || leave <= 0.0f) return corner;
    return light + ray * leave;
}

bool FoldedSceneRenderer::SegmentMeetsObjects(const Vector3& a, const Vector3& b, float grow) const {
    const float from[3] = {a.x, a.y, a.z};
    const float along[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const int count = scene->ObjectCount();
    for (int i = 0; i < count; ++i) {
        const RenderMesh* object = scene->Object(i);
        if (!object || object->FaceCount() <= 0) continue;
        const float lows[3] = {object->BoundsMin().x - grow, object->BoundsMin().y - grow, object->BoundsMin().z - grow};
        const float highs[3] = {object->BoundsMax().x + grow, object->BoundsMax().y + grow, object->BoundsMax().z + grow};
        float enter = 0.0f, leave = 1.0f;
        for (int axis = 0; axis < 3 && enter <= leave; ++axis) {
            if (along[axis] == 0.0f) {
                if (from[axis] < lows[axis] || from[axis] > highs[axis]) leave = -1.0f;
                continue;
            }
            float t0 = (lows[axis] - from[axis]) / along[axis];
            float t1 = (highs[axis] - from[axis]) / along[axis];
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        if (enter <= leave) return true;
    }
    return false;
}

FoldedSceneRenderer::ScreenRect FoldedSceneRenderer::StageVolume(const ShadowVolume& volume, int s, bool cut,
                                                                   const Vector3& low, const Vector3& high,
                                                                   ScreenRect* touch, bool stage) {
    LightList* lights = scene->GetLights();
    const PointLight* light = lights ? lights->Light(lightIndex[s]) : nullptr;
    const bool cutThis = cut && light;
    const Vector3 from = light ? light->Position() : Vector3();
    const int triangles = std::min(volume.triangleCount, static_cast<int>(volume.corners.size()) / 3);
    const int first = zPass[s] ? std::clamp(volume.capTriangles, 0, triangles) : 0;
    // Every corner's pixel counts, the caps' too: they lie within the
    // shell, but its rectangle is then the same whichever way it is drawn.
    cornerStaging.resize(size_t(3 * triangles));
    for (int k = 0; k < 3 * triangles; ++k) {
        const Vector3& corner = volume.corners[size_t(k)];
        cornerStaging[size_t(k)] = cutThis ? Shortened(corner, from, low, high) : corner;
    }
    if (stage)
        for (int k = 3 * first; k < 3 * triangles; ++k) {
            const Vector3& p = cornerStaging[size_t(k)];
            volumeStaging.insert(volumeStaging.end(), {p.x, p.y, p.z});
        }
    if (touch)
        *touch = keptKnown ? RectWithinKept(cornerStaging, std::clamp(volume.capTriangles, 0, triangles))
                           : RectOfBox(low, high);
    return RectOfPoints(cornerStaging.data(), static_cast<int>(cornerStaging.size()));
}

FoldedSceneRenderer::ScreenRect FoldedSceneRenderer::RectWithinKept(const std::vector<Vector3>& triangles,
                                                                     int firstSide) {
    const size_t count = triangles.size() / 3;
    if (count == 0) return ScreenRect{};
    triangleBoxes.resize(count);
    Vector3 shellLow = triangles[0], shellHigh = triangles[0];
    for (size_t t = 0; t < count; ++t) {
        const Vector3* corner = &triangles[3 * t];
        KeptBox& box = triangleBoxes[t];
        box.low = box.high = corner[0];
        Enclose(box.low, box.high, corner[1], corner[1]);
        Enclose(box.low, box.high, corner[2], corner[2]);
        Enclose(shellLow, shellHigh, box.low, box.high);
    }
    // A kept surface lies within its own object's box: the shell's part
    // within each box it meets (a thin slice of it where it crosses the
    // ground, not all of it between the ground and the treetops), all in
    // one rectangle.
    clipped.clear();
    // The boxes it meets, and the triangles that meet any of them.
    meetingBoxes.clear();
    Vector3 meetLow, meetHigh;
    for (const KeptBox& box : keptBoxes) {
        if (!Overlap(box.low, box.high, shellLow, shellHigh)) continue;
        if (meetingBoxes.empty()) meetLow = box.low, meetHigh = box.high;
        Enclose(meetLow, meetHigh, box.low, box.high);
        meetingBoxes.push_back(box);
    }
    if (meetingBoxes.empty()) return ScreenRect{};
    // The two halves of a side of the shell (corners a b c, then a d b,
    // from firstSide on) lie in one plane through the light and make one
    // convex quad, b c a d: cut as one, its part within a box has the same
    // corners' rectangle as the halves' parts, for about half the work.
    nearFaces.clear();
    for (size_t t = 0; t < count; ++t) {
        const Vector3* corner = &triangles[3 * t];
        KeptBox around = triangleBoxes[t];
        const bool halves =
            t >= size_t(firstSide) && t + 1 < count && corner[3] == corner[0] && corner[5] == corner[1];
        if (halves) Enclose(around.low, around.high, triangleBoxes[t + 1].low, triangleBoxes[t + 1].high);
        if (Overlap(around.low, around.high, meetLow, meetHigh)) {
            NearFace& face = nearFaces.emplace_back();
            face.box = around;
            face.count = halves ? 4 : 3;
            face.corners[0] = corner[halves ? 1 : 0];
            face.corners[1] = corner[halves ? 2 : 1];
            face.corners[2] = corner[halves ? 0 : 2];
            face.corners[3] = corner[4];
        }
        if (halves) ++t;
    }
    auto boxCorner = [](const KeptBox& box, int corner) {
        return Vector3(corner & 1 ? box.high.x : box.low.x, corner & 2 ? box.high.y : box.low.y,
                       corner & 4 ? box.high.z : box.low.z);
    };
    for (const KeptBox& box : meetingBoxes) {
        if (ClipWithinBox(box.low, box.high)) {
            // What of the box lies inside the shell is bounded by the faces'
            // parts within the box and by the box's own sides: its corners
            // are those parts' corners and the box's corners inside the
            // shell (a small object mostly in a shadow, crossed by one
            // face, is darkened past that face up to its far side).
            for (int corner = 0; corner < 8; ++corner) {
                const Vector3 at = boxCorner(box, corner);
                if (Within(at, at, shellLow, shellHigh) && MaybeInsideShell(triangles, at)) clipped.push_back(at);
            }
            continue;
        }
        // No face meets the box: either the shell lies outside it or the
        // box lies inside the shell, as its centre does.
        const bool holds = Within(box.low, box.high, shellLow, shellHigh) &&
                           MaybeInsideShell(triangles, (box.low + box.high) * 0.5f);
        if (!holds) continue;
        for (int corner = 0; corner < 8; ++corner) clipped.push_back(boxCorner(box, corner));
    }
    if (clipped.empty()) return ScreenRect{};
    return RectOfPoints(clipped.data(), static_cast<int>(clipped.size()));
}

bool FoldedSceneRenderer::ClipWithinBox(const Vector3& low, const Vector3& high) {
    auto coordinate = [](const Vector3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    bool any = false;
    for (const NearFace& face : nearFaces) {
        // A face whose box lies beyond one of the box's planes has nothing
        // inside; one whose box lies within is inside whole.
        const KeptBox& around = face.box;
        if (!Overlap(around.low, around.high, low, high)) continue;
        if (Within(around.low, around.high, low, high)) {
            clipped.insert(clipped.end(), face.corners, face.corners + face.count);
            any = true;
            continue;
        }
        // Cut by the six planes of the box in turn (a quad cut by six
        // planes keeps at most ten corners).
        Vector3* polygon = clipCorners[0];
        Vector3* next = clipCorners[1];
        int count = face.count;
        for (int k = 0; k < count; ++k) polygon[k] = face.corners[k];
        for (int plane = 0; plane < 6 && count > 0; ++plane) {
            const int axis = plane / 2;
            const bool upper = plane % 2 == 1;
            const float bound = coordinate(upper ? high : low, axis);
            // A plane the whole triangle lies on the inner side of cuts
            // nothing (the thin box of a flat ground cuts by two).
            if (upper ? coordinate(around.high, axis) <= bound : coordinate(around.low, axis) >= bound) continue;
            auto distance = [&](const Vector3& p) {
                return upper ? bound - coordinate(p, axis) : coordinate(p, axis) - bound;
            };
            int made = 0;
            float da = distance(polygon[count - 1]);
            for (int i = 0; i < count; ++i) {
                // The edge from the one before to this one.
                const Vector3& a = polygon[i == 0 ? count - 1 : i - 1];
                const Vector3& b = polygon[i];
                const float db = distance(b);
                if ((da >= 0.0f) != (db >= 0.0f) && made < kClipCorners) next[made++] = a + (b - a) * (da / (da - db));
                if (db >= 0.0f && made < kClipCorners) next[made++] = b;
                da = db;
            }
            count = made;
            std::swap(polygon, next);
        }
        clipped.insert(clipped.end(), polygon, polygon + count);
        any = any || count > 0;
    }
    return any;
}

namespace {

// Whether (px, py) lies within `reach` of the segment from (ax, ay) to (bx, by).
bool NearSegment(float ax, float ay, float bx, float by, float px, float py, float reach) {
    const float dx = bx - ax, dy = by - ay;
    const float length = dx * dx + dy * dy;
    const float t = length > 0.0f ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0f, 1.0f) : 0.0f;
    const float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return ex * ex + ey * ey <= reach * reach;
}

}  // namespace

FoldedSceneRenderer::RayMeets FoldedSceneRenderer::RayAlongXMeets(const Vector3* corners, const Vector3& point) {
    const float kEdge = 1e-5f;
    const Vector3& a = corners[0];
    const Vector3& b = corners[1];
    const Vector3& c = corners[2];
    if (std::max({a.x, b.x, c.x}) < point.x) return kRayMisses;
    // The triangle seen along x: where (y, z) of the point lies in it.
    const float e1y = b.y - a.y, e1z = b.z - a.z, e2y = c.y - a.y, e2z = c.z - a.z;
    const float det = e1y * e2z - e1z * e2y;
    if (std::fabs(det) <= kEdge * (std::fabs(e1y * e2z) + std::fabs(e1z * e2y)) + 1e-20f) {
        // Edge on to the ray: seen along x the face is a segment, or a
        // sliver along one. The ray crosses none of it unless it passes
        // that close, which is not told apart from grazing. (The box of
        // the segment is no test: a long sliver slanting across y and z,
        // as a thin caster's volume has, would hold half the scene.)
        const float scale = std::max({std::fabs(e1y), std::fabs(e1z), std::fabs(e2y), std::fabs(e2z)});
        const float near = 1e-4f * (scale + std::fabs(point.y) + std::fabs(point.z)) + 1e-6f;
        if (NearSegment(a.y, a.z, b.y, b.z, point.y, point.z, near) ||
            NearSegment(b.y, b.z, c.y, c.z, point.y, point.z, near) ||
            NearSegment(c.y, c.z, a.y, a.z, point.y, point.z, near))
            return kRayGrazes;
        return kRayMisses;
    }
    const float py = point.y - a.y, pz = point.z - a.z;
    const float u = (py * e2z - pz * e2y) / det;
    const float v = (e1y * pz - e1z * py) / det;
    if (u < -kEdge || v < -kEdge || u + v > 1.0f + kEdge) return kRayMisses;
    const float x = a.x + u * (b.x - a.x) + v * (c.x - a.x);
    if (x < point.x) return kRayMisses;
    if (u < kEdge || v < kEdge || u + v > 1.0f - kEdge) return kRayGrazes;
    return kRayCrosses;
}

bool FoldedSceneRenderer::MaybeInside(const std::vector<Vector3>& triangles, const Vector3& point) {
    // The faces a ray from the point along +x crosses: an odd count inside
    // a closed shell. A ray that grazes an edge or a corner may count one
    // face twice or not at all, so that answers "inside" too: a rectangle
    // too large costs pixels, one too small would lose a shadow.
    int crossings = 0;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const RayMeets meets = RayAlongXMeets(&triangles[t], point);
        if (meets == kRayGrazes) return true;
        if (meets == kRayCrosses) ++crossings;
    }
    return crossings % 2 == 1;
}

bool FoldedSceneRenderer::MaybeInsideShell(const std::vector<Vector3>& triangles, const Vector3& point) const {
    // As MaybeInside, with the triangles' boxes (triangleBoxes) turning away
    // those the ray passes wide of. The boxes are grown past the reach of
    // RayAlongXMeets' tolerances: a ray that grazes a face is never turned
    // away.
    int crossings = 0;
    const float reach = std::fabs(point.y) + std::fabs(point.z);
    for (size_t t = 0; t < triangleBoxes.size() && 3 * t + 2 < triangles.size(); ++t) {
        const KeptBox& box = triangleBoxes[t];
        if (box.high.x < point.x) continue;
        const float size = std::max(box.high.y - box.low.y, box.high.z - box.low.z);
        const float pad = 2e-4f * (size + reach) + 2e-6f;
        if (point.y < box.low.y - pad || point.y > box.high.y + pad || point.z < box.low.z - pad ||
            point.z > box.high.z + pad)
            continue;
        const RayMeets meets = RayAlongXMeets(&triangles[3 * t], point);
        if (meets == kRayGrazes) return true;
        if (meets == kRayCrosses) ++crossings;
    }
    return crossings % 2 == 1;
}

bool FoldedSceneRenderer::StageVolumes(VolumeSelection selection) {
    volumeStaging.clear();
    volumePieces.clear();
    Vector3 low, high;
    const bool cut = ReceiverBox(low, high);
    LightList* lights = scene->GetLights();
    // The camera's near rectangle lies within this distance of the camera.
    const Camera* camera = scene->GetCamera();
    const float nearReach = 2.0f * GetRenderer()->GetOptions().nearPlane + 0.01f * scene->GetSceneSize();
    for (int s = 0; s < slots; ++s) {
        const PointLight* light = lights ? lights->Light(lightIndex[s]) : nullptr;
        // The camera is inside a volume of the light only where the way
        // from the light to it passes through a caster: where it passes
        // through no object at all, the count in front of the scene gives
        // the same answer, and the caps are not needed.
        zPass[s] = camera && light && !SegmentMeetsObjects(light->Position(), camera->Position(), nearReach);
    }
    auto stage = [&](const ShadowVolume* volume, int s, bool withTouch) {
        const int first = static_cast<int>(volumeStaging.size() / 3);
        ScreenRect touch;
        const bool own = std::find(ownBoxVolumes.begin(), ownBoxVolumes.end(), volume) != ownBoxVolumes.end();
        const ScreenRect rect = StageVolume(*volume, s, cut, own ? ownBoxLow : low, own ? ownBoxHigh : high,
                                            withTouch ? &touch : nullptr);
        const int triangles = (static_cast<int>(volumeStaging.size() / 3) - first) / 3;
        if (triangles > 0) volumePieces.push_back({volume, s, first, triangles, rect, touch});
    };
    auto ofSlot = [&](const ShadowVolume* volume, int s) {
        return volume && volume->lightIndex == lightIndex[s] && volume->sample == 0;
    };
    // The kept volumes' rectangles are looked up by volume.
    auto sortRects = [&]() {
        std::sort(keptVolumeRects.begin(), keptVolumeRects.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    if (selection == kRegionVolumes) {
        // What is not kept first: with the lit objects not kept it makes
        // the regions. Then the kept volumes that meet one.
        for (int s = 0; s < slots; ++s) {
            volumeFirst[s] = volumeTriangles[s] = 0;
            for (const ShadowVolume* volume : scene->ShadowVolumes())
                if (ofSlot(volume, s) && !IsKeptVolume(volume)) stage(volume, s, true);
        }
        regions.clear();
        for (const LitPiece& piece : litPieces)
            if (!litRuns[size_t(piece.run)].kept) regions.push_back(piece.rect);
        for (const VolumePiece& piece : volumePieces) regions.push_back(piece.touch);
        MergeRegions(regions, kMaxRegions, kRegionMergePixels);
        // The kept volumes' rectangles hold while the receivers stay within
        // the box they were cut to; else they are made again for a box
        // grown to hold them.
        const bool boxHolds = keptBoxKnown && cut && keptBoxLow.x <= low.x && keptBoxLow.y <= low.y &&
                              keptBoxLow.z <= low.z && keptBoxHigh.x >= high.x && keptBoxHigh.y >= high.y &&
                              keptBoxHigh.z >= high.z;
        if (!boxHolds && cut) {
            Vector3 looseLow = low, looseHigh = high;
            if (keptBoxKnown) {
                // Grown past the receiver that left it, on that side only.
                const float room = kKeptBoxRoom * scene->GetSceneSize();
                auto lower = [room](float now, float kept) { return now < kept ? now - room : kept; };
                auto upper = [room](float now, float kept) { return now > kept ? now + room : kept; };
                looseLow = Vector3(lower(low.x, keptBoxLow.x), lower(low.y, keptBoxLow.y), lower(low.z, keptBoxLow.z));
                looseHigh =
                    Vector3(upper(high.x, keptBoxHigh.x), upper(high.y, keptBoxHigh.y), upper(high.z, keptBoxHigh.z));
            }
            keptVolumeRects.clear();
            for (int s = 0; s < slots; ++s)
                for (const ShadowVolume* volume : scene->ShadowVolumes())
                    if (ofSlot(volume, s) && IsKeptVolume(volume))
                        keptVolumeRects.emplace_back(volume,
                                                     StageVolume(*volume, s, true, looseLow, looseHigh, nullptr, false));
            sortRects();
            keptBoxKnown = true;
            keptBoxLow = looseLow;
            keptBoxHigh = looseHigh;
        }
        // The kept volumes are cut to the box their rectangles were made
        // for: it holds the receivers, so they darken the same pixels as
        // cut to this frame's, and they stay the same while it stands.
        if (cut) KeepStagedKeptFor(keptBoxLow, keptBoxHigh);
        for (int s = 0; s < slots && !regions.empty(); ++s)
            for (const ShadowVolume* volume : scene->ShadowVolumes()) {
                if (!ofSlot(volume, s)) continue;
                const auto kept = std::lower_bound(keptVolumes.begin(), keptVolumes.end(), volume);
                if (kept == keptVolumes.end() || *kept != volume) continue;
                if (!cut) {
                    const size_t mark = volumeStaging.size();
                    const size_t pieces = volumePieces.size();
                    stage(volume, s, false);
                    if (volumePieces.size() > pieces && !MeetsRegion(volumePieces.back().rect)) {
                        volumeStaging.resize(mark);
                        volumePieces.pop_back();
                    }
                    continue;
                }
                auto loose = std::lower_bound(keptVolumeRects.begin(), keptVolumeRects.end(), volume,
                                              [](const auto& entry, const ShadowVolume* v) { return entry.first < v; });
                if (loose != keptVolumeRects.end() && loose->first == volume && !MeetsRegion(loose->second)) continue;
                // Cut to the same box as before, a kept volume stages the
                // same corners: they are cut once and copied after.
                StagedKept& staged = stagedKept[size_t(kept - keptVolumes.begin())];
                if (staged.first < 0) {
                    const size_t mark = volumeStaging.size();
                    staged.rect = StageVolume(*volume, s, true, keptBoxLow, keptBoxHigh);
                    staged.first = static_cast<int>(stagedKeptCorners.size());
                    staged.floats = static_cast<int>(volumeStaging.size() - mark);
                    stagedKeptCorners.insert(stagedKeptCorners.end(), volumeStaging.begin() + long(mark),
                                             volumeStaging.end());
                    volumeStaging.resize(mark);
                }
                const int triangles = staged.floats / 9;
                if (triangles <= 0 || !MeetsRegion(staged.rect)) continue;
                const int first = static_cast<int>(volumeStaging.size() / 3);
                volumeStaging.insert(volumeStaging.end(), stagedKeptCorners.begin() + staged.first,
                                     stagedKeptCorners.begin() + staged.first + staged.floats);
                volumePieces.push_back({volume, s, first, triangles, staged.rect, ScreenRect{}});
            }
    } else {
        for (int s = 0; s < slots; ++s) {
            volumeFirst[s] = static_cast<int>(volumeStaging.size() / 3);
            for (const ShadowVolume* volume : scene->ShadowVolumes())
                if (ofSlot(volume, s) && (selection == kAllVolumes || IsKeptVolume(volume))) stage(volume, s, false);
            volumeTriangles[s] = (static_cast<int>(volumeStaging.size() / 3) - volumeFirst[s]) / 3;
        }
    }
    if (selection == kKeptVolumes) {
        // The picture is made again: what was staged of its volumes is not
        // trusted past it.
        stagedKeptFor.clear();
        stagedKept.clear();
        keptVolumeRects.clear();
        for (const VolumePiece& piece : volumePieces) keptVolumeRects.emplace_back(piece.volume, piece.rect);
        sortRects();
        keptBoxKnown = cut;
        keptBoxLow = low;
        keptBoxHigh = high;
    }
    if (volumeStaging.empty()) return true;
    return Fill(volumeVertices, volumeStaging.data(), uint32_t(volumeStaging.size()) * 4, 16384 * 12,
                Usage::WriteOnly | Usage::Dynamic);
}

void FoldedSceneRenderer::KeepStagedKeptFor(const Vector3& low, const Vector3& high) {
    LightList* lights = scene->GetLights();
    bool holds = stagedKeptFor == keptVolumes && stagedKept.size() == keptVolumes.size() && low == stagedKeptLow &&
                 high == stagedKeptHigh && slots == stagedKeptSlots;
    Vector3 at[kMaxLights];
    for (int s = 0; s < slots; ++s) {
        const PointLight* light = lights ? lights->Light(lightIndex[s]) : nullptr;
        at[s] = light ? light->Position() : Vector3();
        holds = holds && at[s] == stagedKeptLights[s] && zPass[s] == stagedKeptZPass[s] &&
                lightIndex[s] == stagedKeptLightIndex[s];
    }
    if (holds) return;
    stagedKeptFor = keptVolumes;
    stagedKept.assign(keptVolumes.size(), StagedKept{-1, 0, ScreenRect{}});
    stagedKeptCorners.clear();
    stagedKeptLow = low;
    stagedKeptHigh = high;
    stagedKeptSlots = slots;
    for (int s = 0; s < slots; ++s) {
        stagedKeptLightIndex[s] = lightIndex[s];
        stagedKeptLights[s] = at[s];
        stagedKeptZPass[s] = zPass[s];
    }
}

// The depth-fail count of one light in one draw: clockwise (front) faces
// add one where they fail the depth test, the others take one away, as the
// reference's two passes do; the colour buffer is left alone.
void FoldedSceneRenderer::DrawVolumes(int slot) {
    if (!volumeVertices.buffer) return;
    if (!region && volumeTriangles[slot] <= 0) return;
    Renderer* renderer = GetRenderer();
    renderer->SetZWrite(true);
    renderer->SetZWrite(false);
    device->SetRenderState(RenderState::ZFunc, Cmp::Less);
    device->SetRenderState(RenderState::CullMode, Cull::None);
    device->SetRenderState(RenderState::ColorWriteEnable, 0);
    device->SetRenderState(RenderState::StencilEnable, 1);
    device->SetRenderState(RenderState::StencilRef, 0);
    device->SetRenderState(RenderState::StencilMask, 0xFFFFFFFFu);
    device->SetRenderState(RenderState::StencilWriteMask, 0xFFFFFFFFu);
    device->SetRenderState(RenderState::StencilFunc, Cmp::Always);
    // Counted in front of the scene instead, a closed volume gives the same
    // number with the faces' roles swapped.
    const bool front = zPass[slot];
    device->SetRenderState(RenderState::StencilPass, front ? StencilOp::Decr : StencilOp::Keep);
    device->SetRenderState(RenderState::StencilFail, StencilOp::Keep);
    device->SetRenderState(RenderState::StencilZFail, front ? StencilOp::Keep : StencilOp::Incr);
    device->SetRenderState(RenderState::CcwStencilFunc, Cmp::Always);
    device->SetRenderState(RenderState::CcwStencilPass, front ? StencilOp::Incr : StencilOp::Keep);
    device->SetRenderState(RenderState::CcwStencilFail, StencilOp::Keep);
    device->SetRenderState(RenderState::CcwStencilZFail, front ? StencilOp::Keep : StencilOp::Decr);
    device->SetRenderState(RenderState::TwoSidedStencilMode, 1);
    device->SetShaderProgram(depthProgram);
    device->SetStreamSourceAt(0, volumeVertices.buffer, 12, 0);
    int drawn = 0;
    auto draw = [&](int first, int triangles) {
        if (triangles <= 0) return;
        device->DrawPrimitive(PrimitiveType::TriangleList, uint32_t(first), uint32_t(triangles));
        drawn += triangles;
    };
    if (region) {
        // The slot's pieces that meet the region, neighbours in one draw.
        int from = 0, to = 0;
        for (const VolumePiece& piece : volumePieces) {
            if (piece.slot != slot || !piece.rect.Meets(*region)) continue;
            if (to > from && piece.first == to) {
                to += 3 * piece.triangles;
                continue;
            }
            draw(from, (to - from) / 3);
            from = piece.first;
            to = from + 3 * piece.triangles;
        }
        draw(from, (to - from) / 3);
    } else {
        draw(volumeFirst[slot], volumeTriangles[slot]);
    }
    device->SetShaderProgram(0);
    device->SetStreamSourceAt(0, nullptr, 0, 0);
    device->SetRenderState(RenderState::TwoSidedStencilMode, 0);
    device->SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
    device->SetRenderState(RenderState::CullMode, Cull::CCW);
    renderer->GetStatistics().AddDynamic(drawn, 3 * drawn);
}

FoldedSceneRenderer::ScreenRect FoldedSceneRenderer::ScreenRect::Union(const ScreenRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

namespace {

// Replaces two rectangles by their union while any pair is `together`,
// until no pair is.
template <class Rect, class Together>
void JoinWhile(std::vector<Rect>& rects, Together together) {
    bool joined = true;
    while (joined) {
        joined = false;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size();) {
                if (!together(rects[i], rects[j])) {
                    ++j;
                    continue;
                }
                rects[i] = rects[i].Union(rects[j]);
                rects[j] = rects.back();
                rects.pop_back();
                joined = true;
            }
    }
}

}  // namespace

void FoldedSceneRenderer::MergeRegions(std::vector<ScreenRect>& rects, size_t most, long long cheap) {
    rects.erase(std::remove_if(rects.begin(), rects.end(), [](const ScreenRect& r) { return r.Empty(); }),
                rects.end());
    for (;;) {
        // Overlapping rectangles, and those whose union costs little more
        // than they do, become their union, until none are left.
        JoinWhile(rects, [cheap](const ScreenRect& a, const ScreenRect& b) {
            return a.Meets(b) || a.Union(b).Area() - a.Area() - b.Area() < cheap;
        });
        if (rects.size() <= std::max<size_t>(most, 1)) return;
        size_t bestI = 0, bestJ = 1;
        long long bestGrowth = -1;
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const long long growth = rects[i].Union(rects[j]).Area() - rects[i].Area() - rects[j].Area();
                if (bestGrowth < 0 || growth < bestGrowth) {
                    bestGrowth = growth;
                    bestI = i;
                    bestJ = j;
                }
            }
        rects[bestI] = rects[bestI].Union(rects[bestJ]);
        rects[bestJ] = rects.back();
        rects.pop_back();
    }
}

FoldedSceneRenderer::RectCover::RectCover() {
    // Room for a frame's usual rectangles, so that play does not grow it.
    xs.reserve(2 * (kMaxOverdrawnRects + kMaxRegions));
    ys.reserve(2 * (kMaxOverdrawnRects + kMaxRegions));
    cells.reserve(256 * 256);
    open.reserve(kMaxOverdrawnRects);
    next.reserve(kMaxOverdrawnRects);
    wholeOnly.reserve(1);
}

void FoldedSceneRenderer::RectCover::Make(const std::vector<ScreenRect>& cover, const std::vector<ScreenRect>& holes,
                                          const ScreenRect& whole, std::vector<ScreenRect>& out) {
    // So many that the cells below would cost more than the picture.
    if (cover.size() <= 4 * kMaxOverdrawnRects) {
        MakeFrom(cover, holes, out);
        if (out.size() <= kMaxOverdrawnRects) return;
    }
    wholeOnly.assign(1, whole);
    MakeFrom(wholeOnly, holes, out);
    // Holes only cut a rectangle into a few; a great many of them could
    // still leave too many, and then the whole is drawn.
    if (out.size() > kMaxOverdrawnRects) out.assign(1, whole);
}

void FoldedSceneRenderer::RectCover::MakeFrom(const std::vector<ScreenRect>& cover,
                                              const std::vector<ScreenRect>& holes, std::vector<ScreenRect>& out) {
    out.clear();
    xs.clear();
    ys.clear();
    for (const std::vector<ScreenRect>* list : {&cover, &holes})
        for (const ScreenRect& r : *list) {
            if (r.Empty()) continue;
            xs.insert(xs.end(), {r.left, r.right});
            ys.insert(ys.end(), {r.top, r.bottom});
        }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (xs.size() < 2 || ys.size() < 2) return;
    // One cell between each two neighbouring edges each way: shown where a
    // covering rectangle holds it and no hole does.
    const size_t columns = xs.size() - 1, rows = ys.size() - 1;
    cells.assign(columns * rows, 0);
    auto mark = [&](const ScreenRect& r, uint8_t value) {
        if (r.Empty()) return;
        const size_t x0 = size_t(std::lower_bound(xs.begin(), xs.end(), r.left) - xs.begin());
        const size_t x1 = size_t(std::lower_bound(xs.begin(), xs.end(), r.right) - xs.begin());
        const size_t y0 = size_t(std::lower_bound(ys.begin(), ys.end(), r.top) - ys.begin());
        const size_t y1 = size_t(std::lower_bound(ys.begin(), ys.end(), r.bottom) - ys.begin());
        for (size_t y = y0; y < y1; ++y) std::fill(&cells[y * columns + x0], &cells[y * columns + x1], value);
    };
    for (const ScreenRect& r : cover) mark(r, 1);
    for (const ScreenRect& r : holes) mark(r, 0);
    // Runs of shown cells row by row; a run grows the rectangle of the row
    // above that has the same columns and was still open there.
    open.clear();
    for (size_t y = 0; y < rows; ++y) {
        next.clear();
        const uint8_t* row = &cells[y * columns];
        for (size_t x = 0; x < columns;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const size_t first = x;
            while (x < columns && row[x]) ++x;
            const int left = xs[first], right = xs[x];
            size_t joined = out.size();
            for (size_t k : open)
                if (out[k].left == left && out[k].right == right) joined = k;
            if (joined < out.size()) {
                out[joined].bottom = ys[y + 1];
            } else {
                out.push_back(ScreenRect{left, ys[y], right, ys[y + 1]});
                joined = out.size() - 1;
            }
            next.push_back(joined);
        }
        open.swap(next);
    }
}

bool FoldedSceneRenderer::ReadScreenTransform() {
    screenKnown = false;
    float world[16], view[16], projection[16];
    Viewport viewport;
    if (Failed(device->GetTransform(TransformType::World, world)) ||
        Failed(device->GetTransform(TransformType::View, view)) ||
        Failed(device->GetTransform(TransformType::Projection, projection)) || Failed(device->GetViewport(&viewport)))
        return false;
    // Row vectors: a point goes through world, then view, then projection.
    float worldView[16];
    MultiplyMatrices(world, view, worldView);
    MultiplyMatrices(worldView, projection, screenMatrix);
    viewportRect[0] = float(viewport.x);
    viewportRect[1] = float(viewport.y);
    viewportRect[2] = float(viewport.width);
    viewportRect[3] = float(viewport.height);
    screenKnown = viewport.width > 0 && viewport.height > 0;
    return screenKnown;
}

FoldedSceneRenderer::ScreenRect FoldedSceneRenderer::RectOfBox(const Vector3& low, const Vector3& high) const {
    Vector3 corners[8];
    for (int corner = 0; corner < 8; ++corner)
        corners[corner] = Vector3(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z);
    return RectOfPoints(corners, 8);
}

FoldedSceneRenderer::ScreenRect FoldedSceneRenderer::RectOfPoints(const Vector3* points, int count) const {
    const ScreenRect whole{int(viewportRect[0]), int(viewportRect[1]), int(viewportRect[0] + viewportRect[2]),
                           int(viewportRect[1] + viewportRect[3])};
    if (!screenKnown) return whole;
    if (count <= 0) return ScreenRect{};
    const float* m = screenMatrix;
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    for (int i = 0; i < count; ++i) {
        const Vector3& p = points[i];
        const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
        // A point at or behind the camera's plane: what it belongs to may
        // cover any pixel.
        if (!(w > 1e-6f)) return whole;
        const float x = (p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) / w;
        const float y = (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) / w;
        if (!std::isfinite(x) || !std::isfinite(y)) return whole;
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
            continue;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // Clip space to pixels (y down). A pixel is drawn when its centre lies
    // in a triangle; the margin takes in rounding and the half-pixel shift
    // of the device's pixel centres.
    const float left = viewportRect[0] + (minX + 1.0f) * 0.5f * viewportRect[2];
    const float right = viewportRect[0] + (maxX + 1.0f) * 0.5f * viewportRect[2];
    const float top = viewportRect[1] + (1.0f - maxY) * 0.5f * viewportRect[3];
    const float bottom = viewportRect[1] + (1.0f - minY) * 0.5f * viewportRect[3];
    auto clampTo = [](float v, int from, int to) { return static_cast<int>(std::clamp(v, float(from), float(to))); };
    return ScreenRect{clampTo(std::floor(left) - 1.0f, whole.left, whole.right),
                      clampTo(std::floor(top) - 1.0f, whole.top, whole.bottom),
                      clampTo(std::ceil(right) + 2.0f, whole.left, whole.right),
                      clampTo(std::ceil(bottom) + 2.0f, whole.top, whole.bottom)};
}

long long FoldedSceneRenderer::RegionPixels() const {
    long long pixels = 0;
    for (const ScreenRect& r : regions) pixels += r.Area();
    return pixels;
}

bool FoldedSceneRenderer::MeetsRegion(const ScreenRect& rect) const {
    for (const ScreenRect& r : regions)
        if (r.Meets(rect)) return true;
    return false;
}

void FoldedSceneRenderer::CollectKeptVolumes() {
    // Static objects stand where they stand: their volumes stay as the
    // picture was made with them, seen or not. The scene's objects are
    // asked, not the copy's members: one may have left the scene since the
    // copy was made.
    keptVolumes.clear();
    const int count = scene->ObjectCount();
    for (int i = 0; i < count; ++i) {
        const RenderMesh* object = scene->Object(i);
        if (!object || object->IsLit() || memberOf.find(object) == memberOf.end()) continue;
        for (const ShadowVolume* volume : object->ShadowVolumes()) keptVolumes.push_back(volume);
    }
    for (const KeptLit& kept : keptLit)
        for (const ShadowVolume* volume : kept.first->ShadowVolumes()) keptVolumes.push_back(volume);
    std::sort(keptVolumes.begin(), keptVolumes.end());
}

bool FoldedSceneRenderer::IsKeptVolume(const ShadowVolume* volume) const {
    return std::binary_search(keptVolumes.begin(), keptVolumes.end(), volume);
}

void FoldedSceneRenderer::ShadeWithMasks(uint32_t parts, int maskCount, LitSelection selection) {
    Renderer* renderer = GetRenderer();
    for (int m = 0; m < 2; ++m) device->SetTexture(kMaskStage + m, m < maskCount ? masks[m] : nullptr);
    renderer->SetZWrite(true);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    renderer->EndStencilShadows(false);
    DrawObjects(parts, false, true, selection);
}

bool FoldedSceneRenderer::DrawShadowedThroughPicture(const PictureKey& key, bool pictureStands, int maskCount,
                                                     const std::vector<ScreenRect>* onlyIn) {
    if (!twoSided || !screenKnown || !device->FragmentsAreBackBufferPixels() || !PreparePictures(key)) return false;
    VorelDXRenderer* renderer = GetDXRenderer();
    const uint32_t everything =
        ClearFlag::Target | ClearFlag::ZBuffer | (renderer->HasStencil() ? ClearFlag::Stencil : 0u);
    CollectKeptVolumes();
    if (!(pictureMade && pictureStands && keptLit == pictureLit)) {
        // Made again: the kept objects' depth as colour codes (the depth
        // buffer keeps it for the volumes), copied; the kept objects'
        // volumes into the masks; the kept objects shaded with them, on the
        // clear colour, copied.
        pictureMade = false;
        pictureLit.clear();
        device->Clear(everything, 0xFFFFFFFFu, 1.0f, 0);
        renderer->SetZWrite(true);
        renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
        const bool depthCopied = DrawKeptDepthCodes();
        if (!StageVolumes(kKeptVolumes)) {
            device->Clear(everything, key.clearColour, 1.0f, 0);
            return false;
        }
        MaskChannels(maskCount);
        device->Clear(ClearFlag::Target, key.clearColour, 1.0f, 0);
        ShadeWithMasks(kStaticPart, maskCount, kAllLit);
        ShadeWithMasks(kLitPart, maskCount, kKeptLit);
        if (!depthCopied || Failed(device->CopyBackBufferToTexture(staticPicture))) {
            device->Clear(everything, key.clearColour, 1.0f, 0);
            return false;
        }
        PictureMade(key);
        // What the volumes of others can darken in the picture lies within
        // the kept objects' own boxes: their surfaces lie within their
        // bounds, so the receivers' margin (room for a volume's far cap) is
        // not needed here, only a hair for the rounding of depths near a
        // volume's faces.
        keptKnown = false;
        keptBoxes.clear();
        const Vector3 hair(kKeptBoxHair, kKeptBoxHair, kKeptBoxHair);
        auto take = [&](const RenderMesh* object) {
            if (object->FaceCount() <= 0) return;
            keptBoxes.push_back({object->BoundsMin() - hair, object->BoundsMax() + hair});
            keptKnown = true;
        };
        for (size_t m = 0; m < members.size(); ++m)
            if (memberVisible[m]) take(members[m].object);
        for (const KeptLit& kept : pictureLit) take(kept.first);
        onlyIn = nullptr;  // the back buffer was cleared for the picture
    }
    if (!StageVolumes(kRegionVolumes)) {
        regions.clear();
        device->Clear(everything, key.clearColour, 1.0f, 0);
        return false;
    }
    // This frame's regions are cleared and drawn whole below: the picture
    // is shown again only round them. Handed to the rasteriser at once, it
    // is drawn while the regions are handed over, not after them.
    if (onlyIn) {
        ShowPictureIn(key, ShownAgain(key, *onlyIn, regions));
    } else {
        ShowPicture(key);
    }
    device->Flush();
    ++shadowedPictureFrames;
    if (regions.empty()) return true;
    memberRects.resize(members.size());
    for (size_t m = 0; m < members.size(); ++m)
        memberRects[m] = memberVisible[m] ? RectOfBox(members[m].object->BoundsMin(), members[m].object->BoundsMax())
                                          : ScreenRect{};
    // Each region as a whole frame draws it, from its own depth and
    // stencil. The regions do not overlap: with one mask, every region's
    // mask is made before any is copied, so that only the first copy waits
    // for the drawing before it.
    const bool oneMask = maskCount == 1;
    device->SetRenderState(RenderState::ScissorTestEnable, 1);
    auto scissor = [&](const ScreenRect& rect) {
        region = &rect;
        device->SetScissorRect(SurfaceRect{rect.left, rect.top, rect.right, rect.bottom});
    };
    auto shade = [&]() {
        device->Clear(ClearFlag::Target, key.clearColour, 1.0f, 0);
        ShadeWithMasks(kAllParts, maskCount, kAllLit);
    };
    for (const ScreenRect& rect : regions) {
        scissor(rect);
        device->Clear(everything & ~ClearFlag::Target, 0, 1.0f, 0);
        renderer->SetZWrite(true);
        renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
        device->SetRenderState(RenderState::ColorWriteEnable, 0);
        DrawObjects(kAllParts, true, false);
        device->SetRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
        MaskChannels(maskCount, !oneMask);
        if (!oneMask) shade();
    }
    if (oneMask) {
        for (const ScreenRect& rect : regions)
            device->CopyBackBufferRectToTexture(masks[0], SurfaceRect{rect.left, rect.top, rect.right, rect.bottom});
        for (const ScreenRect& rect : regions) {
            scissor(rect);
            shade();
        }
    }
    region = nullptr;
    device->SetRenderState(RenderState::ScissorTestEnable, 0);
    device->SetScissorRect(SurfaceRect{0, 0, key.width, key.height});
    // The rasteriser shades the regions while what follows the scene is
    // handed over.
    device->Flush();
    return true;
}

bool FoldedSceneRenderer::Draw(const std::vector<uint8_t>& marks, bool shadows, bool targetsKept) {
    if (!scene) return false;
    VorelDXRenderer* renderer = GetDXRenderer();
    if (!Ready(renderer->GetDevice())) return false;
    // What the last frame drew after its scene, before this frame draws
    // anything of its own.
    const bool overLastTracked = overdrawTracked;
    overdrawTracked = false;
    overdrawn.clear();
    if (overLastTracked) {
        for (uint32_t i = 0; i < device->DrawnRectCount(); ++i) {
            const SurfaceRect r = device->DrawnRect(i);
            const ScreenRect rect{r.left, r.top, r.right, r.bottom};
            if (!rect.Empty()) overdrawn.push_back(rect);
        }
        for (const ScreenRect& rect : movingRects)
            if (!rect.Empty()) overdrawn.push_back(rect);
    }
    device->TrackDrawnRects(false);
    if (marks.size() < size_t(scene->ObjectCount())) return false;

    LightList* lights = scene->GetLights();
    const int lightCount = reference->LightCount();
    slots = 0;
    for (int l = 0; l < lightCount; ++l) {
        PointLight* light = lights ? lights->Light(l) : nullptr;
        if (!light || !light->Enabled()) continue;
        if (slots == kLights) return false;
        lightIndex[slots++] = l;
    }
    // Every visible object must be one this path can read.
    const int count = scene->ObjectCount();
    for (int i = 0; i < count; ++i) {
        if (marks[size_t(i)] == SceneRenderer::kNotVisible) continue;
        const RenderMesh* object = scene->Object(i);
        if (!object) continue;
        if (object->IsLit() ? !RenderViewAt(*object, kViewSolidLit) : !StaticView(*object, kViewAmbient)) return false;
    }
    const int maskCount =
        shadows && renderer->HasStencil() && slots > 0 ? (slots + kLightsPerMask - 1) / kLightsPerMask : 0;
    if (maskCount > 0 && !EnsureMasks()) return false;
    if (!MarkStaticMembers(marks)) return false;
    // Whether the kept picture still holds for the static objects: if not,
    // it is made again this frame, with the lit objects standing still.
    PictureKey key;
    const bool keyRead = CurrentPictureKey(key, maskCount);
    regions.clear();
    // Screen rectangles are needed only for the regions of a shadowed frame.
    screenKnown = false;
    if (maskCount > 0 || keptPicturesOn) ReadScreenTransform();
    const bool pictureStands =
        pictureMade && keyRead && std::memcmp(&key, &pictureKey, sizeof key) == 0 && memberVisible == pictureMembers;
    // With shadows the kept pictures need volumes counted in one draw.
    const bool keepStill = device->FragmentsAreBackBufferPixels() && (maskCount == 0 || twoSided);
    if (!StageLitObjects(marks, keepStill, pictureStands, maskCount > 0))
        return false;

    // Stage filters as the passes sample: the texture as stage 0 has it
    // for the texture pass, the lightmaps linear without mips, the masks
    // point-sampled. Stages 1-6 get theirs back at the end.
    uint32_t saved[kStagesUsed][3] = {};
    const StageState filters[3] = {StageState::MinFilter, StageState::MagFilter, StageState::MipFilter};
    for (uint32_t stage = 1; stage < kStagesUsed; ++stage)
        for (int f = 0; f < 3; ++f) {
            device->GetTextureStageState(stage, filters[f], &saved[stage][f]);
            const bool mask = stage >= kMaskStage;
            const uint32_t value = f == 2 ? uint32_t(TexFilter::None) : mask ? uint32_t(TexFilter::Point) : uint32_t(TexFilter::Linear);
            device->SetTextureStageState(stage, filters[f], value);
        }
    renderer->SetMipFilter(0, true);
    renderer->SetDepthBias(0);
    // What followed the last scene (the sprites) may have left depth writes
    // off: the kept picture is shown with its depth, the objects drawn
    // opaque.
    renderer->SetZWrite(true);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    renderer->EndStencilShadows(false);

    if (maskCount > 0) {
        // Over the last frame where it was drawn through the same picture:
        // the picture is shown again where that frame drew its regions and
        // what followed its scene; this frame's regions are drawn whole.
        const bool overLast = targetsKept && overLastTracked && keptPicturesOn && keyRead && pictureMade &&
                              pictureStands && keptLit == pictureLit && twoSided;
        if (targetsKept && !overLast) renderer->ClearTargets();
        const int shadowedBefore = shadowedPictureFrames;
        if (!keptPicturesOn || !keyRead ||
            !DrawShadowedThroughPicture(key, pictureStands, maskCount, overLast ? &overdrawn : nullptr)) {
            if (overLast) renderer->ClearTargets();
            MakeMasks(maskCount);
            ShadeWithMasks(kAllParts, maskCount, kAllLit);
        } else if (shadowedPictureFrames > shadowedBefore && device->FragmentsAreBackBufferPixels()) {
            if (overLast) ++framesOverLast;
            movingRects.assign(regions.begin(), regions.end());
            device->TrackDrawnRects(true);
            overdrawTracked = true;
            renderer->KeepTargetsForNextFrame();
        }
    } else {
        // Over the last frame where it showed the same picture: everything
        // else there is that picture, so it is shown again only where the
        // last frame drew over it.
        const bool overLast = targetsKept && overLastTracked && keptPicturesOn && keyRead && pictureMade &&
                              pictureStands && keptLit == pictureLit;
        if (targetsKept && !overLast) renderer->ClearTargets();
        if (keptPicturesOn && keyRead &&
            DrawStaticThroughPicture(key, pictureStands, overLast ? &ShownAgain(key, overdrawn, {}) : nullptr)) {
            if (overLast) ++framesOverLast;
            // The rasteriser draws the picture while the moving objects are
            // handed over.
            device->Flush();
            DrawObjects(kLitPart, false, false, kMovingLit);
            // The next frame may be drawn over this one: the device tracks
            // what follows the scene, and the moving lit objects' rectangles
            // are kept here.
            if (pictureMade && screenKnown && device->FragmentsAreBackBufferPixels()) {
                movingRects.clear();
                for (const LitPiece& piece : litPieces)
                    if (!litRuns[size_t(piece.run)].kept) movingRects.push_back(piece.rect);
                device->TrackDrawnRects(true);
                overdrawTracked = true;
                renderer->KeepTargetsForNextFrame();
            }
        } else {
            if (overLast) renderer->ClearTargets();
            DrawObjects(kAllParts, false, false);
        }
    }

    for (uint32_t stage = 0; stage < kMaxStreams; ++stage) device->SetStreamSourceAt(stage, nullptr, 0, 0);
    for (uint32_t m = 0; m < 2; ++m) device->SetTexture(kMaskStage + m, nullptr);
    for (int s = 0; s < kLights; ++s) renderer->SetStageTexture(1 + s, nullptr);
    for (uint32_t stage = 1; stage < kStagesUsed; ++stage)
        for (int f = 0; f < 3; ++f) device->SetTextureStageState(stage, filters[f], saved[stage][f]);
    // The states the reference passes end with.
    renderer->SetStageColorOp(0, TextureOp::SelectArg2);
    renderer->SetStageColorOp(1, TextureOp::Disable);
    renderer->SetBlend(false, BlendFactor::Zero, BlendFactor::Zero);
    renderer->EndStencilShadows(false);
    return true;
}
