// Reader3ds: reads a 3D Studio (.3ds) file into an ObjectGroup of meshes with
// their main texture layer, the file's point lights and camera, and (when
// asked) the keyframe tracks of its animation.
//
// Contract:
// - Read(fileName, texturesWanted) returns a new group the caller owns, or
//   null when the file cannot be opened or holds no mesh. Coordinates are
//   converted from the file's Z-up system by swapping y and z; with scaling
//   on, vertex and light positions and light ranges are multiplied by the
//   factor (key values never are).
// - Without track collection reading stops at the keyframer chunk; with it,
//   chunks after the keyframer are read as well.
// - Damaged files never read out of bounds: a chunk reaching past its parent
//   or the end of the file is cut there, a chunk whose own data does not fit
//   is skipped, a face naming a missing vertex is dropped; each case writes a
//   "3ds:" line to the trace. What was read until then is returned.
// - Lights and materials beyond 100 are ignored (one trace line each).
// - A light's range comes from its name: with d = the first character's digit
//   value, the fourth character's digit value, extended by the fifth, sixth
//   and seventh characters while they are digits and d exceeds 1, 2, 3
//   ("3L_250" gives 250, "1L_7x" gives 7); names shorter than four
//   characters give range 0.
// - GetTrackList() stays owned by the reader (with its tracks) until
//   TakeTrackList() hands both to the caller; the next Read or the
//   destructor deletes an untaken list and its tracks.
// - The camera keeps what the caller copied in unless the file holds one.
#pragma once

#include "scene/Camera.h"
#include "scene/PointLight.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FileStream;
class MeshObject;
class ObjectGroup;
class TrackList;

class Reader3ds {
public:
    static constexpr int kMaxLights = 100;
    static constexpr int kMaxMaterials = 100;

    Reader3ds();
    ~Reader3ds();
    Reader3ds(const Reader3ds&) = delete;
    Reader3ds& operator=(const Reader3ds&) = delete;

    void SetScaling(bool on, float factor) {
        scaling = on;
        scaleFactor = factor;
    }
    void SetComputeNormals(bool on) { computeNormals = on; }
    // Without computed normals, the meshes still get their face normals.
    void SetFaceNormalsOnly(bool on) { faceNormalsOnly = on; }
    void SetCollectTracks(bool on) { collectTracks = on; }

    ObjectGroup* Read(const char* fileName, bool texturesWanted);

    // The lights read, GetLightCount() of them.
    const PointLight* GetLights() const { return lights; }
    int GetLightCount() const { return lightCount; }
    Camera& GetCamera() { return camera; }
    TrackList* GetTrackList() const { return trackList; }
    // The materials read (at most kMaxMaterials), and the texture path each
    // names, the file's folder in front ("" when none).
    int GetMaterialCount() const { return static_cast<int>(materials.size()); }
    std::string GetMaterialTexture(int i) const {
        return i >= 0 && i < GetMaterialCount() && materials[i].texturePath ? *materials[i].texturePath : "";
    }
    // Whether the last Read met a camera chunk.
    bool HasFileCamera() const { return fileCamera; }
    TrackList* TakeTrackList();

private:
    struct Material {
        std::optional<std::string> name;
        std::optional<std::string> texturePath;
    };
    enum class Outcome { SubChunks, Done, Damaged };

    void HandleChunk(uint16_t id, long start, long end, int depth);
    Outcome HandleOwnData(uint16_t id, long end);
    void ReadSubChunks(long end, int depth);
    bool ReadHeader(long limit, uint16_t& id, long& start, long& end);
    void Damaged(const char* what, uint16_t id, long offset);
    void DeleteTrackList();

    Outcome ReadVertexList(long end);
    Outcome ReadFaceList(long end);
    Outcome ReadFaceMaterial(long end);
    Outcome ReadTextureCoordinates(long end);
    Outcome ReadLight(long end);
    Outcome ReadCamera(long end);
    Outcome ReadNodeHeader(long end);
    Outcome ReadTrack(uint16_t id, long end);
    void SetLightColour(uint8_t r, uint8_t g, uint8_t b);

    // Buffered input bounded by `end`; false (and nothing read) when the
    // bytes are not there.
    bool Take(void* out, long count, long end);
    bool TakeU16(uint16_t& value, long end);
    bool TakeU32(uint32_t& value, long end);
    bool TakeFloat(float& value, long end);
    // A zero-terminated string within the data (the rest of it when no zero).
    std::string TakeString(long end);
    void SkipTo(long end);
    long Position() const { return position; }

    bool scaling = false;
    float scaleFactor = 0.1f;
    bool computeNormals = true;
    bool faceNormalsOnly = false;
    bool collectTracks = false;
    bool texturesWanted = false;

    TrackList* trackList = nullptr;
    PointLight lights[kMaxLights];
    int lightCount = 0;
    bool lightStored = false;  // the last light chunk produced a light
    Camera camera;
    bool fileCamera = false;
    std::vector<Material> materials;
    bool materialStored = false;  // the last material name was taken
    bool materialLimitTraced = false;
    bool lightLimitTraced = false;
    std::string directory;
    std::string fileLabel;
    ObjectGroup* group = nullptr;
    std::string currentName;
    MeshObject* currentMesh = nullptr;
    MeshObject* currentTarget = nullptr;
    bool lightMode = false;
    bool pendingDiffuse = false;
    bool pendingSpecular = false;
    bool haveVertexList = false;
    std::vector<Vector3> vertices;
    std::vector<float> texU, texV;    // the object's texture-coordinate buffer
    std::vector<float> keptU, keptV;  // per vertex of the last mesh built

    FileStream* stream = nullptr;
    std::vector<uint8_t> buffer;
    long bufferStart = 0;  // file offset of buffer[0]
    long bufferFill = 0;
    long position = 0;
    long fileSize = 0;
    bool endOfFile = false;
};
