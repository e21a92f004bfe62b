/*
 * Parses a 3DS chunk tree into a chain of meshes, and keeps lights, a camera and optional
 * animation tracks beside it. Read loops over the top chunks; HandleChunk lets HandleOwnData
 * consume a chunk's own fields, walks its children through ReadSubChunks and then jumps to the
 * chunk's end. Chunks pass data on through members: a name chunk sets currentName, vertex and
 * texture lists fill arrays, the face list turns them into a mesh, and a face material textures
 * that mesh. The result therefore depends on the order of chunks in the file.
 */
#include "scene/Reader3ds.h"

#include "core/FileStream.h"
#include "core/TraceLog.h"
#include "scene/AnimationTrack.h"
#include "scene/MeshObject.h"
#include "scene/ObjectGroup.h"
#include "scene/TrackList.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

constexpr long kBufferSize = 64000;
// Two bytes of id and four of length; the stored length counts these six bytes too.
constexpr long kHeaderSize = 6;
// Nesting deeper than any real file is treated as damage rather than
// followed down the stack.
constexpr int kMaxDepth = 32;

// An id that is not listed here falls to the default case of HandleOwnData and is skipped whole,
// children included.
enum ChunkId : uint16_t {
    kColourFloat = 0x0010,
    kColour24 = 0x0011,
    kMasterScale = 0x0100,
    kAmbientLight = 0x2100,
    kMeshData = 0x3D3D,
    kMeshVersion = 0x3D3E,
    kNamedObject = 0x4000,
    kTriangleMesh = 0x4100,
    kVertexList = 0x4110,
    kFaceList = 0x4120,
    kFaceMaterial = 0x4130,
    kTextureCoordinates = 0x4140,
    kLight = 0x4600,
    kCameraChunk = 0x4700,
    kMaterialName = 0xA000,
    kMaterialDiffuse = 0xA020,
    kMaterialSpecular = 0xA030,
    kTextureMap = 0xA220,
    kMapFileName = 0xA300,
    kMaterialBlock = 0xAFFF,
    kKeyframer = 0xB000,
    kObjectNode = 0xB002,
    kKeyframerHeader = 0xB00A,
    kNodeHeader = 0xB010,
    kPositionTrackChunk = 0xB020,
    kRotationTrackChunk = 0xB021,
    kScaleTrackChunk = 0xB022,
};

// Truncates rather than rounds, so 0.5 gives 127; negative values and NaN give 0, and 1 or more
// gives 255.
uint8_t ColourByte(float value) {
    float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

// A light's range is coded in its name: the first character says how many digits count, and the
// digits start at the fourth character. "3xx125" gives 125, while "2xx125" stops after two digits
// and gives 12. At most four digits are used, and a name shorter than four characters gives 0.
float RangeFromName(const std::string& name) {
    if (name.size() < 4) return 0.0f;
    int digits = name[0] - '0';
    int range = name[3] - '0';
    for (size_t k = 4; k <= 6 && k < name.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(name[k]);
        if (std::isdigit(c) && digits > static_cast<int>(k) - 3) range = range * 10 + (c - '0');
    }
    return static_cast<float>(range);
}

}  // namespace

Reader3ds::Reader3ds() : buffer(kBufferSize) {}

Reader3ds::~Reader3ds() { DeleteTrackList(); }

void Reader3ds::DeleteTrackList() {
    if (!trackList) return;
    for (AnimationTrack* track : *trackList) delete track;
    delete trackList;
    trackList = nullptr;
}

// Ownership passes to the caller; clearing the member keeps the destructor and the next Read from
// deleting the list.
TrackList* Reader3ds::TakeTrackList() {
    TrackList* list = trackList;
    trackList = nullptr;
    return list;
}

void Reader3ds::Damaged(const char* what, uint16_t id, long offset) {
    Trace(0, "3ds: %s in chunk 0x%04X at offset %ld of %s", what, id, offset, fileLabel.c_str());
}

// Copies count bytes from position, refilling the buffer as often as needed. A request that would
// cross end fails before anything is copied and leaves position where it was. Once the stream
// yields nothing, endOfFile stays set and every later Take fails, so callers may test that flag
// once after a run of reads.
bool Reader3ds::Take(void* out, long count, long end) {
    if (count < 0 || position + count > end || endOfFile) return false;
    auto* target = static_cast<uint8_t*>(out);
    while (count > 0) {
        // SkipTo moves position without touching the stream, so the buffer may no longer cover it.
        // After a fill the stream stands at bufferStart + bufferFill; only a jump to another place
        // needs a Seek.
        if (position < bufferStart || position >= bufferStart + bufferFill) {
            if (position != bufferStart + bufferFill) stream->Seek(static_cast<int>(position), 0);
            bufferStart = position;
            int got = stream->Read(buffer.data(), static_cast<int>(kBufferSize));
            bufferFill = got > 0 ? got : 0;
            if (bufferFill == 0) {
                endOfFile = true;
                return false;
            }
        }
        long available = std::min(count, bufferStart + bufferFill - position);
        std::memcpy(target, buffer.data() + (position - bufferStart), static_cast<size_t>(available));
        target += available;
        position += available;
        count -= available;
    }
    return true;
}

bool Reader3ds::TakeU16(uint16_t& value, long end) {
    uint8_t b[2];
    if (!Take(b, 2, end)) return false;
    // The low byte comes first in the file: bytes 00 41 make 0x4100. Joining them by shifts gives
    // the same value on any host byte order.
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool Reader3ds::TakeU32(uint32_t& value, long end) {
    uint8_t b[4];
    if (!Take(b, 4, end)) return false;
    value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
            (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool Reader3ds::TakeFloat(float& value, long end) {
    uint32_t bits;
    if (!TakeU32(bits, end)) return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Consumes the closing zero as well, so position lands on whatever follows the text. Without a
// zero the string ends at the chunk's end.
std::string Reader3ds::TakeString(long end) {
    std::string text;
    char c;
    while (Take(&c, 1, end) && c != '\0') text.push_back(c);
    return text;
}

// Moves forward only, so a target already passed leaves position unchanged. No data is read until
// the next Take.
void Reader3ds::SkipTo(long end) {
    if (end > position) position = end;
}

ObjectGroup* Reader3ds::Read(const char* fileName, bool wantTextures) {
    if (!fileName) return nullptr;
    stream = OpenFileStream(fileName, 1);
    if (!stream) return nullptr;
    fileLabel = fileName;
    texturesWanted = wantTextures;
    bufferStart = bufferFill = 0;
    position = 0;
    endOfFile = false;
    int size = stream->Size();
    // When the size is unknown the limit is set very high, and the end is found by a read that
    // returns nothing.
    fileSize = size >= 0 ? size : 0x7FFFFFFF;

    materials.clear();
    materialStored = false;
    materialLimitTraced = lightLimitTraced = false;
    std::string name = fileName;
    size_t slash = name.find_last_of("\\/");
    // The separator is kept, so a texture name can simply be appended: "models/a.3ds" leaves
    // "models/". A bare file name leaves an empty directory.
    directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);

    group = new ObjectGroup();
    // Lights of an earlier file stay in the array; only the count says which entries are valid,
    // and ReadLight overwrites them from slot 0.
    lightCount = 0;
    fileCamera = false;
    lightStored = false;
    currentTarget = nullptr;
    currentMesh = nullptr;
    currentName.clear();
    lightMode = pendingDiffuse = pendingSpecular = false;
    haveVertexList = false;
    vertices.clear();
    texU.clear();
    texV.clear();
    keptU.clear();
    keptV.clear();
    // Tracks of an earlier Read that nobody took are deleted here, before a new list replaces
    // them.
    DeleteTrackList();
    if (collectTracks) trackList = new TrackList();

    // The main chunk's header and the version chunk.
    position = std::min<long>(16, fileSize);
    // Position is already inside the main chunk, so its children are read here as top chunks with
    // the file size as their limit.
    while (!endOfFile) {
        uint16_t id;
        long start, end;
        if (!ReadHeader(fileSize, id, start, end)) break;
        // Without track collection reading ends here, so chunks after the keyframer are not read
        // either.
        if (!collectTracks && id == kKeyframer) break;
        if (id == kAmbientLight) Trace(0, "Ambient");
        HandleChunk(id, start, end, 0);
    }

    delete stream;
    stream = nullptr;
    ObjectGroup* result = group;
    group = nullptr;
    currentMesh = currentTarget = nullptr;
    // A file without any mesh gives null, but lights and a camera found in it remain in the
    // reader.
    if (!result->Member()) {
        delete result;
        return nullptr;
    }
    return result;
}

// Reads id and length and turns the length into an absolute end offset, which every read inside
// the chunk is then checked against. False means the caller cannot find the next chunk and must
// stop its loop.
bool Reader3ds::ReadHeader(long limit, uint16_t& id, long& start, long& end) {
    start = position;
    uint32_t length = 0;
    id = 0;
    if (!TakeU16(id, limit) || !TakeU32(length, limit)) return false;
    // Such a length would put the end inside the header itself, so it cannot locate the next
    // sibling.
    if (length < kHeaderSize) {
        Damaged("length below the header size", id, start);
        return false;
    }
    end = start + static_cast<long>(length);
    // An oversized chunk is cut to its parent and still read: start 100 with length 500 under
    // limit 400 ends at 400. The second test catches a length that wraps where long has 32 bits.
    if (end > limit || end < start) {
        Damaged(limit == fileSize ? "length past the end of the file" : "length past its parent", id, start);
        end = limit;
    }
    return true;
}

void Reader3ds::ReadSubChunks(long end, int depth) {
    // Fewer than six bytes left cannot hold a header; HandleChunk skips such a remainder.
    while (!endOfFile && position + kHeaderSize <= end) {
        uint16_t id;
        long start, childEnd;
        if (!ReadHeader(end, id, start, childEnd)) break;
        HandleChunk(id, start, childEnd, depth);
    }
}

void Reader3ds::HandleChunk(uint16_t id, long start, long end, int depth) {
    if (depth > kMaxDepth) {
        Damaged("nesting too deep", id, start);
        SkipTo(end);
        return;
    }
    // The outcome decides what happens to the rest of the chunk: SubChunks reads children from
    // where the own data stopped, while Done and Damaged leave the remainder to the skip below.
    Outcome outcome = HandleOwnData(id, end);
    if (outcome == Outcome::Damaged) {
        if (!endOfFile) Damaged("data does not fit", id, start);
    } else if (outcome == Outcome::SubChunks) {
        ReadSubChunks(end, depth + 1);
    }
    // However much the handler consumed, the next sibling starts at end, so one damaged chunk does
    // not put the following ones out of step.
    SkipTo(end);
}

Reader3ds::Outcome Reader3ds::HandleOwnData(uint16_t id, long end) {
    switch (id) {
        case kColourFloat: {
            float r, g, b;
            if (!TakeFloat(r, end) || !TakeFloat(g, end) || !TakeFloat(b, end)) return Outcome::Damaged;
            if (lightMode) SetLightColour(ColourByte(r), ColourByte(g), ColourByte(b));
            return Outcome::SubChunks;
        }
        case kColour24: {
            uint8_t rgb[3];
            if (!Take(rgb, 3, end)) return Outcome::Damaged;
            if (lightMode && lightStored) {
                SetLightColour(rgb[0], rgb[1], rgb[2]);
            } else if (!materials.empty()) {
                // Material colours are not used by this system.
                pendingSpecular = pendingDiffuse = false;
            }
            return Outcome::SubChunks;
        }
        case kMasterScale:
        case kMeshVersion: {
            uint32_t ignored;
            if (!TakeU32(ignored, end)) return Outcome::Damaged;
            return Outcome::SubChunks;
        }
        case kAmbientLight: {
            uint8_t rgb[3] = {};
            long remaining = end - position;
            if (!Take(rgb, 3, end)) return Outcome::Damaged;
            Trace(0, "Ambient: %d %d %d %d", rgb[0], rgb[1], rgb[2], static_cast<int>(remaining - 3));
            return Outcome::Done;
        }
        case kMeshData:
        case kTriangleMesh:
        case kTextureMap:
        case kMaterialBlock:
        case kKeyframer:
        case kObjectNode:
            return Outcome::SubChunks;
        case kNamedObject:
            // Set before the children are read, because a mesh or light inside takes this name and
            // a light also gets its range from it.
            currentName = TakeString(end);
            return Outcome::SubChunks;
        case kVertexList: return ReadVertexList(end);
        case kFaceList: return ReadFaceList(end);
        case kFaceMaterial: return ReadFaceMaterial(end);
        case kTextureCoordinates: return ReadTextureCoordinates(end);
        case kLight: return ReadLight(end);
        case kCameraChunk: return ReadCamera(end);
        case kMaterialName: {
            std::string materialName = TakeString(end);
            if (static_cast<int>(materials.size()) >= kMaxMaterials) {
                if (!materialLimitTraced) Trace(0, "3ds: more than %d materials in %s; the rest are ignored", kMaxMaterials, fileLabel.c_str());
                materialLimitTraced = true;
                // Keeps the map file name of an ignored material from overwriting the path of the
                // last stored one.
                materialStored = false;
                return Outcome::Done;
            }
            // The path stays unset until a map file name chunk follows; a material without one
            // keeps it that way.
            materials.push_back({materialName, std::nullopt});
            materialStored = true;
            return Outcome::Done;
        }
        case kMaterialDiffuse:
            pendingDiffuse = true;
            return Outcome::SubChunks;
        case kMaterialSpecular:
            pendingSpecular = true;
            return Outcome::SubChunks;
        case kMapFileName: {
            std::string file = TakeString(end);
            if (materialStored && !materials.empty()) materials.back().texturePath = directory + file;
            return Outcome::Done;
        }
        case kKeyframerHeader: return Outcome::Done;
        case kNodeHeader: return ReadNodeHeader(end);
        case kPositionTrackChunk:
        case kRotationTrackChunk:
        case kScaleTrackChunk: return ReadTrack(id, end);
        default: return Outcome::Done;
    }
}

void Reader3ds::SetLightColour(uint8_t r, uint8_t g, uint8_t b) {
    // A light beyond the limit has lightStored false, so its colour chunk cannot recolour the last
    // light that was kept.
    if (!lightStored || lightCount == 0) return;
    lights[lightCount - 1].SetColour((uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
}

Reader3ds::Outcome Reader3ds::ReadVertexList(long end) {
    // Colour chunks after a mesh must no longer change the previous light.
    lightMode = false;
    // Stays false if this list turns out damaged, which makes the face list refuse to build a mesh
    // from it.
    haveVertexList = false;
    uint16_t count = 0;
    if (!TakeU16(count, end)) return Outcome::Damaged;
    // The whole list is checked before the resize: 100 vertices need 1200 bytes. The reads below
    // can then fail only at the end of the file, which is tested once after the loop.
    if (position + long(count) * 12 > end) return Outcome::Damaged;
    vertices.resize(count);
    float scale = scaling ? scaleFactor : 1.0f;
    for (Vector3& v : vertices) {
        float x = 0, y = 0, z = 0;
        TakeFloat(x, end);
        TakeFloat(y, end);
        TakeFloat(z, end);
        // The file's y and z change places: (1, 2, 3) with scale 2 becomes (2, 6, 4).
        v = Vector3(x, z, y) * scale;
    }
    if (endOfFile) return Outcome::Damaged;
    // Sized to the vertices, so a mesh without texture coordinates still has a zero pair for each
    // vertex.
    texU.assign(count, 0.0f);
    texV.assign(count, 0.0f);
    haveVertexList = true;
    return Outcome::SubChunks;
}

Reader3ds::Outcome Reader3ds::ReadTextureCoordinates(long end) {
    uint16_t count = 0;
    if (!TakeU16(count, end)) return Outcome::Damaged;
    if (position + long(count) * 8 > end) return Outcome::Damaged;
    if (!haveVertexList || count > texU.size())
        Trace(0, "3ds: %d texture coordinates for %d vertices of \"%s\" in %s; the extra ones are ignored", count,
              static_cast<int>(texU.size()), currentName.c_str(), fileLabel.c_str());
    // Surplus pairs are read and thrown away, so that position ends up at the sub-chunks behind
    // the list.
    for (int i = 0; i < count; ++i) {
        float u = 0, v = 0;
        TakeFloat(u, end);
        TakeFloat(v, end);
        if (haveVertexList && i < static_cast<int>(texU.size())) {
            texU[i] = u;
            texV[i] = v;
        }
    }
    return endOfFile ? Outcome::Damaged : Outcome::SubChunks;
}

Reader3ds::Outcome Reader3ds::ReadFaceList(long end) {
    uint16_t count = 0;
    if (!TakeU16(count, end)) return Outcome::Damaged;
    if (position + long(count) * 8 > end) return Outcome::Damaged;
    std::vector<int> indices;
    indices.reserve(size_t(count) * 3);
    int dropped = 0;
    const int vertexCount = static_cast<int>(vertices.size());
    for (int f = 0; f < count; ++f) {
        uint16_t a = 0, b = 0, c = 0, flags = 0;
        TakeU16(a, end);
        TakeU16(b, end);
        TakeU16(c, end);
        TakeU16(flags, end);
        // With 8 vertices the valid indices are 0 to 7. One bad corner drops the whole face, since
        // the mesh would otherwise index past its vertices.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount) {
            ++dropped;
            continue;
        }
        indices.insert(indices.end(), {a, b, c});
    }
    if (endOfFile) return Outcome::Damaged;
    if (!haveVertexList) {
        Trace(0, "3ds: face list without a vertex list for \"%s\" in %s; skipped", currentName.c_str(), fileLabel.c_str());
        // Done skips the children too; a face material among them would otherwise land on the
        // previous mesh.
        return Outcome::Done;
    }
    if (dropped > 0)
        Trace(0, "3ds: %d faces of \"%s\" in %s name missing vertices; dropped", dropped, currentName.c_str(),
              fileLabel.c_str());

    // The face material arrives later, as a child of this chunk, when texU and texV are already
    // cleared, so it works from these copies. V changes sign: 0.25 is kept as -0.25.
    keptU = texU;
    keptV.resize(texV.size());
    for (size_t i = 0; i < texV.size(); ++i) keptV[i] = -texV[i];
    auto* mesh = new MeshObject(vertexCount, static_cast<int>(indices.size() / 3), vertices.data(), indices.data(),
                                computeNormals, faceNormalsOnly);
    mesh->SetName(currentName.c_str());
    // The group now owns the mesh; currentMesh only borrows it for the child chunks.
    group->Add(mesh);
    currentMesh = mesh;
    // Emptied so that another face list needs a vertex list of its own.
    vertices.clear();
    texU.clear();
    texV.clear();
    haveVertexList = false;
    return Outcome::SubChunks;
}

Reader3ds::Outcome Reader3ds::ReadFaceMaterial(long end) {
    std::string name = TakeString(end);
    if (texturesWanted && currentMesh) {
        // The loop does not stop at a match, so the last of several materials with the same name
        // sets layer 0.
        for (const Material& material : materials) {
            if (!material.name || *material.name != name) continue;
            int count = std::min(currentMesh->VertexCount(), static_cast<int>(keptU.size()));
            auto* layer = new TextureLayer(material.texturePath ? material.texturePath->c_str() : nullptr,
                                           keptU.data(), keptV.data(), count);
            if (count < currentMesh->VertexCount()) layer->SetCoordinates(nullptr, nullptr, currentMesh->VertexCount());
            currentMesh->SetLayer(0, layer);
            currentMesh->SetColour(0xFFFFFFFF);
        }
    }
    uint16_t faces = 0;
    if (!TakeU16(faces, end)) return Outcome::Done;
    if (position + long(faces) * 2 > end) return Outcome::Damaged;
    // The face numbers are not used: the material covers the whole mesh, and a later matching one
    // sets the same layer again.
    SkipTo(position + long(faces) * 2);
    return Outcome::SubChunks;
}

Reader3ds::Outcome Reader3ds::ReadLight(long end) {
    lightMode = true;
    // Set again only when the light gets a slot, so the colour of a damaged or surplus light goes
    // nowhere.
    lightStored = false;
    float x, y, z;
    if (!TakeFloat(x, end) || !TakeFloat(y, end) || !TakeFloat(z, end)) return Outcome::Damaged;
    if (lightCount >= kMaxLights) {
        if (!lightLimitTraced) Trace(0, "3ds: more than %d lights in %s; the rest are ignored", kMaxLights, fileLabel.c_str());
        lightLimitTraced = true;
        return Outcome::SubChunks;
    }
    float scale = scaling ? scaleFactor : 1.0f;
    PointLight& light = lights[lightCount];
    light = PointLight(Vector3(x, z, y) * scale);
    // The range grows with the scene, so a scaled light still reaches the same surfaces.
    light.SetRange(RangeFromName(currentName) * scale);
    light.SetName(currentName.c_str());
    ++lightCount;
    lightStored = true;
    return Outcome::SubChunks;
}

Reader3ds::Outcome Reader3ds::ReadCamera(long end) {
    Trace(0, "Camera:");
    float p[3], t[3];
    for (float& v : p)
        if (!TakeFloat(v, end)) return Outcome::Damaged;
    for (float& v : t)
        if (!TakeFloat(v, end)) return Outcome::Damaged;
    Vector3 eye(p[0], p[2], p[1]), target(t[0], t[2], t[1]);
    Trace(0, "   pos : %f %f %f", eye.x, eye.y, eye.z);
    Trace(0, "   target : %f %f %f", target.x, target.y, target.z);
    camera.SetPosition(eye);
    camera.LookAt(target);
    fileCamera = true;
    // Eight more bytes precede the sub-chunks; the minimum keeps the jump inside a shorter chunk.
    SkipTo(std::min(end, position + 8));
    return Outcome::SubChunks;
}

Reader3ds::Outcome Reader3ds::ReadNodeHeader(long end) {
    std::string name = TakeString(end);
    // Finds the mesh that the tracks after this header will drive, by name and first match. Only
    // members already in the group can be found, so the meshes must come before the keyframer.
    for (const ObjectGroup* node = group; node; node = node->Next()) {
        SceneObject* member = node->Member();
        if (member && member->Name() && name == member->Name()) {
            currentTarget = dynamic_cast<MeshObject*>(member);
            break;
        }
    }
    if (position + 6 > end) return Outcome::Damaged;
    SkipTo(position + 6);
    return Outcome::SubChunks;
}

Reader3ds::Outcome Reader3ds::ReadTrack(uint16_t id, long end) {
    // The track head takes 14 bytes: 10 skipped, 2 for the key count and 2 skipped.
    if (position + 14 > end) return Outcome::Damaged;
    SkipTo(position + 10);
    uint16_t keys = 0;
    TakeU16(keys, end);
    SkipTo(position + 2);
    // A key is 2 bytes of frame, 4 skipped and 4 per float: 18 bytes with three floats, 22 with
    // the four of a rotation.
    const long keySize = id == kRotationTrackChunk ? 22 : 18;
    if (position + long(keys) * keySize > end) return Outcome::Damaged;

    AnimationTrack* track = nullptr;
    // A single key describes no motion, so no track is made, but the loop below still reads past
    // it to reach the sub-chunks.
    if (keys > 1) {
        if (id == kPositionTrackChunk) {
            track = new PositionTrack();
            Trace(0, "Create Pos track: %d keys", keys);
        } else if (id == kRotationTrackChunk) {
            track = new RotationTrack();
            Trace(0, "Create Rotation track: %d keys", keys);
        } else {
            track = new ScaleTrack();
            Trace(0, "Create Scale track: %d keys", keys);
        }
        track->SetTarget(currentTarget);
        track->SetKeyCount(keys);
    }
    for (int i = 0; i < keys; ++i) {
        uint16_t frame = 0;
        TakeU16(frame, end);
        SkipTo(position + 4);
        float v[4] = {};
        for (int k = 0; k < (id == kRotationTrackChunk ? 4 : 3); ++k) TakeFloat(v[k], end);
        if (!track) continue;
        track->SetKeyFrame(i, frame);
        // Positions and scales swap y and z as vertices do. A rotation keeps its first value, and
        // the other three change from (1, 2, 3) to (1, 3, -2).
        if (id == kPositionTrackChunk)
            static_cast<PositionTrack*>(track)->SetKey(i, {v[0], v[2], v[1]});
        else if (id == kScaleTrackChunk)
            static_cast<ScaleTrack*>(track)->SetKey(i, {v[0], v[2], v[1]});
        else
            static_cast<RotationTrack*>(track)->SetKey(i, v[0], v[1], v[3], -v[2]);
    }
    // A track cut off by the end of the file has unread keys and is deleted instead of being
    // listed.
    if (endOfFile) {
        delete track;
        return Outcome::Damaged;
    }
    if (track) {
        // The list takes over the track. With collection off, Read stops only at a top-level
        // keyframer, so a track chunk elsewhere can still get here and must be freed.
        if (collectTracks && trackList)
            trackList->Append(track);
        else
            delete track;
    }
    return Outcome::SubChunks;
}
