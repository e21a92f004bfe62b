/*
 * Encodes meshes, materials, lights, a camera and animation nodes as a 3D Studio file, a tree of
 * chunks that each start with an id and a length. Encode checks the meshes, then walks the lists
 * in a fixed order and writes through a ChunkSink, whose Open and Close calls must nest as the
 * chunks do. Save puts the result on disk. RotationKeysFor and LightName prepare keys and names
 * ahead of encoding; Encode calls neither.
 */
#include "tools/formats/ThreeDSWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Little-endian byte sink with nested chunks whose lengths are patched when
// the chunk closes.
class ChunkSink {
public:
    // The length stays zero until Close knows it; the stack remembers where this chunk's id
    // begins.
    void Open(uint16_t id) {
        U16(id);
        starts.push_back(bytes.size() - 2);
        U32(0);
    }
    // Patches the innermost open chunk. The length counts the 6 header bytes and any nested
    // chunks: in Colour24 the inner chunk is 6 + 3 = 9 bytes and the outer 6 + 9 = 15.
    void Close() {
        size_t start = starts.back();
        starts.pop_back();
        uint32_t length = uint32_t(bytes.size() - start);
        for (int i = 0; i < 4; ++i) bytes[start + 2 + i] = uint8_t(length >> (8 * i));
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Vec(const ThreeDSWriter::Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Str(const std::string& s) {
        for (char c : s) U8(uint8_t(c));
        U8(0);
    }
    void Colour24(uint16_t id, const ThreeDSWriter::Colour& c) {
        Open(id);
        Open(0x0011);
        U8(c.r);
        U8(c.g);
        U8(c.b);
        Close();
        Close();
    }
    std::vector<uint8_t> bytes;

private:
    std::vector<size_t> starts;
};

using Q = ThreeDSWriter::Rotation;

// Hamilton product: turning by Mul(p, q) turns by q first, then by p.
Q Mul(const Q& p, const Q& q) {
    return Q{p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
             p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}
// For a unit quaternion this is the inverse turn.
Q Conj(const Q& q) { return Q{q.w, -q.x, -q.y, -q.z}; }

// Counts and corner numbers are 16 bits wide in the file, so larger meshes cannot be stored.
bool MeshFits(const ThreeDSWriter::Mesh& mesh) {
    if (mesh.vertices.size() > 65535 || mesh.faces.size() > 65535) return false;
    if (!mesh.uvs.empty() && mesh.uvs.size() != mesh.vertices.size()) return false;
    for (const auto& f : mesh.faces)
        if (f.a >= mesh.vertices.size() || f.b >= mesh.vertices.size() || f.c >= mesh.vertices.size()) return false;
    return true;
}

// Leaves the chunk open: the caller appends exactly keyCount keys and then closes it.
void WriteTrack(ChunkSink& s, uint16_t id, size_t keyCount) {
    s.Open(id);
    s.U16(0);  // flags
    for (int i = 0; i < 8; ++i) s.U8(0);
    s.U32(uint32_t(keyCount));
}

void KeyHeader(ChunkSink& s, int frame) {
    s.U32(uint32_t(std::max(frame, 0)));
    s.U16(0);  // no spline parameters follow
}

}  // namespace

// The leading figure is the number of digits, which separates the range from a suffix that begins
// with a digit: 250 gives 3L_250 plus the suffix, and 0 is raised to 1 and gives 1L_1.
std::string ThreeDSWriter::LightName(int range, const std::string& suffix) {
    range = std::clamp(range, 1, 9999);
    std::string digits = std::to_string(range);
    return std::to_string(digits.size()) + "L_" + digits + suffix;
}

// Converts whole orientations into turns relative to the preceding key, with angles in radians.
// The first key keeps its defaults, and orientations[0] is not read. With previous at identity, a
// quarter turn about Y, (0.707, 0, 0.707, 0), gives r = (0.707, 0, -0.707, 0), angle 1.571 and
// file axis (0, 0, -1).
std::vector<ThreeDSWriter::RotationKey> ThreeDSWriter::RotationKeysFor(const std::vector<int>& frames,
                                                                       const std::vector<Rotation>& orientations) {
    // The game accumulates relative keys R = r1 r2 ... rk and shows the mesh
    // turned by C R C*, C being a half turn about X; a key's file axis
    // (x, y, z) becomes (x, z, -y) there.
    const Q c{0.0f, 1.0f, 0.0f, 0.0f};
    std::vector<RotationKey> keys;
    size_t n = std::min(frames.size(), orientations.size());
    Q previous{};  // R of the previous key
    for (size_t i = 0; i < n; ++i) {
        RotationKey key;
        key.frame = frames[i];
        if (i > 0) {
            // Solves orientation = C R C* for R. The next line then finds the turn that takes the
            // previous R to this one.
            Q r = Mul(Mul(Conj(c), orientations[i]), c);
            Q rel = Mul(Conj(previous), r);
            // A quaternion and its negative are the same turn; a non-negative w picks the form of
            // at most half a turn.
            if (rel.w < 0.0f) rel = Q{-rel.w, -rel.x, -rel.y, -rel.z};
            // Rounding can push w just past 1, where acos has no result.
            float w = std::clamp(rel.w, -1.0f, 1.0f);
            float angle = 2.0f * std::acos(w);
            float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
            // Without a turn there is no axis, and s would divide by nearly zero; the key keeps
            // its defaults.
            if (s > 1e-7f) {
                float ex = rel.x / s, ey = rel.y / s, ez = rel.z / s;
                key.angle = angle;
                // Inverse of the axis mapping above: (ex, -ez, ey) read as (x, z, -y) is (ex, ey,
                // ez).
                key.axis = Vec3{ex, -ez, ey};
            }
            previous = r;
        }
        keys.push_back(key);
    }
    return keys;
}

std::vector<uint8_t> ThreeDSWriter::Encode() const {
    // Checked before any output, so one unfit mesh yields an empty result instead of a partial
    // file.
    for (const Mesh& mesh : meshes)
        if (!MeshFits(mesh)) return {};

    ChunkSink s;
    s.Open(0x4D4D);
    s.Open(0x0002);
    s.U32(3);
    s.Close();

    s.Open(0x3D3D);
    s.Open(0x3D3E);
    s.U32(3);
    s.Close();
    for (const Material& m : materials) {
        s.Open(0xAFFF);
        s.Open(0xA000);
        s.Str(m.name);
        s.Close();
        s.Colour24(0xA010, m.ambient);
        s.Colour24(0xA020, m.diffuse);
        s.Colour24(0xA030, m.specular);
        if (!m.textureFile.empty()) {
            // 0xA200 is the diffuse map other tools read; the game reads the
            // name from 0xA220.
            for (uint16_t map : {uint16_t(0xA200), uint16_t(0xA220)}) {
                s.Open(map);
                s.Open(0x0030);
                s.U16(100);
                s.Close();
                s.Open(0xA300);
                s.Str(m.textureFile);
                s.Close();
                s.Close();
            }
        }
        s.Close();
    }
    s.Open(0x0100);
    s.F32(1.0f);
    s.Close();

    for (const Mesh& mesh : meshes) {
        s.Open(0x4000);
        s.Str(mesh.name);
        s.Open(0x4100);
        s.Open(0x4110);
        s.U16(uint16_t(mesh.vertices.size()));
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const Vec3& v : mesh.vertices) {
            s.Vec(v);
            lo = Vec3{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = Vec3{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        s.Close();
        if (!mesh.uvs.empty()) {
            s.Open(0x4140);
            s.U16(uint16_t(mesh.uvs.size()));
            for (const Uv& uv : mesh.uvs) {
                s.F32(uv.u);
                // v changes sign: 0.25 is stored as -0.25, which with repeating textures is the
                // same height as 0.75.
                s.F32(-uv.v);
            }
            s.Close();
        }
        // Local axes: identity, origin at the box centre (the pivot the game
        // also uses for the mesh).
        Vec3 centre = mesh.vertices.empty()
                          ? Vec3{}
                          : Vec3{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
        s.Open(0x4160);
        s.Vec(Vec3{1, 0, 0});
        s.Vec(Vec3{0, 1, 0});
        s.Vec(Vec3{0, 0, 1});
        s.Vec(centre);
        s.Close();
        // Stays open past the face list, since the material and smoothing chunks nest inside it.
        s.Open(0x4120);
        s.U16(uint16_t(mesh.faces.size()));
        for (const Face& f : mesh.faces) {
            s.U16(f.a);
            s.U16(f.b);
            s.U16(f.c);
            s.U16(7);  // all three edges visible
        }
        // One material covers the whole mesh, so the list names every face number.
        if (!mesh.material.empty()) {
            s.Open(0x4130);
            s.Str(mesh.material);
            s.U16(uint16_t(mesh.faces.size()));
            for (size_t i = 0; i < mesh.faces.size(); ++i) s.U16(uint16_t(i));
            s.Close();
        }
        s.Open(0x4150);
        for (const Face& f : mesh.faces) s.U32(f.smoothing);
        s.Close();
        s.Close();  // 0x4120
        s.Close();  // 0x4100
        s.Close();  // 0x4000
    }
    for (const Light& light : lights) {
        s.Open(0x4000);
        s.Str(light.name);
        s.Open(0x4600);
        s.Vec(light.position);
        s.Open(0x0010);
        s.F32(light.r);
        s.F32(light.g);
        s.F32(light.b);
        s.Close();
        s.Close();
        s.Close();
    }
    if (hasCamera) {
        s.Open(0x4000);
        s.Str(camera.name);
        s.Open(0x4700);
        s.Vec(camera.position);
        s.Vec(camera.target);
        s.F32(camera.bank);
        s.F32(camera.lens);
        s.Close();
        s.Close();
    }
    s.Close();  // 0x3D3D

    if (!nodes.empty()) {
        // A positive frameCount is taken as it is. Otherwise the latest key sets the end: keys at
        // 0, 30 and 45 give 45.
        int last = frameCount;
        if (last <= 0) {
            for (const Node& n : nodes) {
                for (const auto& k : n.position) last = std::max(last, k.frame);
                for (const auto& k : n.rotation) last = std::max(last, k.frame);
                for (const auto& k : n.scale) last = std::max(last, k.frame);
            }
        }
        s.Open(0xB000);
        s.Open(0xB00A);
        s.U16(5);
        s.Str("MAXSCENE");
        s.U32(uint32_t(last));
        s.Close();
        s.Open(0xB008);
        s.U32(0);
        s.U32(uint32_t(last));
        s.Close();
        uint16_t id = 0;
        for (const Node& n : nodes) {
            s.Open(0xB002);
            s.Open(0xB030);
            s.U16(id++);
            s.Close();
            s.Open(0xB010);
            s.Str(n.name);
            s.U16(0x4000);  // flags 1
            s.U16(0);       // flags 2
            s.U16(0xFFFF);  // no parent
            s.Close();
            s.Open(0xB013);
            s.Vec(n.pivot);
            s.Close();
            // The three tracks share one shape: header, keys, close. A node without keys still
            // gets each track, with count 0.
            WriteTrack(s, 0xB020, n.position.size());
            for (const auto& k : n.position) {
                KeyHeader(s, k.frame);
                s.Vec(k.value);
            }
            s.Close();
            WriteTrack(s, 0xB021, n.rotation.size());
            for (const auto& k : n.rotation) {
                KeyHeader(s, k.frame);
                s.F32(k.angle);
                s.Vec(k.axis);
            }
            s.Close();
            WriteTrack(s, 0xB022, n.scale.size());
            for (const auto& k : n.scale) {
                KeyHeader(s, k.frame);
                s.Vec(k.value);
            }
            s.Close();
            s.Close();  // 0xB002
        }
        s.Close();  // 0xB000
    }
    s.Close();  // 0x4D4D
    return s.bytes;
}

bool ThreeDSWriter::Save(const std::string& path) const {
    // Encoding comes first, so a failed one leaves an existing file untouched.
    std::vector<uint8_t> bytes = Encode();
    if (bytes.empty()) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose flushes the last buffered bytes, so its failure counts too; it stands first so that
    // the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}
