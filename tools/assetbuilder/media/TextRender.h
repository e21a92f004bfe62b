// TextRender: words set with FreeType in a font found through fontconfig.
//
// Contract:
// - FontFile(style) names the font file fontconfig matches for the style
//   (always the same file on one machine); empty when none was found.
// - SetText renders ASCII text antialiased into a mask of the given size,
//   scaled as large as fits (maxW x maxH of ink) and centred on (cx, cy),
//   and reports the ink rectangle. False when no font could be loaded.
#pragma once

#include <string>

#include "tools/assetbuilder/media/Paint.h"

namespace paint {

enum class FontStyle { Bold, Condensed, Regular };

std::string FontFile(FontStyle style);

struct TextBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // ink rectangle in pixels
    float size = 0;                        // pixel size used
};

bool SetText(Mask& mask, const std::string& text, float cx, float cy, float maxW, float maxH, FontStyle style,
             TextBox* box = nullptr, float tracking = 0.0f);

// Left-aligned at pen position x with its baseline at y, at pixel size `size`.
bool SetTextAt(Mask& mask, const std::string& text, float x, float baseline, float size, FontStyle style,
               TextBox* box = nullptr);

// The game's word style: warm gradient letters, dark outline, soft shadow.
struct WordStyle {
    Col top = Hex(0xFFF4C4);
    Col bottom = Hex(0xF2A93B);
    Col outline = Hex(0x4A2A12);
    float outlineWidth = 3.0f;
    Col shadow = Hex(0x1E1208, 0.55f);
    float shadowBlur = 3.0f;
    Pt shadowOffset{2.0f, 3.0f};
    float gloss = 0.3f;
};
void PaintWord(Canvas& canvas, const Mask& text, const TextBox& box, const WordStyle& style);

// Convenience: fit, centre and paint a word in one call.
bool DrawWord(Canvas& canvas, const std::string& text, float cx, float cy, float maxW, float maxH,
              const WordStyle& style, FontStyle font = FontStyle::Bold);

}  // namespace paint
