/*
 * Sets text into coverage masks and paints such masks onto a canvas as styled words. A style leads
 * to a fontconfig pattern, then a font file, then a FreeType face, with file and face cached per
 * style. LayOut walks a string with a pen and either measures its ink or draws it too, so SetText
 * can search for a fitting size before it draws, while SetTextAt draws at a given size in one go.
 * A FreeType face holds its current pixel size and last loaded glyph, so layout runs under one
 * process-wide lock. PaintWord works on finished masks and needs no lock.
 */
#include "tools/assetbuilder/media/TextRender.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

namespace paint {

namespace {

const char* Pattern(FontStyle style) {
    switch (style) {
    case FontStyle::Bold: return "DejaVu Sans:style=Bold";
    case FontStyle::Condensed: return "DejaVu Sans:style=Condensed Bold";
    case FontStyle::Regular: return "DejaVu Sans:style=Book";
    }
    return "DejaVu Sans";
}

// FreeType faces and the fontconfig cache are shared by the picture threads.
std::recursive_mutex& TextLock() {
    // Recursive because SetText and SetTextAt hold it while Face calls FontFile, which locks
    // again; a plain mutex would deadlock there.
    static std::recursive_mutex lock;
    return lock;
}

// One FreeType face per style, opened on first use and kept for the run.
struct Faces {
    FT_Library library = nullptr;
    std::map<int, FT_Face> faces;
    // Faces belong to the library, so they go first. Entries can be null after a failed load,
    // which FT_Done_Face merely rejects.
    ~Faces() {
        for (auto& entry : faces) FT_Done_Face(entry.second);
        if (library) FT_Done_FreeType(library);
    }
};

Faces& GetFaces() {
    static Faces faces;
    return faces;
}

// The caller must hold TextLock, since the map is changed here. A failed load is stored as null,
// so the message appears once per style and later calls fail at once.
FT_Face Face(FontStyle style) {
    Faces& all = GetFaces();
    auto found = all.faces.find(int(style));
    if (found != all.faces.end()) return found->second;
    FT_Face face = nullptr;
    std::string file = FontFile(style);
    if (!all.library && FT_Init_FreeType(&all.library) != 0) all.library = nullptr;
    if (all.library && !file.empty() && FT_New_Face(all.library, file.c_str(), 0, &face) != 0) face = nullptr;
    if (!face) std::fprintf(stderr, "assetbuilder: no font for \"%s\"\n", Pattern(style));
    all.faces[int(style)] = face;
    return face;
}

struct Run {
    // The bounds start inverted so that the first glyph with ink sets all four.
    float inkX0 = 1e9f, inkY0 = 1e9f, inkX1 = -1e9f, inkY1 = -1e9f;  // relative to pen start / baseline
};

// Lays the text out at `size`; with a mask, draws it with the pen at (ox, oy).
bool LayOut(FT_Face face, const std::string& text, float size, float tracking, Run& run, Mask* mask, float ox,
            float oy) {
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(1.0f, std::round(size)))) != 0) return false;
    float pen = 0.0f;
    FT_UInt previous = 0;
    // Each byte is taken as one character code, so a multi-byte UTF-8 character would come out as
    // several glyphs.
    for (unsigned char ch : text) {
        FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) pen += float(kern.x) / 64.0f;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // bitmap_top counts upwards from the baseline while mask rows count downwards: a glyph
        // reaching 10 pixels above the baseline starts at -10.
        float gx = pen + float(g->bitmap_left), gy = -float(g->bitmap_top);
        if (bm.width > 0 && bm.rows > 0) {
            run.inkX0 = std::min(run.inkX0, gx);
            run.inkX1 = std::max(run.inkX1, gx + float(bm.width));
            run.inkY0 = std::min(run.inkY0, gy);
            run.inkY1 = std::max(run.inkY1, gy + float(bm.rows));
            if (mask) {
                int bx = int(std::lround(ox + gx)), by = int(std::lround(oy + gy));
                for (unsigned r = 0; r < bm.rows; ++r)
                    for (unsigned c = 0; c < bm.width; ++c)
                        mask->Put(bx + int(c), by + int(r), float(bm.buffer[r * bm.pitch + c]) / 255.0f);
            }
        }
        // Advances are in 1/64 pixel. Tracking is a fraction of the size: 0.05 at size 40 adds 2
        // pixels after every drawn glyph.
        pen += float(g->advance.x) / 64.0f + tracking * size;
        previous = index;
    }
    return true;
}

}  // namespace

std::string FontFile(FontStyle style) {
    std::lock_guard<std::recursive_mutex> guard(TextLock());
    static std::map<int, std::string> cache;
    auto found = cache.find(int(style));
    if (found != cache.end()) return found->second;
    std::string file;
    if (FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(Pattern(style)));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* path = nullptr;
        // The path points into the match, so it is copied before the pattern is destroyed.
        if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    cache[int(style)] = file;
    return file;
}

bool SetText(Mask& mask, const std::string& text, float cx, float cy, float maxW, float maxH, FontStyle style,
             TextBox* box, float tracking) {
    std::lock_guard<std::recursive_mutex> guard(TextLock());
    FT_Face face = Face(style);
    if (!face) return false;
    float size = maxH;
    // Ink height differs from pixel size, so the size is corrected from measured ink. With maxH
    // 100 and ink 80 high and narrow enough, k is 1.25 and the next size 125. Later passes stop
    // once k is within 0.995 to 1.02.
    for (int pass = 0; pass < 3; ++pass) {
        Run run;
        if (!LayOut(face, text, size, tracking, run, nullptr, 0, 0)) return false;
        float inkW = std::max(1.0f, run.inkX1 - run.inkX0), inkH = std::max(1.0f, run.inkY1 - run.inkY0);
        float k = std::min(maxW / inkW, maxH / inkH);
        if (pass > 0 && k >= 0.995f && k <= 1.02f) break;
        size = std::floor(size * k);
    }
    // Measured afresh, because the last pass may have changed the size after its own measurement.
    Run run;
    LayOut(face, text, size, tracking, run, nullptr, 0, 0);
    float ox = std::round(cx - (run.inkX0 + run.inkX1) * 0.5f), oy = std::round(cy - (run.inkY0 + run.inkY1) * 0.5f);
    LayOut(face, text, size, tracking, run, &mask, ox, oy);
    if (box) *box = {ox + run.inkX0, oy + run.inkY0, ox + run.inkX1, oy + run.inkY1, size};
    return true;
}

bool SetTextAt(Mask& mask, const std::string& text, float x, float baseline, float size, FontStyle style,
               TextBox* box) {
    std::lock_guard<std::recursive_mutex> guard(TextLock());
    FT_Face face = Face(style);
    if (!face) return false;
    Run run;
    if (!LayOut(face, text, size, 0.0f, run, &mask, std::round(x), std::round(baseline))) return false;
    if (box) *box = {std::round(x) + run.inkX0, std::round(baseline) + run.inkY0, std::round(x) + run.inkX1,
                     std::round(baseline) + run.inkY1, size};
    return true;
}

void PaintWord(Canvas& canvas, const Mask& text, const TextBox& box, const WordStyle& style) {
    // The shadow is cast by the outlined shape. Painting then goes from back to front: shadow,
    // outline, letters, gloss.
    Mask outer = style.outlineWidth > 0.0f ? text.Dilated(style.outlineWidth) : text;
    if (style.shadow.a > 0.0f)
        Fill(canvas, outer.Blurred(style.shadowBlur).Shifted(style.shadowOffset.x, style.shadowOffset.y), style.shadow);
    if (style.outlineWidth > 0.0f) Fill(canvas, outer, style.outline);
    Fill(canvas, text, Linear({0, box.y0}, {0, box.y1}, style.top, style.bottom));
    if (style.gloss > 0.0f) {
        float mid = box.y0 + (box.y1 - box.y0) * 0.45f;
        Fill(canvas, text, Linear({0, box.y0}, {0, mid}, Hex(0xFFFFFF, style.gloss), Hex(0xFFFFFF, 0.0f)));
    }
}

bool DrawWord(Canvas& canvas, const std::string& text, float cx, float cy, float maxW, float maxH,
              const WordStyle& style, FontStyle font) {
    // The mask has the canvas's size, so mask and canvas coordinates agree. If no font loads, the
    // canvas stays untouched.
    Mask mask(canvas.Width(), canvas.Height());
    TextBox box;
    if (!SetText(mask, text, cx, cy, maxW, maxH, font, &box)) return false;
    PaintWord(canvas, mask, box, style);
    return true;
}

}  // namespace paint
