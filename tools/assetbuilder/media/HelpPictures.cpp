// The how-to-play group: cards that show what each mouse button throws and
// what rocks are good for, with caption ribbons. They are shown over the
// field picture, so each card is opaque with a dark rim and the rest is
// keyed out (the PNG ones keep real transparency).
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetbuilder/media/Critters.h"
#include "tools/assetbuilder/media/MediaOutput.h"
#include "tools/assetbuilder/media/Palette.h"
#include "tools/assetbuilder/media/TextRender.h"

using namespace paint;
using namespace art;

namespace {

// Turns a share of the 1024 by 768 screen into whole pixels, rounding to the nearest, so Px(0.35)
// is 358.4 and gives 358. Picture sizes follow the screen, while many positions inside the cards
// are plain pixels and do not scale if a fraction changes.
int Px(float fraction) { return int(std::lround(fraction * 1024.0f)); }
int Py(float fraction) { return int(std::lround(fraction * 768.0f)); }

const Col kRim = Hex(0x2A1608);

// Paints from back to front: offset drop, rim, then the paper body. The rim grows 3 pixels outward
// and the drop moves 2 right and 3 down, so callers must leave at least 5 pixels free on the right
// and 6 below.
void Card(Canvas& c, float x0, float y0, float x1, float y1) {
    Mask card(c.Width(), c.Height());
    // The corner radius follows the shorter side, so a 242 by 168 card gets about 23.5 pixels.
    card.RoundRect(x0, y0, x1, y1, std::min(x1 - x0, y1 - y0) * 0.14f);
    Fill(c, card.Dilated(3.0f).Shifted(2.0f, 3.0f), kRim);
    Fill(c, card.Dilated(3.0f), kRim);
    Fill(c, card, [&](float x, float y) {
        float n = Fbm(x * 0.05f, y * 0.05f, 3, 3);
        return Mix(Mix(Hex(0xFFF8E4), Hex(0xF2DDB0), (y - y0) / (y1 - y0)), Hex(0xE8CFA0), (n - 0.5f) * 0.6f);
    });
}

// A ribbon banner carrying a caption in cream letters.
void Ribbon(Canvas& c, const std::string& caption, float x0, float y0, float x1, float y1, Col top, Col bottom) {
    Mask band(c.Width(), c.Height());
    // The notch depth depends on the height alone, so a long ribbon and a short one of equal
    // height have the same swallowtail ends.
    float notch = (y1 - y0) * 0.35f;
    band.Polygon({{x0, y0}, {x1, y0}, {x1 - notch, (y0 + y1) * 0.5f}, {x1, y1}, {x0, y1}, {x0 + notch, (y0 + y1) * 0.5f}});
    Fill(c, band.Dilated(3.0f).Shifted(2.0f, 3.0f), kRim);
    Fill(c, band.Dilated(3.0f), kRim);
    Fill(c, band, Linear({0, y0}, {0, y1}, top, bottom));
    Mask gloss(c.Width(), c.Height());
    gloss.RoundRect(x0 + notch, y0 + 2, x1 - notch, y0 + (y1 - y0) * 0.4f, 3);
    gloss.Intersect(band);
    Fill(c, gloss, Hex(0xFFFFFF, 0.18f));
    Mask text(c.Width(), c.Height());
    TextBox box;
    // Taking off 2.6 notches rather than 2 leaves 0.3 of a notch of air between the longest
    // allowed caption and each inner point.
    SetText(text, caption, (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (x1 - x0) - notch * 2.6f, (y1 - y0) * 0.5f, FontStyle::Bold, &box);
    Fill(c, text.Dilated(2.5f), kRim);
    Fill(c, text, Linear({0, box.y0}, {0, box.y1}, Hex(0xFFFDF2), Hex(0xF6E2B0)));
}

// The gradient runs over the box SetText reports, not over maxH, so a word that comes out smaller
// still shows the full colour range. There is no rim, so it needs a light card behind it.
void CardWord(Canvas& c, const std::string& text, float cx, float cy, float maxW, float maxH) {
    Mask mask(c.Width(), c.Height());
    TextBox box;
    SetText(mask, text, cx, cy, maxW, maxH, FontStyle::Bold, &box);
    Fill(c, mask, Linear({0, box.y0}, {0, box.y1}, Hex(0x6A3A14), Hex(0x3B2412)));
}

// Places a drawing with its origin at pixel (x, y) and s pixels to the unit; rotation stays at
// zero.
View At(float x, float y, float s, bool flip = false) {
    View v;
    v.ox = x;
    v.oy = y;
    v.s = s;
    v.flip = flip;
    return v;
}

// Uses the one control point for both handles of the cubic curve. All dots go into a single mask
// that is filled once, so dots that overlap do not darken each other at 0.9 alpha.
void Dotted(Canvas& c, Pt a, Pt control, Pt b, float r) {
    std::vector<Pt> pts = Bezier(a, control, control, b, 24);
    Mask dots(c.Width(), c.Height());
    // Only every third sample gets a dot, so the end point b is marked only when the sample count
    // is one more than a multiple of three.
    for (size_t i = 0; i < pts.size(); i += 3) dots.Circle(pts[i].x, pts[i].y, r);
    Fill(c, dots, Hex(0x8A5A32, 0.9f));
}

// Later parts cover earlier ones, so the ant is drawn after the dotted trail and hides its lower
// end. The coordinates are pixels chosen for this 256 by 192 canvas.
Canvas ClickLeft() {
    int w = Px(0.25f), h = Py(0.25f);
    Canvas c(w, h, 0x00000000);
    Card(c, 6, 6, float(w) - 8, float(h) - 18);
    DrawMouse(c, At(52, 92, 40), 2.5f, 0);
    DrawArrowCurve(c, {88, 70}, {120, 30}, {150, 62}, 3.5f, palette::Orange());
    DrawFood(c, At(168, 76, 15), 2.0f);
    Dotted(c, {172, 92}, {190, 120}, {192, 132}, 2.2f);
    View ant = At(190, 130, 34, true);
    DrawAnt(c, ant, 2.0f, 0.2f, false);
    CardWord(c, "Feed!", 190, 40, 90, 26);
    AvoidKeyColour(c);
    // Keying comes after all the drawing: anything painted later would blend its soft edges into
    // the see-through blue.
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

Canvas ClickRight() {
    int w = Px(0.25f), h = Py(0.23f);
    Canvas c(w, h, 0x00000000);
    // The card starts at row 40, so with its 3 pixel rim the rows above 37 stay empty and are
    // keyed out.
    Card(c, 6, 40, float(w) - 8, float(h) - 8);
    DrawMouse(c, At(50, 112, 36), 2.5f, 1);
    DrawArrowCurve(c, {84, 92}, {118, 60}, {146, 88}, 3.5f, Hex(0xB0A898));
    DrawRock(c, At(162, 98, 12), 2.0f);
    DrawBeetle(c, At(196, 136, 30, true), 2.0f, true);
    CardWord(c, "Bonk!", 118, 150, 80, 24);
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

Canvas Caption(const std::string& text, float w, float h, Col top, Col bottom, bool png = false) {
    Canvas c(Px(w), Py(h), 0x00000000);
    float fw = float(c.Width()), fh = float(c.Height());
    Ribbon(c, text, 6, fh * 0.12f, fw - 8, fh * 0.82f, top, bottom);
    // The two endings exclude each other: a png caption keeps its alpha, and any other is
    // flattened to the key blue.
    if (png) AvoidKeyColour(c);
    else KeyToBlue(c, kRim, 0.5f);
    return c;
}

Canvas Chests() {
    int w = Px(0.35f), h = Py(0.2f);
    Canvas c(w, h, 0x00000000);
    float fw = float(w), fh = float(h);
    Card(c, 6, 6, fw - 8, fh - 8);
    DrawRock(c, At(34, 40, 12), 2.0f);
    DrawArrowCurve(c, {50, 46}, {70, 44}, {82, 70}, 3.0f, Hex(0xB0A898));
    DrawChest(c, At(96, 100, 28), 2.5f);
    DrawCoin(c, At(150, 40, 13), 2.0f);
    DrawCoin(c, At(168, 74, 11), 2.0f);
    DrawCoin(c, At(140, 64, 9), 2.0f);
    // Centre and width limit together keep the words right of the chest and inside the card: on
    // this 358 pixel canvas they span at most about 200 to 344, and the card ends at 350.
    CardWord(c, "Rocks open chests,", fw * 0.76f, fh * 0.3f, fw * 0.4f, fh * 0.15f);
    CardWord(c, "then grab the coins!", fw * 0.76f, fh * 0.52f, fw * 0.4f, fh * 0.15f);
    CardWord(c, "+50", fw * 0.76f, fh * 0.77f, fw * 0.2f, fh * 0.18f);
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

Canvas Spiders() {
    int w = Px(0.35f), h = Py(0.2f);
    Canvas c(w, h, 0x00000000);
    float fw = float(w), fh = float(h);
    float right = fw * 0.91f;  // the picture runs past the screen's edge
    Card(c, 6, 6, right, fh - 8);
    DrawSpider(c, At(56, 86, 26), 2.0f, -3.0f);
    DrawRock(c, At(118, 60, 11), 2.0f);
    Dotted(c, {150, 40}, {134, 42}, {126, 52}, 2.0f);
    // Text is laid out from the shortened card edge, not the canvas width, so changing that edge
    // moves and resizes the words with it.
    CardWord(c, "Bonk spiders", right * 0.7f, fh * 0.3f, right * 0.44f, fh * 0.16f);
    CardWord(c, "as they drop in!", right * 0.7f, fh * 0.52f, right * 0.44f, fh * 0.16f);
    CardWord(c, "+50", right * 0.7f, fh * 0.77f, right * 0.2f, fh * 0.18f);
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

// The three power-ups above the caption band, their names below it.
Canvas PowerUps() {
    int w = Px(0.2f), h = Py(0.25f);
    Canvas c(w, h, 0x00000000);
    float fw = float(w), fh = float(h);
    static const char* names[3] = {"Paths", "Slow", "Life"};
    for (int i = 0; i < 3; ++i) {
        // Column centres fall at 0.18, 0.50 and 0.82 of the width, about 37, 102 and 168 pixels
        // here.
        float x = fw * (0.18f + 0.32f * float(i));
        DrawPowerUp(c, At(x, fh * 0.2f, fh * 0.13f), 2.0f, i + 1);
        // A fresh mask for each name is needed, since a shared one would fill the earlier names
        // again with the new gradient.
        Mask mask(w, h);
        TextBox box;
        SetText(mask, names[i], x, fh * 0.8f, fw * 0.4f, fh * 0.085f, FontStyle::Bold, &box);
        Fill(c, mask.Dilated(2.5f).Blurred(1.5f).Shifted(1, 2), Hex(0x000000, 0.5f));
        Fill(c, mask.Dilated(2.5f), kRim);
        Fill(c, mask, Linear({0, box.y0}, {0, box.y1}, Hex(0xFFFDF2), Hex(0xF6D27A)));
    }
    AvoidKeyColour(c);
    return c;
}

}  // namespace

// The bmp pictures made here by ClickLeft, ClickRight, Chests, Spiders and the two help captions
// are already keyed, while PowerUps keeps its alpha and so goes out as a png.
void BuildHelp(MediaOutput& out) {
    out.Picture("Data\\clickleft.bmp", ClickLeft());
    out.Picture("Data\\clickright.bmp", ClickRight());
    out.Picture("Data\\help1.bmp", Caption("Left button: throw food to feed the ants", 0.4f, 0.11f, Hex(0x8CC44A), Hex(0x4E8A26)));
    out.Picture("Data\\help2.bmp", Caption("Right button: throw rocks at beetles", 0.39f, 0.11f, Hex(0xF6A64A), Hex(0xC8601E)));
    out.Picture("Data\\help3-1.bmp", Chests());
    out.Picture("Data\\help3-2.bmp", Spiders());
    out.Picture("Data\\powerups.png", PowerUps());
    out.Picture("Data\\powerupshelp.png",
                Caption("Hit power-ups with a rock!", 0.39f, 0.06f, Hex(0xB886D0), Hex(0x7A4A96), true));
}
