/*
 * Gives the fuzz targets a temporary working folder, input files and a fixed two-box scene.
 * EnterWorkFolder comes before the writers, whose plain names resolve against the working
 * directory. The folder's path is kept in one global, which also marks the step as done and tells
 * the exit handler what to remove.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string workFolder;

void RemoveWorkFolder() {
    std::error_code ignored;
    // Leaves the folder before deleting it; the error_code overloads report a failure without
    // throwing inside the exit handler.
    std::filesystem::current_path("/", ignored);
    if (!workFolder.empty()) std::filesystem::remove_all(workFolder, ignored);
}

}  // namespace

void EnterWorkFolder() {
    if (!workFolder.empty()) return;
    // Each input is written to a file: in memory when the system has a
    // memory file system, which makes the file targets several times faster.
    std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm/hm-fuzz-XXXXXX" : "/tmp/hm-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    workFolder = pattern;
    std::filesystem::current_path(workFolder);
    std::atexit(RemoveWorkFolder);
}

bool WriteInput(const std::string& name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose comes first, so the file is closed even after a short write, and a failed flush of
    // buffered bytes makes the result false.
    return std::fclose(file) == 0 && written;
}

ThreeDSWriter::Mesh BoxMesh(const std::string& name, ThreeDSWriter::Vec3 lo, ThreeDSWriter::Vec3 hi) {
    ThreeDSWriter::Mesh mesh;
    mesh.name = name;
    // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z: corner 5 (binary 101) is hi.x, lo.y,
    // hi.z.
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    // Two triangles per side, wound counterclockwise seen from outside as long as lo is below hi
    // on each axis.
    const uint16_t corners[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    for (int f = 0; f < 12; ++f) mesh.faces.push_back({corners[3 * f], corners[3 * f + 1], corners[3 * f + 2], 1});
    for (int i = 0; i < 8; ++i) mesh.uvs.push_back({float(i & 1), float((i >> 1) & 1)});
    return mesh;
}

std::vector<ThreeDSWriter::Mesh> LightmapSceneMeshes() {
    return {BoxMesh("ground", {-10, -10, -1}, {10, 10, 0}), BoxMesh("rock", {0, 0, 0}, {2, 2, 2})};
}

bool WriteLightmapScene(const std::string& name) {
    ThreeDSWriter writer;
    for (const ThreeDSWriter::Mesh& mesh : LightmapSceneMeshes()) writer.AddMesh(mesh);
    return writer.Save(name);
}
