// A small chunk walker for 3D Studio files, written independently of the
// writer: it checks that every chunk's length nests exactly inside its parent
// and decodes the handful of chunks the tests look at.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// One parsed chunk and the tree below it. Positions given to the accessors count from the byte
// after the 6-byte header, so position 0 is file byte offset + 6. For an id that OwnSize does not
// know, data holds the whole remainder and children stays empty.
struct ChunkNode {
    uint16_t id = 0;
    size_t offset = 0;  // of the header
    size_t length = 0;  // header included
    std::vector<uint8_t> data;  // own data (before sub-chunks)
    std::vector<ChunkNode> children;

    // Looks at direct children only and returns the first match, or null. The pointer refers into
    // children, so it lasts no longer than this node.
    const ChunkNode* Find(uint16_t want) const {
        for (const ChunkNode& c : children)
            if (c.id == want) return &c;
        return nullptr;
    }
    std::vector<const ChunkNode*> All(uint16_t want) const {
        std::vector<const ChunkNode*> out;
        for (const ChunkNode& c : children)
            if (c.id == want) out.push_back(&c);
        return out;
    }
    // Little-endian. at() throws std::out_of_range when the data is too short, so a truncated
    // chunk fails the test instead of reading stray memory.
    uint16_t U16(size_t at) const { return uint16_t(data.at(at) | (data.at(at + 1) << 8)); }
    uint32_t U32(size_t at) const { return uint32_t(U16(at)) | (uint32_t(U16(at + 2)) << 16); }
    float F32(size_t at) const {
        uint32_t v = U32(at);
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    std::string Str(size_t at = 0) const {
        std::string s;
        while (at < data.size() && data[at]) s.push_back(char(data[at++]));
        return s;
    }
};

class ChunkWalker {
public:
    // Parses the whole buffer; false (with `error`) when a length does not nest.
    bool Parse(const std::vector<uint8_t>& bytes, ChunkNode& root) {
        buf = &bytes;
        if (bytes.size() < 6) return Fail("file shorter than a chunk header");
        if (!ParseChunk(0, bytes.size(), root)) return false;
        // ParseChunk only rejects a length that is too large; one that is too small would leave
        // trailing bytes unread.
        if (root.length != bytes.size()) return Fail("main chunk does not cover the file");
        return true;
    }
    std::string error;

private:
    // Size of a chunk's own data before its sub-chunks; -1 for unknown leaves.
    long OwnSize(uint16_t id, size_t at, size_t end) {
        const std::vector<uint8_t>& b = *buf;
        auto u16 = [&](size_t p) { return p + 1 < end ? size_t(b[p] | (b[p + 1] << 8)) : size_t(0); };
        auto strLen = [&](size_t p) {
            size_t n = 0;
            while (p + n < end && b[p + n]) ++n;
            // The terminator is counted. With none in range the result is one byte too large, and
            // ParseChunk then reports the data as overrunning the chunk.
            return n + 1;
        };
        switch (id) {
            case 0x4D4D: case 0x3D3D: case 0xAFFF: case 0x4100: case 0xA010: case 0xA020: case 0xA030:
            case 0xA200: case 0xA220: case 0xB000: case 0xB002:
                return 0;
            case 0x4000: return long(strLen(at));
            // A 16-bit count, then 8 bytes per face: 4 faces give 34 bytes, and sub-chunks follow.
            case 0x4120: return long(2 + 8 * u16(at));
            case 0x4600: return 12;
            default: return -1;
        }
    }
    bool ParseChunk(size_t at, size_t parentEnd, ChunkNode& node) {
        const std::vector<uint8_t>& b = *buf;
        if (at + 6 > parentEnd) return Fail("chunk header past its parent");
        node.id = uint16_t(b[at] | (b[at + 1] << 8));
        node.offset = at;
        node.length = size_t(b[at + 2]) | (size_t(b[at + 3]) << 8) | (size_t(b[at + 4]) << 16) | (size_t(b[at + 5]) << 24);
        // A length of 0 would also keep the loop over sub-chunks from ever advancing.
        if (node.length < 6 || at + node.length > parentEnd) return Fail("chunk " + Hex(node.id) + " overruns its parent");
        size_t end = at + node.length;
        long own = OwnSize(node.id, at + 6, end);
        size_t dataEnd = own < 0 ? end : at + 6 + size_t(own);
        if (dataEnd > end) return Fail("chunk " + Hex(node.id) + " data overruns it");
        node.data.assign(b.begin() + long(at + 6), b.begin() + long(dataEnd));
        size_t p = dataEnd;
        // Sub-chunks must fill the rest exactly: 1 to 5 spare bytes fail as a header past its
        // parent.
        while (p < end) {
            ChunkNode child;
            if (!ParseChunk(p, end, child)) return false;
            p += child.length;
            node.children.push_back(std::move(child));
        }
        return true;
    }
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }
    static std::string Hex(uint16_t id) {
        char s[8];
        std::snprintf(s, sizeof s, "0x%04X", id);
        return s;
    }
    const std::vector<uint8_t>* buf = nullptr;
};
