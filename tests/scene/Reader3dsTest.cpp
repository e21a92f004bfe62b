/*
 * Exercises the 3ds reader on files the tests make themselves. Small functions return byte strings
 * that nest by concatenation, from single numbers through chunks up to a complete file. The
 * fixture writes the bytes to disk, reads them back and hands over the resulting group; lights,
 * camera and tracks are then taken from the reader, and messages from the trace text. Options such
 * as scaling or track collection are set before the read they should affect. The later tests feed
 * damaged, oversized or too deeply nested files and check what survives.
 */
#include "../support/TempDir.h"

#include "core/TraceLog.h"
#include "scene/AnimationTrack.h"
#include "scene/MeshObject.h"
#include "scene/ObjectGroup.h"
#include "scene/Reader3ds.h"
#include "scene/TrackList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// --- a small builder of 3D Studio chunk trees -------------------------------

std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
// Low byte first on any machine, since the value is split by shifts: U32(5000), or 0x1388, gives
// 88 13 00 00.
std::string U32(uint32_t v) {
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}
// The zero is added as a one-character string, because appending the literal "\0" would add
// nothing.
std::string Str(const std::string& s) { return s + std::string(1, '\0'); }
// The length counts the six header bytes as well as the body: Chunk(0x0002, U32(3)) has length 10.
// Children must therefore be complete before their parent is built.
std::string Chunk(uint16_t id, const std::string& body) { return U16(id) + U32(uint32_t(6 + body.size())) + body; }
// Main chunk and version chunk (the 16 bytes the reader skips), then the body.
std::string File(const std::string& body) { return Chunk(0x4D4D, Chunk(0x0002, U32(3)) + body); }

struct V3 {
    float x, y, z;
};

std::string Vertices(const std::vector<V3>& v) {
    std::string s = U16(uint16_t(v.size()));
    for (const V3& p : v) s += F32(p.x) + F32(p.y) + F32(p.z);
    return Chunk(0x4110, s);
}
std::string Uvs(const std::vector<std::pair<float, float>>& uv) {
    std::string s = U16(uint16_t(uv.size()));
    for (auto [u, v] : uv) s += F32(u) + F32(v);
    return Chunk(0x4140, s);
}
std::string FaceMaterial(const std::string& name, int faces) {
    std::string s = Str(name) + U16(uint16_t(faces));
    for (int i = 0; i < faces; ++i) s += U16(uint16_t(i));
    return Chunk(0x4130, s);
}
// sub follows the last face but still counts in this chunk's length, which makes it a child and
// not a neighbour. Indices are not checked, so a test can write {0, 1, 9} for three vertices.
std::string Faces(const std::vector<std::array<int, 3>>& f, const std::string& sub = "") {
    std::string s = U16(uint16_t(f.size()));
    for (auto& t : f) s += U16(uint16_t(t[0])) + U16(uint16_t(t[1])) + U16(uint16_t(t[2])) + U16(7);
    return Chunk(0x4120, s + sub);
}
std::string Object(const std::string& name, const std::string& body) { return Chunk(0x4000, Str(name) + body); }
std::string TriMesh(const std::string& body) { return Chunk(0x4100, body); }
// A colour literal ends at its first zero byte when it becomes a std::string, so none of its
// components may be zero. An empty map leaves out chunk 0xA220.
std::string Material(const std::string& name, const std::string& map) {
    std::string body = Chunk(0xA000, Str(name)) + Chunk(0xA020, Chunk(0x0011, "\x10\x20\x30"));
    if (!map.empty()) body += Chunk(0xA220, Chunk(0xA300, Str(map)));
    return Chunk(0xAFFF, body);
}
std::string LightObject(const std::string& name, V3 p, const std::string& colour) {
    return Object(name, Chunk(0x4600, F32(p.x) + F32(p.y) + F32(p.z) + colour));
}
std::string MeshData(const std::string& body) { return Chunk(0x3D3D, Chunk(0x3D3E, U32(3)) + body); }

// A quad in the file's x-y plane (z up in the file): two faces, four vertices.
std::string QuadObject(const std::string& name, float z, const std::string& faceSub = "") {
    // Corner 2 is (10, 20, z) with texture coordinates (1, 0.5), so index 2 tells swapped axes and
    // a flipped v from untouched values.
    return Object(name, TriMesh(Vertices({{0, 0, z}, {10, 0, z}, {10, 20, z}, {0, 20, z}}) +
                                Uvs({{0, 0}, {1, 0}, {1, 0.5f}, {0, 0.5f}}) +
                                Faces({{0, 1, 2}, {0, 2, 3}}, faceSub)));
}

std::string Node(const std::string& name, const std::string& tracks) {
    return Chunk(0xB002, Chunk(0xB010, Str(name) + U16(0) + U16(0) + U16(0xFFFF)) + tracks);
}
// Fourteen bytes precede the first key. The count is written as given, so a header can promise
// more keys than follow.
std::string TrackHeader(int keys) { return std::string(10, '\0') + U16(uint16_t(keys)) + U16(0); }
std::string PositionKeys(const std::vector<std::pair<int, V3>>& keys) {
    std::string s = TrackHeader(int(keys.size()));
    for (auto& [frame, v] : keys) s += U16(uint16_t(frame)) + U32(0) + F32(v.x) + F32(v.y) + F32(v.z);
    return Chunk(0xB020, s);
}
std::string RotationKeys(const std::vector<std::pair<int, std::array<float, 4>>>& keys) {
    std::string s = TrackHeader(int(keys.size()));
    for (auto& [frame, r] : keys) s += U16(uint16_t(frame)) + U32(0) + F32(r[0]) + F32(r[1]) + F32(r[2]) + F32(r[3]);
    return Chunk(0xB021, s);
}
std::string Keyframer(const std::string& nodes) { return Chunk(0xB000, Chunk(0xB00A, std::string(12, '\0')) + nodes); }

// --- fixture -----------------------------------------------------------------

class Reader3dsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        InitTrace();
        SetTraceLevel(10);
    }
    // Wraps the raw result so that the caller owns the group; a failed read arrives as an empty
    // pointer. Options set on the reader hold for later calls in the same test.
    std::unique_ptr<ObjectGroup> ReadBytes(const std::string& bytes, bool textures = true, const char* name = "model.3ds") {
        TempDir::WriteAll(name, bytes);
        return std::unique_ptr<ObjectGroup>(reader.Read(name, textures));
    }
    // Collects members in chain order. A node without a member is skipped, but a member that is no
    // MeshObject stays as a null entry for the caller to detect. A null group gives an empty
    // vector.
    static std::vector<MeshObject*> Meshes(const ObjectGroup* group) {
        std::vector<MeshObject*> out;
        for (const ObjectGroup* node = group; node; node = node->Next())
            if (node->Member()) out.push_back(dynamic_cast<MeshObject*>(node->Member()));
        return out;
    }
    static std::string TraceText() { return TempDir::ReadAll("trace.txt"); }

    // GoogleTest makes a new fixture for each test, so reader options do not carry over. dir is
    // declared first and therefore outlives reader.
    TempDir dir;
    Reader3ds reader;
};

TEST_F(Reader3dsTest, ReadsMeshesWithSwappedCoordinatesAndScaling) {
    reader.SetScaling(true, 0.5f);
    auto group = ReadBytes(File(MeshData(QuadObject("floor", 4) + QuadObject("roof", 8))));
    ASSERT_TRUE(group);
    auto meshes = Meshes(group.get());
    ASSERT_EQ(2u, meshes.size());
    EXPECT_STREQ("floor", meshes[0]->Name());
    EXPECT_STREQ("roof", meshes[1]->Name());
    ASSERT_EQ(4, meshes[0]->VertexCount());
    ASSERT_EQ(2, meshes[0]->FaceCount());
    // File (10, 20, 4) is engine (10, 4, 20), halved.
    EXPECT_EQ(Vector3(5, 2, 10), meshes[0]->WorldVertices()[2]);
    EXPECT_EQ((Face{0, 2, 3}), meshes[0]->Faces()[1]);
    // Normals were computed: the quad lies flat in the engine's x-z plane.
    EXPECT_NEAR(1.0f, std::fabs(meshes[0]->WorldFaceNormals()[0].y), 1e-6f);
}

TEST_F(Reader3dsTest, MaterialTextureBecomesLayerZeroWithFlippedV) {
    std::filesystem::create_directory("models");
    std::string bytes = File(MeshData(Material("grass", "grass.bmp") + Material("stone", "stone.png") +
                                      QuadObject("floor", 0, FaceMaterial("grass", 2) + FaceMaterial("stone", 2))));
    TempDir::WriteAll("models/field.3ds", bytes);
    // Written with a forward slash but opened with a backslash, which the layer's name below
    // keeps.
    std::unique_ptr<ObjectGroup> group(reader.Read("models\\field.3ds", true));
    ASSERT_TRUE(group);
    MeshObject* mesh = Meshes(group.get())[0];
    TextureLayer* layer = mesh->Layer(0);
    ASSERT_NE(nullptr, layer);
    // The later face-material chunk wins; the path is the model's folder.
    EXPECT_STREQ("models\\stone.png", layer->Name());
    ASSERT_EQ(4, layer->Count());
    // Corner 2 has (1, 0.5) in the file. u stays 1 and v is negated to -0.5; a flip by 1 - v would
    // give +0.5.
    EXPECT_EQ(1.0f, layer->U()[2]);
    EXPECT_EQ(-0.5f, layer->V()[2]);
    EXPECT_EQ(nullptr, mesh->Layer(1));

    std::unique_ptr<ObjectGroup> plain(reader.Read("models\\field.3ds", false));
    ASSERT_TRUE(plain);
    EXPECT_EQ(nullptr, Meshes(plain.get())[0]->Layer(0));
}

TEST_F(Reader3dsTest, LightsTakeTheirRangeFromTheName) {
    reader.SetScaling(true, 0.1f);
    std::string body = QuadObject("floor", 0) +
                       LightObject("3L_250", {10, 20, 30}, Chunk(0x0010, F32(1.0f) + F32(0.5f) + F32(0.0f))) +
                       LightObject("1L_7x", {0, 0, 0}, Chunk(0x0011, "\x11\x22\x33")) +
                       LightObject("ab", {0, 0, 0}, "");
    auto group = ReadBytes(File(MeshData(body)));
    ASSERT_TRUE(group);
    ASSERT_EQ(3, reader.GetLightCount());
    const PointLight* lights = reader.GetLights();
    // The number in the name is multiplied by the scale: 250 * 0.1 = 25, and 7 * 0.1 = 0.7 with
    // the trailing x ignored. "ab" has no number and gets 0.
    EXPECT_NEAR(25.0f, lights[0].Range(), 1e-4f);
    EXPECT_NEAR(0.7f, lights[1].Range(), 1e-6f);
    EXPECT_EQ(0.0f, lights[2].Range());
    EXPECT_NEAR(1.0f, lights[0].Position().x, 1e-6f);
    EXPECT_NEAR(3.0f, lights[0].Position().y, 1e-6f);
    EXPECT_NEAR(2.0f, lights[0].Position().z, 1e-6f);
    // Float components are cut down to bytes, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. The top
    // byte of the colour stays 0.
    EXPECT_EQ(0x00FF7F00u, lights[0].Colour());
    EXPECT_EQ(0x00112233u, lights[1].Colour());
    EXPECT_STREQ("3L_250", lights[0].Name());
}

TEST_F(Reader3dsTest, CameraPositionIsSwappedAndLogged) {
    // Position (1, 2, 3) and target (1, 12, 3), then two more floats. After the swap they differ
    // only in z, by 10, so a unit look vector has z = 1.
    std::string camera = Object("Camera01", Chunk(0x4700, F32(1) + F32(2) + F32(3) + F32(1) + F32(12) + F32(3) +
                                                              F32(0) + F32(35)));
    auto group = ReadBytes(File(MeshData(QuadObject("floor", 0) + camera)));
    ASSERT_TRUE(group);
    Camera& c = reader.GetCamera();
    EXPECT_EQ(Vector3(1, 3, 2), c.Position());
    // Target (1, 3, 12): straight along +z.
    EXPECT_NEAR(1.0f, c.Look().z, 1e-5f);
    std::string trace = TraceText();
    EXPECT_NE(std::string::npos, trace.find("Camera:\n   pos : 1.000000 3.000000 2.000000\n"));
    EXPECT_NE(std::string::npos, trace.find("   target : 1.000000 3.000000 12.000000\n"));
}

TEST_F(Reader3dsTest, AmbientChunkIsLogged) {
    // This chunk stands beside the mesh data, not inside it, and holds its three bytes directly,
    // with no colour chunk around them.
    auto group = ReadBytes(File(MeshData(QuadObject("floor", 0)) + Chunk(0x2100, "\x0A\x14\x1E")));
    ASSERT_TRUE(group);
    EXPECT_NE(std::string::npos, TraceText().find("Ambient\nAmbient: 10 20 30 0\n"));
}

TEST_F(Reader3dsTest, KeyframerBeforeMeshesNeedsTrackCollection) {
    std::string keys = Keyframer(Node("floor", PositionKeys({{0, {1, 2, 3}}, {10, {4, 5, 6}}})));
    std::string bytes = File(keys + MeshData(QuadObject("floor", 0)));
    // The same bytes give null here and a group further down; only the track collection switch
    // differs.
    EXPECT_FALSE(ReadBytes(bytes));
    reader.SetCollectTracks(true);
    auto group = ReadBytes(bytes);
    ASSERT_TRUE(group);
    ASSERT_NE(nullptr, reader.GetTrackList());
    // The node came before the mesh existed: the track has no target.
    ASSERT_EQ(1, reader.GetTrackList()->Count());
    EXPECT_EQ(nullptr, (*reader.GetTrackList()->begin())->Target());
}

TEST_F(Reader3dsTest, TracksBindToTheNamedMeshAndConvertTheirKeys) {
    reader.SetCollectTracks(true);
    reader.SetScaling(true, 0.1f);
    std::string nodes = Node("roof", PositionKeys({{0, {1, 2, 3}}, {10, {4, 5, 6}}})) +
                        Node("missing", RotationKeys({{0, {0, 0, 0, 1}}, {5, {0.5f, 1, 2, 3}}})) +
                        Node("floor", PositionKeys({{0, {0, 0, 0}}}));  // one key: no track
    auto group = ReadBytes(File(MeshData(QuadObject("floor", 0) + QuadObject("roof", 5)) + Keyframer(nodes)));
    ASSERT_TRUE(group);
    auto meshes = Meshes(group.get());
    TrackList* list = reader.GetTrackList();
    ASSERT_EQ(2, list->Count());
    auto it = list->begin();
    auto* position = dynamic_cast<PositionTrack*>(*it++);
    auto* rotation = dynamic_cast<RotationTrack*>(*it);
    ASSERT_TRUE(position && rotation);
    // Node order differs from mesh order, as "roof" is meshes[1]. The rotation track lands there
    // too: it is the last mesh read and also the target of the node before.
    EXPECT_EQ(meshes[1], position->Target());
    EXPECT_EQ(meshes[1], rotation->Target());  // "missing" names no mesh
    EXPECT_EQ(Vector3(4, 6, 5), position->Key(1));  // swapped, never scaled
    EXPECT_EQ(0, position->FirstFrame());
    EXPECT_EQ(10, position->LastFrame());
    // Rotation (0.5, 1, 2, 3) is stored as angle 0.5 about (1, 3, −2).
    Quaternion expected = RotationTrack::kReference * Quaternion::FromAngleAxis(0.5f, 1, 3, -2);
    EXPECT_FLOAT_EQ(expected.x, rotation->Absolute(1).x);
    EXPECT_FLOAT_EQ(expected.z, rotation->Absolute(1).z);
    std::string trace = TraceText();
    EXPECT_NE(std::string::npos, trace.find("Create Pos track: 2 keys\n"));
    EXPECT_NE(std::string::npos, trace.find("Create Rotation track: 2 keys\n"));
    std::unique_ptr<TrackList> taken(reader.TakeTrackList());
    EXPECT_EQ(nullptr, reader.GetTrackList());
    // The list does not own its tracks, so they are deleted here, and the list itself goes at the
    // end of the scope.
    for (AnimationTrack* track : *taken) delete track;
}

TEST_F(Reader3dsTest, MissingOrEmptyFilesGiveNull) {
    EXPECT_EQ(nullptr, reader.Read("nothing.3ds", true));
    EXPECT_FALSE(ReadBytes(""));
    // A well-formed file counts as failed too when its mesh data holds a material but no mesh.
    EXPECT_FALSE(ReadBytes(File(MeshData(Material("grass", "grass.bmp")))));
}

// --- damaged files -------------------------------------------------------------

TEST_F(Reader3dsTest, DamagedFilesGiveATraceLineAndWhatWasRead) {
    const std::string good = QuadObject("good", 0);
    // The truncation leaves 40 bytes of the second object: 24 up to and including the vertex
    // count, one vertex of 12, and 4 of the next. A chunk length of 0 is below the 6-byte header
    // and would keep a reader that steps by it on the spot. The vertex count of 500 promises 6000
    // bytes where 12 exist.
    struct Case {
        const char* what;
        std::string bytes;
        // Includes "good". It is 2 where the damaged object still has usable vertices and a face,
        // and loses just the bad part.
        int meshes;
    } cases[] = {
        {"truncated inside the second mesh",
         File(MeshData(good + QuadObject("cut", 1))).substr(0, File(MeshData(good)).size() + 40), 1},
        {"child longer than its parent",
         File(MeshData(good + Chunk(0x4000, Str("big") + U16(0x4100) + U32(5000) + Vertices({{0, 0, 0}})))), 1},
        {"zero chunk length", File(MeshData(good + U16(0x4000) + U32(0) + std::string(40, '\x01'))), 1},
        {"vertex count past the data",
         File(MeshData(good + Object("v", TriMesh(Chunk(0x4110, U16(500) + F32(1) + F32(2) + F32(3)) +
                                                  Faces({{0, 0, 0}}))))),
         1},
        {"texture coordinates past the data",
         File(MeshData(good + Object("t", TriMesh(Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                                  Chunk(0x4140, U16(900) + F32(1)) + Faces({{0, 1, 2}}))))),
         2},
        {"face naming a missing vertex",
         File(MeshData(good + Object("f", TriMesh(Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                                   Faces({{0, 1, 2}, {0, 1, 9}}))))),
         2},
        {"track keys past the data",
         File(MeshData(good) + Keyframer(Node("good", Chunk(0xB020, TrackHeader(300) + U16(0))))), 1},
    };
    reader.SetCollectTracks(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a "3ds: " line left by an earlier case could satisfy the check below.
        std::filesystem::remove("trace.txt");
        auto group = ReadBytes(c.bytes);
        ASSERT_TRUE(group);
        auto meshes = Meshes(group.get());
        EXPECT_EQ(c.meshes, int(meshes.size()));
        ASSERT_FALSE(meshes.empty());
        EXPECT_STREQ("good", meshes[0]->Name());
        EXPECT_NE(std::string::npos, TraceText().find("3ds: ")) << TraceText();
        // The list may be absent. If it exists it must be empty, since the one track promises 300
        // keys and has two bytes behind them.
        if (reader.GetTrackList()) {
            EXPECT_EQ(0, reader.GetTrackList()->Count());
        }
    }
}

TEST_F(Reader3dsTest, ExtraTextureCoordinatesAndMissingVerticesAreCut) {
    // Four texture coordinates meet three vertices, and the second face names vertex 9. The mesh
    // is kept with its one valid face, and both problems are logged with their counts.
    std::string bytes = File(MeshData(Object("f", TriMesh(Vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                                       Uvs({{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {9, 9}}) +
                                                       Faces({{0, 1, 2}, {0, 1, 9}})))));
    auto group = ReadBytes(bytes);
    ASSERT_TRUE(group);
    MeshObject* mesh = Meshes(group.get())[0];
    EXPECT_EQ(1, mesh->FaceCount());
    EXPECT_EQ((Face{0, 1, 2}), mesh->Faces()[0]);
    std::string trace = TraceText();
    EXPECT_NE(std::string::npos, trace.find("3ds: 4 texture coordinates for 3 vertices"));
    EXPECT_NE(std::string::npos, trace.find("3ds: 1 faces of \"f\""));
}

TEST_F(Reader3dsTest, LimitsOfMaterialsAndLightsIgnoreTheExcess) {
    std::string materials, lights;
    for (int i = 0; i < Reader3ds::kMaxMaterials + 1; ++i)
        materials += Material("m" + std::to_string(i), "t" + std::to_string(i) + ".bmp");
    // The last round makes one light too many. Its colour differs from the rest, so writing it
    // over light 99 would show as 0x010101.
    for (int i = 0; i < Reader3ds::kMaxLights + 1; ++i)
        lights += LightObject("1L_" + std::to_string(i % 10), {float(i), 0, 0},
                              Chunk(0x0011, i == Reader3ds::kMaxLights ? "\x01\x01\x01" : "\x10\x10\x10"));
    auto group = ReadBytes(File(MeshData(materials + lights + QuadObject("q", 0, FaceMaterial("m99", 2)))));
    ASSERT_TRUE(group);
    EXPECT_EQ(Reader3ds::kMaxLights, reader.GetLightCount());
    EXPECT_EQ(0x101010u, reader.GetLights()[99].Colour());  // not recoloured by the ignored light
    EXPECT_EQ(99.0f, reader.GetLights()[99].Position().x);
    TextureLayer* layer = Meshes(group.get())[0]->Layer(0);
    ASSERT_NE(nullptr, layer);
    EXPECT_STREQ("t99.bmp", layer->Name());  // not overwritten by the ignored 101st
    std::string trace = TraceText();
    EXPECT_NE(std::string::npos, trace.find("3ds: more than 100 materials"));
    EXPECT_NE(std::string::npos, trace.find("3ds: more than 100 lights"));
}

TEST_F(Reader3dsTest, DeepNestingIsCutOff) {
    std::string nested = QuadObject("deep", 0);
    // The wrapped quad is intact, so depth is the only reason to lose it. "good" lies at normal
    // depth and must remain.
    for (int i = 0; i < 200; ++i) nested = Chunk(0x3D3D, nested);
    auto group = ReadBytes(File(MeshData(QuadObject("good", 0)) + nested));
    ASSERT_TRUE(group);
    EXPECT_EQ(1, group->MemberCount());
    EXPECT_NE(std::string::npos, TraceText().find("3ds: nesting too deep"));
}

// Every prefix and a few hundred byte-level corruptions of a complete file
// must read without touching memory out of bounds and give sound meshes.
TEST_F(Reader3dsTest, EveryTruncationAndRandomCorruptionIsSafe) {
    reader.SetCollectTracks(true);
    std::string nodes = Node("a", PositionKeys({{0, {1, 2, 3}}, {10, {4, 5, 6}}}) +
                                       RotationKeys({{0, {0, 0, 0, 1}}, {5, {0.5f, 0, 0, 1}}}));
    const std::string bytes =
        File(MeshData(Material("grass", "grass.bmp") + QuadObject("a", 0, FaceMaterial("grass", 2)) +
                      LightObject("2L_50", {1, 2, 3}, Chunk(0x0010, F32(1) + F32(1) + F32(1)))) +
             Keyframer(nodes));
    // ASSERT macros leave only the lambda, so after a failure the loops go on with the next input.
    // A null group passes the mesh checks, because its mesh list is empty.
    auto check = [&](const std::string& data) {
        auto group = ReadBytes(data);
        for (MeshObject* mesh : Meshes(group.get())) {
            ASSERT_NE(nullptr, mesh);
            for (int f = 0; f < mesh->FaceCount(); ++f)
                for (int k = 0; k < 3; ++k) {
                    ASSERT_GE(mesh->Faces()[f][k], 0);
                    ASSERT_LT(mesh->Faces()[f][k], mesh->VertexCount());
                }
            // A layer needs one coordinate pair per vertex, or a valid face index could still
            // point past its end.
            if (TextureLayer* layer = mesh->Layer(0)) {
                ASSERT_EQ(mesh->VertexCount(), layer->Count());
            }
        }
        ASSERT_LE(reader.GetLightCount(), Reader3ds::kMaxLights);
    };
    for (size_t length = 0; length <= bytes.size(); ++length) check(bytes.substr(0, length));
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        int flips = 1 + int(random() % 4);
        // A position can be drawn twice and a new byte can equal the old one, so flips is an upper
        // limit. Since C++17 the right side of an assignment is evaluated first: the value is
        // drawn before the position, which keeps the damage repeatable with the fixed seed.
        for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] = char(random() & 0xFF);
        check(damaged);
    }
    // The complete file reads fully.
    auto group = ReadBytes(bytes);
    // The same reader has just gone through all the damaged inputs, so anything left over from
    // them would show in these counts.
    ASSERT_TRUE(group);
    EXPECT_EQ(1, group->MemberCount());
    EXPECT_EQ(2, reader.GetTrackList()->Count());
}

}  // namespace
