// The BSP scene reader: the lump directory, then the three lumps the scene
// needs, each checked against the file size before it is read.
#include "scene/BspReader.h"

#include <cstring>
#include <memory>

#include "core/FileStream.h"
#include "core/TraceLog.h"
#include "scene/MeshObject.h"
#include "scene/ObjectGroup.h"

namespace {

// Builds the value from little-endian bytes, so host byte order and the alignment of p do not
// matter: 01 02 00 00 gives 513. The widening to uint32_t comes before the shift because a byte of
// 128 or more shifted by 24 would not fit a signed int.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
float F32(const uint8_t* p) {
    const uint32_t bits = U32(p);
    float f;
    // Copying the bits is the defined way to reinterpret them as a float; reading through a cast
    // pointer would break the aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Reads the lump's bytes, cut at the end of the file.
std::vector<uint8_t> ReadLump(FileStream& stream, int index, uint32_t offset, uint32_t length, long fileSize) {
    std::vector<uint8_t> bytes;
    long available = static_cast<long>(offset) < fileSize ? fileSize - static_cast<long>(offset) : 0;
    long wanted = static_cast<long>(length);
    // In a 1000-byte file, a lump at offset 900 with length 200 has 100 bytes available, so wanted
    // drops from 200 to 100.
    if (wanted > available) {
        Trace(0, "BSP: lump %d (offset %u, length %u) reaches past the end of the file; cut to %ld bytes", index,
              offset, length, available);
        wanted = available;
    }
    if (wanted <= 0) return bytes;
    bytes.resize(static_cast<size_t>(wanted));
    stream.Seek(static_cast<int>(offset), 0);
    const int got = stream.Read(bytes.data(), static_cast<int>(wanted));
    // A short or failed read shrinks the vector to what really arrived. Read derives its record
    // counts from this size, so they cover bytes that were read and not the zeros left by the
    // first resize.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

}  // namespace

// Faces hold indices rather than positions, so the vertex and mesh-vertex lumps must be loaded
// before the face loop. The member vectors are working storage for one call; the meshes are built
// from them and they are then emptied.
ObjectGroup* BspReader::Read(const char* fileName) {
    std::unique_ptr<FileStream> stream(fileName ? OpenFileStream(fileName, 1) : nullptr);
    if (!stream) return nullptr;
    const long fileSize = stream->Size();

    Trace(0, "******** BEGIN");
    Trace(0, "Reading BSP File...");
    // 144 bytes: four of magic, four of version, then 17 pairs of offset and length.
    uint8_t header[8 + kLumpCount * 8];
    if (stream->Read(header, sizeof header) != static_cast<int>(sizeof header)) {
        Trace(0, "BSP: %s is too short for its header", fileName);
        Trace(0, "******** END");
        return nullptr;
    }
    // The fifth byte stays zero and ends the string for the trace. Magic and version are only
    // traced; no value of either stops the read.
    char magic[5] = {};
    std::memcpy(magic, header, 4);
    Trace(0, "Magic: %s, Version: %d", magic, I32(header + 4));
    for (int i = 0; i < kLumpCount; ++i) {
        lumps[i].offset = U32(header + 8 + i * 8);
        lumps[i].length = U32(header + 12 + i * 8);
    }

    const Lump& vertexLump = lumps[kVertexLump];
    std::vector<uint8_t> bytes = ReadLump(*stream, kVertexLump, vertexLump.offset, vertexLump.length, fileSize);
    // Whole records only: 100 bytes give 2 vertices and the last 12 bytes are ignored. An empty
    // lump gives 0, and the loop below does not run.
    vertexCount = static_cast<int>(bytes.size() / kVertexRecordSize);
    positions.resize(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) {
        const uint8_t* r = bytes.data() + static_cast<size_t>(i) * kVertexRecordSize;
        // The second and third coordinates change places: (1, 2, 3) in the file is stored as (1,
        // 3, 2).
        positions[i] = Vector3(F32(r), F32(r + 8), F32(r + 4));
    }
    Trace(0, "Total vertexes in file: %d", vertexCount);

    const Lump& faceLump = lumps[kFaceLump];
    faceRecords = ReadLump(*stream, kFaceLump, faceLump.offset, faceLump.length, fileSize);
    faceCount = static_cast<int>(faceRecords.size() / kFaceRecordSize);
    Trace(0, "Total faces in file: %d", faceCount);

    const Lump& meshLump = lumps[kMeshVertexLump];
    bytes = ReadLump(*stream, kMeshVertexLump, meshLump.offset, meshLump.length, fileSize);
    meshVertices.resize(bytes.size() / 4);
    for (size_t i = 0; i < meshVertices.size(); ++i) meshVertices[i] = I32(bytes.data() + i * 4);

    auto* group = new ObjectGroup();
    int made = 0;
    int damaged = 0;
    // Faces may all name the same mesh-vertex range, which would let a small
    // file build a huge mesh; every range of a sound file is used about once.
    const int64_t budget = kMeshVertexReuse * static_cast<int64_t>(meshVertices.size());
    int64_t taken = 0;
    int cut = 0;
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    for (int f = 0; f < faceCount; ++f) {
        const uint8_t* r = faceRecords.data() + static_cast<size_t>(f) * kFaceRecordSize;
        const int32_t type = I32(r + 8);
        if (type != 1 && type != 3) continue;
        // Held in 64 bits so that the sums below, each of two 32-bit values from the file, cannot
        // overflow before they are compared with the limits.
        const int64_t firstVertex = I32(r + 12);
        const int64_t firstMeshVertex = I32(r + 20);
        const int32_t m = I32(r + 24);
        const int32_t n = m / 3;
        // Also drops negative counts, which must not reach the size_t casts below.
        if (m < 3) continue;
        // With 100 mesh vertices, a face starting at 98 and taking 3 would end at 101 and counts
        // as damaged.
        if (firstMeshVertex < 0 || firstMeshVertex + m > static_cast<int64_t>(meshVertices.size())) {
            ++damaged;
            continue;
        }
        // A face that does not fit is passed over without being charged, so a smaller face later
        // in the file may still fit what remains.
        if (taken + m > budget) {
            ++cut;
            continue;
        }
        // Charged before the vertices are checked, so a face that turns out damaged uses up budget
        // too and the copying work stays bounded.
        taken += m;
        vertices.resize(static_cast<size_t>(m));
        bool inside = true;
        for (int j = 0; j < m && inside; ++j) {
            // Mesh vertices are relative to the face's first vertex: with firstVertex 40, a stored
            // 2 means position 42. The sum can be negative or too large, hence the check before
            // indexing.
            const int64_t v = firstVertex + meshVertices[static_cast<size_t>(firstMeshVertex + j)];
            if (v < 0 || v >= vertexCount) inside = false;
            else vertices[j] = positions[static_cast<size_t>(v)] * 0.1f;
        }
        // One bad index drops the whole face. Vertices already copied for it do no harm, as the
        // next face overwrites them.
        if (!inside) {
            ++damaged;
            continue;
        }
        indices.resize(static_cast<size_t>(n) * 3);
        // The vertices were already laid out in mesh-vertex order, so triangle i is simply 3i,
        // 3i+1, 3i+2. With m = 7, n is 2: seven vertices are passed on, but the indices run from 0
        // to 5.
        for (int i = 0; i < n * 3; ++i) indices[i] = i;
        auto* mesh = new MeshObject(m, n, vertices.data(), indices.data(), true);
        mesh->colour = 0xFFFFFFFF;
        group->Add(mesh);
        ++made;
    }
    if (damaged > 0) Trace(0, "BSP: %d faces of %s name vertices that are not in the file; skipped", damaged, fileName);
    if (cut > 0)
        Trace(0, "BSP: %d faces of %s reuse mesh vertices beyond %d times the %zu in the file; skipped", cut, fileName,
              kMeshVertexReuse, meshVertices.size());

    positions.clear();
    faceRecords.clear();
    meshVertices.clear();
    Trace(0, "Finished with BSP File.");
    Trace(0, "******** END");
    // A group without meshes is destroyed here, so a non-null result holds at least one mesh.
    if (made == 0) {
        delete group;
        return nullptr;
    }
    return group;
}
