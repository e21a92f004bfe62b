/*
 * Checks the manager of flat screen sprites through what a recording device receives: the draw
 * calls, their vertices and the render states in force. Sprites are addressed by ids that keep
 * rising until the counter wraps, and the list keeps creation order. Renewed sprites and spares,
 * which are removed sprites kept for reuse, are compared byte for byte with a sprite newly made at
 * the same rectangle. Such comparisons clear the recorded calls, draw a single id and take the
 * vertices of that one draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "../render/RenderFixture.h"
#include "game/OverlayManager.h"
#include "render/RenderView.h"
#include "scene/SceneObject.h"
#include "tools/formats/Canvas.h"

using namespace platform;

namespace {

// The buffer has four slots more than needed, filled with -7, which is no valid id. If ListIds
// reports too many entries, the surplus shows up in the returned list and the comparison fails.
std::vector<int> Ids(const OverlayManager& overlay) {
    std::vector<int> ids(static_cast<size_t>(overlay.GetSpriteCount()) + 4, -7);
    int n = overlay.ListIds(ids.data(), static_cast<int>(ids.size()));
    ids.resize(static_cast<size_t>(n));
    return ids;
}

// Lets a test start the id counter near its end.
class WrappingOverlay : public OverlayManager {
public:
    // Sets the inherited counter, which holds the id that the next CreateSprite will hand out.
    void StartIdsAt(int id) { nextId = id; }
};

}  // namespace

using OverlayManagerTest = RenderFixture;

TEST_F(OverlayManagerTest, IdsStartAtOneAndRemovalKeepsTheListConsistent) {
    OverlayManager overlay;
    std::vector<int> created;
    for (int i = 0; i < 5; ++i) created.push_back(overlay.CreateSprite(0, 0, 1, 1, "Data\\a.png"));
    EXPECT_EQ(created, (std::vector<int>{1, 2, 3, 4, 5}));
    // The sprite's tag carries its own id. Lookups for 0, negative ids and ids not yet handed out
    // give null.
    EXPECT_EQ(overlay.GetSprite(3)->tag, 3);
    EXPECT_EQ(overlay.GetSprite(0), nullptr);
    EXPECT_EQ(overlay.GetSprite(-1), nullptr);
    EXPECT_EQ(overlay.GetSprite(6), nullptr);

    // Removal is tried at the front, the end, the middle and finally on the only sprite left, the
    // positions where relinking a list differs. The listing after each of the first three steps
    // proves that the order of the others is kept.
    overlay.RemoveSprite(1);  // first
    EXPECT_EQ(Ids(overlay), (std::vector<int>{2, 3, 4, 5}));
    overlay.RemoveSprite(5);  // last
    EXPECT_EQ(Ids(overlay), (std::vector<int>{2, 3, 4}));
    overlay.RemoveSprite(3);  // middle
    EXPECT_EQ(Ids(overlay), (std::vector<int>{2, 4}));
    // Unknown ids are ignored and must not change the count.
    overlay.RemoveSprite(0);
    overlay.RemoveSprite(99);
    EXPECT_EQ(overlay.GetSpriteCount(), 2);
    overlay.RemoveSprite(2);
    overlay.RemoveSprite(4);  // the only one
    EXPECT_EQ(overlay.GetSpriteCount(), 0);
    EXPECT_TRUE(Ids(overlay).empty());

    EXPECT_EQ(overlay.CreateSprite(0, 0, 1, 1, "Data\\a.png"), 6);  // ids are not reused
    EXPECT_EQ(Ids(overlay), (std::vector<int>{6}));
}

TEST_F(OverlayManagerTest, HiddenSpritesAreSkipped) {
    OverlayManager overlay;
    int a = overlay.CreateSprite(0, 0, 0.5f, 0.5f, "Data\\a.png");
    int b = overlay.CreateSprite(0.5f, 0, 1, 0.5f, "Data\\b.png");
    int c = overlay.CreateSprite(0, 0.5f, 1, 1, "Data\\a.png");
    overlay.HideSprite(b);
    // Hiding an id that does not exist has to pass without effect, as the draw counts below
    // confirm.
    overlay.HideSprite(-3);

    // Passing -1 draws all visible sprites and an id draws just that one. Clearing first keeps the
    // calls of an earlier draw out of the count.
    auto drawsOf = [&](int id) {
        device->ClearCalls();
        overlay.DrawSprites(id);
        return device->CallsOf(DeviceCallKind::DrawPrimitive);
    };
    EXPECT_EQ(drawsOf(-1).size(), 2u);
    // A hidden sprite is skipped even when it is asked for by its own id.
    EXPECT_EQ(drawsOf(b).size(), 0u);
    auto single = drawsOf(c);
    ASSERT_EQ(single.size(), 1u);
    // The count is in primitives: a quad is two triangles.
    EXPECT_EQ(single[0].count, 2u);

    overlay.ShowSprite(b);
    // Visibility is kept in the sprite's name, "enabled" or "disabled", so changing the name
    // elsewhere can change what is drawn.
    EXPECT_STREQ(overlay.GetSprite(b)->Name(), "enabled");
    EXPECT_EQ(drawsOf(-1).size(), 3u);
    EXPECT_EQ(drawsOf(a).size(), 1u);
}

TEST_F(OverlayManagerTest, SpritesAreQuadsInClipSpaceDrawnWithBlending) {
    OverlayManager overlay;
    int id = overlay.CreateSprite(0.25f, 0.25f, 0.75f, 0.5f, "Data\\missing.png");
    overlay.GetSprite(id)->SetColour(0x80FFFFFF);
    device->ClearCalls();
    overlay.DrawSprites(-1);
    auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    // Two triangles without shared vertices, hence six vertices for four corners.
    ASSERT_EQ(draws[0].vertices.size(), 6 * sizeof(ViewVertex));
    const ViewVertex* v = reinterpret_cast<const ViewVertex*>(draws[0].vertices.data());
    // The starting values lie outside the clip range of -1 to 1, so the first vertex replaces them
    // all.
    float minX = 9, maxX = -9, minY = 9, maxY = -9;
    for (int i = 0; i < 6; ++i) {
        minX = std::min(minX, v[i].x);
        maxX = std::max(maxX, v[i].x);
        minY = std::min(minY, v[i].y);
        maxY = std::max(maxY, v[i].y);
        EXPECT_FLOAT_EQ(v[i].z, 0.01f);
        EXPECT_EQ(v[i].colour, 0x80FFFFFFu);
    }
    // Screen positions run from 0 to 1 with y downwards, clip space from -1 to 1 with y upwards.
    // So x becomes 2x - 1, taking 0.25 to -0.5 and 0.75 to 0.5, and y becomes 1 - 2y, taking 0.25
    // to 0.5 and 0.5 to 0.
    EXPECT_FLOAT_EQ(minX, -0.5f);
    EXPECT_FLOAT_EQ(maxX, 0.5f);
    EXPECT_FLOAT_EQ(minY, 0.0f);
    EXPECT_FLOAT_EQ(maxY, 0.5f);
    // The picture's first row (v = 0) at the top, its first column at the left.
    for (int i = 0; i < 6; ++i) {
        // Exact comparison works because maxY and minX were copied from these same vertices.
        EXPECT_FLOAT_EQ(v[i].v, v[i].y == maxY ? 0.0f : 1.0f) << i;
        EXPECT_FLOAT_EQ(v[i].u, v[i].x == minX ? 0.0f : 1.0f) << i;
    }

    // Drawn through the identity projection with alpha blending, without depth writes.
    EXPECT_EQ(draws[0].RenderStateAtDraw(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draws[0].RenderStateAtDraw(RenderState::SrcBlend), Blend::SrcAlpha);
    EXPECT_EQ(draws[0].RenderStateAtDraw(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draws[0].StageStateAtDraw(0, StageState::ColorOp), StageOp::SelectArg2);
    EXPECT_EQ(draws[0].StageStateAtDraw(0, StageState::AlphaOp), StageOp::Modulate);
    // Afterwards the perspective projection is back.
    float m[16];
    // An identity matrix would have 1 at m[0] and 0 at m[11]. The 1 at m[11] carries depth into w,
    // which marks a perspective projection; without this restore, a scene drawn next would lose
    // its perspective.
    device->GetTransform(TransformType::Projection, m);
    EXPECT_FLOAT_EQ(m[0], 1.5f);
    EXPECT_FLOAT_EQ(m[11], 1.0f);
}

TEST_F(OverlayManagerTest, IdCounterWrapsAfterOneMillion) {
    WrappingOverlay overlay;
    // Starting just below the limit avoids creating a million sprites. The id 1000000 is still
    // handed out, the reset is traced during that same call, and the next sprite gets 1.
    overlay.StartIdsAt(999999);
    EXPECT_EQ(overlay.CreateSprite(0, 0, 1, 1, "Data\\a.png"), 999999);
    EXPECT_EQ(CountLines("tracegame.txt", "* HUD IDs Counter has been reseted."), 0);
    EXPECT_EQ(overlay.CreateSprite(0, 0, 1, 1, "Data\\a.png"), 1000000);
    EXPECT_EQ(CountLines("tracegame.txt", "* HUD IDs Counter has been reseted."), 1);
    EXPECT_EQ(overlay.CreateSprite(0, 0, 1, 1, "Data\\a.png"), 1);
    EXPECT_EQ(overlay.CreateSprite(0, 0, 1, 1, "Data\\a.png"), 2);
    EXPECT_EQ(CountLines("tracegame.txt", "* HUD IDs Counter has been reseted."), 1);
}

// A renewed sprite must draw exactly what a sprite made at that rectangle
// draws (the release meter renews its column at every ant instead of making
// it again), and must take the place and the id a new one would.
TEST_F(OverlayManagerTest, RenewedSpriteDrawsWhatANewOneAtItsRectangleDraws) {
    // Rectangles are left, top, right, bottom in screen units. Values below 0 or above 1 are
    // allowed and reach past the screen's edge.
    struct Case {
        float from[4];
        float to[4];
    };
    const Case cases[] = {
        {{0.015f, 0.275f, 0.045f, 0.275f + 0.0001f}, {0.015f, 0.2f, 0.045f, 0.275f}},  // the meter's column grows
        {{0.015f, 0.145f, 0.045f, 0.275f}, {0.015f, 0.1733333f, 0.045f, 0.275f}},
        {{0.01f, 0.12f, 0.05f, 0.145f}, {0.01f, 0.12f, 0.05f, 0.145f}},              // unchanged
        {{0.1f, 0.1f, 0.3f, 0.2f}, {-0.01f, -0.01f, 0.5f, 1.01f}},                 // overscan
        {{0.6f, 0.7f, 0.9f, 0.95f}, {0.33f, 0.017f, 0.71f, 0.6f}},
    };
    // Gives an empty vector unless exactly one draw was made. The check that the expected bytes
    // are not empty is therefore needed, or two sprites that draw nothing would count as equal.
    auto drawn = [&](OverlayManager& overlay, int id) {
        device->ClearCalls();
        overlay.DrawSprites(id);
        auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
        return draws.size() == 1 ? draws[0].vertices : std::vector<uint8_t>();
    };
    for (const Case& c : cases) {
        OverlayManager fresh;
        const int made = fresh.CreateSprite(c.to[0], c.to[1], c.to[2], c.to[3], "Data\\a.png");
        // The vertices contain the colour, so both sprites get the same one. On the other side it
        // is set before the renewal, which has to carry it over.
        fresh.GetSprite(made)->SetColour(0xc8ffffff);

        OverlayManager renewed;
        // Neighbours stand on both sides of the renewed sprite. With ids 1, 2 and 3 in use the
        // renewal takes 4 and moves to the end of the list, giving 1, 3, 4, while the hidden
        // neighbour must stay hidden.
        const int before = renewed.CreateSprite(0.2f, 0.2f, 0.4f, 0.4f, "Data\\b.png");
        const int old = renewed.CreateSprite(c.from[0], c.from[1], c.from[2], c.from[3], "Data\\a.png");
        const int after = renewed.CreateSprite(0.5f, 0.5f, 0.6f, 0.6f, "Data\\b.png");
        renewed.GetSprite(old)->SetColour(0xc8ffffff);
        renewed.HideSprite(after);
        const int id = renewed.RenewSprite(old, c.to[0], c.to[1], c.to[2], c.to[3]);

        EXPECT_EQ(id, 4);
        EXPECT_EQ(renewed.GetSprite(old), nullptr);
        EXPECT_EQ(Ids(renewed), (std::vector<int>{before, after, id}));
        EXPECT_EQ(renewed.GetSpriteCount(), 3);
        EXPECT_STREQ(renewed.GetSprite(after)->Name(), "disabled");
        const std::vector<uint8_t> expected = drawn(fresh, made);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(drawn(renewed, id), expected) << c.to[0] << " " << c.to[1] << " " << c.to[2] << " " << c.to[3];
    }

    OverlayManager overlay;
    overlay.CreateSprite(0, 0, 1, 1, "Data\\a.png");
    // Ids without a sprite, 0 and 7 here, give -1 and create nothing, so the list still holds only
    // sprite 1.
    EXPECT_EQ(overlay.RenewSprite(0, 0, 0, 1, 1), -1);
    EXPECT_EQ(overlay.RenewSprite(7, 0, 0, 1, 1), -1);
    EXPECT_EQ(Ids(overlay), (std::vector<int>{1}));
}

// Two pictures that load, so that each name stands for one texture.
void WritePictures() {
    // The pictures are real files because the tests using them compare textures, which file names
    // that fail to load could not tell apart. The folder must exist before SaveBmp writes into it.
    std::filesystem::create_directory("Data");
    ASSERT_TRUE(Canvas(4, 4, 0xFF808080).SaveBmp("Data/a.bmp"));
    ASSERT_TRUE(Canvas(4, 4, 0xFF204060).SaveBmp("Data/b.bmp"));
}

// A removed sprite is kept and stands again as the next sprite of a
// rectangle: it must draw exactly what a new sprite there draws, whatever
// its owner did to it before (moved, stretched, coloured, hidden) and
// whichever picture it had, and take the id and the place a new one takes.
TEST_F(OverlayManagerTest, ASpareFromARemovedSpriteDrawsWhatANewOneDraws) {
    struct Case {
        const char* before;  // the removed sprite's picture
        const char* after;   // the new one's
        float to[4];
    };
    const Case cases[] = {
        {"Data\\a.bmp", "Data\\a.bmp", {0.49f, 0.02f, 0.515f, 0.07f}},  // the food counter's digit
        {"Data\\a.bmp", "Data\\b.bmp", {0.3f, 0.4f, 0.334f, 0.46f}},    // a popup's digit, another picture
        {"Data\\b.bmp", "Data\\a.bmp", {-0.01f, -0.01f, 0.5f, 1.01f}},  // overscan
    };
    auto drawn = [&](OverlayManager& overlay, int id) {
        device->ClearCalls();
        overlay.DrawSprites(id);
        auto draws = device->CallsOf(DeviceCallKind::DrawPrimitive);
        return draws.size() == 1 ? draws[0].vertices : std::vector<uint8_t>();
    };
    WritePictures();
    for (const Case& c : cases) {
        OverlayManager fresh;
        const int made = fresh.CreateSprite(c.to[0], c.to[1], c.to[2], c.to[3], c.after);

        OverlayManager reused;
        const int first = reused.CreateSprite(0.1f, 0.1f, 0.2f, 0.2f, "Data\\b.bmp");
        const int old = reused.CreateSprite(0.6f, 0.7f, 0.64f, 0.78f, c.before);
        // The pointer is kept across the removal to show later that the very same object returns.
        // This relies on RemoveSprite keeping the object as a spare instead of deleting it.
        SceneObject* sprite = reused.GetSprite(old);
        // Position, size, colour and visibility are all disturbed before the removal. Anything
        // that reuse fails to reset would appear in the vertices, the colour or the name checked
        // below.
        sprite->Translate(Vector3(0.3f, -0.2f, 0.0f));
        sprite->Scale(Vector3(1.3f, 1.3f, 1.3f));
        sprite->SetColour(0x40ffffff);
        reused.HideSprite(old);
        reused.RemoveSprite(old);
        EXPECT_EQ(reused.GetSpriteCount(), 1);
        EXPECT_EQ(reused.SpareCount(), 1);
        EXPECT_EQ(reused.GetSprite(old), nullptr);

        const int id = reused.CreateSprite(c.to[0], c.to[1], c.to[2], c.to[3], c.after);
        EXPECT_EQ(reused.SpareCount(), 0);
        EXPECT_EQ(reused.GetSprite(id), sprite) << "the spare stands again";
        // Only the object is reused. Its old id 2 stays retired, so holders of that id cannot
        // reach the new sprite by mistake.
        EXPECT_EQ(id, 3);
        EXPECT_EQ(Ids(reused), (std::vector<int>{first, id}));
        // A null name is the state of a new sprite; a leftover "disabled" would keep the reused
        // one from being drawn.
        EXPECT_EQ(sprite->Name(), nullptr);
        EXPECT_EQ(sprite->Colour(), 0xFFFFFFFFu);
        RenderView* view = RenderViewAt(*reused.GetSprite(id), 0);
        RenderView* freshView = RenderViewAt(*fresh.GetSprite(made), 0);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(freshView, nullptr);
        // The texture is compared separately because the vertex bytes say nothing about the
        // picture. In the cases where the picture changes, this proves that the old one was
        // replaced.
        EXPECT_EQ(view->GetLayerTexture(0), freshView->GetLayerTexture(0)) << c.after;
        const std::vector<uint8_t> expected = drawn(fresh, made);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(drawn(reused, id), expected) << c.before << " -> " << c.after;
    }
}

// A spare of the wanted picture is taken before any other, and a rectangle
// without a width (which a new sprite draws as its unit square) makes a new
// sprite instead.
TEST_F(OverlayManagerTest, SparesOfThePictureGoFirstAndZeroWidthMakesANewSprite) {
    WritePictures();
    OverlayManager overlay;
    const int a = overlay.CreateSprite(0.1f, 0.1f, 0.2f, 0.2f, "Data\\a.bmp");
    const int b = overlay.CreateSprite(0.3f, 0.1f, 0.4f, 0.2f, "Data\\b.bmp");
    SceneObject* spriteA = overlay.GetSprite(a);
    SceneObject* spriteB = overlay.GetSprite(b);
    overlay.RemoveSprite(a);
    overlay.RemoveSprite(b);
    EXPECT_EQ(overlay.SpareCount(), 2);

    // Left and right are both 0.5, so the width is zero. Neither spare is used, although one of
    // them has the wanted picture, and both remain available.
    const int flat = overlay.CreateSprite(0.5f, 0.5f, 0.5f, 0.6f, "Data\\b.bmp");
    EXPECT_NE(overlay.GetSprite(flat), spriteA);
    EXPECT_NE(overlay.GetSprite(flat), spriteB);
    EXPECT_EQ(overlay.SpareCount(), 2);

    EXPECT_EQ(overlay.GetSprite(overlay.CreateSprite(0.5f, 0.5f, 0.6f, 0.6f, "Data\\a.bmp")), spriteA);
    // The only spare left had b.bmp. A spare with another picture is still preferred to making a
    // new object.
    EXPECT_EQ(overlay.GetSprite(overlay.CreateSprite(0.5f, 0.5f, 0.6f, 0.6f, "Data\\a.bmp")), spriteB);
    EXPECT_EQ(overlay.SpareCount(), 0);
    // The flat sprite and the two reused ones; spares do not count as sprites.
    EXPECT_EQ(overlay.GetSpriteCount(), 3);
}
