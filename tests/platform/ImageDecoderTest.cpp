/*
 * Checks picture decoding, colour keying, mip filtering and texture creation on files made in
 * memory. Encode turns known pixels into file bytes, DecodeImage reads them back into an
 * ImageLevel, and BuildMipChain derives the smaller levels from it. CreateTextureFromFileInMemory
 * does the whole way into a texture of a recording device, whose levels are compared with a chain
 * built separately. The last test goes through the disk instead, from WritePngFile to DecodeImage.
 */
#include "platform/ImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ImageEncoder.h"
#include "platform/RecordingDevice.h"
#include "tests/support/TempDir.h"

using namespace platform;

namespace {

// Bmp and Png keep 24-bit colours exactly, so their pixels can be compared for equality; Jpeg is
// lossy and needs a tolerance.
enum class Codec { Bmp, Png, Jpeg };

// Encodes opaque RGB pixels (the A8R8G8B8 alpha is dropped) in memory.
std::vector<uint8_t> Encode(const std::vector<uint32_t>& argb, int w, int h, Codec codec) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = argb[size_t(y) * w + x];
            // Rows are reached through the surface's pitch, which may be larger than w * 3 bytes.
            // The RGB24 format stores red, green and blue in that order in memory.
            uint8_t* d = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3;
            d[0] = uint8_t(p >> 16);
            d[1] = uint8_t(p >> 8);
            d[2] = uint8_t(p);
        }
    // The memory stream cannot grow past this megabyte, so a picture that does not fit makes the
    // saver fail and the function return an empty vector.
    std::vector<uint8_t> bytes(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(bytes.data(), int(bytes.size()));
    int rc = -1;
    switch (codec) {
        case Codec::Bmp: rc = SDL_SaveBMP_RW(s, rw, 0); break;
        case Codec::Png: rc = IMG_SavePNG_RW(s, rw, 0); break;
        case Codec::Jpeg: rc = IMG_SaveJPG_RW(s, rw, 0, 95); break;
    }
    // The savers are passed 0 so that they leave the stream open. Its position after writing is
    // the length of the file, and must be read before the stream is closed.
    Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    if (rc != 0 || size <= 0) return {};
    bytes.resize(size_t(size));
    return bytes;
}

}  // namespace

TEST(ImageDecoder, PureBlueBecomesTransparentAndNothingElse) {
    // The first and last texels are the key colour; the second to fourth miss it by one step in
    // blue, red and green, so a key match with any tolerance would show.
    const std::vector<uint32_t> pixels = {0xFF0000FFu, 0xFF0000FEu, 0xFF0100FFu, 0xFF0001FFu,
                                          0xFFFF0000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu};
    for (Codec codec : {Codec::Bmp, Codec::Png}) {
        SCOPED_TRACE(codec == Codec::Bmp ? "bmp" : "png");
        std::vector<uint8_t> file = Encode(pixels, 4, 2, codec);
        ASSERT_FALSE(file.empty());
        ImageLevel image;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), 0xFF0000FFu, image));
        ASSERT_EQ(image.width, 4u);
        ASSERT_EQ(image.height, 2u);
        std::vector<uint32_t> want = pixels;
        // A keyed texel loses its colour along with its alpha: 0xFF0000FF becomes 0x00000000, not
        // 0x000000FF. Otherwise blue would leak into neighbours when the mip levels are filtered.
        want[0] = want[7] = 0x00000000u;
        EXPECT_EQ(image.pixels, want);

        ASSERT_TRUE(DecodeImage(file.data(), file.size(), 0, image));
        EXPECT_EQ(image.pixels, pixels) << "key 0 keys nothing";
    }
}

TEST(ImageDecoder, JpegDecodesToItsSizeAndColours) {
    std::vector<uint32_t> pixels(16 * 8, 0xFFC04020u);
    std::vector<uint8_t> file = Encode(pixels, 16, 8, Codec::Jpeg);
    ASSERT_FALSE(file.empty());
    ImageLevel image;
    ASSERT_TRUE(DecodeImage(file.data(), file.size(), 0xFF0000FFu, image));
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 8u);
    // Texel 20 is column 4 of row 1. Its colours may each be off by 6 because of the lossy coding,
    // but alpha must be exactly 255, as JPEG carries none.
    uint32_t p = image.pixels[20];
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0xC0, 6);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x40, 6);
    EXPECT_NEAR(int(p & 0xFF), 0x20, 6);
}

TEST(ImageDecoder, DamagedDataFailsCleanly) {
    std::vector<uint32_t> pixels(32 * 32, 0xFF336699u);
    // Noise in every seventh texel keeps the PNG from shrinking to almost nothing, so half of the
    // file ends inside the compressed pixels and not in the header.
    for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    std::vector<uint8_t> png = Encode(pixels, 32, 32, Codec::Png);
    std::vector<uint8_t> bmp = Encode(pixels, 32, 32, Codec::Bmp);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(bmp.empty());
    const std::string garbage = "this is not an image at all, just some text";

    ImageLevel image;
    // The stale width shows that a failed decode resets the result: both the size and the pixels
    // must be empty afterwards.
    image.width = 99;
    EXPECT_FALSE(DecodeImage(png.data(), png.size() / 2, 0xFF0000FFu, image)) << "truncated png";
    EXPECT_EQ(image.width, 0u);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_FALSE(DecodeImage(bmp.data(), bmp.size() / 2, 0xFF0000FFu, image)) << "truncated bmp";
    // A BMP file header takes 14 bytes, so 20 bytes end inside the info header that holds the
    // picture's size.
    EXPECT_FALSE(DecodeImage(bmp.data(), 20, 0xFF0000FFu, image)) << "bmp header cut";
    EXPECT_FALSE(DecodeImage(garbage.data(), garbage.size(), 0xFF0000FFu, image));
    EXPECT_FALSE(DecodeImage(png.data(), 0, 0xFF0000FFu, image));
    EXPECT_FALSE(DecodeImage(nullptr, 10, 0xFF0000FFu, image));

    auto* device = new RecordingDevice();
    // The made-up pointer proves that failure stores null in the output; if the function left it
    // alone, the comparison below would see 1.
    DeviceTexture* texture = reinterpret_cast<DeviceTexture*>(1);
    EXPECT_EQ(CreateTextureFromFileInMemory(device, garbage.data(), garbage.size(), 0xFF0000FFu, &texture),
              Result::Fail);
    EXPECT_EQ(texture, nullptr);
    // Decoding comes before any call that creates a texture, so bad data costs the device nothing.
    EXPECT_EQ(device->Count(DeviceCallKind::CreateTexture), 0u);
    device->Release();
}

TEST(ImageDecoder, MipChainHalvesDownToOneByOne) {
    // Each side halves, rounding down, and stays at 1 once it gets there; the chain ends when both
    // are 1. So 8 x 3 goes to 4 x 1, then the width alone shrinks through 2 to 1.
    struct Case {
        uint32_t w, h;
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
    } cases[] = {
        {8, 3, {{8, 3}, {4, 1}, {2, 1}, {1, 1}}},
        {1, 1, {{1, 1}}},
        {5, 5, {{5, 5}, {2, 2}, {1, 1}}},
        {1, 4, {{1, 4}, {1, 2}, {1, 1}}},
    };
    for (const Case& c : cases) {
        ImageLevel image{c.w, c.h, std::vector<uint32_t>(size_t(c.w) * c.h, 0xFF808080u)};
        std::vector<ImageLevel> chain = BuildMipChain(image);
        ASSERT_EQ(chain.size(), c.sizes.size()) << c.w << "x" << c.h;
        for (size_t i = 0; i < chain.size(); ++i) {
            EXPECT_EQ(chain[i].width, c.sizes[i].first);
            EXPECT_EQ(chain[i].height, c.sizes[i].second);
            EXPECT_EQ(chain[i].pixels.size(), size_t(chain[i].width) * chain[i].height);
            for (uint32_t p : chain[i].pixels) EXPECT_EQ(p, 0xFF808080u) << "a flat image stays flat";
        }
    }
}

TEST(ImageDecoder, TentFilterWeighsNeighbours) {
    // Blue 0, 0, 255, 255 in one row: a tent of half-width 2 around each
    // destination texel gives 32 and 223 (a box average would give 0 and 255).
    ImageLevel row{4, 1, {0xFF000000u, 0xFF000000u, 0xFF0000FFu, 0xFF0000FFu}};
    ImageLevel half = DownsampleTent(row);
    ASSERT_EQ(half.width, 2u);
    ASSERT_EQ(half.height, 1u);
    // In eighths the weights are 1, 3, 3, 1, with the end texel repeated beyond the edge. The left
    // texel gets 1 * 255 / 8 = 31.875, rounded to 32 or 0x20; the right one gets 7 * 255 / 8 =
    // 223.125, rounded to 223 or 0xDF.
    EXPECT_EQ(half.pixels[0], 0xFF000020u);
    EXPECT_EQ(half.pixels[1], 0xFF0000DFu);

    // Alpha is filtered like the colours: a keyed texel darkens its neighbours.
    ImageLevel keyed{2, 2, {0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    ImageLevel one = DownsampleTent(keyed);
    ASSERT_EQ(one.pixels.size(), 1u);
    // With the edges repeated, each of the four texels weighs a quarter, so every channel is 3 *
    // 255 / 4 = 191.25, rounded to 191 or 0xBF.
    EXPECT_EQ(one.pixels[0], 0xBFBFBFBFu);
}

// The integer filter must give the reference's texels for every size it
// takes, edges and rounding included; sizes it does not take go to the
// reference. Whole chains of real-sized pictures, down to 1 x 1, are
// compared level by level.
TEST(ImageDecoder, IntegerTentFilterGivesTheReferenceTexels) {
    struct Size {
        uint32_t w, h;
    };
    const Size sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {4, 2}, {2, 8}, {6, 10}, {1, 64}, {256, 1},
                          {64, 32}, {128, 128}, {3, 5}, {7, 4}, {4, 9}, {96, 40},
                          // odd sides of the game's own pictures
                          {297, 269}, {225, 115}, {72, 104}, {1, 13}, {13, 1}};
    // A fixed seed gives the same noise in each run, so a failure can be repeated. The state is
    // shared by reference and carries on from one size to the next; its unsigned overflow wraps by
    // definition.
    uint32_t seed = 12345u;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (const Size& size : sizes) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            ImageLevel image;
            image.width = size.w;
            image.height = size.h;
            image.pixels.resize(size_t(size.w) * size.h);
            for (size_t i = 0; i < image.pixels.size(); ++i) {
                // Noise, all-255 (the largest sums) and a checkerboard of 0
                // and 255 (many halves to round).
                if (pattern == 0) image.pixels[i] = next();
                if (pattern == 1) image.pixels[i] = 0xFFFFFFFFu;
                // The index is split into column and row, and their sum's parity picks the colour.
                // The two colours are opposites in each channel, alpha included.
                if (pattern == 2) image.pixels[i] = ((i % size.w + i / size.w) % 2) ? 0xFF00FF00u : 0x00FF00FFu;
            }
            ImageLevel level = image;
            // The 1 x 1 size has nothing to halve and skips this loop, while 64 x 32 takes six
            // steps.
            while (level.width > 1 || level.height > 1) {
                const ImageLevel fast = DownsampleTent(level);
                const ImageLevel reference = DownsampleTentReference(level);
                ASSERT_EQ(fast.width, reference.width);
                ASSERT_EQ(fast.height, reference.height);
                ASSERT_EQ(fast.pixels.size(), reference.pixels.size());
                for (size_t i = 0; i < fast.pixels.size(); ++i)
                    ASSERT_EQ(fast.pixels[i], reference.pixels[i])
                        << level.width << "x" << level.height << " pattern " << pattern << " texel " << i;
                level = reference;
            }
        }
    }
}

TEST(ImageDecoder, TextureFromMemoryFillsEveryLevelOfAManagedTexture) {
    std::vector<uint32_t> pixels(8 * 4);
    // The green ramp ends at 31 * 8 = 248, so it fits its byte and the texels differ from one
    // another. Texel 3 is then replaced by the key colour.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 8) << 8;
    pixels[3] = 0xFF0000FFu;
    std::vector<uint8_t> png = Encode(pixels, 8, 4, Codec::Png);
    ASSERT_FALSE(png.empty());

    auto* device = new RecordingDevice();
    DeviceTexture* texture = nullptr;
    ImageInfo info;
    ASSERT_EQ(CreateTextureFromFileInMemory(device, png.data(), png.size(), 0xFF0000FFu, &texture, &info),
              Result::Ok);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.height, 4u);
    // 8 x 4, 4 x 2, 2 x 1 and 1 x 1 make four levels.
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    SurfaceDesc desc;
    texture->GetLevelDesc(0, desc);
    EXPECT_EQ(desc.pool, Pool::Managed);
    EXPECT_EQ(desc.format, Format::A8R8G8B8);

    ImageLevel decoded;
    ASSERT_TRUE(DecodeImage(png.data(), png.size(), 0xFF0000FFu, decoded));
    // The chain is built from the already keyed picture, so the transparent texel also weighs on
    // the smaller levels, and the texture must show the same.
    std::vector<ImageLevel> chain = BuildMipChain(decoded);
    for (uint32_t level = 0; level < 4; ++level) {
        LockedRect lr;
        ASSERT_EQ(texture->LockRect(level, lr, nullptr, LockFlag::ReadOnly), Result::Ok);
        // The locked rows are lr.pitch bytes apart, which need not equal the width times 4, while
        // the chain's rows are packed without gaps.
        for (uint32_t y = 0; y < chain[level].height; ++y)
            for (uint32_t x = 0; x < chain[level].width; ++x)
                EXPECT_EQ(reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x],
                          chain[level].pixels[y * chain[level].width + x])
                    << "level " << level;
        texture->UnlockRect(level);
    }
    LockedRect lr;
    texture->LockRect(0, lr, nullptr, LockFlag::ReadOnly);
    EXPECT_EQ(static_cast<uint32_t*>(lr.bits)[3], 0u) << "keyed on the way in";
    texture->UnlockRect(0);
    texture->Release();

    // The device's own error must come through unchanged. The variable still holds the address of
    // the texture released above, so the call has to overwrite it with null.
    device->FailNext(DeviceCallKind::CreateTexture, Result::OutOfVideoMemory);
    EXPECT_EQ(CreateTextureFromFileInMemory(device, png.data(), png.size(), 0xFF0000FFu, &texture),
              Result::OutOfVideoMemory);
    EXPECT_EQ(texture, nullptr);
    // This failure comes after the texture has been created, so the function has to release it
    // itself; the live object count shows whether it did.
    device->FailNext(DeviceCallKind::LockTexture);
    EXPECT_EQ(CreateTextureFromFileInMemory(device, png.data(), png.size(), 0xFF0000FFu, &texture), Result::Fail);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(device->LiveObjects(), 0u) << "a failed fill releases the texture";
    device->Release();
}

namespace {

TEST(WritePngFile, WritesWhatDecodesBackAndLeavesNothingWhenItCannot) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // The alphas vary because the writer drops them: 0x7F808080 must come back as 0xFF808080.
    // Decoding with key 0 keeps keying out of the comparison.
    const std::vector<uint32_t> pixels = {0xFF000000u, 0x00FFFFFFu, 0x7F808080u, 0xFF0A0B0Cu};
    std::string why;
    ASSERT_TRUE(platform::WritePngFile(dir.Path() + "/shot.png", 2, 2, pixels, why)) << why;
    const std::string bytes = TempDir::ReadAll(dir.Path() + "/shot.png");
    platform::ImageLevel image;
    ASSERT_TRUE(platform::DecodeImage(bytes.data(), bytes.size(), 0, image));
    ASSERT_EQ(image.width, 2u);
    ASSERT_EQ(image.height, 2u);
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(image.pixels[i], pixels[i] | 0xFF000000u) << i;

    // A folder that is not there, and pixels that do not fill the picture.
    why.clear();
    EXPECT_FALSE(platform::WritePngFile(dir.Path() + "/missing/shot.png", 2, 2, pixels, why));
    EXPECT_FALSE(why.empty());
    // Clearing the text first makes sure that a message found afterwards comes from this call. A 3
    // x 2 picture needs six pixels and only four are given.
    why.clear();
    EXPECT_FALSE(platform::WritePngFile(dir.Path() + "/short.png", 3, 2, pixels, why));
    EXPECT_FALSE(why.empty());
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);  // only the first picture; no temporary file left
}

}  // namespace
