// The level-side writers: lightmap files, BSP scenes and level tables, each
// read back with a small reader of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "../support/LittleEndian.h"
#include "tools/formats/BspWriter.h"
#include "tools/formats/LevelTableWriter.h"
#include "tools/formats/LightmapWriter.h"

namespace {

// Builds a block whose texels can be told apart: texel i of layer l is seed * 1000 + l * 100 + i,
// so seed 2, layer 1, texel 3 gives 2103. Blocks made from the same arguments are equal, which
// lets the tests rebuild what they expect.
LightmapBlock Block(int w, int h, int layers, uint32_t seed) {
    LightmapBlock block;
    block.width = w;
    block.height = h;
    for (int l = 0; l < layers; ++l) {
        LightmapLayer layer;
        layer.value = uint32_t(100 + l);
        for (int i = 0; i < w * h; ++i) layer.texels.push_back(seed * 1000u + uint32_t(l * 100 + i));
        block.layers.push_back(layer);
    }
    return block;
}

}  // namespace

TEST(LightmapWriterTest, EntriesAreFoundThroughTheOffsetTable) {
    LightmapWriter writer;
    LightmapEntry first;
    first.blocks[2] = Block(4, 3, 2, 1);  // PosY only
    LightmapEntry second;
    second.blocks[0] = Block(5, 4, 2, 2);
    second.blocks[5] = Block(4, 6, 2, 3);
    writer.AddEntry(first);
    writer.AddEntry(second);
    std::vector<uint8_t> b = writer.Bytes();
    // An 8-byte header and two 4-byte offsets take 16 bytes.
    ASSERT_GE(b.size(), 16u);
    ASSERT_EQ(U32(b, 0), 2u);

    // Walk the file as the scene reader does: offset k sits at 8 + 4k.
    const std::vector<std::vector<std::pair<int, LightmapBlock>>> expected = {
        {{2, Block(4, 3, 2, 1)}}, {{0, Block(5, 4, 2, 2)}, {5, Block(4, 6, 2, 3)}}};
    size_t end = 0;
    for (size_t k = 0; k < 2; ++k) {
        size_t at = U32(b, 8 + 4 * k);
        // An entry opens with six signed words, one per direction; -1 marks a direction without a
        // block.
        std::vector<int32_t> dirs;
        for (int d = 0; d < 6; ++d) dirs.push_back(int32_t(U32(b, at + 4 * size_t(d))));
        at += 24;
        // Cursor into the expected blocks, which are listed by rising direction because the file
        // must store them in that order.
        size_t next = 0;
        for (int d = 0; d < 6; ++d) {
            bool present = next < expected[k].size() && expected[k][next].first == d;
            ASSERT_EQ(dirs[size_t(d)] != -1, present) << "entry " << k << " direction " << d;
            if (!present) continue;
            const LightmapBlock& want = expected[k][next++].second;
            ASSERT_EQ(int32_t(U32(b, at)), want.width);
            ASSERT_EQ(int32_t(U32(b, at + 4)), want.height);
            at += 8;
            // Each layer is its value followed by width * height texels. The file is read without
            // meeting a layer count, so the reader has to know it beforehand.
            for (const LightmapLayer& layer : want.layers) {
                EXPECT_EQ(U32(b, at), layer.value);
                at += 4;
                for (uint32_t texel : layer.texels) {
                    ASSERT_EQ(U32(b, at), texel);
                    at += 4;
                }
            }
        }
        end = at;
    }
    // With no gaps, 16 bytes of header and offsets, 136 for the first entry and 408 for the second
    // make 560.
    EXPECT_EQ(end, b.size());
}

TEST(LightmapWriterTest, InconsistentBlocksAreRefused) {
    struct Case {
        const char* what;
        LightmapBlock a, b;
    };
    LightmapBlock shortTexels = Block(4, 4, 2, 1);
    shortTexels.layers[1].texels.pop_back();
    LightmapBlock zeroWidth = Block(4, 4, 2, 1);
    zeroWidth.width = 0;
    const Case cases[] = {
        {"layer counts differ", Block(4, 4, 2, 1), Block(4, 4, 3, 2)},
        {"texel count is not w x h", Block(4, 4, 2, 1), shortTexels},
        {"zero width", Block(4, 4, 2, 1), zeroWidth},
    };
    // The two blocks go into different entries, so the layer count must agree across the whole
    // file, not just within one entry. An empty result is how the writer reports a refusal.
    for (const Case& c : cases) {
        LightmapWriter writer;
        LightmapEntry e1, e2;
        e1.blocks[0] = c.a;
        e2.blocks[3] = c.b;
        writer.AddEntry(e1);
        writer.AddEntry(e2);
        EXPECT_TRUE(writer.Bytes().empty()) << c.what;
        EXPECT_FALSE(writer.Save("/nonexistent-dir/x.lmp")) << c.what;
    }
    // No entries is valid, not a refusal: the result is eight zero bytes, not an empty vector.
    LightmapWriter none;
    EXPECT_EQ(none.Bytes(), std::vector<uint8_t>(8, 0));
}

TEST(BspWriterTest, LumpsRoundTripThroughTheDirectory) {
    BspWriter writer;
    // A quad as two triangles, a face of a skipped type, and a face of 7 mesh vertices.
    int quad = writer.AddTriangles({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0}, {0, 1, 2, 0, 2, 3});
    // The quad took vertices 0 to 3, so first is 4; its six mesh vertices likewise make firstMesh
    // 6.
    int first = writer.VertexCount();
    for (int i = 0; i < 3; ++i) writer.AddVertex(float(i), float(2 * i), float(3 * i));
    int firstMesh = writer.AddMeshVertex(0);
    for (int i = 1; i < 7; ++i) writer.AddMeshVertex(i % 3);
    int patch = writer.AddFace(2, first, 3, firstMesh, 3);
    int odd = writer.AddFace(3, first, 3, firstMesh, 7);
    std::vector<uint8_t> b = writer.Bytes();

    ASSERT_EQ(std::string(b.begin(), b.begin() + 4), "IBSP");
    EXPECT_EQ(U32(b, 4), 46u);
    // Every lump, even one nothing was added to, must start past the 144 bytes of header and
    // directory, on a 4-byte boundary and inside the file.
    for (int lump = 0; lump < 17; ++lump) {
        uint32_t offset = U32(b, 8 + 8 * size_t(lump)), length = U32(b, 12 + 8 * size_t(lump));
        EXPECT_GE(offset, 8u + 17u * 8u);
        EXPECT_LE(size_t(offset) + length, b.size()) << "lump " << lump;
        EXPECT_EQ(offset % 4, 0u);
    }
    auto lump = [&](int i) { return std::make_pair(size_t(U32(b, 8 + 8 * size_t(i))), size_t(U32(b, 12 + 8 * size_t(i)))); };

    // Seven vertices of 44 bytes, each starting with its position. Vertex 2 is the quad's (10, 10,
    // 0); vertex 6 is the loop's last, with z = 3 * 2 = 6.
    auto [vOff, vLen] = lump(10);
    ASSERT_EQ(vLen, 7u * 44u);
    EXPECT_FLOAT_EQ(F32(b, vOff + 44 * 2 + 0), 10.0f);
    EXPECT_FLOAT_EQ(F32(b, vOff + 44 * 2 + 4), 10.0f);
    EXPECT_FLOAT_EQ(F32(b, vOff + 44 * 6 + 8), 6.0f);

    auto [mOff, mLen] = lump(11);
    ASSERT_EQ(mLen, (6u + 7u) * 4u);
    const int32_t quadCorners[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(int32_t(U32(b, mOff + 4 * size_t(i))), quadCorners[i]);

    auto [fOff, fLen] = lump(13);
    ASSERT_EQ(fLen, 3u * 104u);
    struct Face {
        int index;
        uint32_t type, firstVertex, firstMesh, meshCount;
    };
    // The last two faces share their first vertex and first mesh vertex, so only type and count
    // tell them apart: a face may reuse a range.
    const Face faces[] = {{quad, 1, 0, 0, 6}, {patch, 2, 4, 6, 3}, {odd, 3, 4, 6, 7}};
    for (const Face& f : faces) {
        size_t at = fOff + 104 * size_t(f.index);
        EXPECT_EQ(U32(b, at + 8), f.type);
        EXPECT_EQ(U32(b, at + 12), f.firstVertex);
        EXPECT_EQ(U32(b, at + 20), f.firstMesh);
        EXPECT_EQ(U32(b, at + 24), f.meshCount);
    }
    // Bytes leaves the writer as it was, so a second call gives the same file.
    EXPECT_EQ(writer.Bytes(), b);
}

TEST(LevelTableWriterTest, RecordsReadBackAsBlankSeparatedItems) {
    LevelTableRecord r;
    r.seed = 77;
    r.stones = 1;
    r.grass = 2;
    r.plants = 3;
    r.plants3 = 4;
    r.antCount = 9;
    r.enemyCount = 2;
    r.requiredFed = 5;
    r.requiredHits = 1;
    r.firstPath = 30;
    r.pathCount = 10;
    r.antSpeed = 12.5f;
    r.gapSpread = 0.75f;
    r.bonusNames = {"chest", "pwlife"};
    // The record holds no label: the writer numbers records from 1 by position, so the same record
    // given twice differs only there.
    std::string text = LevelTableWriter::LevelsDat({r, r});
    std::istringstream in(text);
    for (int label = 1; label <= 2; ++label) {
        // Items are read by position alone: twelve integers, two floats, the name count, then that
        // many names. Changing the order in the writer breaks this reader.
        int values[12];
        float speed = 0, spread = 0;
        int count = 0;
        for (int& v : values) in >> v;
        in >> speed >> spread >> count;
        ASSERT_TRUE(in) << text;
        EXPECT_EQ(values[0], label);
        const int want[12] = {label, 77, 1, 2, 3, 4, 9, 2, 5, 1, 30, 10};
        for (int i = 0; i < 12; ++i) EXPECT_EQ(values[i], want[i]) << "item " << i;
        EXPECT_FLOAT_EQ(speed, 12.5f);
        EXPECT_FLOAT_EQ(spread, 0.75f);
        ASSERT_EQ(count, 2);
        std::string a, b;
        in >> a >> b;
        EXPECT_EQ(a, "chest");
        EXPECT_EQ(b, "pwlife");
    }

    std::istringstream bck(LevelTableWriter::LevelsBck({"Data\\lev01a.3ds", "Data\\lev02b.3ds"}));
    int label;
    std::string name;
    bck >> label >> name;
    EXPECT_EQ(label, 1);
    EXPECT_EQ(name, "Data\\lev01a.3ds");
    bck >> label >> name;
    EXPECT_EQ(label, 2);
    EXPECT_EQ(name, "Data\\lev02b.3ds");
}

TEST(LevelTableWriterTest, RecordsBreakingTheGameLimitsAreRefused) {
    // The base record sits right on the path limit, 30 + 10 = 40, and must be accepted; one more
    // path makes 41 and is refused.
    LevelTableRecord base;
    base.antCount = 4;
    base.firstPath = 30;
    base.pathCount = 10;
    ASSERT_FALSE(LevelTableWriter::LevelsDat({base}).empty());
    struct Case {
        const char* what;
        void (*change)(LevelTableRecord&);
    };
    const Case cases[] = {
        {"paths past 40", [](LevelTableRecord& r) { r.pathCount = 11; }},
        {"negative first path", [](LevelTableRecord& r) { r.firstPath = -1; }},
        {"no path", [](LevelTableRecord& r) { r.pathCount = 0; }},
        {"eleven names", [](LevelTableRecord& r) { r.bonusNames.assign(11, "chest"); }},
        {"ten-character name", [](LevelTableRecord& r) { r.bonusNames = {"pwlife1234"}; }},
        {"name with a blank", [](LevelTableRecord& r) { r.bonusNames = {"pw life"}; }},
        {"negative ants", [](LevelTableRecord& r) { r.antCount = -1; }},
    };
    // Each case changes a fresh copy of the base, so it breaks one rule only. The valid base goes
    // first, which shows that one bad record empties the whole table.
    for (const Case& c : cases) {
        LevelTableRecord r = base;
        c.change(r);
        EXPECT_TRUE(LevelTableWriter::LevelsDat({base, r}).empty()) << c.what;
    }
    // Ten names of nine characters are the largest allowed, one below the refused cases in both
    // respects.
    LevelTableRecord full = base;
    full.bonusNames.assign(10, "pwlife123");
    EXPECT_FALSE(LevelTableWriter::LevelsDat({full}).empty());
    // Blanks separate the items, so a path containing one would read back as two.
    EXPECT_TRUE(LevelTableWriter::LevelsBck({"Data\\a b.3ds"}).empty());
}
