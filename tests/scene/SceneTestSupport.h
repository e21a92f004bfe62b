// Small doubles and builders shared by the scene tests.
#pragma once

#include "render/RenderView.h"
#include "scene/MeshObject.h"

#include <vector>

// A view that counts its draws and reports its destruction.
class RecordingView : public RenderView {
public:
    explicit RecordingView(bool* destroyedFlag = nullptr, bool isOwned = true) : destroyed(destroyedFlag) {
        SetOwned(isOwned);
    }
    ~RecordingView() override {
        if (destroyed) *destroyed = true;
    }
    void Attach(SceneObject* newOwner) override {
        RenderView::Attach(newOwner);
        attachedTo = newOwner;
        ++attaches;
    }
    void Draw() override { ++draws; }

    bool* destroyed;
    SceneObject* attachedTo = nullptr;
    int attaches = 0;
    int draws = 0;
};

// An axis-aligned box mesh (12 faces, 8 vertices) from lo to hi.
inline MeshObject* MakeBoxMesh(const Vector3& lo, const Vector3& hi, bool computeNormals = true) {
    std::vector<Vector3> v;
    for (int i = 0; i < 8; ++i) v.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    // Outward-facing with TriangleNormal = (b − a) × (c − a).
    const int faces[] = {0, 2, 1, 1, 2, 3,  4, 5, 6, 5, 7, 6,  0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7,  0, 4, 2, 2, 4, 6,  1, 3, 5, 3, 7, 5};
    return new MeshObject(8, 12, v.data(), faces, computeNormals);
}
