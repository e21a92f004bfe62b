/*
 * Collects a scene as 17 separate byte buffers and joins them into one file image on demand. The
 * Add methods append fixed-size records, and the index they return is the buffer's size before the
 * append divided by the record size. Bytes lays the buffers out behind a directory without
 * changing them, and Save writes that result, so adding can go on after either.
 */
#include "tools/formats/BspWriter.h"

#include <cstring>
#include <fstream>

namespace {

// The shifts put the low byte first on any host: 46 becomes 2E 00 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

}  // namespace

BspWriter::BspWriter() : magic{'I', 'B', 'S', 'P'}, version(46) {
    const char* entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    // The + 1 keeps the text's terminating zero in the lump.
    lumps[0].assign(entities, entities + std::strlen(entities) + 1);
}

void BspWriter::SetMagic(const char m[4], int32_t v) {
    std::memcpy(magic.data(), m, 4);
    version = v;
}

int BspWriter::AddVertex(float x, float y, float z) {
    std::vector<uint8_t>& lump = lumps[kVertexLump];
    int index = int(lump.size() / kVertexSize);
    PutF32(lump, x);
    PutF32(lump, y);
    PutF32(lump, z);
    lump.resize(lump.size() + kVertexSize - 12, 0);
    return index;
}

int BspWriter::AddMeshVertex(int32_t index) {
    std::vector<uint8_t>& lump = lumps[kMeshVertexLump];
    int at = int(lump.size() / 4);
    PutU32(lump, uint32_t(index));
    return at;
}

int BspWriter::AddFace(int32_t type, int32_t firstVertex, int32_t vertexCount, int32_t firstMeshVertex,
                       int32_t meshVertexCount) {
    std::vector<uint8_t>& lump = lumps[kFaceLump];
    int index = int(lump.size() / kFaceSize);
    PutU32(lump, 0);  // texture
    PutU32(lump, uint32_t(-1));  // effect: none
    PutU32(lump, uint32_t(type));
    PutU32(lump, uint32_t(firstVertex));
    PutU32(lump, uint32_t(vertexCount));
    PutU32(lump, uint32_t(firstMeshVertex));
    PutU32(lump, uint32_t(meshVertexCount));
    // The seven fields above take 28 bytes, so 76 zero bytes complete the 104.
    lump.resize(lump.size() + kFaceSize - 28, 0);
    return index;
}

int BspWriter::AddTriangles(const std::vector<float>& positions, const std::vector<int32_t>& corners) {
    // Must be read before the vertices go in. The corners stay relative to it: after 4 vertices, a
    // new triangle gets firstVertex 4 and keeps corners 0, 1, 2.
    int firstVertex = VertexCount();
    int vertexCount = int(positions.size() / 3);
    for (int i = 0; i < vertexCount; ++i) AddVertex(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
    int firstMeshVertex = int(lumps[kMeshVertexLump].size() / 4);
    for (int32_t corner : corners) AddMeshVertex(corner);
    return AddFace(1, firstVertex, vertexCount, firstMeshVertex, int32_t(corners.size()));
}

void BspWriter::SetLump(int index, const std::vector<uint8_t>& bytes) {
    if (index >= 0 && index < kLumpCount) lumps[index] = bytes;
}

int BspWriter::VertexCount() const { return int(lumps[kVertexLump].size() / kVertexSize); }

int BspWriter::FaceCount() const { return int(lumps[kFaceLump].size() / kFaceSize); }

std::vector<uint8_t> BspWriter::Bytes() const {
    std::vector<uint8_t> out(magic.begin(), magic.end());
    PutU32(out, uint32_t(version));
    // Magic and version (8 bytes) plus 17 entries of 8 bytes put the first lump at 144. The
    // directory holds unpadded sizes: a 5-byte first lump is listed as 5, yet the next one starts
    // at 152.
    uint32_t offset = 8 + kLumpCount * 8;
    for (const std::vector<uint8_t>& lump : lumps) {
        PutU32(out, offset);
        PutU32(out, uint32_t(lump.size()));
        // Lumps start on 4-byte boundaries, as the format's producers align them.
        offset += uint32_t((lump.size() + 3) & ~size_t(3));
    }
    for (const std::vector<uint8_t>& lump : lumps) {
        out.insert(out.end(), lump.begin(), lump.end());
        // Must pad just as the offsets above were rounded, or the directory would point at the
        // wrong bytes.
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    return out;
}

bool BspWriter::Save(const std::string& path) const {
    std::vector<uint8_t> bytes = Bytes();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}
