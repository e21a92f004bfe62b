// The menu's words and small controls. They lie on the wooden side panel, so
// their soft shadows are blended against the panel's colour and the rest of
// each picture is keyed out with pure blue.
#include <cmath>
#include <string>

#include "tools/assetbuilder/media/Critters.h"
#include "tools/assetbuilder/media/MediaOutput.h"
#include "tools/assetbuilder/media/Palette.h"
#include "tools/assetbuilder/media/TextRender.h"

using namespace paint;

namespace {

// Picture size for a rectangle given in screen fractions (at 1024 x 768).
int Px(float fraction) { return int(std::lround(fraction * 1024.0f)); }
// Rounds to the nearest pixel: a share of 0.1 gives 76.8 and so 77, and 0.06 gives 46. These two
// heights are the reference sizes by which the drawing code below divides.
int Py(float fraction) { return int(std::lround(fraction * 768.0f)); }

// The factor k is the picture height over 77, so outline, blur and shadow offset keep their
// proportions when a word is drawn larger.
WordStyle Normal(float k) {
    WordStyle s;
    s.top = Hex(0xFFF8DF);
    s.bottom = Hex(0xF2C862);
    s.outline = Hex(0x2E1A0C);
    s.outlineWidth = 3.0f * k;
    s.shadow = Hex(0x140A04, 0.6f);
    s.shadowBlur = 3.5f * k;
    s.shadowOffset = {2.0f * k, 3.0f * k};
    s.gloss = 0.25f;
    return s;
}

// Only the two body colours differ from Normal, so the outline and shadow stay alike when a word
// lights up.
WordStyle Lit(float k) {
    WordStyle s = Normal(k);
    s.top = Hex(0xFFFBD0);
    s.bottom = Hex(0xFF9A2A);
    return s;
}

// One word centred in a picture of w x h; lit words glow.
Canvas Word(const std::string& text, int w, int h, bool lit, float heightShare = 0.56f, float widthShare = 0.9f,
            bool keyed = true) {
    Canvas c(w, h, 0x00000000);
    // A rest picture of height 77 gets k = 1, and a lit one of height 84 about 1.09.
    float k = float(h) / 77.0f;
    Mask mask(w, h);
    TextBox box;
    SetText(mask, text, float(w) * 0.5f, float(h) * 0.5f, float(w) * widthShare, float(h) * heightShare, FontStyle::Bold, &box);
    // Painted before the word so that the glow stays behind the letters.
    if (lit) Fill(c, mask.Dilated(6.0f * k).Blurred(7.0f * k), Hex(0xFFC845, 0.75f));
    PaintWord(c, mask, box, lit ? Lit(k) : Normal(k));
    // Keying comes after all the painting, since soft edges must already be in place to be blended
    // with the panel colour. The other branch serves pictures that are saved with alpha.
    if (keyed) KeyToBlue(c, palette::PanelMatte(), 0.04f);
    else AvoidKeyColour(c);
    return c;
}

// Writes the resting picture as name.bmp and the lit one as name2 with its own size and extension.
// With shares of 0.29 by 0.1 and 0.31 by 0.11 the pictures are 297 by 77 and 317 by 84 pixels.
void Pair(MediaOutput& out, const std::string& name, const std::string& text, float w, float h, float litW, float litH,
          const std::string& litExt = ".bmp") {
    out.Picture("Data\\" + name + ".bmp", Word(text, Px(w), Py(h), false));
    // The extension decides two things together: which writer Picture uses and whether the word is
    // keyed to blue. The two shares repeat the defaults only because the keyed flag follows them.
    out.Picture("Data\\" + name + "2" + litExt, Word(text, Px(litW), Py(litH), true, 0.56f, 0.9f, litExt == ".bmp"));
}

// The volume ends: a speaker, quiet (no waves) or loud (three waves).
Canvas Speaker(bool loud) {
    int w = Px(0.07f), h = Py(0.06f);
    Canvas c(w, h, 0x00000000);
    // The picture is 46 pixels high, so s is 1 and the lengths below read as pixels.
    float s = float(h) / 46.0f;
    Mask m(w, h);
    // The loud speaker sits further left to leave room for its waves, the outermost of which has a
    // radius of 25.
    float cx = loud ? float(w) * 0.3f : float(w) * 0.45f, cy = float(h) * 0.5f;
    m.RoundRect(cx - 12 * s, cy - 7 * s, cx - 3 * s, cy + 7 * s, 2 * s);
    m.Polygon({{cx - 5 * s, cy - 7 * s}, {cx + 7 * s, cy - 16 * s}, {cx + 7 * s, cy + 16 * s}, {cx - 5 * s, cy + 7 * s}});
    if (loud)
        for (int i = 0; i < 3; ++i) {
            // Radii of 11, 18 and 25 around one centre, each arc spanning 0.8 radians to either
            // side of the horizontal.
            float r = (11.0f + 7.0f * float(i)) * s;
            m.Stroke(Arc({cx + 6 * s, cy}, r, r, -0.8f, 0.8f, 16), 2.2f * s);
        }
    else
        for (int i = 0; i < 2; ++i) {
            // The quiet speaker gets a cross: two strokes through p whose slopes are opposite
            // because the sign flips with i.
            float d = 6.0f * s;
            Pt p{cx + 17 * s, cy};
            m.Capsule({p.x - d, p.y - d * (i ? 1.0f : -1.0f)}, {p.x + d, p.y + d * (i ? 1.0f : -1.0f)}, 2.2f * s);
        }
    Sticker style;
    style.body = Linear({0, cy - 16 * s}, {0, cy + 16 * s}, Hex(0xFFF8DF), Hex(0xF2C862));
    style.outline = Hex(0x2E1A0C);
    style.outlineWidth = 2.5f * s;
    style.shadowBlur = 3.0f * s;
    style.shadowOffset = {1.5f * s, 2.5f * s};
    style.highlight = 0.0f;
    DrawSticker(c, m, style);
    KeyToBlue(c, palette::PanelMatte(), 0.04f);
    return c;
}

// A volume pip: a glowing seed when on, an empty socket when off.
Canvas Pip(bool on) {
    int w = Px(0.025f), h = Py(0.06f);
    Canvas c(w, h, 0x00000000);
    Mask m(w, h);
    // The corner radius is half of the pip's width (0.28 of 0.56), so both ends are fully round.
    m.RoundRect(float(w) * 0.22f, float(h) * 0.18f, float(w) * 0.78f, float(h) * 0.82f, float(w) * 0.28f);
    Sticker style;
    // Both states share one shape and picture size, so one can replace the other without a shift
    // on screen.
    style.body = on ? Linear({0, float(h) * 0.18f}, {0, float(h) * 0.82f}, Hex(0xFFF3A0), Hex(0xF08A2A))
                    : Linear({0, float(h) * 0.18f}, {0, float(h) * 0.82f}, Hex(0x4A2E18), Hex(0x5E3C22));
    style.outline = Hex(0x2E1A0C);
    style.outlineWidth = 2.0f;
    style.shadowBlur = 2.5f;
    style.shadowOffset = {1.0f, 2.0f};
    style.highlight = on ? 0.45f : 0.1f;
    if (on) Fill(c, m.Dilated(3.0f).Blurred(3.0f), Hex(0xFFC845, 0.6f));
    DrawSticker(c, m, style);
    KeyToBlue(c, palette::PanelMatte(), 0.04f);
    return c;
}

// A fat rounded arrow pointing left or right.
Canvas Arrow(bool right, bool lit) {
    int w = Px(0.06f), h = Py(0.1f);
    Canvas c(w, h, 0x00000000);
    float s = float(h) / 77.0f;
    float cx = float(w) * 0.5f, cy = float(h) * 0.5f, d = right ? 1.0f : -1.0f;
    Mask m(w, h);
    // The sign d mirrors the triangle about the centre: the tip lies 15 units towards the pointing
    // side and the base 11 units behind.
    m.Polygon({{cx + d * 15 * s, cy}, {cx - d * 11 * s, cy - 20 * s}, {cx - d * 11 * s, cy + 20 * s}});
    Mask round = m.Blurred(3.0f * s);
    // Makes the blurred triangle crisp again but keeps its rounded corners. Values up to about
    // 0.28 become 0, those from about 0.62 become 1, and the steep ramp between leaves a smooth
    // edge.
    for (float& x : round.Values()) x = std::clamp((x - 0.45f) * 3.0f + 0.5f, 0.0f, 1.0f);
    if (lit) Fill(c, round.Dilated(5.0f * s).Blurred(5.0f * s), Hex(0xFFC845, 0.75f));
    Sticker style;
    style.body = lit ? Linear({0, cy - 20 * s}, {0, cy + 20 * s}, Hex(0xFFFBD0), Hex(0xFF9A2A))
                     : Linear({0, cy - 20 * s}, {0, cy + 20 * s}, Hex(0xFFF8DF), Hex(0xF2C862));
    style.outline = Hex(0x2E1A0C);
    style.outlineWidth = 3.0f * s;
    style.shadowBlur = 3.0f * s;
    style.shadowOffset = {2.0f * s, 3.0f * s};
    style.highlight = 0.35f;
    DrawSticker(c, round, style);
    KeyToBlue(c, palette::PanelMatte(), 0.04f);
    return c;
}

// Difficulty: the word with a row of one to three little ant heads.
Canvas Difficulty(int level) {
    // The level indexes all three tables, so it must be 0, 1 or 2.
    static const char* words[3] = {"Easy", "Normal", "Hard"};
    static const uint32_t kTops[3] = {0xE6FFB0, 0xFFF6B0, 0xFFD8B0};
    static const uint32_t kBottoms[3] = {0x7CC43A, 0xF2C23A, 0xF0622A};
    int w = Px(0.18f), h = Py(0.1f);
    Canvas c(w, h, 0x00000000);
    float k = float(h) / 77.0f;
    Mask mask(w, h);
    TextBox box;
    // The word is set above the middle, at 38% of the height, to leave room for the dots at 80%.
    SetText(mask, words[level], float(w) * 0.5f, float(h) * 0.38f, float(w) * 0.85f, float(h) * 0.42f, FontStyle::Bold, &box);
    WordStyle style = Normal(k);
    style.top = Hex(kTops[level]);
    style.bottom = Hex(kBottoms[level]);
    PaintWord(c, mask, box, style);
    for (int i = 0; i <= level; ++i) {
        Mask dot(w, h);
        // Centres the row whatever its length: level 0 puts one dot in the middle, level 1 puts
        // two at -9 and +9, and level 2 three at -18, 0 and +18, all times k.
        float x = float(w) * 0.5f + (float(i) - float(level) * 0.5f) * 18.0f * k;
        dot.Circle(x, float(h) * 0.8f, 5.5f * k);
        Sticker pip;
        // The dots reuse the word's two colours, with the bright centre moved up and to the left
        // so that they look round.
        pip.body = Radial({x - 2 * k, float(h) * 0.8f - 2 * k}, 8 * k, Hex(kTops[level]), Hex(kBottoms[level]));
        pip.outline = Hex(0x2E1A0C);
        pip.outlineWidth = 2.0f * k;
        pip.shadowBlur = 2.0f * k;
        pip.shadowOffset = {1.0f * k, 1.5f * k};
        DrawSticker(c, dot, pip);
    }
    KeyToBlue(c, palette::PanelMatte(), 0.04f);
    return c;
}

}  // namespace

void BuildMenuWords(MediaOutput& out) {
    Pair(out, "menu-start", "Play", 0.29f, 0.1f, 0.31f, 0.11f);
    Pair(out, "menu-options", "Options", 0.29f, 0.1f, 0.31f, 0.11f);
    // The lit picture is a .png here, so it keeps its alpha and is not keyed to blue.
    Pair(out, "menu-high", "High Scores", 0.29f, 0.1f, 0.31f, 0.11f, ".png");
    Pair(out, "menu-how", "How to Play", 0.29f, 0.1f, 0.31f, 0.11f);
    Pair(out, "menu-quit", "Quit", 0.29f, 0.1f, 0.31f, 0.11f);
    out.Picture("Data\\menu-quillbrook.bmp", Word("Quillbrook Games", Px(0.25f), Py(0.06f), false, 0.62f));
    out.Picture("Data\\menu-quillbrook2.bmp", Word("Quillbrook Games", Px(0.27f), Py(0.07f), true, 0.62f));
    Pair(out, "menu-back", "Back", 0.16f, 0.1f, 0.18f, 0.11f);
    // These three are headings without a lit partner, set a little smaller than the menu items.
    out.Picture("Data\\menu-sound.bmp", Word("Sound", Px(0.29f), Py(0.1f), false, 0.5f));
    out.Picture("Data\\menu-music.bmp", Word("Music", Px(0.29f), Py(0.1f), false, 0.5f));
    out.Picture("Data\\menu-difficulty.bmp", Word("Difficulty", Px(0.29f), Py(0.1f), false, 0.5f));
    out.Picture("Data\\menu-min.bmp", Speaker(false));
    out.Picture("Data\\menu-max.bmp", Speaker(true));
    out.Picture("Data\\menu-one.bmp", Pip(true));
    // The suffix 2 means the empty socket here, not a lit version as with the words and arrows.
    out.Picture("Data\\menu-one2.bmp", Pip(false));
    for (int i = 0; i < 3; ++i) out.Picture("Data\\menu-diff" + std::to_string(i) + ".bmp", Difficulty(i));
    out.Picture("Data\\menu-diffleft.bmp", Arrow(false, false));
    out.Picture("Data\\menu-diffleft2.bmp", Arrow(false, true));
    out.Picture("Data\\menu-diffright.bmp", Arrow(true, false));
    out.Picture("Data\\menu-diffright2.bmp", Arrow(true, true));
}
