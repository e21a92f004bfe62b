/*
 * Encodes small in-memory scenes and checks the resulting bytes, mostly by walking the chunk tree
 * that ChunkWalker builds from them. SmallScene supplies the shared input, EncodeAndParse turns it
 * into bytes and tree, and the expected values in the first test follow from the numbers in
 * Tetrahedron and SmallScene, so these must change together. Further tests cover repeatable
 * output, refused meshes and light names. The last one replays rotation keys with a small
 * quaternion kit and compares the orientations they produce with the wanted ones.
 */
#include "tools/formats/ThreeDSWriter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/tools/ThreeDSChunks.h"

namespace {

using W = ThreeDSWriter;

// The last face carries 2 as its fourth value where the others carry 1, and the last uv has two
// different fractions. The checks read these last entries, so a wrong stride, order or sign shows
// up.
W::Mesh Tetrahedron(const std::string& name, const std::string& material) {
    W::Mesh m;
    m.name = name;
    m.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}, {0.25f, 0.75f}};
    m.faces = {{0, 2, 1, 1}, {0, 1, 3, 1}, {0, 3, 2, 1}, {1, 2, 3, 2}};
    m.material = material;
    return m;
}

// The second mesh has an empty material name, which exercises the branch without a material chunk.
W SmallScene() {
    W w;
    W::Material mat;
    mat.name = "Skin";
    mat.textureFile = "skin.png";
    w.AddMaterial(mat);
    w.AddMesh(Tetrahedron("body", "Skin"));
    w.AddMesh(Tetrahedron("bbox", ""));
    w.AddLight(W::Light{W::LightName(250), {1, 2, 3}, 1.0f, 0.5f, 0.25f});
    W::Camera cam;
    cam.position = {1, 2, 3};
    cam.target = {4, 5, 6};
    w.SetCamera(cam);
    W::Node node;
    node.name = "body";
    // The three tracks have 3, 2 and 1 keys, so a mixed-up key count cannot pass unnoticed.
    node.position = {{0, {0, 0, 0}}, {10, {1, 0, 0}}, {19, {0, 0, 0}}};
    node.rotation = {{0, 0.0f, {0, 0, 1}}, {10, 0.5f, {0, 0, 1}}};
    node.scale = {{0, {1, 1, 1}}};
    w.AddNode(node);
    return w;
}

struct Parsed {
    std::vector<uint8_t> bytes;
    ChunkNode root;
};

// A failed parse is reported but does not stop the caller, which then works on a partly filled
// tree; hence the null and size assertions in the test.
Parsed EncodeAndParse(const W& w) {
    Parsed p;
    p.bytes = w.Encode();
    ChunkWalker walker;
    EXPECT_TRUE(walker.Parse(p.bytes, p.root)) << walker.error;
    return p;
}

}  // namespace

TEST(ThreeDSWriterTest, ChunkTreeNestsAndCountsMatch) {
    Parsed p = EncodeAndParse(SmallScene());
    // 16 is the 6-byte main header plus the 10-byte version chunk.
    ASSERT_GE(p.bytes.size(), 16u);
    // The main header is followed directly by a 10-byte version chunk.
    EXPECT_EQ(p.root.id, 0x4D4D);
    ASSERT_FALSE(p.root.children.empty());
    EXPECT_EQ(p.root.children[0].id, 0x0002);
    EXPECT_EQ(p.root.children[0].length, 10u);
    EXPECT_EQ(p.root.children[0].offset, 6u);

    const ChunkNode* editor = p.root.Find(0x3D3D);
    ASSERT_NE(editor, nullptr);
    // Materials precede every object.
    size_t firstObject = 0, lastMaterial = 0;
    // firstObject stays 0 when no object is found, and the comparison after the loop then fails.
    for (size_t i = 0; i < editor->children.size(); ++i) {
        if (editor->children[i].id == 0xAFFF) lastMaterial = i;
        if (editor->children[i].id == 0x4000 && !firstObject) firstObject = i;
    }
    EXPECT_LT(lastMaterial, firstObject);

    const ChunkNode* mat = editor->Find(0xAFFF);
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->Find(0xA000)->Str(), "Skin");
    for (uint16_t map : {uint16_t(0xA200), uint16_t(0xA220)}) {
        ASSERT_NE(mat->Find(map), nullptr);
        ASSERT_NE(mat->Find(map)->Find(0xA300), nullptr);
        EXPECT_EQ(mat->Find(map)->Find(0xA300)->Str(), "skin.png");
    }

    auto objects = editor->All(0x4000);
    // Two meshes, the light and the camera; the indices below rely on this order.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0]->Str(), "body");
    EXPECT_EQ(objects[1]->Str(), "bbox");
    for (int i = 0; i < 2; ++i) {
        const ChunkNode* mesh = objects[i]->Find(0x4100);
        ASSERT_NE(mesh, nullptr);
        // Texture coordinates come after the vertices and before the faces.
        ASSERT_GE(mesh->children.size(), 4u);
        EXPECT_EQ(mesh->children[0].id, 0x4110);
        EXPECT_EQ(mesh->children[1].id, 0x4140);
        EXPECT_EQ(mesh->children.back().id, 0x4120);
        const ChunkNode* verts = mesh->Find(0x4110);
        EXPECT_EQ(verts->U16(0), 4);
        EXPECT_EQ(verts->data.size(), 2u + 4 * 12);
        // Skips the count and vertex 0 to reach x of vertex 1, which is 2.
        EXPECT_FLOAT_EQ(verts->F32(2 + 12 + 0), 2.0f);
        const ChunkNode* uvs = mesh->Find(0x4140);
        EXPECT_EQ(uvs->U16(0), 4);
        EXPECT_EQ(uvs->data.size(), 2u + 4 * 8);
        // Picture-space v is stored negated.
        EXPECT_FLOAT_EQ(uvs->F32(2 + 3 * 8 + 4), -0.75f);
        const ChunkNode* faces = mesh->Find(0x4120);
        EXPECT_EQ(faces->U16(0), 4);
        EXPECT_EQ(faces->U16(2 + 3 * 8 + 4), 3);  // face 3, corner c
        const ChunkNode* smooth = faces->Find(0x4150);
        ASSERT_NE(smooth, nullptr);
        EXPECT_EQ(smooth->data.size(), 4u * 4);
        // One 32-bit value per face, so byte 12 belongs to the last face.
        EXPECT_EQ(smooth->U32(12), 2u);
        const ChunkNode* fm = faces->Find(0x4130);
        if (i == 0) {
            ASSERT_NE(fm, nullptr);
            EXPECT_EQ(fm->Str(), "Skin");
            // "Skin" and its terminator take 5 bytes, so the face count sits at 5, followed by one
            // 16-bit entry for each of the 4 faces.
            EXPECT_EQ(fm->U16(5), 4);
            EXPECT_EQ(fm->data.size(), 5u + 2 + 4 * 2);
        } else {
            EXPECT_EQ(fm, nullptr);
        }
    }

    const ChunkNode* light = objects[2]->Find(0x4600);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(objects[2]->Str(), "3L_250");
    // The third float of the position {1, 2, 3}.
    EXPECT_FLOAT_EQ(light->F32(8), 3.0f);
    ASSERT_NE(light->Find(0x0010), nullptr);
    EXPECT_FLOAT_EQ(light->Find(0x0010)->F32(4), 0.5f);

    const ChunkNode* cam = objects[3]->Find(0x4700);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->data.size(), 32u);
    // The camera's position fills bytes 0 to 11, so the target's x is at 12.
    EXPECT_FLOAT_EQ(cam->F32(12), 4.0f);

    const ChunkNode* kf = p.root.Find(0xB000);
    ASSERT_NE(kf, nullptr);
    auto nodes = kf->All(0xB002);
    ASSERT_EQ(nodes.size(), 1u);
    const ChunkNode* header = nodes[0]->Find(0xB010);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Str(), "body");
    // "body" with its terminator is 5 bytes; 6 more follow.
    EXPECT_EQ(header->data.size(), 5u + 6);
    // Track layout: 10 header bytes, a 32-bit key count, then per key a
    // 32-bit frame, a zero flag word and the value.
    struct TrackCase {
        uint16_t id;
        uint32_t keys;
        size_t valueBytes;
    } cases[] = {{0xB020, 3, 12}, {0xB021, 2, 16}, {0xB022, 1, 12}};
    for (const TrackCase& c : cases) {
        const ChunkNode* track = nodes[0]->Find(c.id);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->U32(10), c.keys);
        // For the position track this is 14 + 3 * 18 = 68 bytes, for rotation 14 + 2 * 22 = 58 and
        // for scale 14 + 18 = 32.
        EXPECT_EQ(track->data.size(), 14 + c.keys * (6 + c.valueBytes));
        for (uint32_t k = 0; k < c.keys; ++k) EXPECT_EQ(track->U16(14 + k * (6 + c.valueBytes) + 4), 0);
    }
    const ChunkNode* pos = nodes[0]->Find(0xB020);
    // The second key starts one stride of 18 bytes after the first; its value follows 6 bytes
    // later.
    EXPECT_EQ(pos->U32(14 + 18), 10u);
    EXPECT_FLOAT_EQ(pos->F32(14 + 18 + 6), 1.0f);
    const ChunkNode* rot = nodes[0]->Find(0xB021);
    // Rotation keys are 22 bytes apart and their value begins with the angle.
    EXPECT_FLOAT_EQ(rot->F32(14 + 22 + 6), 0.5f);
}

TEST(ThreeDSWriterTest, SameSceneGivesSameBytes) {
    // The scene is built twice from scratch, so bytes that depend on addresses or uninitialised
    // memory would tend to show.
    EXPECT_EQ(SmallScene().Encode(), SmallScene().Encode());
}

TEST(ThreeDSWriterTest, RefusesMeshesTheFormatCannotHold) {
    struct Case {
        const char* what;
        void (*spoil)(W::Mesh&);
    } cases[] = {
        {"uv count differs", [](W::Mesh& m) { m.uvs.pop_back(); }},
        {"face past the vertices", [](W::Mesh& m) { m.faces[1].c = 4; }},
        {"too many vertices", [](W::Mesh& m) { m.vertices.resize(70000); m.uvs.clear(); }},
    };
    // Each case breaks one thing in a valid mesh. Index 4 is the first past vertices 0 to 3, and
    // 70000 vertices exceed the 65535 that a 16-bit count can hold.
    for (const Case& c : cases) {
        W w;
        W::Mesh m = Tetrahedron("x", "");
        c.spoil(m);
        w.AddMesh(m);
        EXPECT_TRUE(w.Encode().empty()) << c.what;
        EXPECT_FALSE(w.Save("/nonexistent-dir/never.3ds")) << c.what;
    }
    // The unspoiled mesh must encode, which shows that the refusals come from the spoiling.
    W ok;
    ok.AddMesh(Tetrahedron("x", ""));
    EXPECT_FALSE(ok.Encode().empty());
}

TEST(ThreeDSWriterTest, LightNamesCarryTheirRange) {
    // The game reads the digit count from the first character and the range
    // from the fourth on.
    auto rangeOf = [](const std::string& name) {
        // For "3L_250", d is 3 and range starts at 2; i = 4 makes it 25 and i = 5 makes it 250.
        // The digit count stops a suffix from being read. At most four digits are used, as in
        // 1200.
        int d = name[0] - '0';
        int range = name[3] - '0';
        for (int i = 4; i < 7 && i < int(name.size()); ++i)
            if (name[i] >= '0' && name[i] <= '9' && d > i - 3) range = range * 10 + (name[i] - '0');
        return range;
    };
    for (int range : {7, 60, 250, 1200}) {
        std::string name = W::LightName(range, "_lamp");
        EXPECT_EQ(rangeOf(name), range) << name;
    }
    EXPECT_EQ(W::LightName(250), "3L_250");
}

namespace {

using R = W::Rotation;
// Hamilton product. With Turn computing q * v * conj(q), Mul(p, q) applies q first and p second,
// so the order of arguments matters.
R Mul(const R& p, const R& q) {
    return R{p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
             p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}
R Conj(const R& q) { return R{q.w, -q.x, -q.y, -q.z}; }
// The angle is in radians and the axis must have unit length; otherwise Conj is no longer the
// inverse that Turn relies on.
R AngleAxis(float a, float x, float y, float z) {
    float s = std::sin(a / 2);
    return R{std::cos(a / 2), s * x, s * y, s * z};
}
W::Vec3 Turn(const R& q, W::Vec3 v) {
    R r = Mul(Mul(q, R{0, v.x, v.y, v.z}), Conj(q));
    return W::Vec3{r.x, r.y, r.z};
}

}  // namespace

TEST(ThreeDSWriterTest, RotationKeysReproduceOrientationsAsTheGameReadsThem) {
    // Wanted orientations in the game's Y-up space, the first the rest pose.
    std::vector<R> wanted = {R{}, AngleAxis(0.4f, 0, 0, 1), Mul(AngleAxis(0.3f, 0, 1, 0), AngleAxis(0.4f, 0, 0, 1)),
                             AngleAxis(-0.8f, 1, 0, 0), R{}};
    std::vector<int> frames = {0, 5, 9, 14, 19};
    std::vector<W::RotationKey> keys = W::RotationKeysFor(frames, wanted);
    // Fatal, because the loop indexes frames and wanted by key.
    ASSERT_EQ(keys.size(), wanted.size());
    // The game: key 0 is the identity; every later file key (angle, x, y, z)
    // becomes (angle, x, z, -y) and is multiplied onto the previous absolute
    // rotation, which starts at C (a half turn about X). The mesh shows
    // absolute * conj(C) relative to its stored orientation.
    const R c{0, 1, 0, 0};
    R absolute = c;
    const W::Vec3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0.3f, -0.5f, 0.8f}};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].frame, frames[i]);
        if (i > 0) {
            const W::RotationKey& k = keys[i];
            // Each key is a step relative to the one before, so it goes on the right and absolute
            // must carry over between passes.
            absolute = Mul(absolute, AngleAxis(k.angle, k.axis.x, k.axis.z, -k.axis.y));
        }
        // For key 0 this is C * conj(C), the identity, which matches the rest pose.
        R shown = Mul(absolute, Conj(c));
        for (const W::Vec3& v : probes) {
            // Turned vectors are compared, not quaternions, because q and -q are the same rotation
            // and would differ in every component.
            W::Vec3 got = Turn(shown, v), want = Turn(wanted[i], v);
            EXPECT_NEAR(got.x, want.x, 1e-4f) << "key " << i;
            EXPECT_NEAR(got.y, want.y, 1e-4f) << "key " << i;
            EXPECT_NEAR(got.z, want.z, 1e-4f) << "key " << i;
        }
    }
    EXPECT_FLOAT_EQ(keys.back().frame, 19);
}
