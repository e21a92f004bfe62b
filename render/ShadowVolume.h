// ShadowVolume: the closed triangle shell one mesh throws away from one
// light, drawn into the stencil buffer by the scene renderer.
//
// Contract:
// - corners holds at least 3 × triangleCount points (memory is reserved
//   for 36 per face of the mesh it was built for; what lies past those
//   points is left from earlier builds); the triangles are the front cap,
//   the back cap and two per silhouette edge, in that order; the caps are
//   the first capTriangles.
// - The mesh that built the volume owns it (RenderMesh::ShadowVolumes());
//   the scene only lists it.
#pragma once

#include <vector>

#include "scene/Vector3.h"

class ShadowVolume {
public:
    ShadowVolume() = default;
    ShadowVolume(const ShadowVolume&) = delete;
    ShadowVolume& operator=(const ShadowVolume&) = delete;
    virtual ~ShadowVolume() = default;

    int lightIndex = 0;
    int sample = 0;
    int triangleCount = 0;
    int capTriangles = 0;
    std::vector<Vector3> corners;
};
