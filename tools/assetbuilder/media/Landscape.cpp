/*
 * Paints a layered outdoor scene from a set of colours and positions, working from back to front:
 * sky, sun, clouds, far hills, mid ridge, haze, near trees, meadow, track, grass, flowers and
 * snow. Shapes go into a Mask as large as the canvas and are then filled, so a later layer covers
 * an earlier one and the order of the blocks in DrawField is the depth order. One random
 * generator, seeded from the mood, places clouds, trees, grass and flowers in turn, so one draw
 * added or removed moves everything placed after it.
 */
#include "tools/assetbuilder/media/Landscape.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/assetbuilder/media/Critters.h"
#include "tools/assetbuilder/media/Palette.h"

using namespace paint;

namespace art {

// Base for the other four moods. It leaves sun position, horizon, haze and path at the defaults in
// Mood. A colour changed here also shows in each mood that does not override it: the flowers, for
// instance, carry over to the evening and misty scenes.
Mood SunnyMood() {
    Mood m;
    m.skyTop = Hex(0x74B8D6);
    m.skyLow = Hex(0xF6EAC4);
    m.sun = Hex(0xFFF2B0);
    m.farHill = Hex(0x9CBF6A);
    m.nearHill = Hex(0x79A83E);
    m.meadow = Hex(0x8CBF3F);
    m.meadowDark = Hex(0x4F7F24);
    m.foliage = Hex(0x5E9A34);
    m.flowers[0] = Hex(0xF6C945);
    m.flowers[1] = Hex(0xF08A5A);
    m.flowers[2] = Hex(0xFFF6E8);
    m.seed = 11;
    return m;
}

Mood EveningMood() {
    Mood m = SunnyMood();
    m.skyTop = Hex(0x8A6AA0);
    m.skyLow = Hex(0xFFC37A);
    m.sun = Hex(0xFFD88A);
    m.farHill = Hex(0xA08A6A);
    m.nearHill = Hex(0x7A8A3E);
    m.meadow = Hex(0x8FA03A);
    m.meadowDark = Hex(0x52602A);
    m.foliage = Hex(0x5E7A30);
    m.sunX = 0.3f;
    m.sunY = 0.34f;
    m.seed = 23;
    return m;
}

Mood AutumnMood() {
    Mood m = SunnyMood();
    m.skyTop = Hex(0x86B4C8);
    m.skyLow = Hex(0xF8E2B8);
    m.farHill = Hex(0xC0A060);
    m.nearHill = Hex(0xA89040);
    m.meadow = Hex(0xB0A848);
    m.meadowDark = Hex(0x7A6A28);
    m.foliage = Hex(0xD9782A);
    m.flowers[0] = Hex(0xE8562A);
    m.flowers[1] = Hex(0xF6C945);
    m.flowers[2] = Hex(0xB8522A);
    m.sunX = 0.2f;
    m.seed = 37;
    return m;
}

Mood MistyMood() {
    Mood m = SunnyMood();
    m.skyTop = Hex(0xA8C8D0);
    m.skyLow = Hex(0xFBF1DA);
    m.farHill = Hex(0xB8CDA0);
    m.nearHill = Hex(0x8DB060);
    m.meadow = Hex(0x92C052);
    m.meadowDark = Hex(0x5A8A30);
    // Doubles as switch and strength: above zero DrawField paints the white mist band, with this
    // value as its alpha.
    m.haze = 0.55f;
    m.sunX = 0.6f;
    m.sunY = 0.22f;
    m.seed = 51;
    return m;
}

Mood FrostMood() {
    Mood m = SunnyMood();
    m.skyTop = Hex(0x7E9EC0);
    m.skyLow = Hex(0xF6E6D8);
    m.sun = Hex(0xFFF0D0);
    m.farHill = Hex(0xD8E0E0);
    m.nearHill = Hex(0xBCCBB8);
    m.meadow = Hex(0xDCE6DA);
    m.meadowDark = Hex(0x9AB09A);
    m.foliage = Hex(0x3E6A4A);
    m.flowers[0] = Hex(0xE8562A);
    m.flowers[1] = Hex(0xFFF6E8);
    m.flowers[2] = Hex(0xF6C945);
    // One flag with three effects in DrawField: white caps on the trees, a greyer track and
    // falling flakes.
    m.snow = true;
    m.sunX = 0.85f;
    m.seed = 67;
    return m;
}

namespace {

// A hill line: a few soft waves plus noise, as y in pixels for each x.
std::vector<Pt> HillPolygon(int w, int h, float base, float amplitude, float waves, uint32_t seed) {
    // Base and amplitude are fractions of the height, and a smaller y is higher up. Waves counts
    // the sine periods across the width, with the seed as phase. Samples start two pixels left of
    // the canvas so that no gap shows at the edge.
    std::vector<Pt> pts;
    for (int x = -2; x <= w + 2; x += 4) {
        float u = float(x) / float(w);
        float y = base + amplitude * (std::sin(u * waves * 6.28f + float(seed)) * 0.6f +
                                      (Fbm(u * 4.0f, 0.5f, 3, seed) - 0.5f) * 1.2f);
        pts.push_back({float(x), y * float(h)});
    }
    // The two corners below the canvas close the shape, so filling it covers everything under the
    // hill line.
    pts.push_back({float(w + 2), float(h + 2)});
    pts.push_back({-2.0f, float(h + 2)});
    return pts;
}

// The point (x, y) is the foot of the trunk, and every other measure is a share of size. The trunk
// is painted first because the crown has to cover its top end.
void Tree(Canvas& c, float x, float y, float size, Col foliage, bool snow, uint32_t seed) {
    Mask trunk(c.Width(), c.Height());
    trunk.TaperedStroke({{x, y}, {x, y - size * 0.9f}}, size * 0.12f, size * 0.07f);
    // A slightly larger copy underneath makes the outline. The minimum of one pixel keeps it
    // visible on far trees: at size 27 the 3% share would be only 0.8 pixels.
    Fill(c, trunk.Dilated(std::max(1.0f, size * 0.03f)), palette::Ink());
    Fill(c, trunk, Linear({x - size * 0.1f, 0}, {x + size * 0.1f, 0}, Hex(0x9A6A3A), Hex(0x5A3A1E)));
    Mask crown(c.Width(), c.Height());
    Rng rng(seed);
    for (int i = 0; i < 7; ++i) {
        // Seven steps of 0.9 radians end at 5.4, a little short of a full turn, so the circles
        // ring the crown. The larger circle added after the loop fills the middle.
        float a = float(i) * 0.9f, r = size * rng.Uniform(0.32f, 0.45f);
        crown.Circle(x + std::cos(a) * size * 0.35f, y - size * 1.05f + std::sin(a) * size * 0.28f, r);
    }
    crown.Circle(x, y - size * 1.1f, size * 0.5f);
    Fill(c, crown.Blurred(size * 0.08f).Shifted(size * 0.05f, size * 0.08f), Hex(0x1E1208, 0.25f));
    Fill(c, crown.Dilated(std::max(1.0f, size * 0.03f)), Scale(foliage, 0.45f));
    Pt light{x - size * 0.3f, y - size * 1.5f};
    Fill(c, crown, Radial(light, size * 1.3f, Mix(foliage, Hex(0xFFF4C0), 0.35f), Scale(foliage, 0.7f)));
    if (snow) {
        Mask cap = crown;
        // Subtracting a copy moved down by 12% of the size leaves only the upper rims of the
        // crown, where snow would settle.
        Mask lower = crown.Shifted(0, size * 0.12f);
        cap.Subtract(lower);
        Fill(c, cap, Hex(0xFFFFFF, 0.9f));
    }
}

}  // namespace

void DrawField(Canvas& c, const Mood& mood) {
    int w = c.Width(), h = c.Height();
    float fw = float(w), fh = float(h);
    FillAll(c, Linear({0, 0}, {0, mood.horizon * fh}, mood.skyTop, mood.skyLow));
    // Sun with a wide warm glow.
    Mask glow(w, h);
    glow.Circle(mood.sunX * fw, mood.sunY * fh, fh * 0.3f);
    Fill(c, glow.Blurred(fh * 0.12f), WithAlpha(mood.sun, 0.45f));
    Mask sun(w, h);
    sun.Circle(mood.sunX * fw, mood.sunY * fh, fh * 0.06f);
    Fill(c, sun.Blurred(fh * 0.004f), mood.sun);
    // Soft clouds.
    Rng rng(mood.seed);
    for (int i = 0; i < 4; ++i) {
        float cx = rng.Uniform(0.05f, 0.95f) * fw, cy = rng.Uniform(0.06f, 0.26f) * fh, s = rng.Uniform(0.04f, 0.07f) * fh;
        Mask cloud(w, h);
        // The middle circle is the largest, and the sine lifts the inner ones by up to half of s,
        // which gives a humped top. The rounded bar added next levels the underside.
        for (int k = 0; k < 5; ++k) cloud.Circle(cx + (float(k) - 2.0f) * s * 0.9f, cy - std::sin(float(k) * 0.8f) * s * 0.5f, s * (k == 2 ? 1.2f : 0.8f));
        cloud.Add(Mask(w, h).RoundRect(cx - s * 2.4f, cy - s * 0.2f, cx + s * 2.4f, cy + s * 0.6f, s * 0.4f));
        Fill(c, cloud.Blurred(s * 0.15f).Shifted(0, s * 0.15f), Hex(0xC8B8A0, 0.35f));
        Fill(c, cloud.Blurred(s * 0.08f), Hex(0xFFFCF2, 0.9f));
    }
    // Far hills, then a mid ridge with trees.
    Mask far(w, h);
    far.Polygon(HillPolygon(w, h, mood.horizon - 0.03f, 0.05f, 1.3f, mood.seed + 1));
    // The top of the range takes 35% of the low sky colour, so the hills seem to fade with
    // distance.
    Fill(c, far, Linear({0, (mood.horizon - 0.1f) * fh}, {0, (mood.horizon + 0.1f) * fh}, Mix(mood.farHill, mood.skyLow, 0.35f), mood.farHill));
    for (int i = 0; i < 9; ++i) {
        float x = rng.Uniform(0.0f, 1.0f) * fw;
        float y = (mood.horizon + rng.Uniform(-0.01f, 0.03f)) * fh;
        // Mixing in 45% of the hill colour makes these trees look far away. The mid ridge is
        // painted after them and can hide their feet where it rises.
        Tree(c, x, y, fh * rng.Uniform(0.035f, 0.05f), Mix(mood.foliage, mood.farHill, 0.45f), mood.snow, mood.seed + 10 + uint32_t(i));
    }
    Mask mid(w, h);
    mid.Polygon(HillPolygon(w, h, mood.horizon + 0.06f, 0.04f, 0.9f, mood.seed + 2));
    Fill(c, mid, Linear({0, mood.horizon * fh}, {0, (mood.horizon + 0.2f) * fh}, mood.nearHill, Mix(mood.nearHill, mood.meadowDark, 0.4f)));
    // Painted between the mid ridge and the near trees, so the mist veils the hills while those
    // trees stand clear in front of it.
    if (mood.haze > 0.0f) {
        Mask haze(w, h);
        haze.RoundRect(-10, (mood.horizon - 0.05f) * fh, fw + 10, (mood.horizon + 0.12f) * fh, fh * 0.05f);
        Fill(c, haze.Blurred(fh * 0.05f), Hex(0xFFFFFF, mood.haze));
    }
    for (int i = 0; i < 5; ++i) {
        float x = rng.Uniform(-0.05f, 1.05f) * fw;
        // With the default horizon of 0.42 the feet lie at 0.50 to 0.53 of the height, on the mid
        // ridge and above the meadow's mean edge at 0.58.
        float y = (mood.horizon + 0.08f + rng.Uniform(0.0f, 0.03f)) * fh;
        Tree(c, x, y, fh * rng.Uniform(0.07f, 0.1f), mood.foliage, mood.snow, mood.seed + 30 + uint32_t(i));
    }
    // The meadow in front, with a soft noise texture.
    Mask meadow(w, h);
    meadow.Polygon(HillPolygon(w, h, mood.horizon + 0.16f, 0.025f, 0.6f, mood.seed + 3));
    uint32_t seed = mood.seed;
    Field ground = [&, seed](float x, float y) {
        // Runs from 0 at the back of the meadow towards 1 below the canvas. With horizon 0.42 it
        // starts at y = 0.54 and reaches about 0.77 at the bottom edge, a weight of 0.54 for the
        // dark colour before noise.
        float t = std::clamp((y / fh - mood.horizon - 0.12f) / 0.6f, 0.0f, 1.0f);
        float n = Fbm(x / fw * 9.0f, y / fh * 14.0f, 4, seed + 5);
        Col base = Mix(mood.meadow, mood.meadowDark, t * 0.7f + (n - 0.5f) * 0.5f);
        return base;
    };
    Fill(c, meadow, ground);
    // A winding dirt track.
    std::vector<Pt> track = Bezier({-0.05f * fw, 0.8f * fh}, {0.3f * fw, 0.55f * fh}, {0.6f * fw, 1.02f * fh}, {1.05f * fw, 0.7f * fh}, 40);
    if (mood.path) {
        Mask path(w, h);
        // The stroke narrows from the left end, which lies lower in the picture, to the right one,
        // so the track seems to recede. Both ends are outside the canvas.
        path.TaperedStroke(track, fh * 0.045f, fh * 0.03f);
        Fill(c, path.Blurred(fh * 0.006f), [&](float x, float y) {
            float n = Fbm(x / fw * 30.0f, y / fh * 30.0f, 3, seed + 9);
            return Mix(Hex(mood.snow ? 0xC8B8A8 : 0xC8A06A), Hex(mood.snow ? 0x9A8A7A : 0x9A7040), n);
        });
    }
    // Grass blades and flowers, back to front.
    struct Blade {
        float x, y, len, bend;
    };
    std::vector<Blade> blades;
    for (int i = 0; i < 900; ++i) {
        // Roots may lie up to 5% below the canvas so that tips still rise over the bottom edge.
        float y = rng.Uniform(mood.horizon + 0.2f, 1.05f);
        // The factor 0.4 + y lengthens near blades: 1.02 at y = 0.62 against 1.45 at y = 1.05.
        // Values in braces are evaluated left to right, which fixes the order of the random draws.
        blades.push_back({rng.Uniform(-0.02f, 1.02f), y, rng.Uniform(0.02f, 0.05f) * (0.4f + y), rng.Uniform(-1.0f, 1.0f)});
    }
    std::sort(blades.begin(), blades.end(), [](const Blade& a, const Blade& b) { return a.y < b.y; });
    Mask grass(w, h);
    for (const Blade& b : blades) {
        Pt base{b.x * fw, b.y * fh};
        Pt tip{base.x + b.bend * b.len * fh * 0.5f, base.y - b.len * fh};
        grass.TaperedStroke(Bezier(base, {base.x, base.y - b.len * fh * 0.5f}, {tip.x, tip.y + b.len * fh * 0.2f}, tip, 6),
                            fh * 0.0035f * (0.5f + b.y), 0.3f);
    }
    // All blades share this one fill, so the shade depends on the pixel's height and not on the
    // blade: no dark colour down to mid-height, then up to 60% at the bottom edge.
    Fill(c, grass, [&](float, float y) {
        return Mix(Mix(mood.meadow, Hex(0xE8F0A0), 0.25f), mood.meadowDark, std::clamp((y / fh - 0.5f) * 1.2f, 0.0f, 0.8f));
    });
    View flower;
    for (int i = 0; i < 26; ++i) {
        float y = rng.Uniform(mood.horizon + 0.22f, 1.0f);
        flower.ox = rng.Uniform(0.0f, 1.0f) * fw;
        flower.oy = y * fh;
        // Flowers grow towards the viewer, from about 1.1% of the height at y = 0.64 to 1.5% at
        // the bottom.
        flower.s = fh * 0.01f * (0.5f + y);
        DrawFlower(c, flower, std::max(1.0f, flower.s * 0.12f), mood.flowers[i % 3]);
    }
    if (mood.snow) {
        Rng flakes(mood.seed + 99);
        Mask snow(w, h);
        for (int i = 0; i < 260; ++i) snow.Circle(flakes.Uniform(0, fw), flakes.Uniform(0, fh), flakes.Uniform(0.002f, 0.005f) * fh);
        Fill(c, snow.Blurred(1.0f), Hex(0xFFFFFF, 0.85f));
    }
}

}  // namespace art
