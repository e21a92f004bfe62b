/*
 * Serialises the added entries into one buffer. Bytes first checks all blocks, then reserves the
 * offset table and fills each slot once its entry's start is known. Save treats an empty buffer as
 * failure; with no entries the buffer still holds its two header words, so such a file is written.
 */
#include "tools/formats/LightmapWriter.h"

#include <fstream>

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites four bytes in place; they must already exist.
void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> LightmapWriter::Bytes() const {
    // Every block must agree on the layer count: the reader takes it from the
    // scene's lights, not from the file.
    int layerCount = -1;
    for (const LightmapEntry& entry : entries) {
        for (const auto& block : entry.blocks) {
            if (!block) continue;
            if (block->width < 1 || block->height < 1 || block->layers.empty()) return {};
            // The first block found sets the count that the others must match.
            if (layerCount < 0) layerCount = int(block->layers.size());
            if (int(block->layers.size()) != layerCount) return {};
            for (const LightmapLayer& layer : block->layers)
                if (layer.texels.size() != size_t(block->width) * size_t(block->height)) return {};
        }
    }

    std::vector<uint8_t> out;
    PutU32(out, uint32_t(entries.size()));
    PutU32(out, 0);
    size_t table = out.size();
    out.resize(out.size() + 4 * entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        // Offsets count from the start of the file. With two entries the table fills bytes 8 to 15
        // and the first entry starts at 16; if it has no blocks, its six words end at 40, where
        // the second starts.
        SetU32(out, table + 4 * k, uint32_t(out.size()));
        const LightmapEntry& entry = entries[k];
        for (const auto& block : entry.blocks) PutU32(out, block ? 1u : 0xFFFFFFFFu);
        for (const auto& block : entry.blocks) {
            if (!block) continue;
            PutU32(out, uint32_t(block->width));
            PutU32(out, uint32_t(block->height));
            for (const LightmapLayer& layer : block->layers) {
                PutU32(out, layer.value);
                for (uint32_t texel : layer.texels) PutU32(out, texel);
            }
        }
    }
    return out;
}

bool LightmapWriter::Save(const std::string& path) const {
    std::vector<uint8_t> bytes = Bytes();
    if (bytes.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}
