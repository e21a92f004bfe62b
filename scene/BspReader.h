// BspReader: reads a BSP scene file into an ObjectGroup of triangle meshes,
// one mesh per face of type 1 or 3.
//
// Contract:
// - Read(fileName) returns a new group the caller owns, or null when the
//   file cannot be opened, its header is short, or no face gives a triangle.
// - Only lumps 10 (vertices, 44-byte records), 11 (mesh-vertex indices) and
//   13 (faces, 104-byte records) are read. Positions keep (x, z, y) of the
//   file and are scaled by 0.1 when the meshes are built.
// - A face with m mesh vertices gives m / 3 triangles over m vertices,
//   normals computed, colour 0xFFFFFFFF; faces of other types and faces
//   without a whole triangle are skipped.
// - Damaged files never read out of bounds: a lump reaching past the end of
//   the file is cut there, and a face naming a mesh vertex or vertex that is
//   not in the file is skipped; each case writes a "BSP:" trace line.
// - What a file can make is bounded by its size: the faces together take at
//   most kMeshVertexReuse times as many mesh vertices as lump 11 holds; faces
//   beyond that budget are skipped, in file order, with one "BSP:" line.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/Vector3.h"

class ObjectGroup;

class BspReader {
public:
    static constexpr int kLumpCount = 17;
    static constexpr int kVertexLump = 10;
    static constexpr int kMeshVertexLump = 11;
    static constexpr int kFaceLump = 13;
    static constexpr int kVertexRecordSize = 44;
    static constexpr int kFaceRecordSize = 104;
    static constexpr int kMeshVertexReuse = 2;

    ObjectGroup* Read(const char* fileName);

private:
    struct Lump {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    Lump lumps[kLumpCount];
    std::vector<Vector3> positions;
    std::vector<uint8_t> faceRecords;
    std::vector<int32_t> meshVertices;
    int vertexCount = 0;
    int faceCount = 0;
};
