/*
 * Measures and draws single-line text into 32-bit pixel buffers with FreeType, using fonts found
 * through fontconfig. Create resolves a face name to a file, opens it and fixes the em size,
 * ascent and descent that later calls rely on. Measuring and drawing load each glyph with the same
 * flags, emboldening and rounding, so the background box fits the pen's path. Each byte of text is
 * one character; there is no kerning or line breaking.
 */
#include "platform/GlyphRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

// FreeType is started on first use and shared by all faces. A failed start is remembered, and
// later calls return null without trying again.
FT_Library Library() {
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    return library;
}

// Resolves a face name through fontconfig to a file and index.
bool FindFace(const char* name, bool bold, bool italic, std::string& file, int& index, std::string& family,
              bool& hasWeight) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name && *name ? name : "sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig needs both substitutions before FcFontMatch, to apply the user's rules and fill
    // in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    FcChar8* fam = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        // The strings belong to the match, so they are copied before it is destroyed.
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
            family = reinterpret_cast<const char*>(fam);
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) != FcResultMatch) weight = FC_WEIGHT_REGULAR;
        // False only when bold was asked for and the best match is lighter than demibold; Create
        // then thickens the glyphs itself.
        hasWeight = !bold || weight >= FC_WEIGHT_DEMIBOLD;
    }
    FcPatternDestroy(match);
    return ok;
}

// Rounds to the nearest integer, halves away from zero, for a positive divisor: 7 / 2 gives (14 +
// 2) / 4 = 4, and -7 / 2 gives -4. A zero divisor gives 0.
int RoundDiv(long long a, long long b) {
    if (b == 0) return 0;
    long long q = (2 * a + (a >= 0 ? b : -b)) / (2 * b);
    return static_cast<int>(q);
}

}  // namespace

// Owns the FreeType face, so each early return in Create frees it too.
struct GlyphRasterizer::Face {
    FT_Face ft = nullptr;
    ~Face() {
        if (ft) FT_Done_Face(ft);
    }
};

// Computes a * b / c with a 64-bit product, rounding halves away from zero: 5 * 3 / 2 gives (15 +
// 1) / 2 = 8, and -5 gives -8. A zero divisor returns -1, which is also a possible result.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    long long product = static_cast<long long>(a) * b;
    long long half = std::llabs(static_cast<long long>(c)) / 2;
    bool negative = (product < 0) != (c < 0);
    long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::unique_ptr<GlyphRasterizer> GlyphRasterizer::Create(const char* faceName, int height, bool bold, bool italic) {
    FT_Library library = Library();
    if (!library) return nullptr;
    std::string file, family;
    int index = 0;
    bool hasWeight = true;
    if (!FindFace(faceName, bold, italic, file, index, family, hasWeight)) return nullptr;
    std::unique_ptr<GlyphRasterizer> font(new GlyphRasterizer());
    font->face = std::make_unique<Face>();
    if (FT_New_Face(library, file.c_str(), index, &font->face->ft) != 0) {
        // Keeps the destructor from freeing a face that was never opened.
        font->face->ft = nullptr;
        return nullptr;
    }
    FT_Face ft = font->face->ft;
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
    int upem = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
    // Ascent and descent of the cell as the system computes them: the
    // OS/2 "Windows" metrics when the face has them.
    long winAscent = ft->ascender, winDescent = -ft->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)); os2 && os2->usWinAscent > 0) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    // A negative height is the em size itself; a positive one is the whole cell, ascent plus
    // descent. For height 16, 2048 units per em, ascent 1854 and descent 434, the em is 16 * 2048
    // / 2288, rounded to 14. Ascent and descent then become 13 and 3, 16 together.
    if (height < 0) font->em = -height;
    else if (height > 0) font->em = std::max(1, RoundDiv(static_cast<long long>(height) * upem, winAscent + winDescent));
    else font->em = 16;
    if (FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(font->em)) != 0) return nullptr;
    font->ascent = RoundDiv(static_cast<long long>(winAscent) * font->em, upem);
    font->descent = RoundDiv(static_cast<long long>(winDescent) * font->em, upem);
    font->emboldenSynthetic = bold && !hasWeight;
    font->family = family;
    font->file = file;
    return font;
}

GlyphRasterizer::~GlyphRasterizer() = default;

int GlyphRasterizer::Advance(unsigned char c) const {
    FT_Face ft = face->ft;
    if (FT_Load_Char(ft, c, FT_LOAD_DEFAULT) != 0) return 0;
    // Comes before the advance is read, because emboldening can widen it.
    if (emboldenSynthetic) FT_GlyphSlot_Embolden(ft->glyph);
    // FreeType counts in 64ths of a pixel; adding 32 rounds to the nearest, so 672 (10.5 pixels)
    // gives 11.
    return static_cast<int>((ft->glyph->advance.x + 32) >> 6);
}

TextExtent GlyphRasterizer::GetTextExtent(const char* text, size_t length) const {
    TextExtent extent;
    extent.height = ascent + descent;
    // Null text has no width but still the full cell height.
    for (size_t i = 0; text && i < length; ++i) extent.width += Advance(static_cast<unsigned char>(text[i]));
    return extent;
}

void GlyphRasterizer::DrawText(uint32_t* pixels, int width, int height, int pitch, int x, int y, const char* text,
                               size_t length, uint32_t textColour, uint32_t backgroundColour) const {
    // The pitch counts pixels, not bytes, and may exceed the width.
    if (!pixels || width <= 0 || height <= 0 || pitch < width || !text) return;
    TextExtent extent = GetTextExtent(text, length);
    const uint32_t background = backgroundColour & 0xFFFFFF;
    // The whole cell is filled before any glyph is drawn, clipped to the buffer, so glyphs that
    // reach over their neighbours are not wiped out.
    for (int row = std::max(0, y); row < std::min(height, y + extent.height); ++row)
        for (int col = std::max(0, x); col < std::min(width, x + extent.width); ++col)
            pixels[static_cast<size_t>(row) * pitch + col] = background;

    FT_Face ft = face->ft;
    int penX = x;
    const int baseline = y + ascent;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (FT_Load_Char(ft, c, FT_LOAD_DEFAULT) != 0) continue;
        FT_GlyphSlot slot = ft->glyph;
        if (emboldenSynthetic) FT_GlyphSlot_Embolden(slot);
        int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            int left = penX + slot->bitmap_left;
            // bitmap_top counts upwards from the baseline, while rows count downwards, hence the
            // subtraction.
            int top = baseline - slot->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                int py = top + static_cast<int>(r);
                // Glyphs may reach outside the text box, so each row and column is checked against
                // the buffer.
                if (py < 0 || py >= height) continue;
                const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
                for (unsigned col = 0; col < bm.width; ++col) {
                    int px = left + static_cast<int>(col);
                    if (px < 0 || px >= width) continue;
                    // Bitmap fonts may yield one bit per pixel, highest bit first; a set bit
                    // becomes full coverage of 255.
                    unsigned coverage = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                            ? ((src[col / 8] >> (7 - col % 8)) & 1) * 255u
                                            : src[col];
                    if (coverage == 0) continue;
                    uint32_t& dst = pixels[static_cast<size_t>(py) * pitch + px];
                    uint32_t out = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        unsigned fg = (textColour >> shift) & 0xFF;
                        unsigned bg = (dst >> shift) & 0xFF;
                        // Mixes by coverage, and 127 rounds to the nearest: text 200 over 100 at
                        // coverage 128 gives (25600 + 12700 + 127) / 255 = 150. The loop covers
                        // three channels, so the top byte ends up 0.
                        unsigned v = (fg * coverage + bg * (255 - coverage) + 127) / 255;
                        out |= static_cast<uint32_t>(v) << shift;
                    }
                    dst = out;
                }
            }
        }
        // Moves on even if rendering failed, which keeps later glyphs where GetTextExtent expects
        // them.
        penX += advance;
    }
}

}  // namespace platform
