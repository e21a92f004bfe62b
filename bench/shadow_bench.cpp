// Shadow benchmark: building the edge table of a closed mesh and its shadow
// volume from one light, for meshes of growing size. Needs no display.
// Prints milliseconds per build; it asserts nothing.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "render/RenderMesh.h"

namespace {

// A closed tube of `rings` × `segments` quads with split seams (every quad
// has its own corners, as meshes with hard edges do), capped at both ends.
std::unique_ptr<RenderMesh> Tube(int rings, int segments) {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    auto point = [&](int r, int s) {
        float a = 6.2831853f * static_cast<float>(s % segments) / static_cast<float>(segments);
        return Vector3(std::cos(a), static_cast<float>(r) * 0.1f, std::sin(a));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            int base = static_cast<int>(vertices.size());
            vertices.push_back(point(r, s));
            vertices.push_back(point(r + 1, s));
            vertices.push_back(point(r + 1, s + 1));
            vertices.push_back(point(r, s + 1));
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    for (int end = 0; end < 2; ++end) {
        int centre = static_cast<int>(vertices.size());
        vertices.push_back(Vector3(0, end ? rings * 0.1f : 0.0f, 0));
        for (int s = 0; s < segments; ++s) {
            int base = static_cast<int>(vertices.size());
            vertices.push_back(point(end ? rings : 0, s));
            vertices.push_back(point(end ? rings : 0, s + 1));
            if (end)
                indices.insert(indices.end(), {centre, base, base + 1});
            else
                indices.insert(indices.end(), {centre, base + 1, base});
        }
    }
    return std::make_unique<RenderMesh>(static_cast<int>(vertices.size()), static_cast<int>(indices.size() / 3),
                                        vertices.data(), indices.data(), true);
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
    for (int rings : {10, 50, 200}) {
        auto mesh = Tube(rings, 64);
        auto t0 = std::chrono::steady_clock::now();
        mesh->SetCastsShadow(true);
        auto t1 = std::chrono::steady_clock::now();
        ShadowVolume* volume = mesh->BuildShadowVolume(0, Vector3(5, 3, 2), 100.0f, 0);
        auto t2 = std::chrono::steady_clock::now();
        std::printf("%6d faces: edge table %8.2f ms, volume %6.2f ms, %d volume triangles\n", mesh->FaceCount(),
                    Milliseconds(t1 - t0), Milliseconds(t2 - t1), volume ? volume->triangleCount : 0);
    }
    return 0;
}
