/*
 * Builds fonts from a family name and a signed height, then checks their metrics, the measured
 * size of strings and the pixels that drawing leaves in a plain array of 32-bit values. The tests
 * lean on one another's terms: the height of a text extent is ascent plus descent, and the drawing
 * test takes the box given by GetTextExtent as the only area DrawText may change. The pixel
 * figures belong to the face that Arial resolves to, so they hold only where that face is found.
 */
#include "platform/GlyphRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace platform;

TEST(GlyphRasterizer, MulDivRoundsLikeTheSystemFunction) {
    // Negative halves also go away from zero: -3 * 1 / 2 is -1.5 and gives -2. A zero divisor
    // gives -1 instead of dividing.
    struct Case {
        int a, b, c, want;
    } cases[] = {
        {10, 96, 72, 13},   // 13.33
        {21, 96, 72, 28},   // 28.0
        {41, 24, 72, 14},   // 13.67: a quarter of the screen's 96
        {3, 1, 2, 2},       // 1.5 rounds away from zero
        {-3, 1, 2, -2},
        {7, 1, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
    EXPECT_EQ(LogPixelsY(), 96);
}

TEST(GlyphRasterizer, ArialResolvesToAMetricCompatibleFace) {
    // A negative height asks for the em height, so -13 gives an em of 13 pixels while the cell is
    // 12 + 3 = 15 pixels high.
    auto font = GlyphRasterizer::Create("Arial", -13, false, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Family(), "Liberation Sans");
    EXPECT_EQ(font->EmHeight(), 13);
    // The cell of a 13-pixel Arial: ascent 12, descent 3.
    EXPECT_EQ(font->Ascent(), 12);
    EXPECT_EQ(font->Descent(), 3);
    auto bold = GlyphRasterizer::Create("Arial", -13, true, false);
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(bold->File(), font->File()) << "bold picks the bold face";
    // Equal widths pass, because whole-pixel advances can round to the same sum.
    EXPECT_GE(bold->GetTextExtent("Hollowmarch").width, font->GetTextExtent("Hollowmarch").width);
}

TEST(GlyphRasterizer, ExtentsAddEachCharactersAdvance) {
    auto font = GlyphRasterizer::Create("Arial", -13, false, false);
    ASSERT_NE(font, nullptr);
    TextExtent a = font->GetTextExtent("A");
    TextExtent ab = font->GetTextExtent("AB");
    TextExtent b = font->GetTextExtent("B");
    TextExtent i = font->GetTextExtent("i");
    TextExtent w = font->GetTextExtent("W");
    EXPECT_EQ(a.height, 15);
    EXPECT_EQ(ab.height, 15);
    EXPECT_GT(a.width, 0);
    EXPECT_EQ(ab.width, a.width + b.width) << "no kerning";
    EXPECT_LT(i.width, w.width) << "proportional";
    EXPECT_GT(font->GetTextExtent(" ").width, 0);
    EXPECT_EQ(font->GetTextExtent("").width, 0);

    // 41 * 96 / 72 is 54.67, so the height is 55 pixels, about 4.2 times 13. Asking for more than
    // 3 times the width leaves room for rounded advances.
    auto big = GlyphRasterizer::Create("Arial", -MulDiv(41, 96, 72), false, false);
    ASSERT_NE(big, nullptr);
    EXPECT_GT(big->GetTextExtent("A").width, 3 * a.width);
    auto cell = GlyphRasterizer::Create("Arial", 30, false, false);
    ASSERT_NE(cell, nullptr);
    EXPECT_NEAR(cell->Ascent() + cell->Descent(), 30, 1) << "a positive height is the cell height";
}

TEST(GlyphRasterizer, DrawsWhiteOnBlackInsideTheCellOnly) {
    auto font = GlyphRasterizer::Create("Arial", -13, false, false);
    ASSERT_NE(font, nullptr);
    const int W = 64, H = 32;
    // The three colour bytes of the fill differ, so a pixel inside the cell that DrawText leaves
    // unwritten fails the grey check below, and one changed outside the cell fails the equality
    // check.
    std::vector<uint32_t> bits(W * H, 0x00123456u);
    TextExtent e = font->GetTextExtent("H");
    font->DrawText(bits.data(), W, H, W, 5, 4, "H", 1);

    uint32_t brightest = 0;
    int lit = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t p = bits[y * W + x];
            bool inside = x >= 5 && x < 5 + e.width && y >= 4 && y < 4 + e.height;
            if (!inside) {
                ASSERT_EQ(p, 0x00123456u) << "outside the cell at " << x << "," << y;
                continue;
            }
            uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            ASSERT_TRUE(r == g && g == b) << "grey levels only";
            ASSERT_EQ(p >> 24, 0u);
            brightest = std::max(brightest, b);
            if (b > 0) ++lit;
        }
    EXPECT_EQ(brightest, 0xFFu) << "the crossbar is fully covered";
    EXPECT_GT(lit, 15);
    // The stems of the H sit between the top of the cell and the baseline.
    int stemRow = 4 + font->Ascent() - 3;
    // With ascent 12 the row is 4 + 12 - 3 = 13, three rows above the baseline at 16.
    bool stemLit = false;
    for (int x = 5; x < 5 + e.width; ++x) stemLit |= (bits[stemRow * W + x] & 0xFF) >= 0xC0;
    EXPECT_TRUE(stemLit);
    // The last cell row is 4 + 15 - 1 = 18, in the descent, where an H has no ink. It must still
    // be painted black, not keep the fill.
    for (int x = 5; x < 5 + e.width; ++x) EXPECT_EQ(bits[(4 + e.height - 1) * W + x], 0u) << "below the baseline";
}

TEST(GlyphRasterizer, DrawingAtTheEdgeStaysInsideTheBitmap) {
    auto font = GlyphRasterizer::Create("Arial", -20, false, false);
    ASSERT_NE(font, nullptr);
    // The pitch counts pixels, not bytes: each row has 10 visible pixels and 2 of padding, and 8
    // more follow the last row, all holding a marker value.
    const int W = 10, H = 10, pitch = 12;
    std::vector<uint32_t> bits(pitch * H + 8, 0xAAAAAAAAu);
    // The first text starts left of and above the bitmap, the second runs over its right and
    // bottom sides, so clipping is needed on all four.
    font->DrawText(bits.data(), W, H, pitch, -4, -6, "WW", 2);
    font->DrawText(bits.data(), W, H, pitch, 6, 5, "gW", 2);
    for (int y = 0; y < H; ++y)
        for (int x = W; x < pitch; ++x) EXPECT_EQ(bits[y * pitch + x], 0xAAAAAAAAu) << "padding of row " << y;
    for (size_t i = pitch * H; i < bits.size(); ++i) EXPECT_EQ(bits[i], 0xAAAAAAAAu);
}
