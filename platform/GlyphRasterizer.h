// GlyphRasterizer: the GDI text service the font atlas is drawn with, over
// FreeType with faces found by fontconfig.
//
// Contract:
// - Create(face, height, bold, italic): a font as GDI's CreateFont makes it.
//   height < 0 is the character (em) height in pixels, height > 0 the cell
//   height (ascent + descent), 0 a default of 16 pixels. "Arial" and other
//   names resolve through fontconfig (to a metric-compatible face such as
//   Liberation Sans). Null when no face can be loaded.
// - Logical units are pixels (mapping mode MM_TEXT); LogPixelsY() is 96 on
//   every display, so sizes never depend on the X server's DPI.
// - GetTextExtent: width = the sum of each character's advance in whole
//   pixels (no kerning), height = ascent + descent of the font.
// - DrawText draws like ExtTextOut with TA_TOP | TA_LEFT, opaque: the cell
//   (x, y, x + width, y + height) is filled with the background colour, then
//   each glyph is drawn antialiased in the text colour, its baseline at
//   y + Ascent(). Pixels are 32-bit 0x00RRGGBB in a top-down bitmap of
//   `pitch` pixels per row; a pixel's value is the text colour scaled by
//   the glyph's coverage (over the background). Nothing outside the bitmap
//   is written.
// - MulDiv(a, b, c) = a * b / c rounded to nearest (halves away from zero),
//   -1 when c is 0, as the system function does.
// - Characters are single bytes (Latin-1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

constexpr int kLogPixelsY = 96;
inline int LogPixelsY() { return kLogPixelsY; }
int MulDiv(int a, int b, int c);

struct TextExtent {
    int width = 0;
    int height = 0;
};

class GlyphRasterizer {
public:
    static std::unique_ptr<GlyphRasterizer> Create(const char* faceName, int height, bool bold, bool italic);
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    TextExtent GetTextExtent(const char* text, size_t length) const;
    TextExtent GetTextExtent(const std::string& text) const { return GetTextExtent(text.data(), text.size()); }

    void DrawText(uint32_t* pixels, int width, int height, int pitch, int x, int y, const char* text, size_t length,
                  uint32_t textColour = 0xFFFFFF, uint32_t backgroundColour = 0) const;

    int Ascent() const { return ascent; }
    int Descent() const { return descent; }
    int EmHeight() const { return em; }
    // Family and file fontconfig chose ("Liberation Sans", ".../LiberationSans-Regular.ttf").
    const std::string& Family() const { return family; }
    const std::string& File() const { return file; }

private:
    GlyphRasterizer() = default;
    int Advance(unsigned char c) const;

    struct Face;
    std::unique_ptr<Face> face;
    int em = 0;
    int ascent = 0;
    int descent = 0;
    bool emboldenSynthetic = false;
    std::string family;
    std::string file;
};

}  // namespace platform
