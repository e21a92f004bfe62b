// sceneinfo FILE... [--json]: loads each 3D Studio or BSP file through the
// game's own readers and then through the scene loader, headless (on the
// recording device), and prints what came out: meshes, vertices, faces,
// materials and textures, lights with their ranges, the camera, tracks,
// lightmap entries, the load time and every damage line the loaders wrote.
// Exit status: 0 when every file loaded, 1 when some file was rejected, 2 on
// bad usage.
//
// The loaders write their trace into the working directory, so the program
// works in a private temporary folder and reads the trace back from there;
// the files are opened by absolute path.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/TraceLog.h"
#include "platform/RecordingDevice.h"
#include "render/VorelDXRenderer.h"
#include "render/VorelScene.h"
#include "scene/BspReader.h"
#include "scene/Camera.h"
#include "scene/LightmapFile.h"
#include "scene/MeshObject.h"
#include "scene/ObjectGroup.h"
#include "scene/Reader3ds.h"
#include "scene/TextureLayer.h"
#include "scene/TrackList.h"
#include "scene/AnimationTrack.h"

namespace fs = std::filesystem;

namespace {

// Holds copies, not pointers, so a light's figures outlive the reader or scene they were taken
// from, which are gone when Inspect returns.
struct LightInfo {
    std::string name;
    float x, y, z, range;
};

// Filled by two passes in Inspect. The mesh, vertex and face counts come from the format's reader;
// loaded, sceneObjects and loadMilliseconds come from the scene loader. For a BSP file the
// materials, textures, camera, tracks and lightmap entries keep the defaults given here.
struct FileInfo {
    std::string path;
    std::string kind;  // "3ds" or "bsp"
    bool loaded = false;
    int meshes = 0;
    long vertices = 0;
    long faces = 0;
    int materials = 0;
    std::vector<std::string> textures;
    std::vector<LightInfo> lights;
    bool camera = false;
    float cameraPosition[3] = {0, 0, 0};
    int tracks = 0;
    int lightmapEntries = -1;  // -1: no lightmap file
    int sceneObjects = 0;
    long loadMilliseconds = 0;
    std::vector<std::string> damage;
};

// Compares the last three characters in upper case, so "a.bsp" and "A.Bsp" both match. The length
// test comes first because substr needs a start within the string.
bool EndsWithBsp(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 3);
    // The cast keeps bytes above 127 from reaching toupper as negative numbers, for which it is
    // undefined.
    for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
    return tail == "BSP";
}

// The name is relative, so this works only while the temporary folder that main enters is the
// current one. If the file cannot be opened the result is an empty string, and no damage lines
// follow from it.
std::string ReadTrace() {
    std::ifstream in("trace.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines the loaders write when a file is damaged or cut.
std::vector<std::string> DamageLines(const std::string& trace) {
    // A line counts only when it starts with one of these; rfind with position 0 tests the start
    // and does not search further along the line.
    static const char* const kPrefixes[] = {"3ds:", "BSP:", "Lightmap file:", "===ERROR==="};
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        for (const char* prefix : kPrefixes)
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
                break;
            }
    return lines;
}

// Walks the list through Next() and adds to the totals in info. A null group adds nothing, and
// members that are not a MeshObject are passed over.
void CountMeshes(const ObjectGroup* group, FileInfo& info) {
    for (const ObjectGroup* node = group; node; node = node->Next()) {
        auto* mesh = dynamic_cast<const MeshObject*>(node->Member());
        if (!mesh) continue;
        ++info.meshes;
        info.vertices += mesh->VertexCount();
        info.faces += mesh->FaceCount();
    }
}

std::string LightmapName(const std::string& path) {
    return VorelScene::MakeLightmapFileName(path.c_str());
}

// Reads the file twice: first with the reader for its kind, to count what the file holds, then
// with VorelScene, whose result alone decides loaded. A file can therefore show mesh counts and
// still be reported as rejected.
FileInfo Inspect(const std::string& path) {
    FileInfo info;
    info.path = path;
    info.kind = EndsWithBsp(path) ? "bsp" : "3ds";
    InitTrace();
    SetTraceLevel(10);
    if (info.kind == "bsp") {
        // The group outlives the temporary reader and is freed at the end of this block, before
        // the scene loader starts.
        std::unique_ptr<ObjectGroup> group(BspReader().Read(path.c_str()));
        CountMeshes(group.get(), info);
    } else {
        Reader3ds reader;
        reader.SetScaling(true, 1.0f);
        reader.SetCollectTracks(true);
        std::unique_ptr<ObjectGroup> group(reader.Read(path.c_str(), true));
        CountMeshes(group.get(), info);
        info.materials = reader.GetMaterialCount();
        // Materials without a texture are counted but add no name, and a texture shared by two
        // materials is listed twice. Five materials of which two name a texture print as
        // "materials 5, textures 2".
        for (int i = 0; i < info.materials; ++i) {
            std::string texture = reader.GetMaterialTexture(i);
            if (!texture.empty()) info.textures.push_back(texture);
        }
        for (int i = 0; i < reader.GetLightCount(); ++i) {
            const PointLight& light = reader.GetLights()[i];
            // A light may have no name; a std::string must not be built from a null pointer, so it
            // becomes an empty one.
            info.lights.push_back({light.Name() ? light.Name() : "", light.Position().x, light.Position().y,
                                   light.Position().z, light.Range()});
        }
        info.camera = reader.HasFileCamera();
        if (info.camera) {
            const Vector3& p = reader.GetCamera().Position();
            info.cameraPosition[0] = p.x;
            info.cameraPosition[1] = p.y;
            info.cameraPosition[2] = p.z;
        }
        // The list is freed by the unique_ptr, its tracks by the loop below. After that loop the
        // list holds dead pointers, so nothing may read its elements before the block ends.
        std::unique_ptr<TrackList> tracks(reader.TakeTrackList());
        if (tracks) {
            info.tracks = tracks->Count();
            for (AnimationTrack* track : *tracks) delete track;
        }
        LightmapFile lightmaps;
        // When Open fails the count stays at -1, which the printers tell apart from a lightmap
        // file with 0 entries.
        if (lightmaps.Open(LightmapName(path).c_str())) info.lightmapEntries = lightmaps.EntryCount();
    }

    // The scene loader, as a level loads its scene.
    Camera camera;
    // Declared after the camera, so it is destroyed first and never outlives the camera whose
    // address it is given.
    VorelScene scene;
    scene.SetCamera(&camera);
    const auto start = std::chrono::steady_clock::now();
    info.loaded = scene.Load(path.c_str(), 1.0f);
    // Only the scene loader is timed, not the reader pass above. The cast drops fractions: 12.9 ms
    // is reported as 12.
    info.loadMilliseconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    info.sceneObjects = scene.ObjectCount();
    // The BSP branch above collects no lights, so they are taken from the loaded scene. Doing this
    // for a 3ds file too would add to the lights its reader has already given.
    if (info.kind == "bsp" && info.loaded) {
        for (int i = 0; i < scene.GetLights()->Count(); ++i) {
            const PointLight* light = scene.GetLights()->Light(i);
            if (light)
                info.lights.push_back({light->Name() ? light->Name() : "", light->Position().x, light->Position().y,
                                       light->Position().z, light->Range()});
        }
    }
    // Both passes read the file; each damage line is shown once.
    std::vector<std::string> lines = DamageLines(ReadTrace());
    // Keeps the order of first appearance: lines A, B, A, B become A, B. Equal lines from a single
    // pass merge as well, so the count is of distinct lines.
    for (const std::string& line : lines) {
        bool seen = false;
        for (const std::string& kept : info.damage) seen = seen || kept == line;
        if (!seen) info.damage.push_back(line);
    }
    return info;
}

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            // Six characters and the closing zero need 7 bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

void PrintText(const FileInfo& f) {
    std::printf("%s (%s): %s\n", f.path.c_str(), f.kind.c_str(), f.loaded ? "loaded" : "REJECTED");
    std::printf("  meshes %d, vertices %ld, faces %ld\n", f.meshes, f.vertices, f.faces);
    if (f.kind == "3ds") {
        std::printf("  materials %d, textures %zu\n", f.materials, f.textures.size());
        for (const std::string& t : f.textures) std::printf("    texture %s\n", t.c_str());
    }
    std::printf("  lights %zu\n", f.lights.size());
    for (const LightInfo& l : f.lights)
        std::printf("    light \"%s\" at (%g, %g, %g), range %g\n", l.name.c_str(), l.x, l.y, l.z, l.range);
    if (f.camera)
        std::printf("  camera at (%g, %g, %g)\n", f.cameraPosition[0], f.cameraPosition[1], f.cameraPosition[2]);
    else
        std::printf("  camera none\n");
    std::printf("  tracks %d\n", f.tracks);
    // A BSP file keeps -1 and is not "3ds", so neither line is printed for it.
    if (f.lightmapEntries >= 0)
        std::printf("  lightmap entries %d\n", f.lightmapEntries);
    else if (f.kind == "3ds")
        std::printf("  lightmap entries none (no readable .lmp)\n");
    std::printf("  scene objects %d, load %ld ms\n", f.sceneObjects, f.loadMilliseconds);
    std::printf("  damage lines %zu\n", f.damage.size());
    for (const std::string& line : f.damage) std::printf("    %s\n", line.c_str());
}

// Prints one array with an object for each file. Separators go before every element but the first,
// so no comma trails. Text from outside passes through Json(); kind is one of two fixed words and
// needs no escaping.
void PrintJson(const std::vector<FileInfo>& files) {
    std::printf("[");
    for (size_t i = 0; i < files.size(); ++i) {
        const FileInfo& f = files[i];
        std::printf("%s\n  {\"file\": %s, \"kind\": \"%s\", \"loaded\": %s, \"meshes\": %d, \"vertices\": %ld, "
                    "\"faces\": %ld, \"materials\": %d, \"textures\": [",
                    i ? "," : "", Json(f.path).c_str(), f.kind.c_str(), f.loaded ? "true" : "false", f.meshes,
                    f.vertices, f.faces, f.materials);
        for (size_t t = 0; t < f.textures.size(); ++t) std::printf("%s%s", t ? ", " : "", Json(f.textures[t]).c_str());
        std::printf("], \"lights\": [");
        for (size_t l = 0; l < f.lights.size(); ++l)
            std::printf("%s{\"name\": %s, \"position\": [%g, %g, %g], \"range\": %g}", l ? ", " : "",
                        Json(f.lights[l].name).c_str(), f.lights[l].x, f.lights[l].y, f.lights[l].z,
                        f.lights[l].range);
        std::printf("], \"camera\": ");
        if (f.camera)
            std::printf("[%g, %g, %g]", f.cameraPosition[0], f.cameraPosition[1], f.cameraPosition[2]);
        else
            std::printf("null");
        std::printf(", \"tracks\": %d, \"lightmapEntries\": ", f.tracks);
        // An absent lightmap file is written as null, like an absent camera, so the internal -1
        // does not reach the output.
        if (f.lightmapEntries >= 0)
            std::printf("%d", f.lightmapEntries);
        else
            std::printf("null");
        std::printf(", \"sceneObjects\": %d, \"loadMilliseconds\": %ld, \"damage\": [", f.sceneObjects,
                    f.loadMilliseconds);
        for (size_t d = 0; d < f.damage.size(); ++d) std::printf("%s%s", d ? ", " : "", Json(f.damage[d]).c_str());
        std::printf("]}");
    }
    std::printf("\n]\n");
}

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--json")
            json = true;
        else if (arg == "-h" || arg == "--help") {
            std::printf("usage: sceneinfo [--json] FILE...\n");
            return 0;
        } else
            paths.push_back(fs::absolute(arg).string());
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: sceneinfo [--json] FILE...\n");
        return 2;
    }

    // A writable array, because mkdtemp puts the name it made in place of the X's.
    char pattern[] = "/tmp/sceneinfo-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("sceneinfo: temporary folder");
        return 2;
    }
    const fs::path work = pattern;
    const fs::path previous = fs::current_path();
    // Comes before the renderer starts and any file is read, so that trace files land here.
    fs::current_path(work);

    auto* system = new platform::RecordingSystem();
    // Must be in place before Initialise, so that the renderer starts on the recording device.
    platform::UseRecordingSystem(system);
    int status = 0;
    // A failure here does not return at once: status 2 skips the files and the JSON but still
    // reaches the cleanup at the end.
    if (!GetDXRenderer()->Initialise(nullptr, 640, 480, false, false)) {
        std::fprintf(stderr, "sceneinfo: the recording device did not start\n");
        status = 2;
    }
    std::vector<FileInfo> files;
    if (status == 0)
        for (const std::string& path : paths) {
            files.push_back(Inspect(path));
            // Status is never set back to 0, so one rejected file among good ones gives 1. Text is
            // printed file by file as each is done, while JSON waits for the whole list.
            if (!files.back().loaded) status = 1;
            if (!json) PrintText(files.back());
        }
    if (json && status != 2) PrintJson(files);

    std::error_code ignored;
    // Steps out of the temporary folder before deleting it. The error_code forms do not throw on a
    // file system error, so a failed cleanup leaves the exit status as it was.
    fs::current_path(previous, ignored);
    fs::remove_all(work, ignored);
    return status;
}
