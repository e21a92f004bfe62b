#include "../support/TempDir.h"

#include "core/TraceLog.h"
#include "scene/LightmapImage.h"
#include "scene/LightmapPacker.h"
#include "scene/MeshObject.h"
#include "scene/TextureLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A lightmapped object: its blocks (owned unless they are pages) and one
// coordinate layer per block.
class TestOwner : public LightmapOwner {
public:
    ~TestOwner() override {
        for (LightmapImage* image : images)
            if (image && !image->isPage) delete image;
    }
    // A w × h block filled with `fill`, with coordinates 0, 0.5 and 1.
    void AddBlock(int w, int h, uint32_t fill, bool withTexels = true) {
        auto* image = withTexels ? new LightmapImage(w, h) : new LightmapImage();
        if (!withTexels) {
            image->width = w;
            image->height = h;
        }
        std::fill(image->texels.begin(), image->texels.end(), fill);
        images.push_back(image);
        const float u[] = {0.0f, 0.5f, 1.0f}, v[] = {0.0f, 0.5f, 1.0f};
        layers.push_back(std::make_unique<TextureLayer>("LightMap", u, v, 3));
    }
    int LightmapCount() const override { return int(images.size()); }
    LightmapImage* GetLightmap(int i) const override { return i >= 0 && i < LightmapCount() ? images[i] : nullptr; }
    void SetLightmap(int i, LightmapImage* image) override { images[i] = image; }
    TextureLayer* LightmapCoordinates(int i) const override {
        return i >= 0 && i < int(layers.size()) ? layers[i].get() : nullptr;
    }

    std::vector<LightmapImage*> images;
    std::vector<std::unique_ptr<TextureLayer>> layers;
};

class LightmapPackerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        InitTrace();
        SetTraceLevel(10);
    }
    void TearDown() override {
        for (LightmapImage* page : pages) delete page;
    }
    int Pack(std::vector<TestOwner*> owners, int lights) {
        std::vector<LightmapOwner*> objects(owners.begin(), owners.end());
        return PackLightmaps(objects, lights, pages);
    }
    TempDir dir;
    std::vector<LightmapImage*> pages;
};

TEST_F(LightmapPackerTest, ThreeQuarterBlocksShareOnePage) {
    TestOwner a, b, c;
    a.AddBlock(64, 64, 0xA);
    b.AddBlock(64, 64, 0xB);
    c.AddBlock(64, 64, 0xC);
    Pack({&a, &b, &c}, 0);
    ASSERT_EQ(2u, pages.size());  // layer indices 0 and 1
    LightmapImage* page = pages[0];
    EXPECT_TRUE(page->isPage);
    EXPECT_EQ(page, a.images[0]);
    EXPECT_EQ(page, b.images[0]);
    EXPECT_EQ(page, c.images[0]);
    auto texel = [&](int x, int y) { return page->texels[y * 128 + x]; };
    EXPECT_EQ(0xAu, texel(0, 0));
    EXPECT_EQ(0xAu, texel(63, 63));
    EXPECT_EQ(0xBu, texel(64, 0));
    EXPECT_EQ(0xBu, texel(127, 63));
    EXPECT_EQ(0xCu, texel(0, 64));
    EXPECT_EQ(0u, texel(64, 64));  // nothing placed there
    // Coordinates land one texel inside each block.
    EXPECT_FLOAT_EQ(65.0f / 128, b.layers[0]->U()[0]);
    EXPECT_FLOAT_EQ(1.0f / 128, b.layers[0]->V()[0]);
    EXPECT_FLOAT_EQ((65.0f + 62) / 128, b.layers[0]->U()[2]);
    EXPECT_FLOAT_EQ((65.0f + 31) / 128, c.layers[0]->V()[1]);
}

TEST_F(LightmapPackerTest, LargestBlocksGoFirstAndOverflowToNewPages) {
    std::vector<std::unique_ptr<TestOwner>> owners;
    std::vector<TestOwner*> raw;
    // Five 64 × 64 blocks and a 128 × 32 strip: the strip (tallest in the
    // width order) takes the top of the first page.
    for (int i = 0; i < 5; ++i) {
        owners.push_back(std::make_unique<TestOwner>());
        owners.back()->AddBlock(64, 64, 0x10 + i);
    }
    owners.push_back(std::make_unique<TestOwner>());
    owners.back()->AddBlock(128, 32, 0xFF);
    for (auto& o : owners) raw.push_back(o.get());
    Pack(raw, 0);
    ASSERT_EQ(3u, pages.size());  // two pages for layer 0, one for layer 1
    EXPECT_EQ(pages[0], owners[5]->images[0]);
    EXPECT_EQ(0xFFu, pages[0]->texels[0]);
    EXPECT_EQ(0xFFu, pages[0]->texels[31 * 128 + 127]);
    int onFirst = 0, onSecond = 0;
    for (int i = 0; i < 5; ++i) {
        if (owners[i]->images[0] == pages[0]) ++onFirst;
        if (owners[i]->images[0] == pages[1]) ++onSecond;
    }
    EXPECT_EQ(2, onFirst);  // side by side below the strip; 32 rows stay empty
    EXPECT_EQ(3, onSecond);
}

TEST_F(LightmapPackerTest, OversizedBlocksStayWithTheirObjectAndCount) {
    TestOwner a;
    a.AddBlock(32, 32, 1);
    a.AddBlock(200, 16, 2);
    int final = Pack({&a}, 0);
    EXPECT_FALSE(a.images[1]->isPage);
    EXPECT_EQ(200, a.images[1]->width);
    EXPECT_FLOAT_EQ(1.0f, a.layers[1]->U()[2]);  // own coordinates untouched
    // Layer index 1 (the last) made one page and left the oversized block.
    EXPECT_EQ(3 * 2, final);
}

TEST_F(LightmapPackerTest, OneObjectWithoutLightsLogsItsCounts) {
    TestOwner a;
    a.AddBlock(16, 16, 7);
    int final = Pack({&a}, 0);
    EXPECT_EQ(2u, pages.size());
    EXPECT_EQ(3, final);
    std::string trace = TempDir::ReadAll("trace.txt");
    EXPECT_NE(std::string::npos, trace.find("< Optimizing lightmaps (max size: 128)...\n"
                                            "    - Initial LightMap Count: 3\n"
                                            "    - Final LightMap count: 3\n"
                                            "> Optimizing lightmaps Done.\n"));
}

TEST_F(LightmapPackerTest, NoLightmappedObjectsMakeNoPages) {
    TestOwner empty;
    EXPECT_EQ(0, Pack({&empty}, 2));
    EXPECT_TRUE(pages.empty());
}

TEST_F(LightmapPackerTest, BlocksWithoutTexelsDoNotLoopForever) {
    TestOwner a, b;
    a.AddBlock(16, 16, 0, false);
    b.AddBlock(16, 16, 5);
    Pack({&a, &b}, 0);
    EXPECT_FALSE(a.images[0]->isPage);  // stays with its object
    // The block without texels stops the filling of the page; no endless pages.
    EXPECT_LE(pages.size(), 3u);
    EXPECT_NE(std::string::npos, TempDir::ReadAll("trace.txt").find("without texels"));
}

TEST_F(LightmapPackerTest, ProjectionPlaneFollowsTheFirstFace) {
    struct Case {
        Vector3 corners[3];
        const char* plane;
        float u1, v1;  // coordinates of the second corner
    } cases[] = {
        // A wall facing +x: u from z, v from y.
        {{{0, 0, 0}, {0, 4, 0}, {0, 0, 2}}, "zy", 0.0f, 1.0f},
        // A floor facing +y: u from x, v from z.
        {{{0, 0, 0}, {0, 0, 2}, {4, 0, 0}}, "xz", 0.0f, 1.0f},
        // A wall facing +z: u from x, v from y.
        {{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}, "xy", 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const int f[] = {0, 1, 2};
        MeshObject mesh(3, 1, c.corners, f, true);
        mesh.Translate({10, 10, 10});  // world coordinates count, extents map to 0..1
        TextureLayer layer("old.bmp", nullptr, nullptr, 1);
        ProjectLightmap(layer, mesh);
        EXPECT_STREQ("LightMap", layer.Name());
        ASSERT_EQ(3, layer.Count());
        EXPECT_FLOAT_EQ(0.0f, layer.U()[0]) << c.plane;
        EXPECT_FLOAT_EQ(c.u1, layer.U()[1]) << c.plane;
        EXPECT_FLOAT_EQ(c.v1, layer.V()[1]) << c.plane;
    }
}

}  // namespace
