// BspWriter: builds BSP scene files of the kind the scene reader loads
// (magic, version, a directory of 17 lumps; vertices in lump 10, mesh-vertex
// indices in lump 11, faces in lump 13).
//
// Contract:
// - Coordinates are given as the file stores them (Z up); the reader swaps
//   y and z on load.
// - AddVertex appends a 44-byte vertex record (position, the rest zero) and
//   returns its index. AddMeshVertex appends one signed 32-bit index to
//   lump 11 and returns its position there.
// - AddFace appends a 104-byte face record with the given type, first vertex,
//   vertex count, first mesh vertex and mesh-vertex count; no check is made,
//   so tests can write faces of any type or with out-of-range fields.
// - AddTriangles is the common case: it appends the vertices, one mesh
//   vertex per triangle corner (relative to the first new vertex) and one
//   face of type 1 covering them; it returns the face's index.
// - SetLump replaces the raw content of any lump (lump 0, the entity text,
//   holds a small worldspawn entry by default). Lumps are laid out in index
//   order right after the directory; the same calls give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class BspWriter {
public:
    static constexpr int kLumpCount = 17;
    static constexpr int kVertexLump = 10;
    static constexpr int kMeshVertexLump = 11;
    static constexpr int kFaceLump = 13;
    static constexpr int kVertexSize = 44;
    static constexpr int kFaceSize = 104;

    BspWriter();

    void SetMagic(const char magic[4], int32_t version);
    int AddVertex(float x, float y, float z);
    int AddMeshVertex(int32_t index);
    int AddFace(int32_t type, int32_t firstVertex, int32_t vertexCount, int32_t firstMeshVertex,
                int32_t meshVertexCount);
    // positions: x, y, z per vertex; corners: three vertex numbers per triangle.
    int AddTriangles(const std::vector<float>& positions, const std::vector<int32_t>& corners);
    void SetLump(int index, const std::vector<uint8_t>& bytes);

    int VertexCount() const;
    int FaceCount() const;
    std::vector<uint8_t> Bytes() const;
    bool Save(const std::string& path) const;

private:
    std::array<char, 4> magic;
    int32_t version;
    std::array<std::vector<uint8_t>, kLumpCount> lumps;
};
