// The lightmap file decoder: every read goes through Word, which refuses to
// step past the bytes that were read from the file.
#include "scene/LightmapFile.h"

#include <memory>

#include "core/FileStream.h"
#include "core/TraceLog.h"

// Clears the earlier state first, so after a failed Open the entry count is 0 and ReadEntry
// refuses every index. A new file also starts with an unspent decode budget.
bool LightmapFile::Open(const char* fileName) {
    bytes.clear();
    entryCount = 0;
    decoded = 0;
    name = fileName ? fileName : "";
    std::unique_ptr<FileStream> stream(fileName ? OpenFileStream(fileName, 1) : nullptr);
    if (!stream) return false;
    const int size = stream->Size();
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        const int got = stream->Read(bytes.data(), size);
        // Shrinks to the bytes that really arrived, so the bounds checks work against them and not
        // against the size the stream reported.
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    size_t at = 0;
    uint32_t count = 0;
    uint32_t unused = 0;
    // The second word must be present, but its value is not used.
    if (!Word(at, count) || !Word(at, unused)) {
        Trace(0, "Lightmap file: %s is too short for its header (%zu bytes); no lightmaps", name.c_str(),
              bytes.size());
        bytes.clear();
        return false;
    }
    const int32_t n = static_cast<int32_t>(count);
    // A 20-byte file has 12 bytes after the header and so room for at most 3 entries. The product
    // is taken in 64 bits so that a large count cannot wrap.
    if (n < 0 || static_cast<uint64_t>(n) * 4 > bytes.size() - at) {
        Trace(0, "Lightmap file: %s claims %d entries, more than its %zu bytes hold; no lightmaps", name.c_str(), n,
              bytes.size());
        bytes.clear();
        return false;
    }
    entryCount = n;
    return true;
}

bool LightmapFile::Word(size_t& at, uint32_t& out) const {
    // at can come straight from an offset in the file, so it is compared with the size first;
    // otherwise the subtraction would wrap. On failure neither at nor out changes.
    if (at > bytes.size() || bytes.size() - at < 4) return false;
    const uint8_t* p = bytes.data() + at;
    out = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    at += 4;
    return true;
}

// Although const, each decoded entry adds to the shared decoded total, so whether an entry
// succeeds can depend on those read before it. The blocks are emptied at the start and again on
// failure.
bool LightmapFile::ReadEntry(int k, int layers, Blocks& blocks) const {
    for (auto& block : blocks) block.reset();
    if (k < 0 || k >= entryCount || layers < 1) return false;
    const uint64_t budget = static_cast<uint64_t>(kDecodeReuse) * bytes.size();
    if (decoded >= budget) {
        // Spent: later entries are not even decoded, so the time stays bounded too.
        Trace(0, "Lightmap file: entry %d of %s reuses blocks beyond %d times the file's %zu bytes; the object gets "
              "no lightmap", k, name.c_str(), kDecodeReuse, bytes.size());
        return false;
    }
    // The offset table follows the 8-byte header, so entry 3 has its offset at byte 20.
    size_t at = 8 + static_cast<size_t>(k) * 4;
    uint32_t offset = 0;
    Word(at, offset);  // inside the table Open checked
    at = offset;
    int32_t directions[6];
    bool ok = true;
    for (int d = 0; d < 6 && ok; ++d) {
        uint32_t word = 0;
        ok = Word(at, word);
        directions[d] = static_cast<int32_t>(word);
    }
    // If a direction word was missing, the rest of directions is unset; testing ok keeps this loop
    // from reading it.
    for (int d = 0; d < 6 && ok; ++d) {
        if (directions[d] == -1) continue;
        uint32_t w = 0, h = 0;
        ok = Word(at, w) && Word(at, h);
        const int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
        if (!ok || width < 1 || height < 1) {
            ok = false;
            break;
        }
        const uint64_t area = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        // Each layer needs its value word and its texels.
        const uint64_t need = static_cast<uint64_t>(layers) * (area + 1) * 4;
        // Checked before anything is allocated. Two layers of 4 x 4 need 2 * 17 * 4 = 136 bytes.
        // The area test comes first because a huge area could wrap need; once area is within the
        // file size, the product fits 64 bits.
        if (area > bytes.size() || need > bytes.size() - at) {
            ok = false;
            break;
        }
        Block block;
        block.width = width;
        block.height = height;
        block.values.resize(static_cast<size_t>(layers));
        block.texels.resize(static_cast<size_t>(area) * static_cast<size_t>(layers));
        for (int layer = 0; layer < layers; ++layer) {
            // The result can be ignored here and in the texel loop, as the check above covered all
            // these words.
            Word(at, block.values[layer]);
            uint32_t* out = block.texels.data() + static_cast<size_t>(layer) * area;
            for (uint64_t i = 0; i < area; ++i) Word(at, out[i]);
        }
        blocks[d] = std::move(block);
    }
    uint64_t entryBytes = 0;
    for (const auto& block : blocks)
        if (block) entryBytes += (block->texels.size() + block->values.size()) * 4;
    // The subtraction cannot wrap, since decoded was below budget at the top. Setting decoded to
    // budget then makes later calls stop at that first check.
    if (ok && entryBytes > budget - decoded) {
        decoded = budget;
        for (auto& block : blocks) block.reset();
        Trace(0, "Lightmap file: entry %d of %s reuses blocks beyond %d times the file's %zu bytes; the object gets "
              "no lightmap", k, name.c_str(), kDecodeReuse, bytes.size());
        return false;
    }
    // A damaged entry is charged for the blocks decoded before the damage, so repeated bad entries
    // use up the budget too. This may carry decoded past budget, which the >= test at the top
    // allows for.
    decoded += entryBytes;
    if (!ok) {
        for (auto& block : blocks) block.reset();
        Trace(0, "Lightmap file: entry %d of %s is damaged or does not fit the file; the object gets no lightmap", k,
              name.c_str());
        return false;
    }
    return true;
}
