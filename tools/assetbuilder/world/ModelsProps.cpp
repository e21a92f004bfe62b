// Things that lie, stand or grow in the field: bonus objects, projectiles and scenery.
#include <algorithm>
#include <cmath>

#include "tools/assetbuilder/world/ModelCatalog.h"

using namespace kit;

namespace {

// Builds a fixed set of textured prop meshes entirely in code; no image or mesh is loaded. Each
// builder paints one or more UV rectangles of its asset's texture, shapes geometry in PartBuilders
// that use those same rectangles, and hands the parts over with AddStatic. The rectangle is the
// contract between the two halves, so a painter and the mesh that uses it must change together.
// Props with a collision mesh get a separate, simpler shape. Y is up, and props that stand on the
// ground treat y = 0 as ground level. MakePropModels runs the builders and collects their assets.
const V3 kUp{0, 1, 0};
const V3 kAlongX{1, 0, 0};
const V3 kAcrossZ{0, 0, 1};

// Pulls all four edges inward so that sampling near a region's border doesn't pick up colour from
// its neighbour. With the default, 0..1 becomes about 0.0078..0.9922. The rectangle must be wider
// than twice the margin, or its edges would cross over.
Rect Inset(Rect r, float texels = 2.0f) {
    float d = texels / 256.0f;
    return Rect{r.u0 + d, r.v0 + d, r.u1 - d, r.v1 - d};
}

// Smoothstep that also works with e0 above e1, which makes it fall instead of rise; many callers
// rely on this. Smooth(0.04, 0, 0.01) gives t = 0.75 and returns about 0.84. The two edges must
// differ, since their difference is the divisor.
float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Gold with a soft sheen that varies around the object.
Rgb Gold(float s, float t, int seed) {
    // The sine makes three whole turns as s goes from 0 to 1, so this blend has the same value on
    // both sides of the lathe's seam.
    Rgb c = Mix(Rgb{0.95f, 0.72f, 0.22f}, Rgb{0.62f, 0.38f, 0.08f}, 0.5f + 0.5f * std::sin(s * 2 * kPi * 3 + t * 4));
    return Scale(c, 0.9f + 0.2f * Noise(s * 30, t * 30, seed, 30));
}

// Polar painting for lathed discs: s goes around, t across the profile. The
// face of a coin spans t in [t0, t1] from the rim to the centre.
float Star(float angle, float radius, int points, float inner, float outer) {
    // The absolute cosine peaks once per point: with 5 points it is 1 at 0, 72, 144 degrees and so
    // on, and 0 halfway between them. The edge therefore swings from outer at the tips to inner in
    // the notches, and the cube below narrows the tips.
    float k = std::abs(std::cos(angle * points * 0.5f));
    float edge = inner + (outer - inner) * std::pow(k, 3.0f);
    // The edges are passed high to low, so the result is 1 inside the star and 0 outside, with a
    // soft border 0.04 wide.
    return Smooth(edge + 0.02f, edge - 0.02f, radius);
}

ModelAsset MakeCoin() {
    ModelAsset a("coin");
    // H scales the profile's half thickness: the flat faces lie at 0.8 H and the raised lip at
    // 1.15 H, so the faces are recessed behind the lip.
    const float R = 1.5f, H = 0.22f;
    // Profile across the coin (along its axis): back face, rim, front face.
    std::vector<RY> profile = {{0, -H * 0.8f},     {R * 0.78f, -H * 0.8f}, {R * 0.86f, -H * 1.15f}, {R * 0.97f, -H * 1.1f},
                               {R, -H * 0.5f},     {R, H * 0.5f},          {R * 0.97f, H * 1.1f},  {R * 0.86f, H * 1.15f},
                               {R * 0.78f, H * 0.8f}, {0, H * 0.8f}};
    // Profile length fractions where each face begins (for the painter).
    std::vector<float> along(profile.size(), 0);
    // Accumulates the length walked along the profile. The painter's face limits agree with the
    // mesh only if t follows this same length, so these sums must be taken from the very profile
    // given to Lathe.
    for (size_t k = 1; k < profile.size(); ++k)
        along[k] = along[k - 1] + std::hypot(profile[k].r - profile[k - 1].r, profile[k].y - profile[k - 1].y);
    float total = along.back();
    // Indices 1 and 8 are the outer edges of the two flat faces, so adding or removing profile
    // points means updating them. Here the total is about 3.46, which gives backEnd near 0.34 and
    // frontStart near 0.66.
    float backEnd = along[1] / total, frontStart = along[8] / total;
    Rect uv{0, 0, 1, 1};
    Paint(a.texture, uv, [&](float s, float t) {
        Rgb c = Gold(s, t, 51);
        float radius = -1;  // 0 at the centre, 1 at the face edge
        // Both faces are mapped to the same 0..1 radius, so one star and ring formula serves front
        // and back: t = 0.17 on the back and t = 0.83 on the front both land near 0.5. Anything
        // between the limits keeps -1 and is painted as rim.
        if (t < backEnd) radius = t / backEnd;
        if (t > frontStart) radius = (1 - t) / (1 - frontStart);
        if (radius >= 0) {
            float star = Star(s * 2 * kPi, radius, 5, 0.3f, 0.75f);
            c = Mix(Scale(c, 0.82f), Rgb{1.0f, 0.86f, 0.4f}, star);
            // A narrow bell curve centred on radius 0.9. It is 1 there and down to about 0.37 at
            // 0.03 to either side, which draws a thin dark ring around the star.
            float ring = std::exp(-std::pow((radius - 0.9f) / 0.03f, 2.0f));
            c = Mix(c, Rgb{0.55f, 0.33f, 0.07f}, ring * 0.8f);
        } else {
            // The milled rim.
            c = Scale(c, 0.85f + 0.25f * (std::fmod(s * 60, 1.0f) < 0.5f ? 1.0f : 0.0f));
        }
        return c;
    });
    PartBuilder coin;
    // FromUp turns the lathe axis to Z so the coin stands on edge. The centre at R + 0.05 leaves
    // its lowest point just above the ground.
    coin.Lathe(profile, 24, Inset(uv), V3{0, R + 0.05f, 0}, FromUp(kAcrossZ));
    a.AddStatic("coin", coin);
    return a;
}

Rgb Wood(float s, float t, int seed) {
    // Five planks share the range of t, and fmod restarts at each one. The gap term below darkens
    // both ends of this 0..1 span, so neighbouring planks meet in one dark line.
    float plank = std::fmod(t * 5.0f, 1.0f);
    float grain = Fbm(s * 3.0f, t * 40.0f, seed, 4);
    Rgb c = Mix(Rgb{0.62f, 0.38f, 0.18f}, Rgb{0.42f, 0.23f, 0.1f}, grain);
    // The multiplications bind before the addition, so the blend weight runs from 0 to 0.3 and
    // never goes negative.
    c = Mix(c, Rgb{0.5f, 0.3f, 0.14f}, 0.3f * std::sin(s * 25 + grain * 8) * 0.5f + 0.15f);
    float gap = Smooth(0.04f, 0.0f, plank) + Smooth(0.96f, 1.0f, plank);
    return Mix(c, Rgb{0.16f, 0.08f, 0.04f}, gap * 0.8f);
}

Rgb Iron(float s, float t, int seed) {
    Rgb c = Mix(Rgb{0.34f, 0.3f, 0.3f}, Rgb{0.22f, 0.19f, 0.19f}, Fbm(s * 10, t * 10, seed, 3));
    // Distance from the centre of a cell in a grid of 8 by 4 over the region, which puts one rivet
    // in each cell.
    float rivet = std::hypot(std::fmod(s * 8, 1.0f) - 0.5f, std::fmod(t * 4, 1.0f) - 0.5f);
    return Mix(c, Rgb{0.6f, 0.55f, 0.5f}, Smooth(0.2f, 0.12f, rivet));
}

ModelAsset MakeChest() {
    ModelAsset a("chest");
    // Wood takes one half of the texture, while iron and gold take a quarter each. The rectangles
    // must not overlap, because each Paint call fills its own region.
    Rect woodUv{0, 0, 1, 0.5f}, ironUv{0, 0.5f, 0.5f, 1}, goldUv{0.5f, 0.5f, 1, 1};
    Paint(a.texture, woodUv, [](float s, float t) { return Wood(s, t, 61); });
    Paint(a.texture, ironUv, [](float s, float t) { return Iron(s, t, 62); });
    Paint(a.texture, goldUv, [](float s, float t) {
        Rgb c = Gold(s, t, 63);
        // Keyhole in the middle of the lock plate's front.
        float hole = std::max(Smooth(0.1f, 0.07f, std::hypot(s - 0.5f, t - 0.42f)),
                              (std::abs(s - 0.5f) < 0.035f && t > 0.42f && t < 0.62f) ? 1.0f : 0.0f);
        return Mix(c, Rgb{0.05f, 0.03f, 0.02f}, hole);
    });
    const float W = 2.4f, D = 1.6f, H = 2.6f;
    PartBuilder wood;
    // The body's centre height equals its half height, so it spans y = 0 to H and rests on the
    // ground.
    wood.RoundedBox(V3{0, H / 2, 0}, V3{W, H / 2, D}, 0.2f, 2, Inset(woodUv));
    std::vector<RY> lidProfile = {{0, -W + 0.02f}, {D - 0.12f, -W + 0.02f}, {D - 0.03f, -W + 0.1f},
                                  {D - 0.03f, W - 0.1f}, {D - 0.12f, W - 0.02f}, {0, W - 0.02f}};
    // The lid is a full barrel lying along X with its axis at the body's top edge. Its radius,
    // 1.57, is a little less than the body's half depth of 1.6, so the lower half is hidden inside
    // the body and only the upper half shows as a rounded lid.
    wood.Lathe(lidProfile, 20, Inset(woodUv), V3{0, H, 0}, FromUp(kAlongX));
    a.AddStatic("chest", wood);

    PartBuilder bands;
    for (float x : {-1.55f, 1.55f}) {
        bands.RoundedBox(V3{x, H / 2, 0}, V3{0.2f, H / 2 + 0.03f, D + 0.06f}, 0.06f, 1, Inset(ironUv));
        // The last point repeats the first to close the band's cross-section. Its inner radius of
        // 1.58 just clears the lid's 1.57, so the two surfaces don't coincide.
        std::vector<RY> ring = {{D - 0.02f, -0.2f}, {D + 0.08f, -0.2f}, {D + 0.08f, 0.2f}, {D - 0.02f, 0.2f},
                                {D - 0.02f, -0.2f}};
        bands.Lathe(ring, 20, Inset(ironUv), V3{x, H, 0}, FromUp(kAlongX));
    }
    a.AddStatic("bands", bands);

    PartBuilder lock;
    // The plate spans y = 2.02 to 2.98 and so straddles the seam between body and lid at H = 2.6.
    // Its back starts at z = 1.58, slightly inside the body, which leaves no gap behind it.
    lock.RoundedBox(V3{0, H - 0.1f, D + 0.1f}, V3{0.38f, 0.48f, 0.12f}, 0.08f, 1, Inset(goldUv));
    a.AddStatic("lock", lock);

    PartBuilder box;
    // One box covers body and lid together: its height of H + D is 4.2, against a lid top of 4.17.
    box.Box(V3{0, (H + D) / 2, 0}, V3{W + 0.05f, (H + D) / 2, D + 0.15f});
    a.AddCollision(box);
    return a;
}

const float kFloat = 3.8f;  // height of a power-up's centre above the ground

ModelAsset MakeCompass() {
    ModelAsset a("powerup1");
    Rect caseUv{0, 0, 1, 0.5f}, faceUv{0, 0.5f, 1, 1};
    Paint(a.texture, caseUv, [](float s, float t) { return Gold(s, t, 71); });
    // A compass rose on a teal face: red north point, cream points around.
    Paint(a.texture, faceUv, [](float s, float t) {
        float radius = 1 - t;  // lathed cap: t = 1 at the centre
        float ang = s * 2 * kPi;
        Rgb c = Mix(Rgb{0.18f, 0.55f, 0.5f}, Rgb{0.1f, 0.35f, 0.34f}, radius);
        float big = Star(ang, radius, 4, 0.12f, 0.85f);
        // Turning the angle by 45 degrees puts the four short points midway between the long ones.
        float small = Star(ang + kPi / 4, radius, 4, 0.1f, 0.5f);
        c = Mix(c, Rgb{0.95f, 0.9f, 0.75f}, std::max(big, small * 0.9f));
        // std::remainder wraps the difference into -pi..pi, so the test measures the shorter way
        // round. Only the long point within 45 degrees of ang = pi/2 keeps its value and is
        // painted red; the other three give 0.
        float north = std::abs(std::remainder(ang - kPi / 2, 2 * kPi)) < kPi / 4 ? big : 0.0f;
        c = Mix(c, Rgb{0.85f, 0.15f, 0.08f}, north);
        // The absolute cosine of six times the angle peaks twelve times per turn, and the 30th
        // power thins each peak to a tick. The Smooth factor removes them inside radius 0.86.
        float ticks = std::pow(std::abs(std::cos(ang * 6)), 30.0f) * Smooth(0.86f, 0.9f, radius);
        return Mix(c, Rgb{0.95f, 0.85f, 0.5f}, ticks);
    });
    const float R = 1.8f, T = 0.45f;
    PartBuilder body;
    // The front is a shallow dish: a floor at 0.6 T inside a lip that rises to 1.05 T. The face
    // dome below is sized to sit in it.
    std::vector<RY> rim = {{0, -T},          {R * 0.8f, -T},     {R * 0.95f, -T * 0.9f}, {R, -T * 0.4f},
                           {R, T * 0.5f},    {R * 0.96f, T},     {R * 0.88f, T * 1.05f}, {R * 0.85f, T * 0.6f},
                           {0, T * 0.6f}};
    body.Lathe(rim, 28, Inset(caseUv), V3{0, kFloat, 0}, FromUp(kAcrossZ));
    // The loop on top.
    std::vector<RY> loop;
    for (int i = 0; i <= 10; ++i) {
        float a2 = 2 * kPi * float(i) / 10;
        loop.push_back(RY{0.42f + 0.13f * std::cos(a2), 0.13f * std::sin(a2)});
    }
    // Rounding can leave the eleventh point slightly off the first, so it is copied exactly to
    // close the tube without a crack.
    loop.back() = loop.front();
    body.Lathe(loop, 14, Inset(caseUv), V3{0, kFloat + R + 0.3f, 0}, FromUp(kAlongX));
    a.AddStatic("case", body);

    // Glass face with the rose, on both sides.
    PartBuilder face;
    // On the front the dome's edge has radius 0.84 R, inside the lip's 0.85 R, and starts at 0.62
    // T, just above the case floor at 0.6 T. Its centre at 0.95 T stays below the lip. Changes to
    // the rim profile have to keep these clearances.
    std::vector<RY> dome = {{0, -T * 1.05f}, {R * 0.84f, -T * 1.05f}, {R * 0.84f, T * 0.62f}, {R * 0.6f, T * 0.85f},
                            {0, T * 0.95f}};
    face.Lathe(dome, 28, Inset(faceUv), V3{0, kFloat, 0}, FromUp(kAcrossZ));
    a.AddStatic("face", face);
    return a;
}

ModelAsset MakeHourglass() {
    ModelAsset a("powerup2");
    Rect woodUv{0, 0, 1, 0.4f}, glassUv{0, 0.4f, 1, 1};
    // Scaling t by 0.4 leaves two of Wood's five planks across the region, and doubling s
    // compresses the pattern along the grain.
    Paint(a.texture, woodUv, [](float s, float t) { return Scale(Wood(s * 2, t * 0.4f, 81), 1.05f); });
    // Pale glass with sand: full at the bottom, a little left on top.
    Paint(a.texture, glassUv, [](float s, float t) {
        float h = 1 - t;  // lathe v runs bottom to top
        Rgb glass = Mix(Rgb{0.62f, 0.82f, 0.8f}, Rgb{0.45f, 0.66f, 0.68f}, h);
        float shine = std::exp(-std::pow((s - 0.2f) / 0.04f, 2.0f));
        glass = Mix(glass, Rgb{0.95f, 0.98f, 0.95f}, shine * 0.7f);
        Rgb sand = Mix(Rgb{0.95f, 0.75f, 0.35f}, Rgb{0.8f, 0.55f, 0.2f}, Noise(s * 60, t * 60, 82, 60));
        float inSand = (h < 0.3f || (h > 0.6f && h < 0.7f)) ? 1.0f : 0.0f;
        return Mix(glass, sand, inSand * (1 - shine));
    });
    const float Hh = 2.2f;
    PartBuilder glass;
    std::vector<RY> bulb = {{0, -Hh},          {0.9f, -Hh},        {1.25f, -Hh * 0.7f}, {1.2f, -Hh * 0.4f},
                            {0.55f, -Hh * 0.12f}, {0.2f, 0},        {0.55f, Hh * 0.12f}, {1.2f, Hh * 0.4f},
                            {1.25f, Hh * 0.7f}, {0.9f, Hh},         {0, Hh}};
    glass.Lathe(bulb, 20, Inset(glassUv), V3{0, kFloat, 0});
    a.AddStatic("glass", glass);

    PartBuilder frame;
    for (float y : {-1.0f, 1.0f}) {
        std::vector<RY> cap = {{0, -0.25f}, {1.45f, -0.25f}, {1.6f, -0.1f}, {1.6f, 0.1f}, {1.45f, 0.25f}, {0, 0.25f}};
        // Each cap is centred 0.2 beyond the glass end but is 0.25 thick on either side, so it
        // overlaps the glass by 0.05 and hides the joint.
        frame.Lathe(cap, 20, Inset(woodUv), V3{0, kFloat + y * (Hh + 0.2f), 0});
    }
    for (int i = 0; i < 3; ++i) {
        float ang = 2 * kPi * float(i) / 3 + 0.5f;
        V3 base{1.3f * std::cos(ang), kFloat - Hh, 1.3f * std::sin(ang)};
        // The posts end at the height of the glass ends, which lies inside the caps, so their tips
        // are buried.
        frame.Capsule(base, base + V3{0, 2 * Hh, 0}, 0.13f, 0.13f, 6, Inset(woodUv));
    }
    a.AddStatic("frame", frame);
    return a;
}

ModelAsset MakeHeart() {
    ModelAsset a("powerup3");
    Rect heartUv{0, 0, 1, 1};
    Paint(a.texture, heartUv, [](float s, float t) {
        Rgb c = Mix(Rgb{0.95f, 0.28f, 0.25f}, Rgb{0.6f, 0.06f, 0.1f}, t * 0.8f + s * 0.2f);
        float shine = std::exp(-(std::pow((s - 0.3f) / 0.1f, 2.0f) + std::pow((t - 0.25f) / 0.07f, 2.0f)));
        return Mix(c, Rgb{1.0f, 0.85f, 0.8f}, shine * 0.8f);
    });
    // Two leaning lobes that meet in a point below: a plump heart, upright in
    // the X-Y plane.
    PartBuilder heart;
    for (float side : {-1.0f, 1.0f}) {
        Quat lean = AngleAxis(-side * 0.72f, kAcrossZ);
        // Each lobe gets its own builder so that the UV change below touches this lobe alone; it
        // must happen before Append. Halving u gives the left lobe 0..0.5 and the right lobe
        // 0.5..1, so the highlight painted at s = 0.3 shows on the left one and has almost faded
        // out on the right.
        PartBuilder lobe;
        lobe.Ellipsoid(V3{side * 0.78f, kFloat + 0.15f, 0}, V3{1.05f, 1.75f, 0.85f}, 12, 16, Inset(heartUv), lean);
        // The painter's highlight sits on the upper left of the picture.
        for (auto& uv : lobe.uvs) uv.u = heartUv.u0 + (uv.u - heartUv.u0) * 0.5f + (side > 0 ? 0.5f : 0.0f) * (heartUv.u1 - heartUv.u0);
        heart.Append(lobe);
    }
    a.AddStatic("heart", heart);
    return a;
}

ModelAsset MakeFood() {
    ModelAsset a("food");
    Rect berryUv{0, 0, 1, 0.75f}, leafUv{0, 0.75f, 1, 1};
    // A ripe strawberry: red, lighter at the shoulders, dotted with seeds.
    Paint(a.texture, berryUv, [](float s, float t) {
        Rgb c = Mix(Rgb{0.78f, 0.1f, 0.08f}, Rgb{0.95f, 0.3f, 0.18f}, t);
        c = Scale(c, 0.9f + 0.15f * Noise(s * 20, t * 20, 91, 20));
        // Nine rows of fourteen seeds, with odd rows shifted by half a column. At t = 0.15, row is
        // 1.35, so its integer part is 1 and col gains 0.5, which staggers the seeds like bricks.
        float row = t * 9.0f, col = s * 14.0f + (int(row) % 2) * 0.5f;
        float d = std::hypot(std::fmod(col, 1.0f) - 0.5f, (std::fmod(row, 1.0f) - 0.5f) * 0.8f);
        float seed = Smooth(0.16f, 0.1f, d) * (t < 0.93f ? 1.0f : 0.0f);
        return Mix(c, Rgb{0.98f, 0.85f, 0.35f}, seed);
    });
    Paint(a.texture, leafUv, [](float s, float t) {
        Rgb c = Mix(Rgb{0.3f, 0.55f, 0.15f}, Rgb{0.15f, 0.36f, 0.08f}, std::abs(s - 0.5f) * 2);
        return Scale(c, 0.9f + 0.2f * Noise(s * 30, t * 30, 92));
    });
    PartBuilder food;
    std::vector<RY> berry = {{0, -1.9f},   {0.45f, -1.75f}, {0.95f, -1.3f}, {1.35f, -0.55f}, {1.6f, 0.25f},
                             {1.55f, 0.85f}, {1.2f, 1.2f},   {0.6f, 1.35f},  {0, 1.38f}};
    // Unlike the power-ups, the berry is built around the origin without kFloat and reaches down
    // to y = -1.9.
    food.Lathe(berry, 16, Inset(berryUv), V3{0, 0, 0});
    std::vector<V3> calyx;
    // The slabs in this file list an interior point first and then the rim in order. The outline
    // depends on that order, so this point has to stay at the front.
    calyx.push_back(V3{0, 0, 0});
    const int n = 24;
    for (int i = 0; i < n; ++i) {
        float ang = 2 * kPi * float(i) / n;
        // Six lobes, with r between 0.35 and 1.25. With 24 samples, each step advances the cosine
        // by 45 degrees, so tips and notches are both hit exactly; another n should stay a
        // multiple of 12.
        float r = 0.35f + 0.9f * std::pow(std::abs(std::cos(ang * 3.0f)), 2.0f);
        calyx.push_back(V3{r * std::cos(ang), r * std::sin(ang), 0});
    }
    food.Slab(calyx, 0.16f, 1, Inset(leafUv), V3{0, 1.36f, 0}, kAlongX, V3{0, 0, -1},
              [](V3 p) { return V3{p.x, p.y, p.z - 0.25f * (p.x * p.x + p.y * p.y)}; });
    food.Capsule(V3{0, 1.3f, 0}, V3{0.15f, 2.0f, 0}, 0.1f, 0.07f, 6, Inset(leafUv));
    a.AddStatic("food", food);
    return a;
}

// Works from the 3D vector passed in, not from s and t, so vertices that meet at the texture seam
// get the same offset and the surface stays closed. Samples of 0.5 leave it unmoved; n = 0.75 with
// m = 0.5 and amount 0.16 gives 0.064.
float Lumps(V3 d, int seed, float amount) {
    float n = Fbm(d.x * 1.7f + d.z * 0.9f + 3.1f, d.y * 1.9f - d.z * 1.3f + 7.7f, seed, 3);
    float m = Noise(d.z * 2.3f + 11.0f, d.x * 2.1f + d.y * 0.7f + 5.0f, seed + 7);
    return amount * ((n - 0.5f) * 1.6f + (m - 0.5f) * 0.6f);
}

Rgb StoneColour(float s, float t, int seed, float moss) {
    float n = Fbm(s * 12, t * 8, seed, 4, 12);
    Rgb c = Mix(Rgb{0.6f, 0.55f, 0.48f}, Rgb{0.36f, 0.32f, 0.28f}, n);
    float speck = Noise(s * 80, t * 60, seed + 3, 80);
    c = Mix(c, Rgb{0.75f, 0.7f, 0.62f}, Smooth(0.8f, 0.9f, speck));
    // Moss is strongest at small t and fades out between 0.15 and 0.42, with noise added to t to
    // make the border ragged. At t = 0.285 with a noise sample of 0.5, the mask is half of moss. A
    // moss of 0 turns it off.
    float m = moss * Smooth(0.42f, 0.15f, t + 0.2f * (Fbm(s * 8, t * 6, seed + 9, 3, 8) - 0.5f));
    return Mix(c, Mix(Rgb{0.42f, 0.55f, 0.18f}, Rgb{0.3f, 0.42f, 0.12f}, n), m);
}

ModelAsset MakeRock() {
    ModelAsset a("rock");
    Rect uv{0, 0, 1, 1};
    Paint(a.texture, uv, [](float s, float t) { return StoneColour(s, t, 101, 0.0f); });
    PartBuilder rock;
    rock.Ellipsoid(V3{0, 0, 0}, V3{1.8f, 1.55f, 1.7f}, 10, 14, Inset(uv), Quat{},
                   [](V3 d) { return Lumps(d, 102, 0.16f); });
    a.AddStatic("rock", rock);
    return a;
}

ModelAsset MakeBall() {
    ModelAsset a("ball");
    Rect uv{0, 0, 1, 1};
    // A beach ball: six coloured gores, white caps, a soft highlight.
    Paint(a.texture, uv, [](float s, float t) {
        const Rgb gores[6] = {{0.9f, 0.2f, 0.12f}, {0.98f, 0.82f, 0.25f}, {0.95f, 0.93f, 0.85f},
                              {0.95f, 0.5f, 0.12f}, {0.35f, 0.65f, 0.3f},  {0.95f, 0.93f, 0.85f}};
        float g = s * 6.0f;
        // The modulo matters at s = 1, where g is 6: it wraps to gore 0 instead of reading past
        // the array.
        int i = int(g) % 6;
        // Distance to the nearer border of the gore, used to darken each seam to 80 percent of the
        // gore's colour.
        float edge = std::min(std::fmod(g, 1.0f), 1 - std::fmod(g, 1.0f));
        Rgb c = Mix(Scale(gores[i], 0.8f), gores[i], Smooth(0.0f, 0.06f, edge));
        float cap = Smooth(0.1f, 0.08f, t) + Smooth(0.9f, 0.92f, t);
        c = Mix(c, Rgb{0.95f, 0.92f, 0.85f}, cap);
        return Scale(c, 0.78f);
    });
    const float R = 4.2f;
    PartBuilder ball;
    ball.Ellipsoid(V3{0, R, 0}, V3{R, R, R}, 14, 20, Inset(uv));
    a.AddStatic("ball", ball);
    PartBuilder box;
    // A much coarser sphere with the same centre and radii serves for collision. Its UVs don't
    // need the inset.
    box.Ellipsoid(V3{0, R, 0}, V3{R, R, R}, 4, 8, uv);
    a.AddCollision(box);
    return a;
}

ModelAsset MakeStone() {
    ModelAsset a("stone1");
    Rect uv{0, 0, 1, 1};
    // A touch of moss only: from above, a green top would read as ground.
    Paint(a.texture, uv, [](float s, float t) { return StoneColour(s, t, 111, 0.3f); });
    PartBuilder stone;
    V3 radii{3.2f, 1.9f, 2.6f};
    // The centre is at 1.2 with a vertical radius of 1.9, so the stone's underside sinks below the
    // ground and no gap shows beneath it.
    stone.Ellipsoid(V3{0, 1.2f, 0}, radii, 10, 16, Inset(uv), AngleAxis(0.3f, kUp),
                    [](V3 d) { return Lumps(d, 112, 0.14f); });
    a.AddStatic("stone", stone);
    PartBuilder box;
    // Uses the same centre and turn as the visible stone, so the two must be edited together.
    // Shrinking the radii by a tenth keeps the collision shape roughly within the lumpy surface.
    box.Ellipsoid(V3{0, 1.2f, 0}, radii * 0.9f, 4, 8, uv, AngleAxis(0.3f, kUp));
    a.AddCollision(box);
    return a;
}

Rgb Leaf(float s, float t, int seed, Rgb light, Rgb dark) {
    // Planar leaf texture: the midrib runs along s = 0.5... across t.
    float mid = std::abs(t - 0.5f);
    Rgb c = Mix(light, dark, mid * 1.6f + 0.25f * (1 - s));
    float vein = std::pow(std::abs(std::cos((s * 9.0f - mid * 6.0f) * kPi)), 30.0f) * (mid < 0.4f ? 1.0f : 0.0f);
    c = Mix(c, Scale(light, 1.25f), vein * 0.5f);
    c = Mix(c, Scale(light, 1.3f), Smooth(0.03f, 0.0f, mid));
    return Scale(c, 0.9f + 0.2f * Noise(s * 40, t * 40, seed));
}

ModelAsset MakeGrass() {
    ModelAsset a("grass1");
    Rect uv{0, 0, 1, 1};
    // Ten columns, one per blade, from yellowish to deep green.
    Paint(a.texture, uv, [](float s, float t) {
        // The floor makes the hue constant within each tenth of the texture. This column count
        // must match both the blade count and the UV strips given to Ribbon below.
        float hue = Noise(std::floor(s * 10) * 1.7f, 0.3f, 126);
        Rgb tip = Mix(Rgb{0.72f, 0.8f, 0.28f}, Rgb{0.5f, 0.72f, 0.22f}, hue);
        Rgb root = Mix(Rgb{0.24f, 0.45f, 0.12f}, Rgb{0.14f, 0.34f, 0.08f}, hue);
        Rgb c = Mix(tip, root, t);
        float streak = Noise(s * 60, t * 3, 121, 60);
        return Scale(c, 0.85f + 0.3f * streak);
    });
    PartBuilder grass;
    const int blades = 10;
    for (int b = 0; b < blades; ++b) {
        // Each property samples Noise by blade index with its own seed, so tuning one leaves the
        // others unchanged. The angle offset is scaled to 0.37 of a blade's slot, which breaks up
        // the even spacing.
        float ang = 2 * kPi * (float(b) + 0.37f * Noise(b * 3.1f, 0.5f, 122)) / blades;
        float rad = 0.25f + 0.6f * Noise(b * 1.7f, 2.5f, 123);
        float height = 3.0f + 2.8f * Noise(b * 2.3f, 4.5f, 124);
        float lean = 0.35f + 0.5f * Noise(b * 2.9f, 6.5f, 125);
        V3 out{std::cos(ang), 0, std::sin(ang)};
        V3 base = out * rad;
        std::vector<V3> spine;
        std::vector<float> width, thick;
        const int k = 5;
        for (int i = 0; i < k; ++i) {
            float f = float(i) / (k - 1);
            // Height grows linearly but the outward lean grows with f squared, so a blade starts
            // upright and curves over. With height 4 and lean 0.5, it is 0.3 out at the middle and
            // 1.2 out at the tip. The -0.1 buries the root.
            spine.push_back(base + out * (lean * height * f * f * 0.6f) + V3{0, height * f - 0.1f, 0});
            // The small constants keep the tip from shrinking to zero width or thickness.
            width.push_back(0.42f * (1 - f) + 0.03f);
            thick.push_back(0.12f * (1 - f) + 0.02f);
        }
        grass.Ribbon(spine, width, thick, V3{-out.z, 0, out.x}, Inset(Rect{b / 10.0f, 0, (b + 1) / 10.0f, 1}));
    }
    a.AddStatic("grass", grass);
    PartBuilder box;
    // Covers only the lower part of the tuft, up to 2.6, although the blades rise higher.
    box.Box(V3{0, 1.3f, 0}, V3{1.2f, 1.3f, 1.2f});
    a.AddCollision(box);
    return a;
}

// A leaf lying along +s from `base`, lifted and drooping.
void AddLeaf(PartBuilder& part, V3 base, float angle, float length, float width, float rise, Rect uv) {
    std::vector<V3> outline;
    outline.push_back(V3{length * 0.45f, 0, 0});
    const int n = 20;
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * float(i) / n;
        float x = 0.5f * (1 + std::cos(a));             // 0..1 along the leaf
        // At the leaf's ends, rounding can make sin(pi x) slightly negative, and a negative base
        // with a fractional power gives NaN; the max prevents that. The sign of sin(a) selects the
        // upper or lower side of the outline.
        float w = std::sin(a) * std::pow(std::max(0.0f, std::sin(kPi * x)), 0.8f);
        // The last factor falls from 1.2 at the base to 0.6 at the tip, which moves the widest
        // part towards the base.
        outline.push_back(V3{length * x, width * 0.5f * w * (0.6f + 0.6f * (1 - x)), 0});
    }
    V3 out{std::cos(angle), 0, std::sin(angle)};
    V3 side{-out.z, 0, out.x};
    // Bends the flat outline along its local z. The curve peaks near x = 0.42, crosses zero near
    // 0.84 and ends at -0.3: with length 4 and rise 0.9, that is about +1.21 at the peak and -1.08
    // at the tip. The abs term folds the two halves along the midrib.
    part.Slab(outline, 0.12f, 1, uv, base, out, side, [length, rise](V3 p) {
        float x = p.x / length;
        return V3{p.x, p.y, p.z + rise * (1.6f * x - 1.9f * x * x) * length - 0.15f * std::abs(p.y)};
    });
}

ModelAsset MakeBroadleaf() {
    ModelAsset a("plant1");
    Rect leafUv{0, 0, 1, 0.75f}, budUv{0, 0.75f, 0.5f, 1}, stemUv{0.5f, 0.75f, 1, 1};
    Paint(a.texture, leafUv, [](float s, float t) {
        return Leaf(s, t, 131, Rgb{0.42f, 0.62f, 0.2f}, Rgb{0.18f, 0.38f, 0.1f});
    });
    Paint(a.texture, budUv, [](float s, float t) {
        Rgb c = Mix(Rgb{0.98f, 0.55f, 0.2f}, Rgb{0.75f, 0.22f, 0.1f}, t);
        return Scale(c, 0.9f + 0.2f * Noise(s * 20, t * 20, 132, 20));
    });
    Paint(a.texture, stemUv, [](float s, float t) {
        return Scale(Mix(Rgb{0.45f, 0.6f, 0.22f}, Rgb{0.25f, 0.4f, 0.12f}, t), 0.9f + 0.2f * Noise(s * 20, t * 8, 133));
    });
    PartBuilder leaves;
    const int count = 7;
    for (int i = 0; i < count; ++i) {
        float ang = 2 * kPi * float(i) / count + 0.3f * Noise(i * 1.3f, 0, 134);
        float len = 4.0f + 1.2f * Noise(i * 2.1f, 1, 135);
        AddLeaf(leaves, V3{0, 0.25f, 0} + V3{std::cos(ang), 0, std::sin(ang)} * 0.2f, ang, len, 2.0f, 0.9f,
                Inset(leafUv));
    }
    a.AddStatic("leaves", leaves);
    PartBuilder buds;
    for (int i = 0; i < 3; ++i) {
        float ang = 2 * kPi * float(i) / 3 + 0.8f;
        V3 top{0.5f * std::cos(ang), 3.4f + 0.5f * i, 0.5f * std::sin(ang)};
        buds.Capsule(V3{0, 0.2f, 0}, top, 0.12f, 0.08f, 6, Inset(stemUv));
        // The bud's centre is 0.45 above the stem's end but its half height is 0.55, so the stem
        // reaches into the bud.
        buds.Ellipsoid(top + V3{0, 0.45f, 0}, V3{0.42f, 0.55f, 0.42f}, 7, 10, Inset(budUv));
    }
    a.AddStatic("buds", buds);
    PartBuilder box;
    // Covers the middle of the plant only; leaves of length 4 and more, and the buds, extend
    // beyond it.
    box.Box(V3{0, 1.6f, 0}, V3{2.6f, 1.6f, 2.6f});
    a.AddCollision(box);
    return a;
}

ModelAsset MakeFlower() {
    ModelAsset a("plant2");
    Rect petalUv{0, 0, 0.5f, 0.5f}, heartUv{0.5f, 0, 1, 0.5f}, leafUv{0, 0.5f, 1, 1};
    Paint(a.texture, petalUv, [](float s, float t) {
        float r = std::hypot(s - 0.5f, t - 0.5f) * 2;
        Rgb c = Mix(Rgb{0.9f, 0.45f, 0.08f}, Rgb{0.98f, 0.8f, 0.22f}, Smooth(0.2f, 0.7f, r));
        float ang = std::atan2(t - 0.5f, s - 0.5f);
        float streak = std::pow(std::abs(std::cos(ang * 24)), 6.0f);
        return Scale(c, 0.92f + 0.1f * streak);
    });
    Paint(a.texture, heartUv, [](float s, float t) {
        Rgb c = Mix(Rgb{0.45f, 0.25f, 0.1f}, Rgb{0.25f, 0.12f, 0.05f}, t);
        float dots = Noise(s * 50, t * 30, 141, 50);
        return Mix(c, Rgb{0.7f, 0.5f, 0.15f}, Smooth(0.7f, 0.8f, dots));
    });
    Paint(a.texture, leafUv, [](float s, float t) {
        return Leaf(s, t, 142, Rgb{0.45f, 0.65f, 0.2f}, Rgb{0.2f, 0.4f, 0.1f});
    });
    const V3 headCentre{0.7f, 8.2f, 0};
    const V3 facing = Unit(V3{0.75f, 0.65f, 0});  // the flower looks up and out
    PartBuilder stem;
    stem.Capsule(V3{0, -0.1f, 0}, V3{0.15f, 4.2f, 0}, 0.22f, 0.18f, 8, Inset(leafUv));
    // Starts at the first segment's end point with the same radius, 0.18, so the bend has no step.
    // It stops 0.3 behind the head along facing.
    stem.Capsule(V3{0.15f, 4.2f, 0}, headCentre - facing * 0.3f, 0.18f, 0.15f, 8, Inset(leafUv));
    AddLeaf(stem, V3{0.1f, 2.0f, 0}, 1.6f, 3.0f, 1.3f, 0.7f, Inset(leafUv));
    AddLeaf(stem, V3{0.12f, 3.2f, 0}, -1.9f, 2.6f, 1.1f, 0.7f, Inset(leafUv));
    a.AddStatic("stem", stem);

    // Petals: one puffy star-shaped disc facing `facing`.
    std::vector<V3> outline;
    outline.push_back(V3{0, 0, 0});
    const int n = 48, petals = 12;
    for (int i = 0; i < n; ++i) {
        float ang = 2 * kPi * float(i) / n;
        // Twelve petals, with r from 1.3 in the notches to 3.2 at the tips. The 48 samples give
        // four per petal, so tips and notches are both hit exactly; changing n or petals has to
        // keep n an even multiple of petals.
        float r = 1.3f + 1.9f * std::pow(std::abs(std::cos(ang * petals * 0.5f)), 1.5f);
        outline.push_back(V3{r * std::cos(ang), r * std::sin(ang), 0});
    }
    // Builds two axes at right angles to facing for the petal disc. This needs a facing that isn't
    // parallel to Z, or the cross product would be zero; with facing in the X-Y plane, forward
    // comes out as +Z.
    V3 side = Unit(Cross(facing, kAcrossZ));
    V3 forward = Cross(side, facing);
    PartBuilder petal;
    petal.Slab(outline, 0.22f, 2, Inset(petalUv), headCentre, side, forward,
               [](V3 p) { return V3{p.x, p.y, p.z + 0.08f * (p.x * p.x + p.y * p.y)}; });
    a.AddStatic("petals", petal);

    PartBuilder heart;
    std::vector<RY> dome = {{0, -0.25f}, {1.35f, -0.25f}, {1.4f, 0.05f}, {1.0f, 0.4f}, {0, 0.5f}};
    heart.Lathe(dome, 18, Inset(heartUv), headCentre + facing * 0.1f, FromUp(facing));
    a.AddStatic("heart", heart);

    PartBuilder box;
    box.Box(V3{0.3f, 4.6f, 0}, V3{2.0f, 4.6f, 2.0f});
    a.AddCollision(box);
    return a;
}

ModelAsset MakeMushroom() {
    ModelAsset a("plant3");
    Rect capUv{0, 0, 1, 0.6f}, stemUv{0, 0.6f, 1, 1};
    // Red cap with cream spots, paler underneath.
    Paint(a.texture, capUv, [](float s, float t) {
        // t runs from the crown (0) to the gills: the crown is the bright
        // top a player sees from above, the rim darker, so the cap reads as a
        // dome; cream spots sit all over the top, larger near the crown where
        // the lathe's columns crowd together.
        Rgb c = t > 0.62f ? Mix(Rgb{0.9f, 0.82f, 0.62f}, Rgb{0.7f, 0.6f, 0.45f}, std::pow(std::abs(std::cos(s * kPi * 40)), 4.0f))
                          : Mix(Rgb{0.96f, 0.24f, 0.1f}, Rgb{0.55f, 0.05f, 0.04f}, Smooth(0.1f, 0.62f, t));
        const float spots[][2] = {{0.1f, 0.9f}, {0.3f, 0.55f}, {0.5f, 0.8f}, {0.7f, 0.5f}, {0.85f, 0.85f},
                                  {0.2f, 0.25f}, {0.6f, 0.2f}, {0.95f, 0.35f}, {0.42f, 0.35f}, {0.05f, 0.6f},
                                  {0.78f, 0.15f}, {0.33f, 0.05f}};
        float spot = 0;
        for (const auto& p : spots) {
            // Takes the shorter way round the cap, so a spot near s = 0 continues across the seam:
            // from s = 0.98 to a spot at 0.05 the distance is 0.07, not 0.93.
            float ds = std::min(std::abs(s - p[0]), 1 - std::abs(s - p[0]));
            float at = 0.04f + 0.5f * p[1];
            // Scales the distance in s by the spot's own position. Near the crown the factor is
            // about 0.54 and a spot covers more of s; at 0.49 it is about 1.48 and covers less.
            // This offsets the narrowing of the columns towards the crown.
            float across = ds * (0.4f + 2.2f * at);  // columns are short near the crown
            // Taking the maximum keeps overlapping spots at full strength instead of adding up
            // beyond 1.
            spot = std::max(spot, Smooth(0.07f, 0.045f, std::hypot(across, (t - at) * 0.9f)));
        }
        if (t < 0.6f) c = Mix(c, Rgb{0.98f, 0.93f, 0.82f}, spot);
        return Scale(c, 0.92f + 0.12f * Noise(s * 40, t * 40, 151, 40));
    });
    Paint(a.texture, stemUv, [](float s, float t) {
        return Scale(Mix(Rgb{0.95f, 0.9f, 0.78f}, Rgb{0.75f, 0.68f, 0.52f}, t), 0.9f + 0.15f * Noise(s * 30, t * 10, 152, 30));
    });
    PartBuilder cap, stem;
    for (int i = 0; i < 2; ++i) {
        // The second mushroom is a copy at 0.55 scale set to one side. The stalk's foot at -0.1
        // isn't scaled, so both sink equally into the ground, and each stalk ends at 2.5 k, inside
        // its cap.
        float k = i == 0 ? 1.0f : 0.55f;
        V3 at = i == 0 ? V3{0, 0, 0} : V3{1.7f, 0, 1.0f};
        std::vector<RY> stalk = {{0, -0.1f}, {0.55f * k, -0.1f}, {0.45f * k, 1.2f * k}, {0.42f * k, 2.4f * k},
                                 {0, 2.5f * k}};
        stem.Lathe(stalk, 12, Inset(stemUv), at);
        // Cap: lathe from the gills underneath over the dome; the profile
        // runs from the centre below to the crown, so the painter's t < 0.62
        // is the red top.
        std::vector<RY> dome = {{0, 2.2f * k},        {1.7f * k, 2.05f * k}, {2.0f * k, 2.2f * k},
                                {1.9f * k, 2.75f * k}, {1.4f * k, 3.35f * k}, {0.7f * k, 3.7f * k},
                                {0, 3.8f * k}};
        // A builder per cap lets the flip below act on this cap's UVs alone. Flipping after Append
        // would turn the first cap's UVs back again on the second pass.
        PartBuilder one;
        one.Lathe(dome, 18, Inset(capUv), at);
        // Lathe v runs bottom to top; flip it so the crown is at the top of the region.
        for (auto& uv : one.uvs) uv.v = capUv.v0 + capUv.v1 - uv.v;
        cap.Append(one);
    }
    a.AddStatic("cap", cap);
    a.AddStatic("stem", stem);
    PartBuilder box;
    // Sized for the pair: the top at 3.8 matches the large cap's crown, and the +X side at 2.8
    // matches the small cap's outer edge.
    box.Box(V3{0.6f, 1.9f, 0.35f}, V3{2.2f, 1.9f, 2.2f});
    a.AddCollision(box);
    return a;
}

}  // namespace

// The only function here visible outside the file, so a new builder has no effect until it is
// added to this list. The builders don't depend on one another; their order sets only the order of
// the returned vector.
std::vector<ModelAsset> MakePropModels() {
    std::vector<ModelAsset> models;
    models.push_back(MakeCoin());
    models.push_back(MakeChest());
    models.push_back(MakeCompass());
    models.push_back(MakeHourglass());
    models.push_back(MakeHeart());
    models.push_back(MakeFood());
    models.push_back(MakeRock());
    models.push_back(MakeBall());
    models.push_back(MakeStone());
    models.push_back(MakeGrass());
    models.push_back(MakeBroadleaf());
    models.push_back(MakeFlower());
    models.push_back(MakeMushroom());
    return models;
}
