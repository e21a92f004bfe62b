// FacingSquare: a square that faces the camera, as two triangles, the way
// the particles and the level's path display draw it.
//
// Contract:
// - Corners(centre, right, up, out) writes the six corners of the triangles
//   (C+R−U, C−R−U, C+R+U) and (C+R+U, C−R−U, C−R+U), each summed left to
//   right; right and up are the half-width axes.
// - kU and kV are the texture coordinates of those corners: from 0.01 to
//   0.99, so that filtering does not pick up the opposite edge, with v 0.99
//   at the top corners.
#pragma once

#include "scene/Vector3.h"

struct FacingSquare {
    static constexpr float kU[6] = {0.99f, 0.01f, 0.99f, 0.99f, 0.01f, 0.01f};
    static constexpr float kV[6] = {0.01f, 0.01f, 0.99f, 0.99f, 0.01f, 0.99f};

    static void Corners(const Vector3& centre, const Vector3& right, const Vector3& up, Vector3 out[6]) {
        out[0] = centre + right - up;
        out[1] = centre - right - up;
        out[2] = centre + right + up;
        out[3] = centre + right + up;
        out[4] = centre - right - up;
        out[5] = centre - right + up;
    }
};
