// lib3ds's read of a 3D Studio file: the median of several reads.
//   peer_lib3ds FILE [--repeat R]
extern "C" {
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "timing.h"

// Loads the file again on each pass with the clock around the load alone, then prints the median
// and the last pass's counts. The first failed load ends the run with 1, before any figures.
int main(int argc, char** argv) {
    const int repeat = RepeatsAsked("peer_lib3ds", argc, argv);
    if (repeat == 0) return 2;
    std::vector<double> times;
    unsigned meshes = 0, faces = 0;
    for (int i = 0; i < repeat; ++i) {
        const double start = NowMilliseconds();
        Lib3dsFile* file = lib3ds_file_load(argv[1]);
        times.push_back(NowMilliseconds() - start);
        if (!file) {
            std::fprintf(stderr, "peer_lib3ds: cannot read %s\n", argv[1]);
            return 1;
        }
        meshes = faces = 0;
        // Meshes are a linked list, counted by walking it; an empty list leaves both counts at 0.
        for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
            ++meshes;
            faces += mesh->faces;
        }
        // Freed only after the walk, since the meshes go with the file.
        lib3ds_file_free(file);
    }
    std::printf("peer lib3ds\n");
    std::printf("meshes %u\n", meshes);
    std::printf("triangles %u\n", faces);
    std::printf("load_ms %.2f\n", Median(times));
    return 0;
}
