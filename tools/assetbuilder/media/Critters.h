// Critters: the game's characters and objects drawn as flat cartoon art,
// shared by the title, loading, help and in-game pictures.
//
// Contract: every Draw function paints onto the canvas in place through a
// View that maps the drawing's own units (about -1..1) to pixels; nothing
// else on the canvas is touched. `line` is the outline width in pixels.
#pragma once

#include "tools/assetbuilder/media/Paint.h"

namespace art {

struct View {
    float ox = 0, oy = 0, s = 1;  // pixel position of the origin, pixels per unit
    bool flip = false;            // mirror left-right
    float rot = 0;                // turn (radians) about the origin
    paint::Pt P(float x, float y) const;
    float L(float v) const { return v * s; }
};

// Fills one part: a dark rim of `line` pixels, then the body field.
void Part(Canvas& c, const paint::Mask& m, const paint::Field& body, float line, paint::Col rim);
// A soft drop shadow of a mask.
void SoftShadow(Canvas& c, const paint::Mask& m, float blur, float dx, float dy, float alpha);
// A flat ellipse of shadow on the ground.
void GroundShadow(Canvas& c, paint::Pt centre, float rx, float ry, float alpha);

void DrawAnt(Canvas& c, const View& v, float line, float walkPhase = 0.0f, bool carrying = false);
void DrawBeetle(Canvas& c, const View& v, float line, bool stunned = false);
void DrawSpider(Canvas& c, const View& v, float line, float threadTop);
void DrawButterfly(Canvas& c, const View& v, float line);
void DrawCoin(Canvas& c, const View& v, float line);
void DrawChest(Canvas& c, const View& v, float line);
void DrawFood(Canvas& c, const View& v, float line);
void DrawRock(Canvas& c, const View& v, float line);
void DrawPowerUp(Canvas& c, const View& v, float line, int kind);
void DrawHeart(Canvas& c, const View& v, float line);
void DrawStar(Canvas& c, const View& v, float line, paint::Col top, paint::Col bottom);
void DrawMouse(Canvas& c, const View& v, float line, int litButton);  // 0 left, 1 right
void DrawHand(Canvas& c, const View& v, float line);
void DrawFlower(Canvas& c, const View& v, float line, paint::Col petals);
void DrawLeaf(Canvas& c, const View& v, float line, float angle);
void DrawArrowCurve(Canvas& c, paint::Pt from, paint::Pt control, paint::Pt to, float width, paint::Col colour);
void DrawSwirl(Canvas& c, paint::Pt centre, float radius, float line);  // dizzy stars

}  // namespace art
