/*
 * Builds PNG files byte by byte and compares ReadCommonPng with SDL_image, which serves as the
 * reference. A Fixture holds the raw rows, the texels expected from them and switches for odd or
 * damaged files; Encode filters, compresses and wraps it into chunks. Files of the common kind
 * must be taken and give the reference's texels. The others must be refused with the outputs
 * untouched, after which DecodeImage must agree with the reference, including on whether the file
 * can be read at all.
 */
#include "platform/PngReader.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ImageDecoder.h"

using namespace platform;

namespace {

// The general reader's texels for a file, as the image decoder converts
// them; false when it cannot read the file.
bool GeneralReader(const std::vector<uint8_t>& file, std::vector<uint32_t>& pixels) {
    IMG_Init(IMG_INIT_PNG);
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), int(file.size()));
    SDL_Surface* loaded = IMG_LoadPNG_RW(rw);
    // IMG_LoadPNG_RW does not close the stream, so it is closed here on success and failure alike,
    // before the early return.
    SDL_RWclose(rw);
    if (!loaded) return false;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return false;
    pixels.resize(size_t(argb->w) * size_t(argb->h));
    // Copies row by row, because a surface's pitch may be wider than its w * 4 bytes of texels.
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(&pixels[size_t(y) * size_t(argb->w)], static_cast<uint8_t*>(argb->pixels) + y * argb->pitch,
                    size_t(argb->w) * 4);
    SDL_FreeSurface(argb);
    return true;
}

// PNG stores its integers with the high byte first, so the shift starts at 24: 640 becomes 00 00
// 02 80.
void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The length counts the data alone, while the checksum covers the four type letters and the data,
// which is why the two are joined in typed first. Damaging flips the lowest bit of the checksum,
// so it is certain to be wrong while the chunk keeps its size.
void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data,
                 bool damageChecksum = false) {
    PutBe32(png, uint32_t(data.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    PutBe32(png, libdeflate_crc32(0, typed.data(), typed.size()) ^ (damageChecksum ? 1u : 0u));
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b, then c. For a = 10, b =
// 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and c wins. The order of ties is
// part of the format: another order would give bytes that a reader restores wrongly.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Rows of bytes, each filtered by the filter its row's number picks.
std::vector<uint8_t> Filtered(const std::vector<uint8_t>& bytes, size_t rowBytes, size_t bpp,
                              const std::vector<uint8_t>& filters) {
    std::vector<uint8_t> out;
    const size_t rows = bytes.size() / rowBytes;
    for (size_t y = 0; y < rows; ++y) {
        // The filters repeat down the image: with five of them, row 7 uses filters[2]. The number
        // is stored as the byte in front of its row.
        const uint8_t f = filters[y % filters.size()];
        out.push_back(f);
        const uint8_t* row = &bytes[y * rowBytes];
        const uint8_t* up = y ? row - rowBytes : nullptr;
        for (size_t i = 0; i < rowBytes; ++i) {
            // Neighbours come from the unfiltered bytes, as a reader has them once it has restored
            // them. Those left of the row or above the first row count as 0.
            const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0, c = up && i >= bpp ? up[i - bpp] : 0;
            const int predicted = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? Paeth(a, b, c) : 0;
            // The difference wraps to a byte and the reader's addition wraps back: 3 - 250 is
            // stored as 9, and 9 + 250 gives 3 again. The average above is taken in int, so a + b
            // keeps its ninth bit.
            out.push_back(uint8_t(row[i] - predicted));
        }
    }
    return out;
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& data) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    // The buffer takes the worst-case size first and is then cut to the count the compressor
    // returns.
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, data.size()));
    out.resize(libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// One image to encode. The defaults describe a plain 8-bit RGBA file with its data in one chunk,
// so a test sets just what differs. The bytes must hold whole rows for the width, colour type and
// depth, since Filtered derives the row count from their size.
struct Fixture {
    uint32_t width = 0, height = 0;
    uint8_t colourType = 6, depth = 8, interlace = 0;
    std::vector<uint8_t> bytes;     // the rows as stored, unfiltered
    std::vector<uint32_t> texels;   // what they read as
    std::vector<uint8_t> filters{0, 1, 2, 3, 4};
    int dataChunks = 1;
    bool textChunkFirst = false;
    bool textChunkBetweenData = false;
    bool damageDataChecksum = false;
    bool damageHeaderChecksum = false;
    bool unknownFilter = false;
    bool lastRowMissing = false;
    bool bytesAfterStream = false;
    std::vector<uint8_t> palette;       // a PLTE chunk when set
    std::vector<uint8_t> transparency;  // a tRNS chunk when set
};

// Noise over gradients, so that every filter has work and every byte value occurs.
Fixture Image(uint32_t width, uint32_t height, uint8_t colourType, uint32_t seed) {
    Fixture f;
    f.width = width;
    f.height = height;
    f.colourType = colourType;
    const size_t bpp = colourType == 6 ? 4 : 3;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The arithmetic wraps at 32 bits, so the same seed gives the same image on each run.
            seed = seed * 1664525u + 1013904223u;
            const uint8_t r = uint8_t(x * 7 + (seed >> 29)), g = uint8_t(y * 11 + (seed >> 27)),
                          b = uint8_t(seed >> 24), a = uint8_t((x + y) * 13);
            f.bytes.insert(f.bytes.end(), {r, g, b});
            if (bpp == 4) f.bytes.push_back(a);
            // Texels are packed as ARGB from the top byte down; without a stored alpha they read
            // as opaque.
            f.texels.push_back(uint32_t(bpp == 4 ? a : 0xFF) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
    return f;
}

// The stream damage is done before compression and the trailing bytes are added after it, so a row
// short is a valid zlib stream of the wrong length, while bytesAfterStream leaves the stream
// itself whole.
std::vector<uint8_t> Encode(const Fixture& f) {
    const size_t channels = f.colourType == 6 ? 4 : f.colourType == 2 ? 3 : 1;
    // Bytes, not bits, per texel: 16-bit RGBA gives 4 * 2 = 8. Depths below 8 would give 0 here.
    const size_t bpp = channels * (f.depth / 8);
    std::vector<uint8_t> stream = Filtered(f.bytes, size_t(f.width) * bpp, bpp, f.filters);
    if (f.unknownFilter) stream[0] = 5;
    // A stored row is its bytes plus the filter byte, so a 9-texel RGBA row takes 37 bytes off the
    // end.
    if (f.lastRowMissing) stream.resize(stream.size() - (size_t(f.width) * bpp + 1));
    std::vector<uint8_t> data = Compressed(stream);
    if (f.bytesAfterStream) data.insert(data.end(), {1, 2, 3});

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    PutBe32(header, f.width);
    PutBe32(header, f.height);
    header.insert(header.end(), {f.depth, f.colourType, 0, 0, f.interlace});
    AppendChunk(png, "IHDR", header, f.damageHeaderChecksum);
    const std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    if (f.textChunkFirst) AppendChunk(png, "tEXt", text);
    if (!f.palette.empty()) AppendChunk(png, "PLTE", f.palette);
    if (!f.transparency.empty()) AppendChunk(png, "tRNS", f.transparency);
    // The added 1 rounds the piece up, so there are at most dataChunks pieces: 100 bytes in three
    // give 34, 34 and 32. Very short data may fill fewer.
    const size_t piece = data.size() / size_t(f.dataChunks) + 1;
    for (size_t at = 0, n = 0; at < data.size(); at += piece, ++n) {
        // Goes in front of the second data chunk, so it needs data that really splits; the case
        // that uses it has 30 x 30 texels and three chunks.
        if (n == 1 && f.textChunkBetweenData) AppendChunk(png, "tEXt", text);
        const std::vector<uint8_t> part(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + piece)));
        AppendChunk(png, "IDAT", part, f.damageDataChecksum && n == 0);
    }
    AppendChunk(png, "IEND", {});
    return png;
}

struct TakenCase {
    const char* name;
    Fixture fixture;
};

// The sizes are mostly odd, and the one-texel and one-column images leave the left neighbour at 0
// throughout.
std::vector<TakenCase> TakenCases() {
    std::vector<TakenCase> cases;
    cases.push_back({"RGBA, the five filters row by row", Image(37, 23, 6, 1)});
    Fixture paeth = Image(64, 17, 6, 2);
    paeth.filters = {4};
    cases.push_back({"RGBA, Paeth throughout", paeth});
    cases.push_back({"RGB, the five filters row by row", Image(29, 11, 2, 3)});
    Fixture rgbPaeth = Image(5, 9, 2, 4);
    rgbPaeth.filters = {4, 3, 1};
    cases.push_back({"RGB, Paeth, average and sub", rgbPaeth});
    Fixture split = Image(40, 30, 6, 5);
    split.dataChunks = 3;
    split.textChunkFirst = true;
    cases.push_back({"RGBA in three data chunks after a text chunk", split});
    cases.push_back({"one texel", Image(1, 1, 6, 6)});
    cases.push_back({"one column", Image(1, 12, 6, 7)});
    return cases;
}

}  // namespace

TEST(PngReader, TakesTheCommonFilesAndReadsTheTexelsTheGeneralReaderDoes) {
    for (const TakenCase& c : TakenCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = Encode(c.fixture);
        std::vector<uint32_t> general;
        ASSERT_TRUE(GeneralReader(file, general));
        // Compares the reference with the generated texels first, so a mistake in Encode shows up
        // here and not as a fault of the reader.
        ASSERT_EQ(general, c.fixture.texels) << "the fixture itself";
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(ReadCommonPng(file.data(), file.size(), width, height, pixels));
        EXPECT_EQ(width, c.fixture.width);
        EXPECT_EQ(height, c.fixture.height);
        EXPECT_EQ(pixels, general);
    }
}

TEST(PngReader, FilesTheAssetBuilderWritesReadAsTheGeneralReaderReadsThem) {
    // The builder saves its pictures through SDL_image, whose encoder picks
    // a filter per row; a texture's side and a picture's odd one.
    struct Size {
        int w, h;
        bool alpha;
    };
    for (const Size& size : {Size{256, 256, true}, Size{297, 269, true}, Size{300, 7, false}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32,
                                                        size.alpha ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_RGB888);
        uint32_t seed = 99;
        for (int y = 0; y < size.h; ++y)
            for (int x = 0; x < size.w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Smooth areas (where Paeth and average win) and noisy ones.
                const uint32_t noise = (x / 32 + y / 32) % 2 ? seed >> 8 : uint32_t(x * 3 + y * 5) * 0x010101u;
                // The pitch is in bytes, hence the division by 4. Noise is shifted down by 8 to
                // leave the top byte free for the x + y term.
                static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = noise | uint32_t(x + y) << 24;
            }
        // 2 MiB is ample: the largest picture here has 297 * 269 * 4 = 319572 bytes of texels.
        std::vector<uint8_t> file(1 << 21);
        SDL_RWops* rw = SDL_RWFromMem(file.data(), int(file.size()));
        ASSERT_EQ(IMG_SavePNG_RW(s, rw, 0), 0);
        // The stream position is the number of bytes written. It must be read before the stream is
        // closed.
        file.resize(size_t(SDL_RWtell(rw)));
        SDL_RWclose(rw);
        SDL_FreeSurface(s);

        std::vector<uint32_t> general;
        ASSERT_TRUE(GeneralReader(file, general));
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(ReadCommonPng(file.data(), file.size(), width, height, pixels));
        EXPECT_EQ(pixels, general);
        ImageLevel decoded;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), 0, decoded));
        EXPECT_EQ(decoded.pixels, general);
    }
}

TEST(PngReader, LeavesEveryOtherFileToTheGeneralReader) {
    struct OtherCase {
        const char* name;
        Fixture fixture;
    };
    std::vector<OtherCase> cases;
    Fixture keyed = Image(6, 4, 2, 10);
    // The key is stored as three 16-bit values with the high byte first, so 8-bit samples get a 0
    // in front. It names the colour of the first texel, so at least that one matches.
    keyed.transparency = {0, keyed.bytes[0], 0, keyed.bytes[1], 0, keyed.bytes[2]};
    cases.push_back({"RGB with a transparent colour", keyed});
    Fixture indexed;
    indexed.width = 4;
    indexed.height = 2;
    indexed.colourType = 3;
    indexed.bytes = {0, 1, 2, 1, 2, 0, 0, 1};
    indexed.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    cases.push_back({"a palette", indexed});
    Fixture deep = Image(3, 2, 6, 11);
    deep.depth = 16;
    // Twice the bytes makes the rows fit the new depth: 3 * 2 texels of 4 bytes are 24, and at 8
    // bytes a texel two rows need 48.
    deep.bytes.resize(deep.bytes.size() * 2, 0x5A);
    cases.push_back({"16 bits a channel", deep});
    // An RGBA image of its own seed with one thing changed.
    auto changed = [&cases](const char* name, uint32_t side, uint32_t seed, void (*change)(Fixture&)) {
        Fixture f = Image(side, side, 6, seed);
        change(f);
        cases.push_back({name, f});
    };
    changed("interlaced", 8, 12, [](Fixture& f) { f.interlace = 1; });
    changed("an image data checksum that does not match", 9, 13, [](Fixture& f) { f.damageDataChecksum = true; });
    changed("a header checksum that does not match", 9, 14, [](Fixture& f) { f.damageHeaderChecksum = true; });
    changed("a row filter of 5", 9, 15, [](Fixture& f) { f.unknownFilter = true; });
    changed("a row short", 9, 16, [](Fixture& f) { f.lastRowMissing = true; });
    changed("bytes after the compressed stream", 9, 17, [](Fixture& f) { f.bytesAfterStream = true; });
    changed("a chunk between the image data chunks", 30, 18, [](Fixture& f) {
        f.dataChunks = 3;
        f.textChunkBetweenData = true;
    });

    for (const OtherCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = Encode(c.fixture);
        // Start values that no case would produce, so a write made before the refusal is noticed.
        uint32_t width = 77, height = 88;
        std::vector<uint32_t> pixels = {1, 2, 3};
        EXPECT_FALSE(ReadCommonPng(file.data(), file.size(), width, height, pixels));
        EXPECT_EQ(width, 77u);
        EXPECT_EQ(height, 88u);
        EXPECT_EQ(pixels, (std::vector<uint32_t>{1, 2, 3})) << "outputs left as they were";
        // The image decoder then gives what the general reader gives.
        std::vector<uint32_t> general;
        const bool generalRead = GeneralReader(file, general);
        ImageLevel decoded;
        EXPECT_EQ(DecodeImage(file.data(), file.size(), 0, decoded), generalRead);
        // Where the reference cannot read the file there are no texels to compare; that both fail
        // was checked above.
        if (generalRead) {
            EXPECT_EQ(decoded.pixels, general);
        }
    }
    // Cut anywhere, the file is refused or read within its bytes.
    const std::vector<uint8_t> whole = Encode(Image(20, 20, 6, 19));
    // Runs over each proper prefix, from the empty file to one lacking only the last byte of the
    // IEND checksum. None may be taken.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + long(cut));
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
        EXPECT_FALSE(ReadCommonPng(part.data(), part.size(), width, height, pixels)) << "cut at " << cut;
    }
}
