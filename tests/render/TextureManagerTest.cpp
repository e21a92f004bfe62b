/*
 * Checks the texture manager through what its callers can see: the texture objects it hands out,
 * their texels read back from the device, its counts and the lines in its trace file. Most tests
 * write a small picture into Data, load it by its backslash path and compare. The cases cover
 * sharing and release, files that fail, the colour key, textures made from memory, the loss of a
 * device and pictures prefetched before their load. Trace lines are counted over the whole test,
 * so the expected numbers grow from step to step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RenderFixture.h"
#include "render/Font.h"
#include "render/Texture.h"
#include "render/TextureManager.h"
#include "tools/formats/Canvas.h"

using namespace platform;

namespace {

const char* const kLog = "trace-textures.txt";

// Level 0 of a texture, row by row.
std::vector<uint32_t> ReadLevel0(Texture* t) {
    // Stays empty when there is no image or the device refuses, so callers check the size before
    // they index.
    std::vector<uint32_t> pixels;
    SurfaceDesc desc;
    LockedRect locked;
    DeviceTexture* d = t->GetD3DTexture();
    // The lock comes last in the chain, so on any of these failures there is nothing to unlock.
    if (d == nullptr || Failed(d->GetLevelDesc(0, desc)) || Failed(d->LockRect(0, locked, nullptr, 0)))
        return pixels;
    for (uint32_t y = 0; y < desc.height; ++y) {
        // Steps by the pitch in bytes, since a locked row may be longer than width × 4; only the
        // texels of the row are copied.
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch);
        pixels.insert(pixels.end(), row, row + desc.width);
    }
    d->UnlockRect(0);
    return pixels;
}

}  // namespace

class TextureManagerTest : public RenderFixture {
protected:
    TextureManager* manager = nullptr;
    void SetUp() override {
        // The base has to run first; the manager is fetched only after it.
        RenderFixture::SetUp();
        manager = GetTextureManager();
        ASSERT_NE(manager, nullptr);
        std::filesystem::create_directory("Data");
    }
};

TEST_F(TextureManagerTest, SamePathGivesTheSameTextureAndForceNewAnother) {
    // Width and height differ so that swapping them would show.
    Canvas picture(4, 2, 0xFF808080);
    ASSERT_TRUE(picture.SaveBmp("Data/spark.bmp"));
    EXPECT_EQ(CountLines(kLog, "=== TEXTURE MANAGER CREATED ==="), 1);

    Texture* first = manager->Load("Data\\spark.bmp", false);
    // A second plain Load must not read the file again; the trace line is still there only once
    // after both.
    Texture* again = manager->Load("Data\\spark.bmp", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_NE(first->GetD3DTexture(), nullptr);
    EXPECT_EQ(first->Width(), 4);
    EXPECT_EQ(first->Height(), 2);
    EXPECT_EQ(CountLines(kLog, "* Creating Texture from file: Data\\spark.bmp -> OK."), 1);

    int count = manager->Count();
    // Forcing reads the file a second time and lists a second texture under the same path.
    Texture* forced = manager->Load("Data\\spark.bmp", true);
    EXPECT_NE(forced, first);
    EXPECT_EQ(manager->Count(), count + 1);
    EXPECT_EQ(CountLines(kLog, "* Creating Texture from file: Data\\spark.bmp -> OK."), 2);
    // The most recent comes first, so the plain Load now finds the forced one.
    EXPECT_EQ(manager->Load("Data\\spark.bmp", false), forced);

    // Null is accepted and leaves the list alone: the plain Load below still finds what it should.
    manager->Release(nullptr);
    manager->Release(forced);
    EXPECT_EQ(CountLines(kLog, "+ Deleting texture: Data\\spark.bmp"), 1);
    // With the forced texture gone, the older one of the same name is found again.
    EXPECT_EQ(manager->Load("Data\\spark.bmp", false), first);
    // One Release is enough although Load has handed this texture out three times: there is no
    // count of users. The third creation line below proves the file was read again. The new
    // pointer is not compared with the old one, as the memory may be reused.
    manager->Release(first);
    Texture* fresh = manager->Load("Data\\spark.bmp", false);
    EXPECT_NE(fresh, nullptr);
    EXPECT_EQ(CountLines(kLog, "* Creating Texture from file: Data\\spark.bmp -> OK."), 3);
}

TEST_F(TextureManagerTest, MissingAndUndecodableFilesGiveTexturesWithoutImage) {
    Texture* missing = manager->Load("Data\\nothere.png", false);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetD3DTexture(), nullptr);
    EXPECT_EQ(missing->Name(), nullptr);
    EXPECT_EQ(CountLines(kLog, "ERROR: Failed to open file: Data\\nothere.png"), 1);
    // Unnamed, so the next Load tries the file again.
    Texture* second = manager->Load("Data\\nothere.png", false);
    // The first one is still alive, so different addresses do mean different objects.
    EXPECT_NE(second, missing);
    EXPECT_EQ(CountLines(kLog, "ERROR: Failed to open file: Data\\nothere.png"), 2);

    // The length is given in full: 8 bytes of signature and 10 of text. The file opens and looks
    // like a PNG but cannot be decoded, which is a different failure from a missing one.
    TempDir::WriteAll("Data/broken.png", std::string("\x89PNG\r\n\x1a\nnot really", 18));
    Texture* broken = manager->Load("Data\\broken.png", false);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->GetD3DTexture(), nullptr);
    EXPECT_STREQ(broken->Name(), "Data\\broken.png");
    EXPECT_EQ(CountLines(kLog, "ERROR: Failed to create texture from file: Data\\broken.png"), 1);
    // Unlike the missing file this one kept its name, so the next Load finds it and does not try
    // to decode again.
    EXPECT_EQ(manager->Load("Data\\broken.png", false), broken);

    // Binding a texture without image binds none.
    renderer->SetStageTexture(0, broken);
    // Starts as a pointer that is not null, so the null checked below must have been written by
    // GetTexture.
    DeviceTexture* bound = reinterpret_cast<DeviceTexture*>(1);
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
}

TEST_F(TextureManagerTest, PureBlueBecomesTransparent) {
    Canvas picture(2, 2, 0xFF00FF00);
    picture.Set(0, 0, 0xFF0000FF);
    // One step away from the key in blue, so a comparison with any tolerance would wrongly clear
    // it.
    picture.Set(1, 0, 0xFF0000FE);
    ASSERT_TRUE(picture.SaveBmp("Data/keyed.bmp"));
    Texture* t = manager->Load("Data\\keyed.bmp", false);
    std::vector<uint32_t> pixels = ReadLevel0(t);
    ASSERT_EQ(pixels.size(), 4u);
    // Only the alpha of the keyed texel is checked, not the colour left under it.
    EXPECT_EQ(pixels[0] >> 24, 0u);
    EXPECT_EQ(pixels[1], 0xFF0000FEu);
    EXPECT_EQ(pixels[2], 0xFF00FF00u);
    // For 2 x 2 that means a 1 x 1 level besides the first.
    EXPECT_GT(t->GetD3DTexture()->GetLevelCount(), 1u);  // a full mip chain
    EXPECT_EQ(manager->GetColourKey(), 0xFF0000FFu);
}

TEST_F(TextureManagerTest, CreateFromMemoryFillsLevelZeroExactly) {
    std::vector<uint32_t> source(128 * 128);
    // The multiplier is odd, so after the cut to 32 bits each index gives a different value. Any
    // texel out of place therefore shows in the comparison.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint32_t>(i * 2654435761u);
    Texture* t = manager->CreateFromMemory(source.data(), 128, 128);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Name(), "fromMem");
    EXPECT_EQ(ReadLevel0(t), source);
    EXPECT_EQ(t->Width(), 128);
    EXPECT_EQ(CountLines(kLog, "* Creating texture from memory, Size: 128 x 128 -> OK."), 1);

    // The texture is created but cannot be filled: it has an image, yet its width stays 0.
    device->FailNext(DeviceCallKind::LockTexture);
    Texture* unfilled = manager->CreateFromMemory(source.data(), 8, 8);
    EXPECT_NE(unfilled->GetD3DTexture(), nullptr);
    EXPECT_EQ(unfilled->Width(), 0);
    EXPECT_EQ(CountLines(kLog, "ERROR: Failed to write to texture: * Creating texture from memory, Size: 8 x 8"),
              1);

    // Here there is not even an image, and like a file that failed to open the texture has no
    // name.
    device->FailNext(DeviceCallKind::CreateTexture);
    Texture* failed = manager->CreateFromMemory(source.data(), 8, 8);
    EXPECT_EQ(failed->GetD3DTexture(), nullptr);
    EXPECT_EQ(failed->Name(), nullptr);
    EXPECT_EQ(CountLines(kLog, "ERROR: Failed to create texture: * Creating texture from memory, Size: 8 x 8"), 1);
}

// The first to give up the device releases everything made on it: a font of
// another owner, the textures' images. On the next device the file textures
// come back from their files into the same objects, pixel for pixel; the
// ones made from memory stay without image for their owner to make again.
TEST_F(TextureManagerTest, ADeviceReleasedTakesEveryObjectOnItAndANewOneLoadsTheFilesAgain) {
    Canvas picture(4, 2, 0xFF204060);
    // A keyed texel, so the reload must apply the colour key again to match.
    picture.Set(1, 1, 0xFF0000FF);
    ASSERT_TRUE(picture.SaveBmp("Data/spark.bmp"));
    Texture* file = manager->Load("Data\\spark.bmp", false);
    // Taken before the device goes, for the comparison after the reload.
    const std::vector<uint32_t> before = ReadLevel0(file);
    ASSERT_EQ(before.size(), 8u);
    const uint32_t pixels[4] = {1, 2, 3, 4};
    Texture* memory = manager->CreateFromMemory(pixels, 2, 2);
    ASSERT_NE(memory->GetD3DTexture(), nullptr);
    // A font the renderer does not own, to show that releasing the device reaches such objects as
    // well.
    Font other("Arial", 12, 0);
    ASSERT_EQ(other.CreateDeviceObjects(device), Result::Ok);
    ASSERT_EQ(other.RestoreDeviceObjects(), Result::Ok);

    renderer->ReleaseDevice();
    EXPECT_EQ(renderer->GetDevice(), nullptr);
    EXPECT_EQ(other.Device(), nullptr);
    EXPECT_EQ(other.GetTexture(), nullptr);
    EXPECT_EQ(renderer->GetFont()->GetTexture(), nullptr);
    EXPECT_EQ(file->GetD3DTexture(), nullptr);
    EXPECT_EQ(memory->GetD3DTexture(), nullptr);
    // Without a device drawing must report a failure and not reach for the old one.
    EXPECT_NE(other.DrawText(0.0f, 0.0f, 0xFFFFFFFF, "x", 0, 1.0f), Result::Ok);

    ASSERT_TRUE(renderer->Initialise(nullptr, 800, 600, false, false));
    RecordingDevice* next = system->LastDevice();
    // The checks below need two devices that can be told apart.
    ASSERT_NE(next, device);
    // Pointers that callers kept stay valid over the change of device: Load finds the same object,
    // now with a new image.
    EXPECT_EQ(manager->Load("Data\\spark.bmp", false), file);
    ASSERT_NE(file->GetD3DTexture(), nullptr);
    // Makes sure the image was created on the new device and is not one left from the old.
    EXPECT_EQ(dynamic_cast<StatefulDevice::Resource*>(file->GetD3DTexture())->Owner(), next);
    EXPECT_EQ(ReadLevel0(file), before);
    EXPECT_EQ(memory->GetD3DTexture(), nullptr);
    // The renderer brings back its own font without help from the test.
    EXPECT_EQ(renderer->GetFont()->Device(), next);
    EXPECT_NE(renderer->GetFont()->GetTexture(), nullptr);
    // The other font's owner gives it the new device.
    ASSERT_EQ(other.CreateDeviceObjects(next), Result::Ok);
    ASSERT_EQ(other.RestoreDeviceObjects(), Result::Ok);
    EXPECT_EQ(other.DrawText(0.0f, 0.0f, 0xFFFFFFFF, "x", 0, 1.0f), Result::Ok);
}

// A prefetched picture gives the texture a plain load gives, texel for texel
// and level for level, with the same trace; what cannot be opened is left to
// the load, which reports it as ever.
TEST_F(TextureManagerTest, APrefetchedPictureLoadsAsAPlainLoadDoes) {
    Canvas picture(6, 4, 0xFF336699);
    // One keyed texel and one white one in the last corner, so keying, orientation and the smaller
    // levels all have something to differ in.
    picture.Set(2, 1, 0xFF0000FF);
    picture.Set(5, 3, 0xFFFFFFFF);
    ASSERT_TRUE(picture.SaveBmp("Data/plain.bmp"));
    ASSERT_TRUE(picture.SaveBmp("Data/early.bmp"));
    Texture* plain = manager->Load("Data\\plain.bmp", false);

    manager->Prefetch("Data\\early.bmp");
    manager->Prefetch("Data\\early.bmp");
    manager->Prefetch("Data\\plain.bmp");  // listed already
    manager->Prefetch("Data\\absent.bmp");
    // Of the four calls only the first leaves a picture: the second repeats it, plain.bmp is
    // already a texture, and absent.bmp cannot be opened.
    EXPECT_EQ(manager->PrefetchedCount(), 1);
    // A prefetched picture is not yet a texture, so the list grows only with the Load, which also
    // uses the picture up.
    const int listed = manager->Count();
    Texture* early = manager->Load("Data\\early.bmp", false);
    EXPECT_EQ(manager->Count(), listed + 1);
    EXPECT_EQ(manager->PrefetchedCount(), 0);
    EXPECT_EQ(CountLines(kLog, "* Creating Texture from file: Data\\early.bmp -> OK."), 1);
    EXPECT_EQ(early->Width(), 6);
    EXPECT_EQ(early->Height(), 4);
    ASSERT_NE(early->GetD3DTexture(), nullptr);
    const uint32_t levels = plain->GetD3DTexture()->GetLevelCount();
    ASSERT_EQ(early->GetD3DTexture()->GetLevelCount(), levels);
    for (uint32_t level = 0; level < levels; ++level) {
        LockedRect a, b;
        SurfaceDesc desc;
        ASSERT_EQ(plain->GetD3DTexture()->GetLevelDesc(level, desc), Result::Ok);
        ASSERT_EQ(plain->GetD3DTexture()->LockRect(level, a, nullptr, 0), Result::Ok);
        ASSERT_EQ(early->GetD3DTexture()->LockRect(level, b, nullptr, 0), Result::Ok);
        // Compares row by row and only width × 4 bytes, because the two locks may have different
        // pitches and the bytes beyond the row mean nothing.
        for (uint32_t y = 0; y < desc.height; ++y)
            EXPECT_EQ(std::memcmp(static_cast<const uint8_t*>(a.bits) + y * a.pitch,
                                  static_cast<const uint8_t*>(b.bits) + y * b.pitch, desc.width * 4),
                      0)
                << "level " << level << " row " << y;
        plain->GetD3DTexture()->UnlockRect(level);
        early->GetD3DTexture()->UnlockRect(level);
    }

    Texture* absent = manager->Load("Data\\absent.bmp", false);
    EXPECT_EQ(absent->GetD3DTexture(), nullptr);
    EXPECT_EQ(CountLines(kLog, "ERROR: Failed to open file: Data\\absent.bmp"), 1);

    TempDir::WriteAll("Data/broken.png", std::string("\x89PNG\r\n\x1a\nnot really", 18));
    // A file that opens but cannot be decoded must end as it does without a prefetch: a named
    // texture, no image and one error line.
    manager->Prefetch("Data\\broken.png");
    Texture* broken = manager->Load("Data\\broken.png", false);
    EXPECT_EQ(broken->GetD3DTexture(), nullptr);
    EXPECT_STREQ(broken->Name(), "Data\\broken.png");
    EXPECT_EQ(CountLines(kLog, "ERROR: Failed to create texture from file: Data\\broken.png"), 1);
}

// Pictures no load took are dropped; a later load reads the file as it is then.
TEST_F(TextureManagerTest, DroppedPrefetchesLeaveTheNextLoadToTheFile) {
    ASSERT_TRUE(Canvas(2, 2, 0xFF112233).SaveBmp("Data/changing.bmp"));
    manager->Prefetch("Data\\changing.bmp");
    EXPECT_EQ(manager->PrefetchedCount(), 1);
    manager->DropPrefetched();
    EXPECT_EQ(manager->PrefetchedCount(), 0);
    // The file changes after the drop, so the colour tells where the load got its picture:
    // 0xFF112233 would mean the dropped one was still in use.
    ASSERT_TRUE(Canvas(2, 2, 0xFF445566).SaveBmp("Data/changing.bmp"));
    Texture* t = manager->Load("Data\\changing.bmp", false);
    const std::vector<uint32_t> pixels = ReadLevel0(t);
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_EQ(pixels[0], 0xFF445566u);
}
