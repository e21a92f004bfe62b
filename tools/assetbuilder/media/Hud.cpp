// The in-game pictures: digits and the level word, counter icons, the hand
// pointer, the release meter, the level-start and outcome panels, and the
// particle pictures. Keyed pictures sit over the moving 3D scene, so their
// edges are hard against the see-through blue and carry a dark rim.
#include <cmath>
#include <string>

#include "tools/assetbuilder/media/Critters.h"
#include "tools/assetbuilder/media/MediaOutput.h"
#include "tools/assetbuilder/media/Palette.h"
#include "tools/assetbuilder/media/TextRender.h"

using namespace paint;
using namespace art;

namespace {

// Screen shares become whole pixels by rounding, not cutting: Py(0.1) is 76.8 and gives 77. Code
// below that needs the real size reads it back from w and h instead of using the fraction again.
int Px(float fraction) { return int(std::lround(fraction * 1024.0f)); }
int Py(float fraction) { return int(std::lround(fraction * 768.0f)); }

// Besides being the outline colour, this is handed to KeyToBlue for every keyed picture here, so
// both change together.
const Col kRim = Hex(0x2A1608);

// Bold game lettering for pictures over the scene: gradient fill, thick rim,
// a solid drop below (so it stays opaque when keyed).
void HardWord(Canvas& c, const std::string& text, float cx, float cy, float maxW, float maxH, Col top, Col bottom,
              float rim, FontStyle font = FontStyle::Bold) {
    Mask mask(c.Width(), c.Height());
    TextBox box;
    SetText(mask, text, cx, cy, maxW, maxH, font, &box);
    Mask outer = mask.Dilated(rim);
    // The drop is the rim shape moved, not the bare letters, so with a rim of 5 it reaches 6.5
    // pixels right of the ink and 8 below it. Callers must leave that room or the drop is cut off.
    Fill(c, outer.Shifted(rim * 0.3f, rim * 0.6f), kRim);
    Fill(c, outer, kRim);
    Fill(c, mask, Linear({0, box.y0}, {0, box.y1}, top, bottom));
    // The gloss fades from 35 percent white at the top of the ink to nothing at 45 percent of its
    // height.
    float mid = box.y0 + (box.y1 - box.y0) * 0.45f;
    Fill(c, mask, Linear({0, box.y0}, {0, mid}, Hex(0xFFFFFF, 0.35f), Hex(0xFFFFFF, 0.0f)));
}

// Soft lettering for PNG panels (alpha keeps the shadow soft).
void SoftWord(Canvas& c, const std::string& text, float cx, float cy, float maxW, float maxH, float k, bool right = false) {
    Mask mask(c.Width(), c.Height());
    TextBox box;
    SetText(mask, text, cx, cy, maxW, maxH, FontStyle::Bold, &box);
    // The first setting is centred and serves to measure. With cx 100, maxW 60 and ink 20 wide,
    // the ink ends at 110 but should end at 130, so the word is set again 20 pixels to the right.
    if (right) {
        // Re-set so the ink ends at cx + maxW / 2.
        float shift = (cx + maxW * 0.5f) - box.x1;
        // Without a clean mask the centred word would stay in it and be painted along with the
        // moved one.
        mask = Mask(c.Width(), c.Height());
        SetText(mask, text, cx + shift, cy, maxW, maxH, FontStyle::Bold, &box);
    }
    // Outline, blur and offset all scale with k, so the lettering keeps its look when the panel
    // size changes.
    WordStyle style;
    style.top = Hex(0xFFFBEA);
    style.bottom = Hex(0xF6D27A);
    style.outline = kRim;
    style.outlineWidth = 3.0f * k;
    style.shadow = Hex(0x000000, 0.6f);
    style.shadowBlur = 4.0f * k;
    style.shadowOffset = {2.0f * k, 3.0f * k};
    PaintWord(c, mask, box, style);
}

// Every digit shares one 72 by 104 cell, whatever its own width. The centre sits at 0.47 instead
// of 0.5 to make room for the drop: the ink may reach row 89, and rim and drop then end near row
// 97.
Canvas Digit(int d) {
    int w = 72, h = 104;
    Canvas c(w, h, 0x00000000);
    HardWord(c, std::to_string(d), float(w) * 0.47f, float(h) * 0.47f, float(w) * 0.76f, float(h) * 0.78f, Hex(0xFFFBE0),
             Hex(0xF6B435), 5.0f);
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

Canvas LevelWord() {
    int w = Px(0.2f), h = Py(0.1f);
    Canvas c(w, h, 0x00000000);
    HardWord(c, "Level", float(w) * 0.5f, float(h) * 0.5f, float(w) * 0.88f, float(h) * 0.72f, Hex(0xFFFBE0), Hex(0xF6B435), 4.5f);
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

// Kind 0 is the heart, 1 the star, and any other value the food. The unit is taken from the
// shorter side, so the drawing fits both ways.
Canvas Icon(int w, int h, int kind) {
    Canvas c(w, h, 0x00000000);
    View v;
    v.ox = float(w) * 0.5f;
    v.oy = float(h) * 0.5f;
    // The floor keeps outlines visible on small icons; it takes effect below a height of about 43
    // pixels.
    float line = std::max(1.5f, float(h) * 0.035f);
    if (kind == 0) {
        v.s = std::min(float(w), float(h)) * 0.45f;
        v.oy = float(h) * 0.52f;
        DrawHeart(c, v, line);
    } else if (kind == 1) {
        v.s = std::min(float(w), float(h)) * 0.44f;
        DrawStar(c, v, line, Hex(0xFFF3A0), Hex(0xE8922A));
    } else {
        v.s = std::min(float(w), float(h)) * 0.42f;
        DrawFood(c, v, line);
    }
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

Canvas Hand() {
    int w = Px(0.1f), h = Py(0.12f);
    Canvas c(w, h, 0x00000000);
    View v;
    v.s = float(h);
    // These offsets pin the drawing's point (0.2, 0.005) to pixel (0.2 w + 0.5, 2), whatever the
    // scale. Here s is 92, so ox is 2.5 and the point lands at x 20.9.
    v.ox = float(w) * 0.2f - 0.2f * v.s + 0.5f;
    v.oy = -0.005f * v.s + 2.0f;
    DrawHand(c, v, 2.5f);
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

// The release meter is a honey-coloured glass tube; the middle piece is
// stretched, so it does not change along its height.
Col TubeColour(float u) {
    // Here u runs from 0 at the left edge to 1 at the right. Brightness peaks at 0.4 with 1.1
    // times the base colour and falls to about 0.95 at the left and 0.76 at the right, which makes
    // the tube look round.
    float shade = 1.0f - std::pow(std::fabs(u - 0.4f) * 1.7f, 2.0f) * 0.6f;
    Col c = Scale(Hex(0xF2A43A), 0.55f + 0.55f * shade);
    if (u > 0.22f && u < 0.36f) c = Mix(c, Hex(0xFFF6D0), 0.6f);
    return c;
}

Canvas Meter(int part) {
    int w = 41, h = part == 1 ? 101 : 19;
    Canvas c(w, h, 0x00000000);
    Mask m(w, h);
    float x0 = 5, x1 = float(w) - 5;
    // The shapes overrun the canvas on purpose, so no rim line crosses a joint. Part 1 runs off
    // both ends; part 0 is open at the top and rounded at the bottom, and part 2 is the reverse.
    // The overrun of 20 exceeds the 15.5 pixel corner radius, which keeps the far corners out of
    // sight.
    if (part == 1) m.RoundRect(x0, -4, x1, float(h) + 4, 0);
    else if (part == 0) m.RoundRect(x0, -20, x1, float(h) - 2, (x1 - x0) * 0.5f);
    else m.RoundRect(x0, 2, x1, float(h) + 20, (x1 - x0) * 0.5f);
    Fill(c, m.Dilated(3.0f), kRim);
    // Colour depends on x alone, so the three pieces match where they meet.
    Fill(c, m, [&](float x, float) { return TubeColour((x - x0) / (x1 - x0)); });
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

// Level start: what this level brings and what it takes to win.
Canvas LevelStartPanel() {
    int w = Px(0.4f), h = Py(0.35f);
    Canvas c(w, h, 0x00000000);
    // Sizes are written for a panel 269 pixels high, which is what Py(0.35) gives, so k is 1 at
    // present.
    float k = float(h) / 269.0f;
    // Converts a screen height into a panel row, taking the panel's top at 0.6 of the screen:
    // 0.653 becomes row 40.7. The 0.35 must stay equal to the fraction used for h.
    auto row = [&](float yScreen) { return (yScreen - 0.6f) / 0.35f * float(h); };
    float right = float(w) * 0.97f;
    float y1 = row(0.653f), y2 = row(0.805f), y3 = row(0.905f);
    // With right set, a word ends at cx plus half of maxW. Taking off 120 with a limit of 240
    // therefore puts its end exactly on the right margin.
    SoftWord(c, "Ants coming:", right - 120 * k, y1, 240 * k, 34 * k, k, true);
    SoftWord(c, "To win:", right - 170 * k, row(0.735f), 140 * k, 26 * k, k, true);
    SoftWord(c, "Feed", right - 75 * k, y2, 150 * k, 34 * k, k, true);
    SoftWord(c, "Bonk", right - 75 * k, y3, 150 * k, 34 * k, k, true);
    View food;
    // The word beside it can be at most 150 wide, so a food picture of 17 units centred at 175
    // stays clear of it.
    food.ox = right - 175 * k;
    food.oy = y2;
    food.s = 17 * k;
    DrawFood(c, food, 2.0f * k);
    View beetle;
    beetle.ox = right - 185 * k;
    beetle.oy = y3;
    beetle.s = 22 * k;
    beetle.flip = true;
    DrawBeetle(c, beetle, 2.0f * k, true);
    View ant;
    ant.ox = right - 290 * k;
    ant.oy = y1 - 4 * k;
    ant.s = 26 * k;
    DrawAnt(c, ant, 2.0f * k, 0.2f, false);
    AvoidKeyColour(c);
    return c;
}

// The outcome labels left of the three numbers.
Canvas OutcomeLabels() {
    int w = Px(0.29f), h = Py(0.35f);
    Canvas c(w, h, 0x00000000);
    float k = float(h) / 269.0f;
    // Same conversion as in the level-start panel, but with the top at 0.28 of the screen, so 0.35
    // becomes row 53.8.
    auto row = [&](float yScreen) { return (yScreen - 0.28f) / 0.35f * float(h); };
    float right = float(w) * 0.96f;
    SoftWord(c, "Ants:", right - 80 * k, row(0.35f), 160 * k, 38 * k, k, true);
    SoftWord(c, "Fed:", right - 80 * k, row(0.45f), 160 * k, 38 * k, k, true);
    // The longer word gets a wider limit, and its centre moves by half of that limit, so all three
    // labels still end on one line.
    SoftWord(c, "Bonked:", right - 100 * k, row(0.55f), 200 * k, 38 * k, k, true);
    AvoidKeyColour(c);
    return c;
}

Canvas Needed() {
    int w = Px(0.25f), h = Py(0.08f);
    Canvas c(w, h, 0x00000000);
    HardWord(c, "needed:", float(w) * 0.56f, float(h) * 0.5f, float(w) * 0.6f, float(h) * 0.5f, Hex(0xFFFBEA), Hex(0xE8D6A8), 3.0f);
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

Canvas CheeringAnt() {
    int w = Px(0.35f), h = Py(0.45f);
    Canvas c(w, h, 0x00000000);
    View ant;
    ant.ox = float(w) * 0.56f;
    ant.oy = float(h) * 0.56f;
    ant.s = float(h) * 0.3f;
    ant.flip = true;
    ant.rot = 0.12f;
    // Drawn before the ant so that the feet cover the shadow.
    GroundShadow(c, {ant.ox, float(h) * 0.79f}, ant.s * 1.1f, ant.s * 0.12f, 0.4f);
    DrawAnt(c, ant, 3.5f, 0.3f, true);
    for (int i = 0; i < 4; ++i) {
        View spark;
        // Rows count downward, so these angles, from -2.4 to -1.05, place the stars in an arc
        // above the ant, reaching further to the left. Their sizes alternate between 0.10 and 0.13
        // of the ant's scale.
        float a = -2.4f + float(i) * 0.45f;
        spark.ox = ant.ox + std::cos(a) * ant.s * 1.2f;
        spark.oy = ant.oy - ant.s * 0.3f + std::sin(a) * ant.s * 0.9f;
        spark.s = ant.s * (0.1f + 0.03f * float(i % 2));
        DrawStar(c, spark, 1.5f, Hex(0xFFF6C0), Hex(0xF6B435));
    }
    AvoidKeyColour(c);
    return c;
}

// A big word on a rounded button plate, so the outcome reads at a glance.
Canvas BigWord(const std::string& text, float w, float h, Col top, Col bottom) {
    Canvas c(Px(w), Py(h), 0x00000000);
    float fw = float(c.Width()), fh = float(c.Height());
    // All margins are hundredths of the picture height. The plate stops 9k above the bottom, while
    // rim and drop together reach 8k below it, so the drop just fits.
    float k = fh / 100.0f;
    Mask plate(c.Width(), c.Height());
    plate.RoundRect(5 * k, 6 * k, fw - 7 * k, fh - 9 * k, (fh - 15 * k) * 0.45f);
    Fill(c, plate.Dilated(4.0f * k).Shifted(2.0f * k, 4.0f * k), kRim);
    Fill(c, plate.Dilated(4.0f * k), kRim);
    Fill(c, plate, Linear({0, 6 * k}, {0, fh - 9 * k}, top, bottom));
    Mask shine(c.Width(), c.Height());
    shine.RoundRect(16 * k, 11 * k, fw - 18 * k, fh * 0.42f, fh * 0.16f);
    Fill(c, shine, Linear({0, 11 * k}, {0, fh * 0.42f}, Hex(0xFFFFFF, 0.45f), Hex(0xFFFFFF, 0.05f)));
    HardWord(c, text, fw * 0.5f, fh * 0.46f, fw * 0.8f, fh * 0.5f, Hex(0xFFFDF2), Hex(0xF6E6C0), 3.5f * k);
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

Canvas Wasted() {
    int w = Px(0.22f), h = Py(0.15f);
    Canvas c(w, h, 0x00000000);
    Mask a(w, h), b(w, h);
    TextBox boxA, boxB;
    // This setting only measures the ink. The mask is then replaced, and the word is set again so
    // that its right end falls at 0.97 of the width. Both settings must use the same limits, or
    // the measured width would not hold.
    SetText(a, "Food wasted %:", 0, 0, float(w) * 0.95f, float(h) * 0.2f, FontStyle::Bold, &boxA);
    a = Mask(w, h);
    // This is the left edge of the ink, and adding half the width gives the centre SetText takes:
    // ink 200 wide on a 225 pixel canvas starts at 18.25 and is centred at 118.25.
    float shiftA = float(w) * 0.97f - (boxA.x1 - boxA.x0);
    SetText(a, "Food wasted %:", shiftA + (boxA.x1 - boxA.x0) * 0.5f, float(h) * 0.18f, float(w) * 0.95f, float(h) * 0.2f,
            FontStyle::Bold, &boxA);
    SetText(b, "Bonus:", 0, 0, float(w) * 0.5f, float(h) * 0.3f, FontStyle::Bold, &boxB);
    float widthB = boxB.x1 - boxB.x0;
    b = Mask(w, h);
    SetText(b, "Bonus:", float(w) * 0.63f - widthB * 0.5f, float(h) * 0.67f, float(w) * 0.5f, float(h) * 0.3f, FontStyle::Bold, &boxB);
    // Both rims go down before either word is filled, so one word's rim cannot cover the other's
    // letters.
    for (auto* pair : {&a, &b}) {
        Mask outer = pair->Dilated(3.0f);
        Fill(c, outer.Shifted(1.0f, 2.0f), kRim);
        Fill(c, outer, kRim);
    }
    Fill(c, a, Linear({0, boxA.y0}, {0, boxA.y1}, Hex(0xFFFBEA), Hex(0xE8D6A8)));
    Fill(c, b, Linear({0, boxB.y0}, {0, boxB.y1}, Hex(0xFFF6B0), Hex(0xF6B435)));
    KeyToBlue(c, kRim, 0.5f);
    return c;
}

// Particle pictures are added onto the scene: black adds nothing.
Canvas Glow(int size, int kind) {
    Canvas c(size, size, 0xFF000000);
    float r = float(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Measuring from pixel centres keeps the picture symmetric: at size 64, columns 31 and
            // 32 lie equally far from the middle.
            float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
            float d = std::sqrt(dx * dx + dy * dy);
            float v = 0;
            if (kind == 0) {
                float core = std::exp(-d * d * 9.0f);
                // Each streak falls off fast across its width and slowly along its length, and the
                // two cross at the centre.
                float rays = std::exp(-std::fabs(dx) * 14.0f) * std::exp(-std::fabs(dy) * 2.2f) +
                             std::exp(-std::fabs(dy) * 14.0f) * std::exp(-std::fabs(dx) * 2.2f);
                // The last factor is 1 up to a distance of 0.2 and reaches 0 at 1.2, so the
                // corners are fully black and the square does not show when added to the scene.
                v = std::min(1.0f, core + rays * 0.45f) * std::clamp(1.2f - d, 0.0f, 1.0f);
                Col col = Mix(Hex(0xFFB040), Hex(0xFFF8E0), v);
                // Here v acts twice, choosing the tint from orange to cream and setting the
                // brightness.
                c.Set(x, y, ToArgb(Scale(col, v)));
                continue;
            }
            // A smooth step softens both centre and edge: distance 0.25 gives 0.75, which becomes
            // about 0.84.
            if (kind == 1) v = std::clamp(1.0f - d, 0.0f, 1.0f), v = v * v * (3 - 2 * v);
            else {
                float n = Fbm(float(x) / float(size) * 4.0f, float(y) / float(size) * 4.0f, 4, 31);
                // The first factor turns negative past a distance of about 0.91, so the cloud ends
                // inside the picture. With noise 0.5 and distance 0.5 the result is 0.45, smoothed
                // to about 0.43.
                v = std::clamp((1.0f - d * 1.1f) * (0.55f + n * 0.9f), 0.0f, 1.0f);
                v = v * v * (3 - 2 * v);
            }
            Col col = kind == 1 ? Hex(0xFFFFFF) : Hex(0xF2E8D8);
            c.Set(x, y, ToArgb(Scale(col, v)));
        }
    AvoidKeyColour(c);
    return c;
}

}  // namespace

void BuildHud(MediaOutput& out) {
    for (int d = 0; d < 10; ++d) out.Picture("Data\\text-digit" + std::to_string(d) + ".bmp", Digit(d));
    out.Picture("Data\\text-level.bmp", LevelWord());
    out.Picture("Data\\heart.bmp", Icon(Px(0.07f), Py(0.1f), 0));
    out.Picture("Data\\score.bmp", Icon(Px(0.09f), Py(0.13f), 1));
    out.Picture("Data\\food.bmp", Icon(Px(0.04f), Py(0.06f), 2));
    out.Picture("Data\\hand.bmp", Hand());
    // Part 0, the first file, is the piece with the rounded bottom; the rounded top is part 2, the
    // third file.
    out.Picture("Data\\metter1.bmp", Meter(0));
    out.Picture("Data\\metter2.bmp", Meter(1));
    out.Picture("Data\\metter3.bmp", Meter(2));
    out.Picture("Data\\menu-level-start.png", LevelStartPanel());
    out.Picture("Data\\menu-level.png", OutcomeLabels());
    out.Picture("Data\\menu-level2.bmp", Needed());
    out.Picture("Data\\antlevel.png", CheeringAnt());
    out.Picture("Data\\ok.bmp", BigWord("Well done!", 0.2f, 0.15f, Hex(0xA8DA5A), Hex(0x4E8A26)));
    out.Picture("Data\\tryagain.bmp", BigWord("Try again!", 0.36f, 0.13f, Hex(0xF8A85A), Hex(0xC8501E)));
    out.Picture("Data\\wasted.bmp", Wasted());
    out.Picture("Data\\spark.bmp", Glow(64, 0));
    out.Picture("Data\\particlesnow.bmp", Glow(32, 1));
    out.Picture("Data\\particlecloud.bmp", Glow(64, 2));
}
