// Assimp's parse of a 3D Studio file, no post-processing: the median of
// several reads.  peer_assimp FILE [--repeat R]
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "timing.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peer_assimp FILE [--repeat R]\n");
        return 2;
    }
    int repeat = 9;
    if (argc >= 4 && std::strcmp(argv[2], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[3]));
    std::vector<double> times;
    unsigned meshes = 0, faces = 0;
    for (int i = 0; i < repeat; ++i) {
        Assimp::Importer importer;
        const double start = NowMilliseconds();
        const aiScene* scene = importer.ReadFile(argv[1], 0);
        times.push_back(NowMilliseconds() - start);
        if (!scene) {
            std::fprintf(stderr, "peer_assimp: %s\n", importer.GetErrorString());
            return 1;
        }
        meshes = scene->mNumMeshes;
        faces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
    }
    std::printf("peer assimp\n");
    std::printf("meshes %u\n", meshes);
    std::printf("triangles %u\n", faces);
    std::printf("load_ms %.2f\n", Median(times));
    return 0;
}
