/*
 * Paints small cartoon figures and icons as layers of filled shapes on a canvas. Most figures are
 * laid out in local units with y growing downwards, and View::P turns those into canvas positions.
 * The helpers make masks as large as the canvas, which are joined, cut or clipped and then filled,
 * usually through Part, which adds a rim. Nothing sorts the layers: later fills cover earlier
 * ones, so the order of statements in a figure is its depth order. Some figures draw another one
 * through a changed copy of their View, as the ant does with its food.
 */
#include "tools/assetbuilder/media/Critters.h"

#include <cmath>
#include <vector>

#include "tools/assetbuilder/media/Palette.h"

using namespace paint;

namespace art {

// Mirrors first, then rotates, scales and moves, so rot turns the same way on the canvas whether
// or not the view is flipped. With rot 0, s 100 and origin (50, 80), the point (0.5, -0.2) lands
// on (100, 60), or on (0, 60) when flipped.
Pt View::P(float x, float y) const {
    if (flip) x = -x;
    float c = std::cos(rot), sn = std::sin(rot);
    return {ox + (x * c - y * sn) * s, oy + (x * sn + y * c) * s};
}

// The rim is a widened copy of the mask painted underneath, so only a band about `line` wide
// outside the shape stays visible. A line of 0 or less paints no rim. To get one outline round
// several pieces, join their masks before calling this.
void Part(Canvas& c, const Mask& m, const Field& body, float line, Col rim) {
    if (line > 0.0f) Fill(c, m.Dilated(line), rim);
    Fill(c, m, body);
}

// Must come before the parts that cast the shadow, or it would darken them. The offset is in
// canvas directions and does not pass through View::P, so the shadow falls to the same side for
// flipped or turned figures.
void SoftShadow(Canvas& c, const Mask& m, float blur, float dx, float dy, float alpha) {
    Fill(c, m.Blurred(blur).Shifted(dx, dy), Hex(0x1E1208, alpha));
}

void GroundShadow(Canvas& c, Pt centre, float rx, float ry, float alpha) {
    Mask m(c.Width(), c.Height());
    m.Ellipse(centre.x, centre.y, rx, ry);
    // The blur follows the height of the ellipse but never drops below 2: ry 10 gives 6, while ry
    // 2 would give 1.2 and is raised to 2.
    Fill(c, m.Blurred(std::max(2.0f, ry * 0.6f)), Hex(0x1E1208, alpha));
}

namespace {

// Masks share the canvas size so that they can be joined, cut and filled without any offset.
Mask Blank(const Canvas& c) { return Mask(c.Width(), c.Height()); }

// Only the centre passes through View::P, so the tilt has to be carried over by hand: mirroring
// reverses the local angle, and the view's rotation is then added. An angle of -0.25 in a flipped
// view becomes 0.25 + rot.
Mask Ellipse(const Canvas& c, const View& v, float x, float y, float rx, float ry, float angle = 0) {
    Mask m = Blank(c);
    Pt p = v.P(x, y);
    m.Ellipse(p.x, p.y, v.L(rx), v.L(ry), (v.flip ? -angle : angle) + v.rot);
    return m;
}

Mask Circle(const Canvas& c, const View& v, float x, float y, float r) { return Ellipse(c, v, x, y, r, r); }

// Converts each corner separately, so strokes and polygons follow flip and rotation without
// further work.
std::vector<Pt> Map(const View& v, const std::vector<Pt>& local) {
    std::vector<Pt> out;
    for (const Pt& p : local) out.push_back(v.P(p.x, p.y));
    return out;
}

Mask Line(const Canvas& c, const View& v, const std::vector<Pt>& local, float r0, float r1) {
    Mask m = Blank(c);
    m.TaperedStroke(Map(v, local), v.L(r0), v.L(r1));
    return m;
}

Mask Poly(const Canvas& c, const View& v, const std::vector<Pt>& local) {
    Mask m = Blank(c);
    m.Polygon(Map(v, local));
    return m;
}

// Vertical gradient over a part from its top (lighter) to its bottom.
Field Shade(const View& v, float yTop, float yBottom, Col top, Col bottom) {
    // Both ends pass through the view, so the gradient tilts with a rotated figure. They lie on x
    // = 0, where flipping changes nothing.
    Pt a = v.P(0, yTop), b = v.P(0, yBottom);
    return Linear(a, b, top, bottom);
}

// A soft highlight, to be painted after the part it lies on. The blur is about a third of the
// smaller radius, with a floor of 1 so that tiny figures still get a soft edge.
void Gloss(Canvas& c, const View& v, float x, float y, float rx, float ry, float alpha, float angle = -0.4f) {
    Mask m = Ellipse(c, v, x, y, rx, ry, angle);
    Fill(c, m.Blurred(std::max(1.0f, v.L(ry) * 0.35f)), Hex(0xFFFBEA, alpha));
}

// look moves the pupil along local x: 1 looks ahead, 0 straight out. With r = 0.12 and look = 1
// the pupil of radius 0.06 sits 0.036 ahead of the centre and 0.012 below it. The white glint is
// placed relative to the pupil, so it moves along with it.
void Eye(Canvas& c, const View& v, float x, float y, float r, float line, float look) {
    Part(c, Ellipse(c, v, x, y, r * 0.85f, r), Solid(Hex(0xFFFDF5)), line * 0.6f, palette::Ink());
    Fill(c, Circle(c, v, x + r * 0.3f * look, y + r * 0.1f, r * 0.5f), Hex(0x24150B));
    Fill(c, Circle(c, v, x + r * 0.3f * look - r * 0.18f, y - r * 0.15f, r * 0.18f), Hex(0xFFFFFF));
}

}  // namespace

// Side view facing local +x. The layers run from the far legs, shadow and far antenna through
// body, head and near antenna to the near legs and the food. walk counts whole strides, so 0 and 1
// give the same pose, and a loop of frames should spread over that range without repeating its
// end.
void DrawAnt(Canvas& c, const View& v, float line, float walk, bool carrying) {
    Col rim = Hex(0x3A160A);
    Col top = Hex(0xD4643A), bottom = Hex(0x8A2E17);
    Col legCol = Hex(0x6A2A14);
    // Hip, knee and foot of the front, middle and back legs (side view).
    const float legs[3][6] = {{0.22f, 0.08f, 0.46f, -0.04f, 0.62f, 0.56f},
                              {0.12f, 0.1f, 0.1f, -0.02f, 0.14f, 0.56f},
                              {0.02f, 0.08f, -0.3f, -0.06f, -0.5f, 0.56f}};
    auto leg = [&](int i, bool near) {
        // The two legs of a pair are half a cycle apart, and neighbouring pairs about a third. At
        // walk 0 the near front leg is lifted by the full 0.06 while its far partner stands on the
        // ground.
        float phase = walk * 6.2831853f + float(i) * 2.1f + (near ? 0.0f : 3.14159f);
        // lift is above zero only while the cosine is positive, which is when the sine rises. The
        // foot is therefore in the air while it swings forwards and on the ground while it moves
        // back.
        float s = std::sin(phase) * 0.12f, lift = std::max(0.0f, std::cos(phase)) * 0.06f;
        float d = near ? 0.0f : -0.05f;
        // The hip stays fixed, the knee takes half of the swing and the foot all of it, so the leg
        // bends instead of sliding along.
        std::vector<Pt> pts = {{legs[i][0] + d, legs[i][1]},
                               {legs[i][2] + d + s * 0.5f, legs[i][3] - lift},
                               {legs[i][4] + d + s, legs[i][5] - lift}};
        Mask m = Line(c, v, pts, 0.038f, 0.026f);
        Part(c, m, Solid(near ? legCol : Scale(legCol, 0.7f)), line * 0.7f, rim);
        Part(c, Circle(c, v, pts[2].x + 0.02f, pts[2].y, 0.035f), Solid(near ? legCol : Scale(legCol, 0.7f)), line * 0.5f, rim);
    };
    for (int i = 0; i < 3; ++i) leg(i, false);
    // The three body ellipses are joined into one mask so that no rim runs between them. The head
    // stays separate because it is painted later with its own rim; `all` serves only the shadow.
    Mask body = Ellipse(c, v, -0.62f, -0.02f, 0.46f, 0.33f, -0.25f);
    body.Add(Ellipse(c, v, -0.14f, 0.03f, 0.11f, 0.08f));
    body.Add(Ellipse(c, v, 0.12f, -0.03f, 0.29f, 0.17f, -0.15f));
    Mask head = Circle(c, v, 0.56f, -0.2f, 0.28f);
    Mask all = body;
    all.Add(head);
    SoftShadow(c, all, v.L(0.08f), v.L(0.04f), v.L(0.06f), 0.35f);
    // The far antenna behind the head.
    auto antenna = [&](float d, Col col) {
        std::vector<Pt> ant = Bezier({0.5f - d, -0.4f}, {0.48f - d, -0.72f}, {0.7f - d, -0.86f}, {0.9f - d, -0.78f}, 12);
        Part(c, Line(c, v, ant, 0.035f, 0.025f), Solid(col), line * 0.6f, rim);
        // The ball sits on the last point of the curve, so it follows the antenna if the curve is
        // changed.
        Pt tip = ant.back();
        Part(c, Circle(c, v, tip.x, tip.y, 0.055f), Solid(top), line * 0.6f, rim);
    };
    antenna(0.1f, Scale(legCol, 0.7f));
    Part(c, body, Shade(v, -0.35f, 0.3f, top, bottom), line, rim);
    // Segment stripes on the gaster.
    for (int i = 0; i < 3; ++i) {
        float x = -0.85f + 0.18f * float(i);
        Mask stripe = Line(c, v, {{x, -0.28f + 0.05f * float(i)}, {x - 0.06f, 0.22f}}, 0.018f, 0.018f);
        // Clips the stripe to the body; its ends would otherwise run over the rim at the narrow
        // end.
        stripe.Intersect(body);
        Fill(c, stripe, WithAlpha(bottom, 0.6f));
    }
    Gloss(c, v, -0.7f, -0.18f, 0.22f, 0.09f, 0.55f);
    Gloss(c, v, 0.08f, -0.12f, 0.12f, 0.05f, 0.5f);
    Part(c, head, Shade(v, -0.48f, 0.08f, Hex(0xDE7446), bottom), line, rim);
    antenna(0.0f, legCol);
    Gloss(c, v, 0.5f, -0.34f, 0.12f, 0.06f, 0.55f);
    Eye(c, v, 0.66f, -0.25f, 0.12f, line, 1.0f);
    // A small smile and a rosy cheek.
    Mask smile = Line(c, v, Bezier({0.6f, -0.06f}, {0.66f, 0.0f}, {0.74f, -0.01f}, {0.79f, -0.08f}, 10), 0.018f, 0.018f);
    Fill(c, smile, rim);
    Fill(c, Circle(c, v, 0.5f, -0.1f, 0.05f), Hex(0xF08A6A, 0.6f));
    // Painted last so that the hips overlap the body, while the far legs from the first loop stay
    // behind it.
    for (int i = 0; i < 3; ++i) leg(i, true);
    if (carrying) {
        // The copy keeps flip and rotation. P returns canvas coordinates, which is what ox and oy
        // hold, so the food stays above the head in a flipped view too; its scale is 30% of the
        // ant's.
        View food = v;
        Pt p = v.P(0.5f, -0.62f);
        food.ox = p.x;
        food.oy = p.y;
        food.s = v.s * 0.3f;
        DrawFood(c, food, line * 0.8f);
    }
}

// Far legs and shadow come first, then belly, horn, head and shell, so that the shell covers the
// joints. The near legs are painted over all of these, and the swirl of a stunned beetle comes
// last.
void DrawBeetle(Canvas& c, const View& v, float line, bool stunned) {
    Col rim = Hex(0x14200F);
    Col legCol = Hex(0x2A2418);
    for (int i = 0; i < 3; ++i) {
        float x = -0.45f + 0.4f * float(i);
        Part(c, Line(c, v, {{x, 0.2f}, {x - 0.12f, 0.35f}, {x - 0.02f, 0.58f}}, 0.06f, 0.04f), Solid(Scale(legCol, 0.7f)),
             line * 0.7f, rim);
    }
    Mask shell = Ellipse(c, v, -0.05f, 0.0f, 0.82f, 0.52f);
    // Cuts off everything below y = 0.28, which turns the ellipse into a dome with a flat base;
    // the belly ellipse then shows beneath it.
    Mask cut = Blank(c);
    Pt a = v.P(-2, 0.28f), b = v.P(2, 2);
    // A flipped view swaps the left and right corners, so they are put back in order before the
    // rectangle is made. The same is done wherever a rectangle is built from two mapped points.
    cut.RoundRect(std::min(a.x, b.x), a.y, std::max(a.x, b.x), b.y, 0);
    shell.Subtract(cut);
    Mask belly = Ellipse(c, v, -0.05f, 0.2f, 0.74f, 0.16f);
    Mask head = Ellipse(c, v, 0.78f, 0.1f, 0.26f, 0.24f);
    Mask horn = Line(c, v, Bezier({0.9f, 0.0f}, {1.1f, -0.05f}, {1.2f, -0.3f}, {1.08f, -0.5f}, 12), 0.09f, 0.025f);
    Mask all = shell;
    all.Add(belly);
    all.Add(head);
    SoftShadow(c, all, v.L(0.08f), v.L(0.04f), v.L(0.06f), 0.35f);
    Part(c, belly, Solid(Hex(0x3A3322)), line, rim);
    Part(c, horn, Shade(v, -0.5f, 0.1f, Hex(0x6C5A3A), Hex(0x2E2616)), line * 0.8f, rim);
    Part(c, head, Shade(v, -0.1f, 0.35f, Hex(0x4A4A36), Hex(0x1E1E14)), line, rim);
    Part(c, shell, Shade(v, -0.52f, 0.28f, Hex(0x6FB04A), Hex(0x1F4D24)), line, rim);
    // Wing seam and spots.
    Fill(c, Line(c, v, {{0.02f, -0.5f}, {-0.02f, 0.27f}}, 0.02f, 0.02f), rim);
    const float spots[4][3] = {{-0.45f, -0.12f, 0.09f}, {-0.25f, 0.1f, 0.07f}, {0.3f, -0.16f, 0.08f}, {0.45f, 0.08f, 0.06f}};
    for (const auto& s : spots) Fill(c, Circle(c, v, s[0], s[1], s[2]), Hex(0xE9C64A, 0.9f));
    Gloss(c, v, -0.3f, -0.32f, 0.35f, 0.1f, 0.55f, -0.25f);
    // A grumpy eye.
    Eye(c, v, 0.86f, 0.04f, 0.1f, line, 1.0f);
    Fill(c, Line(c, v, {{0.74f, -0.1f}, {0.96f, -0.04f}}, 0.03f, 0.03f), rim);
    for (int i = 0; i < 3; ++i) {
        float x = -0.35f + 0.4f * float(i);
        Part(c, Line(c, v, {{x, 0.22f}, {x + 0.12f, 0.38f}, {x + 0.04f, 0.6f}}, 0.06f, 0.04f), Solid(legCol), line * 0.7f, rim);
    }
    if (stunned) {
        Pt p = v.P(0.8f, -0.42f);
        DrawSwirl(c, p, v.L(0.32f), line);
    }
}

// Front view hanging from a thread, with the head below the body. threadTop is the local y of the
// thread's upper end, normally well above the body.
void DrawSpider(Canvas& c, const View& v, float line, float threadTop) {
    Col rim = Hex(0x1A0E12);
    // The thread ends at -0.3, inside the body circle, whose top is at -0.43, so the body painted
    // later hides its end.
    Pt t0 = v.P(0, threadTop), t1 = v.P(0, -0.3f);
    Mask thread = Blank(c);
    thread.Capsule(t0, t1, std::max(0.7f, line * 0.35f));
    // A faint dark band under the pale thread sets it off from light backgrounds. The lower bounds
    // keep both visible at small sizes.
    Fill(c, thread.Dilated(std::max(0.8f, line * 0.3f)), Hex(0x3B2412, 0.45f));
    Fill(c, thread, Hex(0xF4F0E6, 0.9f));
    Col legCol = Hex(0x3A2230);
    // sx mirrors each leg. From top to bottom the knees drop faster than the hips: the first leg
    // has its hip at -0.1 and knee at -0.45, the last its hip at 0.38 and knee at 0.39, so the
    // upper legs arch and the lower ones spread.
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 4; ++i) {
            float y = -0.1f + 0.16f * float(i), sx = float(side);
            float kneeY = y - 0.35f + 0.12f * float(i);
            std::vector<Pt> pts = {{0.2f * sx, y}, {0.75f * sx, kneeY}, {(1.0f + 0.06f * float(i)) * sx, y + 0.45f}};
            Part(c, Line(c, v, pts, 0.06f, 0.035f), Solid(legCol), line * 0.7f, rim);
        }
    Mask body = Circle(c, v, 0, 0.05f, 0.48f);
    Mask head = Circle(c, v, 0, 0.5f, 0.3f);
    Mask all = body;
    all.Add(head);
    SoftShadow(c, all, v.L(0.08f), v.L(0.04f), v.L(0.06f), 0.35f);
    Part(c, body, Shade(v, -0.45f, 0.5f, Hex(0x7A4A66), Hex(0x2E1624)), line, rim);
    Fill(c, Poly(c, v, {{0, -0.2f}, {0.14f, 0.05f}, {0, 0.3f}, {-0.14f, 0.05f}}), Hex(0xF0923A, 0.9f));
    Gloss(c, v, -0.18f, -0.2f, 0.2f, 0.1f, 0.5f);
    Part(c, head, Shade(v, 0.2f, 0.8f, Hex(0x6A3A56), Hex(0x2A1420)), line, rim);
    Eye(c, v, -0.12f, 0.48f, 0.1f, line, 0.0f);
    Eye(c, v, 0.12f, 0.48f, 0.1f, line, 0.0f);
    Fill(c, Line(c, v, Bezier({-0.1f, 0.64f}, {-0.04f, 0.7f}, {0.04f, 0.7f}, {0.1f, 0.64f}, 8), 0.02f, 0.02f), Hex(0xF4E6D0));
}

void DrawButterfly(Canvas& c, const View& v, float line) {
    Col rim = palette::Ink();
    for (int side = -1; side <= 1; side += 2) {
        float sx = float(side);
        // The tilt changes sign together with the position; without that, both wings would lean
        // the same way instead of mirroring each other.
        Mask upper = Ellipse(c, v, 0.5f * sx, -0.3f, 0.5f, 0.38f, 0.5f * sx);
        Mask lower = Ellipse(c, v, 0.38f * sx, 0.3f, 0.32f, 0.26f, -0.4f * sx);
        Part(c, upper, Radial(v.P(0.2f * sx, 0), v.L(1.0f), Hex(0xFFD45A), Hex(0xE8702A)), line, rim);
        Part(c, lower, Radial(v.P(0.2f * sx, 0), v.L(0.8f), Hex(0xFFC24A), Hex(0xD8542A)), line, rim);
        Fill(c, Circle(c, v, 0.6f * sx, -0.35f, 0.12f), Hex(0xFFF4D0, 0.9f));
    }
    // Painted after the wings to cover the place where they meet.
    Part(c, Ellipse(c, v, 0, 0, 0.09f, 0.45f), Solid(Hex(0x4A2E1A)), line, rim);
    for (int side = -1; side <= 1; side += 2)
        Fill(c, Line(c, v, Bezier({0, -0.42f}, {0.05f * side, -0.6f}, {0.15f * side, -0.7f}, {0.25f * side, -0.72f}, 8), 0.02f, 0.02f), rim);
}

void DrawCoin(Canvas& c, const View& v, float line) {
    Col rim = Hex(0x6A4210);
    Mask disc = Circle(c, v, 0, 0, 1.0f);
    SoftShadow(c, disc, v.L(0.12f), v.L(0.05f), v.L(0.08f), 0.35f);
    Part(c, disc, Radial(v.P(-0.35f, -0.4f), v.L(1.6f), Hex(0xFFEC94), Hex(0xC9821C)), line, rim);
    // Subtracting the 0.7 circle from the 0.78 one leaves a band 0.08 wide, the raised edge of the
    // coin.
    Mask ring = Circle(c, v, 0, 0, 0.78f);
    Mask inner = Circle(c, v, 0, 0, 0.7f);
    ring.Subtract(inner);
    Fill(c, ring, Hex(0xB87418, 0.8f));
    // The same origin at half the scale puts the star in the middle, inside the ring.
    View star = v;
    star.s = v.s * 0.5f;
    DrawStar(c, star, line * 0.5f, Hex(0xFFF3B8), Hex(0xE9A92E));
    Gloss(c, v, -0.35f, -0.5f, 0.4f, 0.16f, 0.6f);
}

void DrawChest(Canvas& c, const View& v, float line) {
    Col rim = Hex(0x3A1E0C);
    Mask box = Blank(c);
    // Only two opposite corners are mapped and the rectangle stays parallel to the canvas edges,
    // so the chest is meant for views without rotation.
    Pt a = v.P(-1.0f, -0.2f), b = v.P(1.0f, 0.8f);
    box.RoundRect(std::min(a.x, b.x), a.y, std::max(a.x, b.x), b.y, v.L(0.08f));
    Mask lid = Ellipse(c, v, 0, -0.2f, 1.0f, 0.55f);
    Mask lidCut = Blank(c);
    // The ellipse is centred on y = -0.2, the top of the box. Removing everything below that line
    // leaves its upper half, which sits flush on the box.
    Pt la = v.P(-1.2f, -0.2f), lb = v.P(1.2f, 1.0f);
    lidCut.RoundRect(std::min(la.x, lb.x), la.y, std::max(la.x, lb.x), lb.y, 0);
    lid.Subtract(lidCut);
    Mask all = box;
    all.Add(lid);
    SoftShadow(c, all, v.L(0.1f), v.L(0.06f), v.L(0.08f), 0.4f);
    Part(c, box, Shade(v, -0.2f, 0.8f, Hex(0xB8763A), Hex(0x6E3C18)), line, rim);
    Part(c, lid, Shade(v, -0.75f, -0.2f, Hex(0xC98A48), Hex(0x8A4E22)), line, rim);
    for (int i = 0; i < 3; ++i) {
        float y = 0.1f + 0.25f * float(i);
        Mask plank = Line(c, v, {{-0.95f, y}, {0.95f, y}}, 0.015f, 0.015f);
        plank.Intersect(box);
        Fill(c, plank, Hex(0x5A3014, 0.7f));
    }
    for (int side = -1; side <= 1; side += 2) {
        Mask band = Blank(c);
        Pt p0 = v.P(0.62f * float(side) - 0.1f, -0.8f), p1 = v.P(0.62f * float(side) + 0.1f, 0.8f);
        band.RoundRect(std::min(p0.x, p1.x), p0.y, std::max(p0.x, p1.x), p1.y, 0);
        // Clipping to box and lid together makes the metal bands follow the curve of the lid.
        band.Intersect(all);
        Part(c, band, Shade(v, -0.8f, 0.8f, Hex(0xFFE07A), Hex(0xC28A22)), line * 0.5f, rim);
    }
    Mask lock = Blank(c);
    Pt k0 = v.P(-0.2f, -0.35f), k1 = v.P(0.2f, 0.15f);
    lock.RoundRect(std::min(k0.x, k1.x), k0.y, std::max(k0.x, k1.x), k1.y, v.L(0.06f));
    Part(c, lock, Shade(v, -0.35f, 0.15f, Hex(0xFFE690), Hex(0xD09A2A)), line * 0.7f, rim);
    Fill(c, Circle(c, v, 0, -0.12f, 0.06f), rim);
    Fill(c, Line(c, v, {{0, -0.1f}, {0, 0.04f}}, 0.03f, 0.03f), rim);
    Gloss(c, v, -0.4f, -0.55f, 0.35f, 0.08f, 0.45f, -0.1f);
}

void DrawFood(Canvas& c, const View& v, float line) {
    Col rim = Hex(0x5A3210);
    Mask cookie = Ellipse(c, v, 0, 0, 1.0f, 0.92f);
    Mask bite = Circle(c, v, 0.95f, -0.6f, 0.38f);
    // The bite is taken out before shadow and rim are painted, so both follow the bitten edge.
    cookie.Subtract(bite);
    SoftShadow(c, cookie, v.L(0.12f), v.L(0.05f), v.L(0.09f), 0.35f);
    Part(c, cookie, Radial(v.P(-0.3f, -0.35f), v.L(1.5f), Hex(0xF6CB7E), Hex(0xB8732C)), line, rim);
    // A fixed seed gives the same cookie on each call, which the pack needs for repeatable bytes.
    // The chips stand at fixed places; only size and tilt are drawn, two numbers per chip, so an
    // extra draw would change the chips after it.
    Rng rng(4242);
    const float chips[7][2] = {{-0.45f, -0.35f}, {0.1f, -0.5f}, {0.45f, 0.0f}, {-0.1f, 0.05f},
                               {-0.55f, 0.3f}, {0.15f, 0.5f}, {0.55f, 0.45f}};
    for (const auto& ch : chips) {
        float r = rng.Uniform(0.09f, 0.14f);
        Fill(c, Ellipse(c, v, ch[0], ch[1], r * 1.2f, r, rng.Uniform(-1, 1)), Hex(0x4A2410));
        Fill(c, Circle(c, v, ch[0] - r * 0.3f, ch[1] - r * 0.35f, r * 0.35f), Hex(0x8A5A3A, 0.8f));
    }
    Gloss(c, v, -0.35f, -0.5f, 0.4f, 0.14f, 0.45f);
}

void DrawRock(Canvas& c, const View& v, float line) {
    Col rim = Hex(0x2E2A26);
    Mask rock = Poly(c, v, {{-0.95f, 0.35f}, {-0.8f, -0.3f}, {-0.35f, -0.72f}, {0.25f, -0.78f},
                            {0.8f, -0.4f}, {1.0f, 0.15f}, {0.7f, 0.62f}, {-0.5f, 0.7f}});
    Mask round = rock.Blurred(v.L(0.08f));
    // Blurring rounds the corners and this step makes the edge crisp again. Coverage of 0.5 stays
    // put, 0.6 becomes 0.9, and values from 0.625 up or 0.375 down become 1 or 0, so a narrow soft
    // edge remains.
    for (float& x : round.Values()) x = std::clamp((x - 0.5f) * 4.0f + 0.5f, 0.0f, 1.0f);
    SoftShadow(c, round, v.L(0.12f), v.L(0.05f), v.L(0.08f), 0.4f);
    Part(c, round, Radial(v.P(-0.3f, -0.45f), v.L(1.7f), Hex(0xC9C1B2), Hex(0x625B52)), line, rim);
    Mask facet = Poly(c, v, {{-0.35f, -0.72f}, {0.25f, -0.78f}, {0.2f, -0.2f}, {-0.45f, -0.1f}});
    // The facet uses two corners of the unrounded outline, so it has to be clipped to the rounded
    // rock.
    facet.Intersect(round);
    Fill(c, facet, Hex(0xFFFFFF, 0.18f));
    Mask crack = Line(c, v, {{0.2f, -0.2f}, {0.35f, 0.15f}, {0.3f, 0.45f}}, 0.02f, 0.01f);
    Fill(c, crack, Hex(0x3A3530, 0.6f));
    Gloss(c, v, -0.4f, -0.45f, 0.25f, 0.1f, 0.5f);
}

// kind 1 shows the trail, 2 the hourglass and any other value the heart. The colours above and the
// icon branches below make the same choice separately, so a new kind needs an entry in both.
void DrawPowerUp(Canvas& c, const View& v, float line, int kind) {
    Col rim = palette::Ink();
    Col inner = kind == 1 ? Hex(0xB6EE6A) : kind == 2 ? Hex(0xFFD66A) : Hex(0xFF8A78);
    Col outer = kind == 1 ? Hex(0x3E8A1E) : kind == 2 ? Hex(0xD46E1A) : Hex(0xB02A22);
    Mask orb = Circle(c, v, 0, 0, 1.0f);
    // Widened before blurring, so the glow still reaches past the orb, which covers its middle.
    Mask glow = orb.Dilated(v.L(0.25f)).Blurred(v.L(0.2f));
    Fill(c, glow, WithAlpha(inner, 0.5f));
    SoftShadow(c, orb, v.L(0.1f), v.L(0.05f), v.L(0.08f), 0.35f);
    Part(c, orb, Radial(v.P(-0.3f, -0.35f), v.L(1.5f), inner, outer), line, rim);
    Col icon = Hex(0xFFF8E4);
    if (kind == 1) {
        // A dotted trail with footprints: shows the ants' paths.
        std::vector<Pt> trail = Bezier({-0.6f, 0.5f}, {-0.3f, -0.4f}, {0.3f, 0.5f}, {0.6f, -0.45f}, 30);
        // Taking every fifth point of the curve leaves gaps between the dots.
        for (size_t i = 0; i < trail.size(); i += 5) Fill(c, Circle(c, v, trail[i].x, trail[i].y, 0.09f), icon);
        Part(c, Circle(c, v, 0.6f, -0.45f, 0.16f), Solid(Hex(0xFFE27A)), line * 0.6f, rim);
    } else if (kind == 2) {
        // An hourglass: slows time down.
        Mask glass = Poly(c, v, {{-0.4f, -0.6f}, {0.4f, -0.6f}, {0.08f, 0.0f}, {0.4f, 0.6f}, {-0.4f, 0.6f}, {-0.08f, 0.0f}});
        Part(c, glass, Solid(icon), line * 0.6f, rim);
        Fill(c, Poly(c, v, {{-0.25f, 0.5f}, {0.25f, 0.5f}, {0.0f, 0.18f}}), Hex(0xE8A23A));
        Fill(c, Poly(c, v, {{-0.2f, -0.42f}, {0.2f, -0.42f}, {0.0f, -0.15f}}), Hex(0xE8A23A));
        for (int side = -1; side <= 1; side += 2) {
            Mask cap = Blank(c);
            Pt a = v.P(-0.5f, 0.6f * float(side) - 0.07f), b = v.P(0.5f, 0.6f * float(side) + 0.07f);
            // Here the y values are ordered as well as the x values.
            cap.RoundRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), v.L(0.05f));
            Part(c, cap, Solid(Hex(0x8A5226)), line * 0.6f, rim);
        }
    } else {
        View heart = v;
        heart.s = v.s * 0.55f;
        // The heart is moved down by 0.05 in the orb's units, so the shift is mapped through the
        // orb's own view, not the smaller one.
        Pt p = v.P(0, 0.05f);
        heart.ox = p.x;
        heart.oy = p.y;
        DrawHeart(c, heart, line * 0.6f);
        Mask plus = Blank(c);
        // Only the centre passes through the view. The arms are laid out in canvas directions, so
        // the plus stays upright and even.
        Pt q = v.P(0.55f, -0.55f);
        float r = v.L(0.09f);
        plus.Capsule({q.x - r * 2.2f, q.y}, {q.x + r * 2.2f, q.y}, r);
        plus.Capsule({q.x, q.y - r * 2.2f}, {q.x, q.y + r * 2.2f}, r);
        Part(c, plus, Solid(icon), line * 0.6f, rim);
    }
    Gloss(c, v, -0.35f, -0.55f, 0.42f, 0.18f, 0.6f);
}

void DrawHeart(Canvas& c, const View& v, float line) {
    Mask heart = Circle(c, v, -0.48f, -0.25f, 0.55f);
    // Two circles form the lobes and a four-cornered polygon the point. Joined in one mask, they
    // get a single rim and a single gradient.
    heart.Add(Circle(c, v, 0.48f, -0.25f, 0.55f));
    heart.Add(Poly(c, v, {{-1.0f, -0.1f}, {0.0f, -0.3f}, {1.0f, -0.1f}, {0.0f, 0.95f}}));
    SoftShadow(c, heart, v.L(0.1f), v.L(0.05f), v.L(0.08f), 0.35f);
    Part(c, heart, Radial(v.P(-0.35f, -0.45f), v.L(1.7f), Hex(0xFF8A7A), Hex(0xB8262A)), line, Hex(0x4A0E0E));
    Gloss(c, v, -0.5f, -0.45f, 0.25f, 0.12f, 0.7f, -0.6f);
}

void DrawStar(Canvas& c, const View& v, float line, Col top, Col bottom) {
    std::vector<Pt> pts;
    // Ten corners, 36 degrees apart, alternate between radius 1 and 0.45. The first is at -90
    // degrees, which is straight up because y grows downwards: i = 0 gives (0, -1) and i = 1 about
    // (0.26, -0.36).
    for (int i = 0; i < 10; ++i) {
        float a = -1.5707963f + float(i) * 0.6283185f, r = (i % 2) ? 0.45f : 1.0f;
        pts.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    Mask star = Poly(c, v, pts);
    Mask round = star.Blurred(v.L(0.05f));
    // Rounds the points as in DrawRock, with a gentler slope: coverage below a third becomes 0 and
    // above two thirds becomes 1.
    for (float& x : round.Values()) x = std::clamp((x - 0.5f) * 3.0f + 0.5f, 0.0f, 1.0f);
    Part(c, round, Shade(v, -1.0f, 0.9f, top, bottom), line, Hex(0x6A3A0C));
}

// lit 0 highlights the button on the local left, 1 the one on the right, and any other value
// neither. A flipped view swaps the sides.
void DrawMouse(Canvas& c, const View& v, float line, int lit) {
    Col rim = palette::Ink();
    Mask body = Ellipse(c, v, 0, 0.05f, 0.68f, 1.0f);
    Mask cable = Line(c, v, Bezier({0, -0.95f}, {0.05f, -1.3f}, {0.4f, -1.3f}, {0.45f, -1.6f}, 16), 0.05f, 0.05f);
    Part(c, cable, Solid(Hex(0x8A7A66)), line * 0.7f, rim);
    SoftShadow(c, body, v.L(0.1f), v.L(0.06f), v.L(0.1f), 0.4f);
    Part(c, body, Shade(v, -0.95f, 1.05f, Hex(0xFFFBEE), Hex(0xD9C39A)), line, rim);
    for (int side = 0; side < 2; ++side) {
        Mask button = body;
        Mask keep = Blank(c);
        Pt a = v.P(side == 0 ? -1.0f : 0.0f, -1.2f), b = v.P(side == 0 ? 0.0f : 1.0f, -0.22f);
        keep.RoundRect(std::min(a.x, b.x), a.y, std::max(a.x, b.x), b.y, 0);
        // A button is the part of the body above y = -0.22 on one side of the middle, so its outer
        // edge matches the body exactly.
        button.Intersect(keep);
        if (side == lit) {
            // The glow spreads past the button, so it goes under the bright fill, and the seams
            // are drawn after the loop to stay visible on top.
            Fill(c, button.Dilated(v.L(0.06f)).Blurred(v.L(0.12f)), Hex(0xFFB03A, 0.8f));
            Fill(c, button, Shade(v, -0.95f, -0.2f, Hex(0xFFE27A), Hex(0xF08A2A)));
        }
    }
    Fill(c, Line(c, v, {{-0.66f, -0.22f}, {0.66f, -0.22f}}, 0.025f, 0.025f), rim);
    Fill(c, Line(c, v, {{0, -0.95f}, {0, -0.22f}}, 0.025f, 0.025f), rim);
    Part(c, Ellipse(c, v, 0, -0.6f, 0.07f, 0.14f), Solid(Hex(0x8A7A66)), line * 0.5f, rim);
    Gloss(c, v, -0.3f, -0.45f, 0.18f, 0.3f, 0.35f, 0.3f);
}

void DrawHand(Canvas& c, const View& v, float line) {
    Col rim = palette::Ink();
    Field glove = Shade(v, 0.0f, 1.0f, Hex(0xFFFFFF), Hex(0xE6DCC8));
    // Finger, palm, knuckles and thumb are joined into one mask before painting, so the glove has
    // one outer rim. The creases are added afterwards as thin lines.
    Mask hand = Line(c, v, {{0.2f, 0.1f}, {0.2f, 0.52f}}, 0.095f, 0.1f);
    Mask palm = Blank(c);
    Pt a = v.P(0.1f, 0.52f), b = v.P(0.66f, 0.93f);
    palm.RoundRect(std::min(a.x, b.x), a.y, std::max(a.x, b.x), b.y, v.L(0.14f));
    hand.Add(palm);
    // Folded fingers: three knuckles standing a little above the palm.
    for (int i = 0; i < 3; ++i) {
        float x = 0.355f + 0.13f * float(i);
        hand.Add(Line(c, v, {{x, 0.5f - 0.015f * float(i % 2)}, {x, 0.64f}}, 0.07f, 0.07f));
    }
    hand.Add(Line(c, v, {{0.16f, 0.74f}, {0.05f, 0.56f}}, 0.085f, 0.07f));
    Part(c, hand, glove, line, rim);
    for (int i = 0; i < 2; ++i) {
        // The knuckles stand at 0.355, 0.485 and 0.615, so 0.42 and 0.55 fall halfway between
        // them.
        float x = 0.42f + 0.13f * float(i);
        Fill(c, Line(c, v, {{x, 0.46f}, {x, 0.62f}}, 0.012f, 0.012f), rim);
    }
    Fill(c, Line(c, v, {{0.14f, 0.8f}, {0.24f, 0.7f}}, 0.012f, 0.012f), rim);
    Mask cuff = Blank(c);
    Pt c0 = v.P(0.14f, 0.84f), c1 = v.P(0.68f, 0.98f);
    cuff.RoundRect(std::min(c0.x, c1.x), c0.y, std::max(c0.x, c1.x), c1.y, v.L(0.05f));
    Part(c, cuff, Solid(palette::Orange()), line * 0.7f, rim);
}

// The origin is the middle of the bloom, which reaches out to about 0.8; the stem runs down to y =
// 2, so the drawing needs more room below than above.
void DrawFlower(Canvas& c, const View& v, float line, Col petals) {
    Col rim = palette::Ink();
    Part(c, Line(c, v, Bezier({0, 0.2f}, {0.05f, 0.8f}, {-0.05f, 1.4f}, {0.02f, 2.0f}, 10), 0.06f, 0.07f),
         Solid(palette::GreenDark()), line * 0.6f, rim);
    Mask petal = Blank(c);
    for (int i = 0; i < 6; ++i) {
        float a = float(i) * 1.0471976f;
        // Each petal is tilted by the same angle at which it is placed, so its long side points
        // away from the centre. For i = 1, 60 degrees, the petal's centre is at about (0.225,
        // 0.39).
        petal.Add(Ellipse(c, v, std::cos(a) * 0.45f, std::sin(a) * 0.45f, 0.36f, 0.22f, a));
    }
    Part(c, petal, Radial(v.P(0, 0), v.L(0.9f), Mix(petals, Hex(0xFFFFFF), 0.5f), petals), line * 0.7f, rim);
    Part(c, Circle(c, v, 0, 0, 0.26f), Radial(v.P(-0.08f, -0.08f), v.L(0.3f), Hex(0xFFE27A), Hex(0xD88A1E)), line * 0.6f, rim);
}

void DrawLeaf(Canvas& c, const View& v, float line, float angle) {
    View lv = v;
    // The leaf grows from the origin towards local (1, 0), so the added angle swings it about its
    // stalk. P rotates after mirroring, so the angle turns a flipped leaf the same way on the
    // canvas.
    lv.rot += angle;
    Mask leaf = Blank(c);
    std::vector<Pt> outline = Bezier({0, 0}, {0.3f, -0.35f}, {0.8f, -0.3f}, {1.0f, 0}, 12);
    std::vector<Pt> back = Bezier({1.0f, 0}, {0.8f, 0.3f}, {0.3f, 0.35f}, {0, 0}, 12);
    // The lower edge runs back from the tip to the stalk, so appending it closes the outline in
    // one pass round the leaf.
    outline.insert(outline.end(), back.begin(), back.end());
    leaf.Polygon(Map(lv, outline));
    Part(c, leaf, Linear(lv.P(0, -0.3f), lv.P(0, 0.3f), palette::GreenLight(), palette::GreenDark()), line, palette::Ink());
    Mask vein = Blank(c);
    vein.Stroke(Map(lv, {{0.05f, 0}, {0.9f, 0}}), std::max(0.6f, lv.L(0.025f)));
    Fill(c, vein, Hex(0x2E5418, 0.7f));
}

// Takes canvas coordinates directly, without a View. The single control point serves as both inner
// points of the curve, which pulls the line strongly towards it.
void DrawArrowCurve(Canvas& c, Pt from, Pt control, Pt to, float width, Col colour) {
    std::vector<Pt> line = Bezier(from, control, control, to, 24);
    Mask m(c.Width(), c.Height());
    m.Stroke(line, width);
    // The direction is measured from a point slightly before the end, which follows the curve's
    // final bend better than the line from `from` to `to` would.
    float dx = to.x - line[line.size() - 3].x, dy = to.y - line[line.size() - 3].y;
    // The floor avoids a division by zero when the last points coincide.
    float len = std::max(1e-3f, std::hypot(dx, dy));
    dx /= len, dy /= len;
    float head = width * 3.2f;
    // With width 5, head is 16: the tip lies 9.6 beyond `to`, and the two back corners 9.6 behind
    // it and 11.2 to either side. Shaft and head share a mask, so the dark outline runs round
    // both.
    m.Polygon({{to.x + dx * head * 0.6f, to.y + dy * head * 0.6f},
               {to.x - dx * head * 0.6f - dy * head * 0.7f, to.y - dy * head * 0.6f + dx * head * 0.7f},
               {to.x - dx * head * 0.6f + dy * head * 0.7f, to.y - dy * head * 0.6f - dx * head * 0.7f}});
    Fill(c, m.Dilated(width * 0.6f), palette::Ink());
    Fill(c, m, colour);
}

void DrawSwirl(Canvas& c, Pt centre, float radius, float line) {
    for (int i = 0; i < 3; ++i) {
        // Three stars a third of a turn apart on a circle flattened to 35% of its height, like a
        // ring seen from the side. With radius 20 the first is 20 to the right of the centre, and
        // the second 10 to the left and about 6 below.
        float a = float(i) * 2.094f;
        View star;
        star.ox = centre.x + std::cos(a) * radius;
        star.oy = centre.y + std::sin(a) * radius * 0.35f;
        star.s = radius * 0.45f;
        DrawStar(c, star, line * 0.5f, Hex(0xFFF3A0), Hex(0xF2A12E));
    }
}

}  // namespace art
