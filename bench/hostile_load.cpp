// Hostile-load benchmark: the hand-made files that once made the loaders
// slow or greedy, written by the format writers at several sizes and loaded
// as a level loads its scene (the scene loader on the recording device).
// Each load runs in a child process of its own, so its peak memory is its
// own (a model case loads the file as a game model instead). It asserts nothing and prints "name value" lines per file:
// <case>_<n>_file_kb, <case>_<n>_load_ms, <case>_<n>_peak_mb, and
// <case>_<n>_timeout 1 when the load did not end within the time limit.
//
//   build/bin/bench_hostile_load [--timeout SECONDS] [--largest-only]
//   build/bin/bench_hostile_load --profile <case>_<n>
//
// --profile loads that one file in this process, without a child or a time
// limit, for heaptrack, massif or perf to watch; it prints nothing.
//
// Cases, n being the size parameter:
// - 3ds_objects: n one-triangle objects (40 000: a 2.9 MB file).
// - bsp_faces: n one-triangle faces (20 000: 2 MB).
// - 3ds_coincident: one object of n vertices all at one point (65 535).
// - bsp_coincident: one face of n mesh vertices that all name vertex 0.
// - 3ds_jittered: one object of n faces whose normals differ slightly.
// - bsp_reused_range: 2 000 faces that all reuse one range of n mesh
//   vertices (1 200: the 227 kB file that made 2.4 million vertices).
// - model_coincident: the coincident object loaded as a game model, whose
//   meshes cast shadows and so build their edge tables.
// - model_fan: one object of n vertices, n − 2 faces round vertex 0 (a
//   disc), loaded as a game model: every edge table search meets the centre.
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/GameModel.h"
#include "platform/RecordingDevice.h"
#include "render/VorelDXRenderer.h"
#include "render/VorelScene.h"
#include "scene/Camera.h"
#include "tools/formats/BspWriter.h"
#include "tools/formats/ThreeDSWriter.h"

namespace fs = std::filesystem;

namespace {

using Vec3 = ThreeDSWriter::Vec3;

void Save3ds(const std::string& path, const std::vector<ThreeDSWriter::Mesh>& meshes) {
    ThreeDSWriter writer;
    for (const auto& mesh : meshes) writer.AddMesh(mesh);
    writer.Save(path);
}

void ManyObjects(const std::string& path, int n) {
    std::vector<ThreeDSWriter::Mesh> meshes(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float x = float(i % 200), y = float(i / 200);
        meshes[i].name = "t" + std::to_string(i);
        meshes[i].vertices = {{x, y, 0}, {x + 0.5f, y, 0}, {x, y + 0.5f, 0}};
        meshes[i].faces = {{0, 1, 2, 1}};
    }
    Save3ds(path, meshes);
}

void CoincidentVertices(const std::string& path, int n) {
    ThreeDSWriter::Mesh mesh;
    mesh.name = "point";
    mesh.vertices.assign(static_cast<size_t>(n), Vec3{1, 2, 3});
    for (int f = 0; f + 2 < n; f += 3)
        mesh.faces.push_back({uint16_t(f), uint16_t(f + 1), uint16_t(f + 2), 1});
    Save3ds(path, {mesh});
}

void Fan(const std::string& path, int n) {
    ThreeDSWriter::Mesh mesh;
    mesh.name = "disc";
    mesh.vertices.push_back({0, 0, 0});
    for (int i = 1; i < n; ++i) {
        const float angle = 6.2831853f * float(i) / float(n - 1);
        mesh.vertices.push_back({10 * std::cos(angle), 10 * std::sin(angle), 0});
    }
    for (int i = 1; i + 1 < n; ++i) mesh.faces.push_back({0, uint16_t(i), uint16_t(i + 1), 1});
    Save3ds(path, {mesh});
}

void JitteredNormals(const std::string& path, int n) {
    // Faces on a gently curved sheet: every face normal differs a little.
    ThreeDSWriter::Mesh mesh;
    mesh.name = "sheet";
    const int side = int(std::sqrt(double(n) / 2.0)) + 1;
    for (int y = 0; y <= side && mesh.vertices.size() < 65000; ++y)
        for (int x = 0; x <= side; ++x) {
            const float h = 0.001f * float((x * 7919 + y * 104729) % 1000);
            mesh.vertices.push_back({float(x), float(y), h});
        }
    const int row = side + 1;
    for (int y = 0; y < side && int(mesh.faces.size()) < n; ++y)
        for (int x = 0; x < side && int(mesh.faces.size()) < n; ++x) {
            const int a = y * row + x;
            if (a + row + 1 >= int(mesh.vertices.size())) break;
            mesh.faces.push_back({uint16_t(a), uint16_t(a + 1), uint16_t(a + row), 1});
            mesh.faces.push_back({uint16_t(a + 1), uint16_t(a + row + 1), uint16_t(a + row), 1});
        }
    Save3ds(path, {mesh});
}

void BspFaces(const std::string& path, int n) {
    BspWriter bsp;
    for (int i = 0; i < n; ++i) {
        const float x = float(i % 200) * 10, y = float(i / 200) * 10;
        bsp.AddTriangles({x, y, 0, x + 5, y, 0, x, y + 5, 0}, {0, 1, 2});
    }
    bsp.Save(path);
}

void BspCoincident(const std::string& path, int n) {
    BspWriter bsp;
    bsp.AddVertex(1, 2, 3);
    for (int i = 0; i < n; ++i) bsp.AddMeshVertex(0);
    bsp.AddFace(1, 0, 1, 0, n);
    bsp.Save(path);
}

void BspReusedRange(const std::string& path, int n) {
    BspWriter bsp;
    for (int i = 0; i < 3; ++i) bsp.AddVertex(float(i == 1) * 10, float(i == 2) * 10, 0);
    for (int i = 0; i < n; ++i) bsp.AddMeshVertex(i % 3);
    for (int f = 0; f < 2000; ++f) bsp.AddFace(1, 0, 3, 0, n);
    bsp.Save(path);
}

struct Case {
    const char* name;
    const char* extension;
    std::function<void(const std::string&, int)> write;
    std::vector<int> sizes;
    bool asModel = false;  // loaded as a game model (shadow-casting meshes) instead of a scene
};

// Loads the file in this process; used by the child.
int Load(const std::string& path, bool asModel) {
    auto* system = new platform::RecordingSystem();
    platform::UseRecordingSystem(system);
    if (!GetDXRenderer()->Initialise(nullptr, 320, 240, false, false)) return 2;
    if (asModel) {
        GameModel model(path.c_str(), nullptr);
        model.Update(0.1f);
        return 0;
    }
    Camera camera;
    VorelScene scene;
    scene.SetCamera(&camera);
    return scene.Load(path.c_str(), 1.0f) ? 0 : 1;
}

void Measure(const std::string& label, const std::string& path, bool asModel, int timeoutSeconds) {
    std::printf("%s_file_kb %.1f\n", label.c_str(), double(fs::file_size(path)) / 1024.0);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        alarm(static_cast<unsigned>(timeoutSeconds));
        _exit(Load(path, asModel));
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        std::printf("%s_timeout 1\n", label.c_str());
    } else {
        std::printf("%s_load_ms %.0f\n", label.c_str(), ms);
        std::printf("%s_loaded %d\n", label.c_str(), WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0);
    }
    std::printf("%s_peak_mb %.1f\n", label.c_str(), double(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int timeoutSeconds = 120;
    bool largestOnly = false;
    std::string profile;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc)
            timeoutSeconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--profile") && i + 1 < argc)
            profile = argv[++i];
        else if (!std::strcmp(argv[i], "--largest-only"))
            largestOnly = true;
    }
    const std::vector<Case> cases = {
        {"3ds_objects", ".3ds", ManyObjects, {2500, 10000, 40000}},
        {"bsp_faces", ".bsp", BspFaces, {1250, 5000, 20000}},
        {"3ds_coincident", ".3ds", CoincidentVertices, {4096, 16384, 65535}},
        {"bsp_coincident", ".bsp", BspCoincident, {1500, 6000, 24000}},
        {"3ds_jittered", ".3ds", JitteredNormals, {4050, 16200, 64800}},
        {"bsp_reused_range", ".bsp", BspReusedRange, {75, 300, 1200}},
        {"model_coincident", ".3ds", CoincidentVertices, {4096, 16384, 65535}, true},
        {"model_fan", ".3ds", Fan, {4096, 16384, 65535}, true},
    };
    char pattern[] = "/tmp/hm-hostile-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const fs::path work = pattern;
    // The scene writes its trace into the working folder.
    fs::current_path(work);
    for (const Case& c : cases) {
        for (size_t s = largestOnly ? c.sizes.size() - 1 : 0; s < c.sizes.size(); ++s) {
            const int n = c.sizes[s];
            const std::string label = std::string(c.name) + "_" + std::to_string(n);
            if (!profile.empty() && profile != label) continue;
            const std::string path = (work / (label + c.extension)).string();
            c.write(path, n);
            if (!profile.empty())
                Load(path, c.asModel);
            else
                Measure(label, path, c.asModel, timeoutSeconds);
            fs::remove(path);
        }
    }
    std::error_code ignored;
    fs::current_path("/", ignored);
    fs::remove_all(work, ignored);
    return 0;
}
