/*
 * Draws antialiased vector shapes into coverage masks and paints them onto 32-bit ARGB canvases. A
 * shape method turns geometry into coverage from 0 to 1 and merges it with Mask::Put, which also
 * grows the mask's box. Fill then walks that box, asks a Field for a colour at the pixel centre
 * and hands it to Over, which blends it into the canvas. The box is state the Mask methods share:
 * a non-zero cell outside it would be skipped by Fill, Add, Blurred and the rest. Later paint
 * covers earlier paint, so the order of Fill calls matters.
 */
#include "tools/assetbuilder/media/Paint.h"

#include <algorithm>
#include <cmath>

namespace paint {

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// `sdf` is a signed distance in pixels, negative inside the shape. The edge becomes a ramp one
// pixel wide: -0.5 or less is full, 0 gives 0.5, and 0.5 or more is empty.
float Cover(float sdf) { return Clamp01(0.5f - sdf); }
// Rounds to nearest, so a byte turned into a float by FromArgb comes back unchanged.
uint32_t Byte(float v) { return uint32_t(std::lround(Clamp01(v) * 255.0f)); }

}  // namespace

Col Hex(uint32_t rgb, float alpha) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, alpha};
}

Col Mix(Col a, Col b, float t) {
    // Clamping here is what makes the gradients hold their end colours beyond their end points.
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Channels saturate separately, so k above 1 can shift the hue: (0.8, 0.4, 0) scaled by 2 becomes
// (1, 0.8, 0).
Col Scale(Col c, float k) { return {Clamp01(c.r * k), Clamp01(c.g * k), Clamp01(c.b * k), c.a}; }
Col WithAlpha(Col c, float a) { return {c.r, c.g, c.b, a}; }

uint32_t ToArgb(Col c) { return (Byte(c.a) << 24) | (Byte(c.r) << 16) | (Byte(c.g) << 8) | Byte(c.b); }

Col FromArgb(uint32_t argb) {
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
            float(argb >> 24) / 255.0f};
}

Field Solid(Col c) {
    return [c](float, float) { return c; };
}

Field Linear(Pt p0, Pt p1, Col c0, Col c1) {
    float dx = p1.x - p0.x, dy = p1.y - p0.y;
    // The floor avoids dividing by zero when p0 and p1 coincide; dx and dy are then 0, so c0 fills
    // the whole plane.
    float len2 = std::max(1e-6f, dx * dx + dy * dy);
    // Projects the point onto the line p0-p1. From (0, 0) to (0, 10), y = 5 gives 50 / 100 = 0.5,
    // whatever x is.
    return [=](float x, float y) { return Mix(c0, c1, ((x - p0.x) * dx + (y - p0.y) * dy) / len2); };
}

Field Linear3(Pt p0, Pt p1, Col c0, Col c1, Col c2) {
    float dx = p1.x - p0.x, dy = p1.y - p0.y;
    float len2 = std::max(1e-6f, dx * dx + dy * dy);
    return [=](float x, float y) {
        float t = Clamp01(((x - p0.x) * dx + (y - p0.y) * dy) / len2);
        // c1 sits exactly halfway and each half is stretched back to 0..1: t = 0.75 mixes c1 and
        // c2 at 0.5.
        return t < 0.5f ? Mix(c0, c1, t * 2.0f) : Mix(c1, c2, t * 2.0f - 1.0f);
    };
}

Field Radial(Pt centre, float radius, Col inner, Col outer) {
    return [=](float x, float y) {
        float d = std::hypot(x - centre.x, y - centre.y) / std::max(1e-6f, radius);
        return Mix(inner, outer, d);
    };
}

// The box starts inverted, with its low corner at (width, height) and its high corner at (0, 0).
// That reads as Empty, and the first Put's comparisons shrink it onto the cell written.
Mask::Mask(int width, int height)
    : w(width), h(height), v(size_t(width) * size_t(height), 0.0f), bx0(width), by0(height) {}

// For code that writes cells without Put. It widens the box to include the given range, clipped to
// the mask so that loops over the box can index `v` without checks.
void Mask::Grow(int x0, int y0, int x1, int y1) {
    bx0 = std::max(0, std::min(bx0, x0));
    by0 = std::max(0, std::min(by0, y0));
    bx1 = std::min(w, std::max(bx1, x1));
    by1 = std::min(h, std::max(by1, y1));
}

float Mask::Get(int x, int y) const {
    // Reading outside the mask yields 0, which lets Dilated and Shifted look at neighbours past
    // the border.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
    return v[size_t(y) * w + x];
}

void Mask::Put(int x, int y, float value) {
    // Zero and negative coverage returns before the box is touched, so the empty pixels tested
    // around a shape don't enlarge it.
    if (x < 0 || y < 0 || x >= w || y >= h || value <= 0.0f) return;
    float& cell = v[size_t(y) * w + x];
    // Taking the maximum instead of the sum keeps overlapping parts from getting denser: 0.5 over
    // 0.5 stays 0.5.
    cell = std::max(cell, std::min(value, 1.0f));
    if (x < bx0) bx0 = x;
    if (y < by0) by0 = y;
    if (x >= bx1) bx1 = x + 1;
    if (y >= by1) by1 = y + 1;
}

namespace {

// Runs `sdf` over the pixels of a bounding box and unions its coverage.
template <typename F>
void Rasterise(Mask& m, float x0, float y0, float x1, float y1, F sdf) {
    // The extra pixel on each side leaves room for the antialiased ramp, which reaches half a
    // pixel beyond the shape. The ranges are inclusive and clipped, so a shape wholly off the mask
    // runs no iterations.
    int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    int ix1 = std::min(m.Width() - 1, int(std::ceil(x1)) + 1), iy1 = std::min(m.Height() - 1, int(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) m.Put(x, y, Cover(sdf(float(x) + 0.5f, float(y) + 0.5f)));
}

}  // namespace

Mask& Mask::Circle(float cx, float cy, float r) {
    Rasterise(*this, cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; });
    return *this;
}

Mask& Mask::Ellipse(float cx, float cy, float rx, float ry, float angle) {
    // `angle` is in radians and, with y pointing down, turns the ellipse clockwise on screen. The
    // larger radius bounds the shape at any rotation.
    float c = std::cos(angle), s = std::sin(angle), e = std::max(rx, ry);
    Rasterise(*this, cx - e, cy - e, cx + e, cy + e, [=](float x, float y) {
        float u = (x - cx) * c + (y - cy) * s, w2 = -(x - cx) * s + (y - cy) * c;
        // k is 1 on the outline, below 1 inside and above 1 outside.
        float k = std::sqrt((u / rx) * (u / rx) + (w2 / ry) * (w2 / ry));
        // The gradient vanishes at the centre, so the depth there is given directly as the smaller
        // radius.
        if (k < 1e-5f) return -std::min(rx, ry);
        float gx = u / (rx * rx), gy = w2 / (ry * ry);
        // Dividing by the gradient turns k into an approximate pixel distance. For a circle it is
        // exact: with radius 10 and a point 12 from the centre, k is 1.2, the gradient 0.12, and
        // the result 1.2 * 0.2 / 0.12 = 2.
        return k * (k - 1.0f) / std::max(1e-6f, std::hypot(gx, gy));
    });
    return *this;
}

Mask& Mask::RoundRect(float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    // A radius above half the shorter side would make the inner rectangle negative; at the limit
    // the ends become semicircles.
    radius = std::min({radius, hx, hy});
    Rasterise(*this, x0, y0, x1, y1, [=](float x, float y) {
        // Distances past an inner rectangle shrunk by `radius`. Outside it the hypot rounds the
        // corners; inside, the nearer side decides. For a 20 by 10 box with radius 2, the centre
        // gives q = (-8, -3) and a distance of -3 - 2 = -5.
        float qx = std::fabs(x - cx) - (hx - radius), qy = std::fabs(y - cy) - (hy - radius);
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    });
    return *this;
}

Mask& Mask::Capsule(Pt a, Pt b, float r) { return TaperedStroke({a, b}, r, r); }

Mask& Mask::TaperedStroke(const std::vector<Pt>& line, float r0, float r1) {
    if (line.empty()) return *this;
    if (line.size() == 1) return Circle(line[0].x, line[0].y, r0);
    // Running length up to each point. The radius follows distance travelled, not point index: for
    // points at x = 0, 10 and 40 with radii 4 to 2, the middle one gets 4 - 2 * 10 / 40 = 3.5.
    std::vector<float> along(line.size(), 0.0f);
    for (size_t i = 1; i < line.size(); ++i)
        along[i] = along[i - 1] + std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    float total = std::max(1e-6f, along.back());
    for (size_t i = 1; i < line.size(); ++i) {
        Pt a = line[i - 1], b = line[i];
        float ra = r0 + (r1 - r0) * along[i - 1] / total, rb = r0 + (r1 - r0) * along[i] / total;
        float rmax = std::max(ra, rb);
        // Repeated points give a zero-length segment; the floor keeps t at 0, which draws a plain
        // disc.
        float dx = b.x - a.x, dy = b.y - a.y, len2 = std::max(1e-9f, dx * dx + dy * dy);
        Rasterise(*this, std::min(a.x, b.x) - rmax, std::min(a.y, b.y) - rmax, std::max(a.x, b.x) + rmax,
                  std::max(a.y, b.y) + rmax, [=](float x, float y) {
                      float t = Clamp01(((x - a.x) * dx + (y - a.y) * dy) / len2);
                      // Distance to the nearest point of the segment, less the radius interpolated
                      // there. Neighbouring segments share the radius at their joint, so the width
                      // doesn't jump.
                      return std::hypot(x - (a.x + dx * t), y - (a.y + dy * t)) - (ra + (rb - ra) * t);
                  });
    }
    return *this;
}

// Scanline fill with the non-zero winding rule; the last point joins back to the first. Each pixel
// row is sampled on five sub-rows, while horizontal coverage is computed exactly. Fewer than three
// points draw nothing.
Mask& Mask::Polygon(const std::vector<Pt>& pts) {
    if (pts.size() < 3) return *this;
    float minY = pts[0].y, maxY = pts[0].y;
    for (const Pt& p : pts) minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(h - 1, int(std::ceil(maxY)));
    constexpr int kRows = 5;
    // Coverage is summed here and merged by a single Put per pixel, because Put takes the maximum
    // and would lose the contributions of separate sub-rows.
    std::vector<float> acc(size_t(w), 0.0f);
    std::vector<std::pair<float, int>> hits;
    for (int y = y0; y <= y1; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int sub = 0; sub < kRows; ++sub) {
            float sy = float(y) + (float(sub) + 0.5f) / float(kRows);
            hits.clear();
            for (size_t i = 0; i < pts.size(); ++i) {
                Pt a = pts[i], b = pts[(i + 1) % pts.size()];
                // The half-open test counts a vertex lying exactly on the sub-row once for a
                // contour passing through it. It also skips horizontal edges, so the division
                // below can't be by zero.
                if ((a.y <= sy) == (b.y <= sy)) continue;
                float t = (sy - a.y) / (b.y - a.y);
                hits.push_back({a.x + (b.x - a.x) * t, b.y > a.y ? 1 : -1});
            }
            std::sort(hits.begin(), hits.end());
            int winding = 0;
            for (size_t i = 0; i + 1 < hits.size(); ++i) {
                winding += hits[i].second;
                // Zero winding means the gap lies outside the outline. A loop running against the
                // one around it cancels to zero and leaves a hole; one running the same way stays
                // filled.
                if (winding == 0) continue;
                float xa = std::max(0.0f, hits[i].first), xb = std::min(float(w), hits[i + 1].first);
                for (int x = int(std::floor(xa)); x < w && float(x) < xb; ++x) {
                    // A span from 2.25 to 4.5 gives pixels 2, 3 and 4 overlaps of 0.75, 1 and 0.5,
                    // each then weighted by a fifth.
                    float overlap = std::min(xb, float(x + 1)) - std::max(xa, float(x));
                    if (overlap > 0.0f) acc[size_t(x)] += overlap / float(kRows);
                }
            }
        }
        for (int x = 0; x < w; ++x) Put(x, y, acc[size_t(x)]);
    }
    return *this;
}

Mask& Mask::Add(const Mask& other, float gain) {
    // A mask of another size is ignored without any report, as in Subtract and Intersect.
    if (other.Empty() || other.w != w || other.h != h) return *this;
    for (int y = other.by0; y < other.by1; ++y)
        for (int x = other.bx0; x < other.bx1; ++x) {
            size_t i = size_t(y) * w + x;
            v[i] = std::max(v[i], std::min(1.0f, other.v[i] * gain));
        }
    // The loop writes `v` directly, so the box has to be extended by hand.
    Grow(other.bx0, other.by0, other.bx1, other.by1);
    return *this;
}

Mask& Mask::Subtract(const Mask& other) {
    if (other.Empty() || other.w != w || other.h != h) return *this;
    for (int y = std::max(by0, other.by0); y < std::min(by1, other.by1); ++y)
        for (int x = std::max(bx0, other.bx0); x < std::min(bx1, other.bx1); ++x) {
            size_t i = size_t(y) * w + x;
            // Multiplying by the complement keeps soft edges soft: 0.8 less a coverage of 0.5
            // leaves 0.4. The box isn't shrunk, so it may hold cells that are now zero.
            v[i] = v[i] * (1.0f - other.v[i]);
        }
    return *this;
}

Mask& Mask::Intersect(const Mask& other) {
    if (other.w != w || other.h != h) return *this;
    // Runs over the whole old box before it is narrowed, so that cells about to fall outside are
    // already zero. Narrowing first would leave stale coverage beyond the box.
    for (int y = by0; y < by1; ++y)
        for (int x = bx0; x < bx1; ++x) {
            size_t i = size_t(y) * w + x;
            v[i] = v[i] * other.v[i];
        }
    if (other.Empty()) {
        bx1 = by1 = 0;
        return *this;
    }
    bx0 = std::max(bx0, other.bx0);
    by0 = std::max(by0, other.by0);
    bx1 = std::min(bx1, other.bx1);
    by1 = std::min(by1, other.by1);
    return *this;
}

Mask& Mask::Invert() {
    for (float& x : v) x = 1.0f - x;
    // Former zeros are now ones, so the box must span the whole mask.
    bx0 = by0 = 0;
    bx1 = w;
    by1 = h;
    return *this;
}

// Approximates a smooth blur with three box blurs along both axes. Samples beyond the working box
// count as zero, so coverage also fades at the canvas border.
Mask Mask::Blurred(float radius) const {
    Mask out = *this;
    if (Empty()) return out;
    int r = std::max(1, int(std::lround(radius / 1.7f)));
    // Three passes spread coverage by 3 * r cells, and the box must have that room beforehand
    // because the passes work only inside it. A radius of 4 gives r = 2 and a margin of 7.
    out.Grow(bx0 - 3 * r - 1, by0 - 3 * r - 1, bx1 + 3 * r + 1, by1 + 3 * r + 1);
    std::vector<float> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int axis = 0; axis < 2; ++axis) {
            int lo = axis == 0 ? out.bx0 : out.by0, hi = axis == 0 ? out.bx1 : out.by1;
            int lineLo = axis == 0 ? out.by0 : out.bx0, lineHi = axis == 0 ? out.by1 : out.bx1;
            int n = hi - lo;
            line.assign(size_t(n), 0.0f);
            for (int l = lineLo; l < lineHi; ++l) {
                auto at = [&](int i) -> float& {
                    return axis == 0 ? out.v[size_t(l) * w + (lo + i)] : out.v[size_t(lo + i) * w + l];
                };
                // The line is copied first because the sliding sum still needs original values
                // that at(i) has overwritten.
                for (int i = 0; i < n; ++i) line[size_t(i)] = at(i);
                float sum = 0.0f;
                for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[size_t(i)] : 0.0f;
                for (int i = 0; i < n; ++i) {
                    at(i) = sum / float(2 * r + 1);
                    // Moves the window one cell on, so the cost per cell doesn't depend on the
                    // radius.
                    int add = i + r + 1, drop = i - r;
                    if (add < n) sum += line[size_t(add)];
                    if (drop >= 0) sum -= line[size_t(drop)];
                }
            }
        }
    }
    return out;
}

Mask Mask::Dilated(float radius) const {
    Mask out = *this;
    int r = int(std::ceil(radius)) + 2;
    std::vector<float> dist;
    // Distances are tabulated in the same dy, dx order in which `k` walks them below; the two
    // loops must stay in step.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) dist.push_back(std::hypot(float(dx), float(dy)));
    for (int y = by0; y < by1; ++y) {
        for (int x = bx0; x < bx1; ++x) {
            float c = v[size_t(y) * w + x];
            if (c <= 0.0f) continue;
            // Full pixels with four full neighbours are skipped, since stamping discs from the
            // edge pixels is enough to grow the outline. Get returns 0 off the mask, so pixels on
            // its border count as edge.
            bool edge = c < 1.0f || Get(x - 1, y) < 1.0f || Get(x + 1, y) < 1.0f || Get(x, y - 1) < 1.0f ||
                        Get(x, y + 1) < 1.0f;
            if (!edge) continue;
            // The shape's edge lies about c - 0.5 beyond this pixel's centre.
            size_t k = 0;
            // Reads come from this mask and writes go to `out`, so new coverage isn't dilated
            // again. With radius 3, a full pixel gives 1 at distance 3 and 0 at distance 4.
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx, ++k) out.Put(x + dx, y + dy, Clamp01(radius + c - dist[k]));
        }
    }
    return out;
}

Mask Mask::Shifted(float dx, float dy) const {
    Mask out(w, h);
    if (Empty()) return out;
    // Floor keeps the fraction in 0..1 for negative shifts too: -0.25 becomes -1 plus 0.75.
    int ix = int(std::floor(dx)), iy = int(std::floor(dy));
    float fx = dx - float(ix), fy = dy - float(iy);
    int x0 = std::max(0, bx0 + ix), y0 = std::max(0, by0 + iy);
    // The extra column and row take the part spilled over by the fractional shift.
    int x1 = std::min(w, bx1 + ix + 1), y1 = std::min(h, by1 + iy + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int sx = x - ix, sy = y - iy;
            // A shift of 2.5 makes pixel x the average of source pixels x - 2 and x - 3.
            float a = Get(sx, sy), b = Get(sx - 1, sy), c = Get(sx, sy - 1), d = Get(sx - 1, sy - 1);
            out.Put(x, y, (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy);
        }
    return out;
}

void Over(Canvas& canvas, int x, int y, Col c, float coverage) {
    if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height()) return;
    float sa = Clamp01(c.a * coverage);
    if (sa <= 0.0f) return;
    uint32_t& px = canvas.Pixels()[size_t(y) * canvas.Width() + x];
    Col d = FromArgb(px);
    float oa = sa + d.a * (1.0f - sa);
    if (oa <= 1e-6f) return;
    float kd = d.a * (1.0f - sa);
    // Colours are weighted by alpha and divided by the resulting alpha, as the canvas stores them
    // straight. Over a fully transparent pixel this gives `c` itself, whatever colour was hidden
    // there.
    Col o{(c.r * sa + d.r * kd) / oa, (c.g * sa + d.g * kd) / oa, (c.b * sa + d.b * kd) / oa, oa};
    px = ToArgb(o);
}

void Fill(Canvas& canvas, const Mask& mask, const Field& field, float opacity) {
    // Canvas and mask may differ in size; they are aligned at the top-left corner and the common
    // part is painted.
    int w = std::min(canvas.Width(), mask.X1()), h = std::min(canvas.Height(), mask.Y1());
    for (int y = mask.Y0(); y < h; ++y)
        for (int x = mask.X0(); x < w; ++x) {
            float m = mask.Values()[size_t(y) * mask.Width() + x];
            if (m <= 0.0f) continue;
            Over(canvas, x, y, field(float(x) + 0.5f, float(y) + 0.5f), m * opacity);
        }
}

void Fill(Canvas& canvas, const Mask& mask, Col colour, float opacity) { Fill(canvas, mask, Solid(colour), opacity); }

void FillAll(Canvas& canvas, const Field& field) {
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) canvas.Set(x, y, ToArgb(field(float(x) + 0.5f, float(y) + 0.5f)));
}

// Paints back to front: shadow, outline, body, gloss. `style.body` must hold a callable field,
// since calling an empty std::function throws.
void DrawSticker(Canvas& canvas, const Mask& shape, const Sticker& style) {
    Mask outer = style.outlineWidth > 0.0f ? shape.Dilated(style.outlineWidth) : shape;
    if (style.shadow.a > 0.0f)
        Fill(canvas, outer.Blurred(style.shadowBlur).Shifted(style.shadowOffset.x, style.shadowOffset.y), style.shadow);
    // The outline is a full silhouette beneath the body, not a ring, so the body's soft edge
    // blends into the outline colour and no background shows between them.
    if (style.outlineWidth > 0.0f) Fill(canvas, outer, style.outline);
    Fill(canvas, shape, style.body);
    if (style.highlight > 0.0f) {
        int top = shape.Height(), bottom = -1;
        for (int y = 0; y < shape.Height(); ++y)
            for (int x = 0; x < shape.Width(); ++x)
                if (shape.Get(x, y) > 0.5f) top = std::min(top, y), bottom = std::max(bottom, y);
        if (bottom > top) {
            float t0 = float(top), t1 = float(top) + float(bottom - top) * 0.5f;
            Col hi = style.highlight > 0 ? Hex(0xFFFBE8, style.highlight) : Hex(0xFFFFFF, 0);
            Mask gloss = shape;
            // The blurred, slightly lowered copy weakens the gloss towards the shape's border. For
            // rows 10 to 50 the shift is 1.6 pixels and the gradient fades out at row 30.
            Mask inner = shape.Blurred(std::max(1.0f, style.outlineWidth)).Shifted(0, float(bottom - top) * 0.04f);
            gloss.Intersect(inner);
            Fill(canvas, gloss, Linear({0, t0}, {0, t1}, hi, WithAlpha(hi, 0.0f)));
        }
    }
}

namespace {

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so negative lattice coordinates hash consistently
    // as well.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(int32_t x, int32_t y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF); }

}  // namespace

float Noise(float x, float y, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int32_t ix = int32_t(fx), iy = int32_t(fy);
    float tx = x - fx, ty = y - fy;
    // Smoothstep has zero slope at both ends, which hides creases at the lattice lines; 0.25
    // becomes 0.15625.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// `octaves` must be at least 1, because the sum is divided by the total weight. That division
// keeps the result in 0..1: two octaves weigh 0.5 and 0.25, so `norm` is 0.75.
float Fbm(float x, float y, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += Noise(x, y, seed + uint32_t(i) * 101u) * amp;
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Each call advances the state, so adding or reordering draws changes the values that later
// callers receive.
uint32_t Rng::Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Dividing 24 random bits by 2^24 keeps the fraction below 1.
float Rng::Uniform(float lo, float hi) { return lo + (hi - lo) * float(Next() & 0xFFFFFF) / float(0x1000000); }

// Returns steps + 1 points, both ends included; `steps` must be at least 1. Points are even in t,
// not in distance.
std::vector<Pt> Bezier(Pt p0, Pt p1, Pt p2, Pt p3, int steps) {
    std::vector<Pt> out;
    for (int i = 0; i <= steps; ++i) {
        float t = float(i) / float(steps), u = 1 - t;
        float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    return out;
}

std::vector<Pt> Arc(Pt centre, float rx, float ry, float a0, float a1, int steps) {
    std::vector<Pt> out;
    for (int i = 0; i <= steps; ++i) {
        // Angles are in radians and increase clockwise on screen. A full turn repeats the starting
        // point at the end.
        float a = a0 + (a1 - a0) * float(i) / float(steps);
        out.push_back({centre.x + std::cos(a) * rx, centre.y + std::sin(a) * ry});
    }
    return out;
}

Canvas Resize(const Canvas& source, int width, int height) {
    Canvas out(width, height, 0);
    float sx = float(source.Width()) / float(width), sy = float(source.Height()) / float(height);
    // Takes more samples than source pixels spanned, so shrinking skips none: 100 to 25 pixels
    // gives a ratio of 4 and 5 samples per axis.
    int nx = std::max(1, int(std::ceil(sx))) + 1, ny = std::max(1, int(std::ceil(sy))) + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    // The half-pixel offset converts from edge-based positions to pixel centres.
                    // It can fall below 0 at the border, where the clamp below repeats the
                    // outermost pixel.
                    float fx = (float(x) + (float(i) + 0.5f) / float(nx)) * sx - 0.5f;
                    float fy = (float(y) + (float(j) + 0.5f) / float(ny)) * sy - 0.5f;
                    int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
                    float tx = fx - float(x0), ty = fy - float(y0);
                    for (int k = 0; k < 4; ++k) {
                        int px = std::clamp(x0 + (k & 1), 0, source.Width() - 1);
                        int py = std::clamp(y0 + (k >> 1), 0, source.Height() - 1);
                        float wgt = ((k & 1) ? tx : 1 - tx) * ((k >> 1) ? ty : 1 - ty);
                        Col c = FromArgb(source.Get(px, py));
                        // Colour is accumulated multiplied by alpha, so the hidden colour of
                        // transparent pixels doesn't bleed into edges.
                        r += c.r * c.a * wgt, g += c.g * c.a * wgt, b += c.b * c.a * wgt, a += c.a * wgt;
                    }
                }
            float n = float(nx * ny);
            // Colour is divided by the summed alpha to make it straight again, while alpha itself
            // is averaged over the samples.
            Col o = a > 1e-6f ? Col{r / a, g / a, b / a, a / n} : Col{0, 0, 0, 0};
            out.Set(x, y, ToArgb(o));
        }
    return out;
}

void Blit(Canvas& target, const Canvas& source, int x, int y, int w, int h) {
    Canvas scaled = (w == source.Width() && h == source.Height()) ? source : Resize(source, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) Over(target, x + i, y + j, FromArgb(scaled.Get(i, j)), 1.0f);
}

void KeyToBlue(Canvas& canvas, Col matte, float cut) {
    for (uint32_t& px : canvas.Pixels()) {
        Col c = FromArgb(px);
        if (c.a < cut) {
            px = 0xFF0000FFu;
            continue;
        }
        Col o = Mix(matte, Col{c.r, c.g, c.b, 1.0f}, c.a);
        o.a = 1.0f;
        px = ToArgb(o);
        // Tested after conversion, since compositing and rounding can themselves produce the key
        // colour.
        if (px == 0xFF0000FFu) px = 0xFF0000FEu;
    }
}

// Run this only on pictures without keyed areas: after KeyToBlue it would also nudge the key
// pixels and make the background visible.
void AvoidKeyColour(Canvas& canvas) {
    for (uint32_t& px : canvas.Pixels())
        if ((px & 0x00FFFFFFu) == 0x0000FFu && (px >> 24) == 0xFF) px = 0xFF0000FEu;
}

}  // namespace paint
