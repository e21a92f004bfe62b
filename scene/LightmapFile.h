// LightmapFile: a scene's ".lmp" file of precomputed lightmap blocks, read
// into memory once and decoded entry by entry.
//
// Contract:
// - Open(name) reads the whole file. It returns false without a trace line
//   when the file cannot be opened, and false with a "Lightmap file:" trace
//   line when its header is damaged (shorter than 8 bytes, a negative entry
//   count, or an offset table reaching past the end of the file).
// - ReadEntry(k, layers, blocks) decodes entry k (0 <= k < EntryCount()):
//   six direction words (-1: no block), then one block per other direction,
//   in direction order, each width, height (both at least 1) and `layers`
//   layers of a 32-bit value and width x height texels. Every block of the
//   entry is decoded, whether or not the caller uses it, so the blocks
//   that follow stay in place. An entry that does not fit the file, or with a
//   size below 1, gives false, one trace line, and no blocks.
// - Nothing is ever read outside the bytes of the file.
// - Entries may name the same block; to keep what a small file can make
//   bounded by its size, the entries read together decode at most
//   kDecodeReuse times the file's bytes. The first entry beyond that, and
//   every entry read after it, gives false and one trace line each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LightmapFile {
public:
    struct Block {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> values;  // one per layer
        std::vector<uint32_t> texels;  // layers × width × height, layer 0 first
    };
    using Blocks = std::array<std::optional<Block>, 6>;

    static constexpr int kDecodeReuse = 2;

    bool Open(const char* name);
    int EntryCount() const { return entryCount; }
    bool ReadEntry(int k, int layers, Blocks& blocks) const;

private:
    bool Word(size_t& at, uint32_t& out) const;

    std::string name;
    std::vector<uint8_t> bytes;
    int entryCount = 0;
    mutable uint64_t decoded = 0;  // bytes of the blocks handed out so far
};
