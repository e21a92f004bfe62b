// LightmapWriter: builds ".lmp" lightmap files, one entry per static scene
// object that takes a lightmap, in the order the scene meets those objects.
//
// Contract:
// - An entry holds up to six blocks, one per axis direction (PosX, NegX,
//   PosY, NegY, PosZ, NegZ = 0..5); a direction without a block is written
//   as -1 and must be one in which the object has no faces.
// - A block is width x height texels (A8R8G8B8, row by row) in L + 1 layers,
//   each layer with its own 32-bit value. Every block of a file must carry
//   the same number of layers (the scene's light count + 1).
// - Bytes() lays the file out as: entry count, one unused word, the offset
//   of every entry, then the entries (six direction words, then the blocks
//   of the directions that have one, in direction order). Little-endian.
// - Bytes() and Save() return empty / false when the blocks are inconsistent
//   (a size below 1, a texel count that is not width x height, differing
//   layer counts). The same entries always give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LightmapLayer {
    uint32_t value = 0;
    std::vector<uint32_t> texels;  // width x height, row 0 first
};

struct LightmapBlock {
    int width = 0;
    int height = 0;
    std::vector<LightmapLayer> layers;  // base layer, then one per light
};

struct LightmapEntry {
    std::array<std::optional<LightmapBlock>, 6> blocks;  // by axis direction
};

class LightmapWriter {
public:
    void AddEntry(const LightmapEntry& entry) { entries.push_back(entry); }
    size_t EntryCount() const { return entries.size(); }
    const std::vector<LightmapEntry>& Entries() const { return entries; }

    std::vector<uint8_t> Bytes() const;
    bool Save(const std::string& path) const;

private:
    std::vector<LightmapEntry> entries;
};
