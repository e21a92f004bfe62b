/*
 * Checks that lightmap entries with blocks of their own all decode, and that decoding is limited
 * when many entries point at the same bytes. Files come from LightmapWriter or are put together by
 * hand with PutU32 and Save, then opened as a LightmapFile and drained by ReadAll. The tests also
 * look for the trace line that goes with skipped entries.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "core/TraceLog.h"
#include "scene/LightmapFile.h"
#include "tools/formats/LightmapWriter.h"

namespace {

LightmapEntry OneBlockEntry(uint32_t texel) {
    LightmapEntry entry;
    LightmapBlock block;
    block.width = 16;
    block.height = 16;
    // The texel count must match the block size: 16 × 16 = 256.
    block.layers.push_back(LightmapLayer{7, std::vector<uint32_t>(256, texel)});
    entry.blocks[0] = block;
    return entry;
}

// Writes the low byte first, so 5000 becomes 88 13 00 00 in hex. The vector must already hold four
// bytes from the given position.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is opened for reading.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Reads every entry once, as a scene load does; returns how many decoded.
int ReadAll(const LightmapFile& file) {
    int decoded = 0;
    LightmapFile::Blocks blocks;
    for (int k = 0; k < file.EntryCount(); ++k)
        if (file.ReadEntry(k, 1, blocks)) ++decoded;
    return decoded;
}

class LightmapFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        InitTrace();
        SetTraceLevel(10);
    }
    TempDir dir;
};

TEST_F(LightmapFileReaderTest, EntriesOfTheirOwnAllDecode) {
    LightmapWriter writer;
    for (uint32_t i = 0; i < 20; ++i) writer.AddEntry(OneBlockEntry(0xFF000000 | i));
    ASSERT_TRUE(writer.Save("scene.lmp"));
    LightmapFile file;
    ASSERT_TRUE(file.Open("scene.lmp"));
    ASSERT_EQ(20, file.EntryCount());
    EXPECT_EQ(20, ReadAll(file));
    EXPECT_EQ(std::string::npos, TempDir::ReadAll("trace.txt").find("Lightmap file:"));
}

TEST_F(LightmapFileReaderTest, EntriesSharingOneBlockAreBoundedByTheFile) {
    // One real entry, then an offset table of n entries that all point at it.
    LightmapWriter writer;
    writer.AddEntry(OneBlockEntry(0xFF102030));
    const std::vector<uint8_t> one = writer.Bytes();
    ASSERT_FALSE(one.empty());
    // With one entry, the 8-byte header and one 4-byte offset come first, so the entry begins at
    // byte 12.
    const std::vector<uint8_t> entryBytes(one.begin() + 12, one.end());
    for (int n : {1, 2, 50, 5000}) {
        std::vector<uint8_t> bytes(8 + 4 * static_cast<size_t>(n));
        PutU32(bytes, 0, static_cast<uint32_t>(n));
        // The size is read before the entry is appended, so every offset names the place where it
        // will land: 8 + 4 × 2 = 16 for two entries.
        for (int k = 0; k < n; ++k) PutU32(bytes, 8 + 4 * static_cast<size_t>(k), static_cast<uint32_t>(bytes.size()));
        bytes.insert(bytes.end(), entryBytes.begin(), entryBytes.end());
        Save("shared.lmp", bytes);
        std::remove("trace.txt");
        InitTrace();

        LightmapFile file;
        ASSERT_TRUE(file.Open("shared.lmp")) << n;
        const int decoded = ReadAll(file);
        const uint64_t blockBytes = (256 + 1) * 4;
        EXPECT_GE(decoded, 1) << n;
        // The limit grows with the file size. At 5000 entries the table takes about 20 KB, while
        // decoding them all would make over 5 MB.
        EXPECT_LE(decoded * blockBytes, LightmapFile::kDecodeReuse * bytes.size()) << n;
        // Sharing as such is allowed: two entries over one block must both decode.
        if (n <= 2) {
            EXPECT_EQ(n, decoded);
        }
        const bool traced = TempDir::ReadAll("trace.txt").find("reuses blocks beyond") != std::string::npos;
        EXPECT_EQ(decoded < n, traced) << n;
    }
}

}  // namespace
