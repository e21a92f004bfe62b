// Full-screen and large pictures: the two title halves, the menu's field
// picture, its side panel and logo, the loading pictures, the pause sign,
// the window and desktop icons and the video dialog's picture.
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetbuilder/media/Critters.h"
#include "tools/assetbuilder/media/Landscape.h"
#include "tools/assetbuilder/media/MediaOutput.h"
#include "tools/assetbuilder/media/Palette.h"
#include "tools/assetbuilder/media/TextRender.h"

using namespace paint;
using namespace art;

namespace {

// Ants carrying crumbs along the field's dirt track (the same curve as
// DrawField's, in canvas fractions).
void MarchingAnts(Canvas& c, int count, float t0, float t1, float size, uint32_t seed) {
    float fw = float(c.Width()), fh = float(c.Height());
    // Both ends of the curve lie 5% outside the canvas, so a t near 0 or 1 can place an ant partly
    // out of the picture.
    std::vector<Pt> track = Bezier({-0.05f * fw, 0.8f * fh}, {0.3f * fw, 0.55f * fh}, {0.6f * fw, 1.02f * fh}, {1.05f * fw, 0.7f * fh}, 200);
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        // Each ant owns an equal slot of t and is jittered by up to 0.4 of it, which keeps them in
        // order and unevenly spaced. The title's 7 ants over 0.02 to 0.98 have slots of about
        // 0.137, so the first falls between 0.02 and about 0.075.
        float t = t0 + (t1 - t0) * (float(i) + rng.Uniform(0.0f, 0.4f)) / float(count);
        // Stopping at size - 2 keeps track[k + 1] valid for the heading below. t must not be
        // negative, as the cast is to an unsigned index.
        size_t k = std::min(track.size() - 2, size_t(t * float(track.size() - 1)));
        Pt p = track[k], q = track[k + 1];
        View v;
        v.ox = p.x;
        v.oy = p.y - size * 0.35f;
        // Ants lower in the picture are drawn larger, as if nearer: at 0.5 of the height the
        // factor is 1.0, at 0.75 it is 1.1.
        v.s = size * (0.8f + 0.4f * p.y / fh);
        // Only 0.6 of the track's slope is used, so the ants lean with the ground without tipping
        // over on steep stretches.
        v.rot = std::atan2(q.y - p.y, q.x - p.x) * 0.6f;
        GroundShadow(c, {p.x, p.y + v.s * 0.25f}, v.s * 1.0f, v.s * 0.18f, 0.3f);
        DrawAnt(c, v, std::max(1.0f, v.s * 0.05f), float(i) * 0.37f, i % 2 == 0);
    }
}

// Scales the lengths only; colours and gloss stay fixed. A scale of 0.35 turns the 5 pixel outline
// into 1.75, which keeps small lettering from filling up.
WordStyle TitleStyle(float scale) {
    WordStyle s;
    s.top = Hex(0xFFF6C8);
    s.bottom = Hex(0xF29A2E);
    s.outline = Hex(0x4A2410);
    s.outlineWidth = 5.0f * scale;
    s.shadow = Hex(0x1E1208, 0.5f);
    s.shadowBlur = 6.0f * scale;
    s.shadowOffset = {3.0f * scale, 5.0f * scale};
    s.gloss = 0.35f;
    return s;
}

// The game's name as a logo: warm letters with a double outline, a leaf
// and a small ant peeking over the top.
void DrawLogo(Canvas& c, float cx, float cy, float width, float height, bool withAnt) {
    // All the logo's offsets were laid out for a height of 120, where k is 1. The title asks for
    // 0.2 of 783, so there k is about 1.3.
    float k = height / 120.0f;
    Mask text(c.Width(), c.Height());
    TextBox box;
    SetText(text, "Hollowmarch", cx, cy, width, height * 0.62f, FontStyle::Bold, &box, 0.01f);
    // The layers go on from back to front: soft shadow, dark rim, green ring, then the letters.
    // The ring is the text grown by 9 units and the rim is that ring grown by 3 more, so each
    // layer shows only where the next one doesn't cover it.
    Mask ring = text.Dilated(9.0f * k);
    Fill(c, ring.Dilated(4.0f * k).Blurred(7.0f * k).Shifted(3.0f * k, 6.0f * k), Hex(0x1E1208, 0.5f));
    Fill(c, ring.Dilated(3.0f * k), Hex(0x3B2412));
    Fill(c, ring, Linear({0, box.y0}, {0, box.y1}, Hex(0x8CC44A), Hex(0x3E7A22)));
    WordStyle style = TitleStyle(k);
    // The ring already casts the large shadow, so the letters get a shorter and fainter one that
    // falls on the ring.
    style.shadow = Hex(0x1E1208, 0.4f);
    style.shadowBlur = 2.0f * k;
    style.shadowOffset = {1.0f * k, 2.0f * k};
    PaintWord(c, text, box, style);
    View leaf;
    // The leaves and the ant hang on the measured text box, not on the requested width and height,
    // so they follow the letters if the text sets smaller than asked.
    leaf.ox = box.x0 + (box.y1 - box.y0) * 0.12f;
    leaf.oy = box.y0 + 2.0f * k;
    leaf.s = (box.y1 - box.y0) * 0.5f;
    DrawLeaf(c, leaf, 2.0f * k, -2.2f);
    leaf.s *= 0.8f;
    DrawLeaf(c, leaf, 2.0f * k, -1.1f);
    if (withAnt) {
        View ant;
        ant.s = (box.y1 - box.y0) * 0.42f;
        ant.ox = box.x1 - ant.s * 0.9f;
        ant.oy = box.y0 - ant.s * 0.45f;
        DrawAnt(c, ant, 2.0f * k, 0.1f, true);
    }
}

// Paints from back to front, so the order of the calls decides what covers what. Positions and
// sizes are fractions of the canvas, but outline widths such as 4.0f are pixels and look thinner
// if the canvas grows.
Canvas Title(int w, int h) {
    Canvas c(w, h);
    Mood mood = SunnyMood();
    mood.horizon = 0.5f;
    DrawField(c, mood);
    float fw = float(w), fh = float(h);
    MarchingAnts(c, 7, 0.02f, 0.98f, fh * 0.035f, 5);
    // The heroes: a big ant with a cookie and a beetle watching it.
    View hero;
    hero.ox = fw * 0.36f;
    hero.oy = fh * 0.7f;
    hero.s = fh * 0.17f;
    GroundShadow(c, {hero.ox - hero.s * 0.1f, hero.oy + hero.s * 0.58f}, hero.s * 1.1f, hero.s * 0.14f, 0.35f);
    DrawAnt(c, hero, 4.0f, 0.15f, true);
    View beetle;
    beetle.ox = fw * 0.74f;
    beetle.oy = fh * 0.74f;
    beetle.s = fh * 0.12f;
    beetle.flip = true;
    GroundShadow(c, {beetle.ox, beetle.oy + beetle.s * 0.62f}, beetle.s * 0.95f, beetle.s * 0.14f, 0.35f);
    DrawBeetle(c, beetle, 4.0f, false);
    View rock;
    rock.ox = fw * 0.6f;
    rock.oy = fh * 0.58f;
    rock.s = fh * 0.03f;
    DrawRock(c, rock, 2.5f);
    // The rock's flight: a dotted arc from the thrower's hand, off screen.
    std::vector<Pt> flight = Bezier({fw * 1.02f, fh * 0.3f}, {fw * 0.8f, fh * 0.28f}, {fw * 0.66f, fh * 0.4f}, {fw * 0.615f, fh * 0.54f}, 30);
    Mask dots(w, h);
    // Takes every third point and stops short of the curve's end, leaving a gap before the rock.
    // The radius starts at 0.004 of the height and nearly doubles along the way. Collecting the
    // dots in one mask means a single fill, so their opacity can't add up.
    for (size_t i = 0; i + 3 < flight.size(); i += 3) dots.Circle(flight[i].x, flight[i].y, fh * 0.004f * (1.0f + float(i) / 30.0f));
    Fill(c, dots, Hex(0xFFFDF2, 0.8f));
    View spider;
    spider.ox = fw * 0.9f;
    spider.oy = fh * 0.48f;
    spider.s = fh * 0.045f;
    // Dividing by the spider's scale turns its distance from the top edge into its own units: 0.48
    // / 0.045 is about 10.7, so the value is about -11.7, one unit above the canvas.
    DrawSpider(c, spider, 2.5f, -spider.oy / spider.s - 1.0f);
    DrawLogo(c, fw * 0.5f, fh * 0.19f, fw * 0.8f, fh * 0.2f, false);
    WordStyle tag;
    tag.top = Hex(0xFFFDF2);
    tag.bottom = Hex(0xFFE6A8);
    tag.outline = Hex(0x4A2410);
    tag.outlineWidth = fh * 0.005f;
    tag.shadowBlur = fh * 0.006f;
    tag.shadowOffset = {fh * 0.002f, fh * 0.004f};
    DrawWord(c, "Feed the ants - bonk the beetles!", fw * 0.5f, fh * 0.335f, fw * 0.6f, fh * 0.045f, tag);
    return c;
}

// Copies columns a up to but not including b at full height. The fractions must satisfy 0 <= x0 <
// x1 <= 1, since they index the source directly.
Canvas Crop(const Canvas& src, float x0, float x1) {
    int a = int(std::lround(x0 * float(src.Width()))), b = int(std::lround(x1 * float(src.Width())));
    Canvas out(b - a, src.Height());
    for (int y = 0; y < src.Height(); ++y)
        for (int x = a; x < b; ++x) out.Set(x - a, y, src.Get(x, y));
    return out;
}

Canvas MenuPicture() {
    Canvas c(778, 768);
    Mood mood = SunnyMood();
    mood.sunX = 0.8f;
    mood.seed = 15;
    DrawField(c, mood);
    MarchingAnts(c, 9, 0.3f, 1.0f, 26.0f, 8);
    View butterfly;
    butterfly.ox = 560;
    butterfly.oy = 250;
    butterfly.s = 28;
    butterfly.rot = 0.3f;
    DrawButterfly(c, butterfly, 2.0f);
    return c;
}

// The menu's side panel: dark warm wood with a vine along its right edge,
// which fades out so the field picture shows through.
Canvas MenuPanel() {
    const int w = 481, h = 852;
    Canvas c(w, h, 0x00000000);
    // The edge lies at about x = 356, and the two sines below move it by at most 15 pixels either
    // way.
    float edge = float(w) * 0.74f;
    Mask board(w, h);
    // The outline starts outside the canvas so that the ink rim, only 4 pixels wide, stays out of
    // sight along the top and left and shows on the wavy right edge.
    std::vector<Pt> outline = {{-5, -5}};
    for (int y = -5; y <= h + 5; y += 8) {
        float wave = std::sin(float(y) * 0.012f) * 10.0f + std::sin(float(y) * 0.031f) * 5.0f;
        outline.push_back({edge + wave, float(y)});
    }
    outline.push_back({-5, float(h + 5)});
    board.Polygon(outline);
    Fill(c, board.Blurred(14.0f).Shifted(8, 0), Hex(0x1E1208, 0.55f));
    Col matte = palette::PanelMatte();
    Fill(c, board.Dilated(4.0f), palette::Ink());
    Fill(c, board, [&](float x, float y) {
        // The y frequency is twelve times the x frequency, which stretches the noise into streaks
        // running across the panel.
        float grain = Fbm(x * 0.01f, y * 0.12f, 4, 7);
        float ring = std::sin((x + grain * 60.0f) * 0.09f) * 0.5f + 0.5f;
        // The wood is mixed from shades 7% either side of the matte, because word edges are
        // blended against the plain matte and would show a fringe on a very different ground.
        Col wood = Mix(Scale(matte, 0.93f), Scale(matte, 1.07f), grain * 0.7f + ring * 0.3f);
        // Darkening begins at 0.7 of the edge, about x = 249, and reaches half strength towards
        // the 0.8 shade at the edge, roughly 10% darker. Left of 249 the wood is unaffected.
        float vignette = std::clamp((x - edge * 0.7f) / (edge * 0.3f), 0.0f, 1.0f);
        return Mix(wood, Scale(matte, 0.8f), vignette * 0.5f);
    });
    // Plank seams well away from the words.
    for (int i = 0; i < 2; ++i) {
        float y = i == 0 ? float(h) * 0.27f : float(h) * 0.995f;
        Mask seam(w, h);
        // Runs 20 pixels past the mean edge, more than the wave's 15, so the seam reaches the rim
        // at any height; the intersection then trims it to the board.
        seam.Capsule({0, y}, {edge + 20, y}, 1.5f);
        seam.Intersect(board);
        Fill(c, seam, Hex(0x3B2412, 0.6f));
    }
    // The vine.
    std::vector<Pt> vine;
    // Repeats the board's two sines and adds a third of 6 pixels, so the vine stays within 6
    // pixels of the edge. A change to the board's wave has to be made here too.
    for (int y = -10; y <= h + 10; y += 6)
        vine.push_back({edge + std::sin(float(y) * 0.012f) * 10.0f + std::sin(float(y) * 0.031f) * 5.0f + std::sin(float(y) * 0.05f) * 6.0f, float(y)});
    Mask stem(w, h);
    stem.Stroke(vine, 4.0f);
    Fill(c, stem.Dilated(2.0f), palette::Ink());
    Fill(c, stem, palette::GreenDark());
    for (size_t i = 4; i < vine.size(); i += 9) {
        View leaf;
        leaf.ox = vine[i].x;
        leaf.oy = vine[i].y;
        leaf.s = 34.0f + float(i % 3) * 6.0f;
        // i grows by 9, so i / 9 goes up by one per leaf and its parity alternates the two angles
        // along the stem.
        DrawLeaf(c, leaf, 2.0f, (i / 9) % 2 ? -0.5f : 3.6f);
    }
    // Flowers sit every 27 points, 162 pixels apart. Starting at 10 while leaves start at 4 means
    // the two never share a point, as both steps are multiples of 9.
    for (size_t i = 10; i < vine.size(); i += 27) {
        View flower;
        flower.ox = vine[i].x + 6;
        flower.oy = vine[i].y;
        flower.s = 12.0f;
        DrawFlower(c, flower, 1.5f, (i / 27) % 2 ? palette::Yellow() : Hex(0xF08A5A));
    }
    // Has to come after all painting, because anything drawn later could bring the key colour
    // back.
    AvoidKeyColour(c);
    return c;
}

Canvas Logo() {
    Canvas c(369, 192, 0x00000000);
    // The centre is below the canvas's middle, 110 of 192, to leave room above the letters for the
    // ant.
    DrawLogo(c, 184, 110, 330, 120, true);
    AvoidKeyColour(c);
    return c;
}

// The mood sets the landscape, while the seed varies only the ants' spacing.
Canvas Loading(const Mood& mood, uint32_t seed) {
    Canvas c(1024, 768);
    DrawField(c, mood);
    MarchingAnts(c, 8, 0.05f, 0.95f, 30.0f, seed);
    Mask plate(1024, 768);
    // The plate's centre is (512, 146), the same point the word is centred on below; move both
    // together. The word's 320 pixels leave 40 free on each side.
    plate.RoundRect(312, 96, 712, 196, 40);
    Fill(c, plate.Blurred(10).Shifted(4, 7), Hex(0x1E1208, 0.45f));
    Fill(c, plate.Dilated(4), palette::Ink());
    Fill(c, plate, Linear({0, 96}, {0, 196}, Hex(0x8A5A32), Hex(0x5E3A1E)));
    WordStyle style = TitleStyle(0.8f);
    DrawWord(c, "Loading...", 512, 146, 320, 62, style);
    return c;
}

Canvas Paused() {
    Canvas c(614, 230, 0x00000000);
    Mask plate(614, 230);
    plate.RoundRect(20, 20, 594, 206, 46);
    Fill(c, plate.Blurred(10).Shifted(4, 8), Hex(0x1E1208, 0.5f));
    Fill(c, plate.Dilated(5), palette::Ink());
    Fill(c, plate, Linear({0, 20}, {0, 206}, Hex(0x8A5A32), Hex(0x5A361A)));
    Mask inner(614, 230);
    inner.RoundRect(34, 34, 580, 192, 36);
    // Cutting the inner shape from a copy of the plate leaves a 14 pixel band, which the faint
    // cream fill turns into a lighter frame.
    Mask rim = plate;
    rim.Subtract(inner);
    Fill(c, rim, Hex(0xFFE6A8, 0.18f));
    DrawWord(c, "Paused", 307, 95, 420, 84, TitleStyle(1.0f));
    WordStyle small;
    small.top = Hex(0xFFFDF2);
    small.bottom = Hex(0xF6DFA8);
    small.outlineWidth = 2.5f;
    small.shadowBlur = 2.0f;
    small.shadowOffset = {1.0f, 2.0f};
    small.gloss = 0.0f;
    DrawWord(c, "Click to go on  -  Esc to leave the game", 307, 165, 500, 26, small);
    AvoidKeyColour(c);
    return c;
}

// The badge with the ant, drawn at its own size rather than scaled, so the
// small window icon and the large desktop icons are all crisp.
Canvas Icon(int size) {
    // Coordinates are laid out on a 64 unit square. The badge's radius of 29 plus its 2 unit rim
    // reaches 31 of the 32 available, so the rim isn't clipped at any size.
    const float k = float(size) / 64.0f;
    Canvas c(size, size, 0x00000000);
    Mask badge(size, size);
    badge.Circle(32 * k, 32 * k, 29 * k);
    Fill(c, badge.Dilated(2 * k), palette::Ink());
    Fill(c, badge, Radial({24 * k, 20 * k}, 44 * k, Hex(0xB6E06A), Hex(0x4E8A26)));
    View ant;
    ant.ox = 30 * k;
    ant.oy = 36 * k;
    ant.s = 21 * k;
    DrawAnt(c, ant, 1.5f * k, 0.1f, false);
    AvoidKeyColour(c);
    return c;
}

Canvas DialogPicture() {
    Canvas c(100, 155);
    Mood mood = SunnyMood();
    mood.horizon = 0.45f;
    // The track is switched off, and no marching ants are drawn, so the single ant has the small
    // picture to itself.
    mood.path = false;
    mood.sunX = 0.75f;
    mood.sunY = 0.12f;
    DrawField(c, mood);
    View ant;
    ant.ox = 48;
    ant.oy = 112;
    ant.s = 26;
    GroundShadow(c, {46, 128}, 26, 4, 0.35f);
    DrawAnt(c, ant, 1.5f, 0.1f, true);
    WordStyle style = TitleStyle(0.35f);
    DrawWord(c, "Hollowmarch", 50, 40, 90, 18, style);
    AvoidKeyColour(c);
    return c;
}

}  // namespace

void BuildTitle(MediaOutput& out) {
    // The title is one picture: the first half spans the screen's -0.01 to
    // 0.5, the second 0.4995 to 1.01.
    Canvas title = Title(1045, 783);
    // The whole picture covers 1.02 screen widths starting at -0.01, so a screen position s sits
    // at (s + 0.01) / 1.02. The halves come out as columns 0 to 522 and 522 to 1044: both are 523
    // wide and share column 522, which hides the seam.
    out.Picture("Data\\introscreen1.png", Crop(title, 0.0f, 0.51f / 1.02f));
    out.Picture("Data\\introscreen2.png", Crop(title, 0.5095f / 1.02f, 1.0f));
}

void BuildMenuScreens(MediaOutput& out) {
    out.Picture("Data\\intro1.jpg", MenuPicture());
    out.Picture("Data\\menuback1.png", MenuPanel());
    out.Picture("Data\\logo1.png", Logo());
    out.Picture("Data\\menu-paused.png", Paused());
    out.Picture("Data\\black.bmp", Canvas(16, 16, 0xFF000000));
    out.Picture("Data\\icon.png", Icon(64));
    out.Picture("Data\\videodialog.bmp", DialogPicture());
}

void BuildDesktopIcons(MediaOutput& out) {
    for (int size : kDesktopIconSizes) {
        // Follows the hicolor icon theme's layout, with one folder per size: 64 gives 64x64\apps.
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        out.Picture("icons\\hicolor\\" + folder + "\\apps\\hollowmarch.png", Icon(size));
    }
}

void BuildLoading(MediaOutput& out, int picture) {
    // Numbered by file name; the scene kinds pick them in the order 1, 3, 2, 4, 5.
    switch (picture) {
    // Each call writes one picture. Any number other than 1 to 4 falls to the default and writes
    // the fifth.
    case 1: out.Picture("Data\\antloading1.png", Loading(SunnyMood(), 21)); break;
    case 2: out.Picture("Data\\antloading2.png", Loading(AutumnMood(), 22)); break;
    case 3: out.Picture("Data\\antloading3.png", Loading(EveningMood(), 23)); break;
    case 4: out.Picture("Data\\antloading4.png", Loading(MistyMood(), 24)); break;
    default: out.Picture("Data\\antloading5.png", Loading(FrostMood(), 25)); break;
    }
}
