// Assimp's parse of a 3D Studio file, no post-processing: the median of
// several reads.  peer_assimp FILE [--repeat R]
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "timing.h"

// Times the ReadFile call alone on each pass, then prints the median with the last pass's counts.
// A missing FILE exits with 2, a failed read with 1 and no figures.
int main(int argc, char** argv) {
    const int repeat = RepeatsAsked("peer_assimp", argc, argv);
    if (repeat == 0) return 2;
    std::vector<double> times;
    unsigned meshes = 0, faces = 0;
    for (int i = 0; i < repeat; ++i) {
        // The importer owns the scene, so both are freed as the pass ends, outside the timed span.
        Assimp::Importer importer;
        const double start = NowMilliseconds();
        const aiScene* scene = importer.ReadFile(argv[1], 0);
        times.push_back(NowMilliseconds() - start);
        if (!scene) {
            std::fprintf(stderr, "peer_assimp: %s\n", importer.GetErrorString());
            return 1;
        }
        meshes = scene->mNumMeshes;
        // Restarted each pass: three reads of 100 faces print 100, not 300.
        faces = 0;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
    }
    std::printf("peer assimp\n");
    std::printf("meshes %u\n", meshes);
    std::printf("triangles %u\n", faces);
    std::printf("load_ms %.2f\n", Median(times));
    return 0;
}
