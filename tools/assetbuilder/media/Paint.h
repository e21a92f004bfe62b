// Paint: the vector drawing kit the pictures are made with.
//
// Contract:
// - Colours are straight (not premultiplied) RGBA floats 0..1.
// - A Mask is a coverage map (0..1) of a canvas' size; shape operations add
//   to it by union (max) with antialiased edges, so a shape built from many
//   parts has no seams. Coordinates are pixels, (0, 0) the top-left corner of
//   the top-left pixel.
// - Fill composites a colour or a colour field through a mask with the
//   "over" operator; it works on opaque and on transparent canvases.
// - Everything is deterministic: noise comes from integer hashes of the
//   lattice point and a seed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/formats/Canvas.h"

namespace paint {

struct Col {
    float r = 0, g = 0, b = 0, a = 1;
};

Col Hex(uint32_t rgb, float alpha = 1.0f);
Col Mix(Col a, Col b, float t);
Col Scale(Col c, float k);  // brightness, alpha kept
Col WithAlpha(Col c, float a);
uint32_t ToArgb(Col c);
Col FromArgb(uint32_t argb);

struct Pt {
    float x = 0, y = 0;
};

using Field = std::function<Col(float x, float y)>;

Field Solid(Col c);
Field Linear(Pt p0, Pt p1, Col c0, Col c1);
Field Linear3(Pt p0, Pt p1, Col c0, Col c1, Col c2);
Field Radial(Pt centre, float radius, Col inner, Col outer);

class Mask {
public:
    Mask(int width, int height);
    int Width() const { return w; }
    int Height() const { return h; }
    float Get(int x, int y) const;
    void Put(int x, int y, float v);  // union with v
    // Callers may rescale values in place but must keep zeros zero: the
    // mask keeps a box around its non-zero cells to skip empty space.
    std::vector<float>& Values() { return v; }
    const std::vector<float>& Values() const { return v; }

    Mask& Circle(float cx, float cy, float r);
    Mask& Ellipse(float cx, float cy, float rx, float ry, float angle = 0.0f);
    Mask& RoundRect(float x0, float y0, float x1, float y1, float radius);
    Mask& Capsule(Pt a, Pt b, float r);
    Mask& TaperedStroke(const std::vector<Pt>& line, float r0, float r1);
    Mask& Stroke(const std::vector<Pt>& line, float r) { return TaperedStroke(line, r, r); }
    Mask& Polygon(const std::vector<Pt>& pts);
    Mask& Add(const Mask& other, float gain = 1.0f);
    Mask& Subtract(const Mask& other);
    Mask& Intersect(const Mask& other);
    Mask& Invert();

    Mask Blurred(float radius) const;
    Mask Dilated(float radius) const;
    Mask Shifted(float dx, float dy) const;

    // The box (x0, y0 inclusive; x1, y1 exclusive) holding every non-zero cell.
    int X0() const { return bx0; }
    int Y0() const { return by0; }
    int X1() const { return bx1; }
    int Y1() const { return by1; }
    bool Empty() const { return bx1 <= bx0 || by1 <= by0; }

private:
    void Grow(int x0, int y0, int x1, int y1);
    int w;
    int h;
    std::vector<float> v;
    int bx0, by0, bx1 = 0, by1 = 0;
};

// Composites `field` through `mask` (times opacity) onto the canvas.
void Fill(Canvas& canvas, const Mask& mask, const Field& field, float opacity = 1.0f);
void Fill(Canvas& canvas, const Mask& mask, Col colour, float opacity = 1.0f);
void FillAll(Canvas& canvas, const Field& field);
// Straight "over" of one colour at one pixel with coverage.
void Over(Canvas& canvas, int x, int y, Col c, float coverage);

// The sticker look shared by every item: soft drop shadow, dark outline,
// the body filled by `body`, a soft highlight across the upper part.
struct Sticker {
    Field body;
    Col outline = Hex(0x3b2412);
    float outlineWidth = 3.0f;
    Col shadow = Hex(0x1e1208, 0.45f);
    float shadowBlur = 4.0f;
    Pt shadowOffset{2.5f, 3.5f};
    float highlight = 0.25f;  // opacity of the top gloss; 0 for none
};
void DrawSticker(Canvas& canvas, const Mask& shape, const Sticker& style);

// Value noise in 0..1 and its fractal sum (octaves halve in size).
float Noise(float x, float y, uint32_t seed);
float Fbm(float x, float y, int octaves, uint32_t seed);
// A deterministic pseudo-random stream for scattering details.
class Rng {
public:
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t Next();
    float Uniform(float lo = 0.0f, float hi = 1.0f);

private:
    uint32_t state;
};

// Flattened cubic Bezier from p0 to p3.
std::vector<Pt> Bezier(Pt p0, Pt p1, Pt p2, Pt p3, int steps = 24);
std::vector<Pt> Arc(Pt centre, float rx, float ry, float a0, float a1, int steps = 32);

// Resamples a canvas to a new size with a box/bilinear filter.
Canvas Resize(const Canvas& source, int width, int height);
// Copies `source` scaled into the rectangle (x, y, w, h) of `target`, over.
void Blit(Canvas& target, const Canvas& source, int x, int y, int w, int h);

// Turns a canvas with alpha into an opaque colour-keyed picture: pixels with
// alpha below `cut` become pure blue 0x0000FF, the rest are composited over
// `matte`; opaque pixels that happen to be pure blue are nudged off it.
void KeyToBlue(Canvas& canvas, Col matte, float cut = 0.5f);
// Nudges every opaque pure-blue pixel to 0x0000FE so that it stays visible.
void AvoidKeyColour(Canvas& canvas);

}  // namespace paint
