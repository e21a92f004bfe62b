#include "scene/MeshObject.h"

#include "scene/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// Vertices within this distance of each other share their normal.
constexpr float NearSquared = 1e-10f;

// Coinciding vertices are found through a grid whose cells are wider than
// the matching distance, so every match lies in one of the 27 cells around
// a vertex; this keeps the normal computation close to linear on big scenes.
constexpr double CellSize = 2e-5;

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    size_t operator()(const CellKey& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

int64_t CellIndex(float value) {
    // Far-out and invalid coordinates share the outermost cells; the exact
    // distance test below still decides every match.
    const double limit = 1e15;
    double cell = std::floor(static_cast<double>(value) / CellSize);
    if (!(cell > -limit)) return cell != cell ? static_cast<int64_t>(limit) + 2 : -static_cast<int64_t>(limit);
    if (cell > limit) return static_cast<int64_t>(limit);
    return static_cast<int64_t>(cell);
}

CellKey CellOf(const Vector3& v) { return {CellIndex(v.x), CellIndex(v.y), CellIndex(v.z)}; }

bool Near(const Vector3& a, const Vector3& b) {
    Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < NearSquared;
}

Vector3 Rotated(const Vector3& v, const Vector3& x, const Vector3& y, const Vector3& z) {
    return x * v.x + y * v.y + z * v.z;
}

}  // namespace

MeshObject::MeshObject(int vertices, int faceTotal, const Vector3* vertexArray, const int* faceIndices,
                       bool computeNormals) {
    vertexCount = vertices > 0 && vertexArray ? vertices : 0;
    faceCount = faceTotal > 0 && faceIndices && vertexCount > 0 ? faceTotal : 0;
    localVertices.assign(vertexArray, vertexArray + vertexCount);
    worldVertices = localVertices;
    faces.resize(faceCount);
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k) {
            int index = faceIndices[f * 3 + k];
            faces[f][k] = index >= 0 && index < vertexCount ? index : 0;
        }
    localFaceNormals.assign(faceCount, Vector3());
    localVertexNormals.assign(vertexCount, Vector3());

    if (computeNormals) {
        ComputeNormals();
        if (HasShallowFaces()) smooth = true;
    }
    UpdateBounds();
    ResetTransform();
    position = centre;
    previousPosition = centre;
    size = boundsMax - boundsMin;
    for (Vector3& v : localVertices) v -= centre;
    worldFaceNormals.assign(faceCount, Vector3());
    worldVertexNormals.assign(vertexCount, Vector3());
    UpdateLocalBounds();
    UpdateWorld();
    SetMass(mass);
}

MeshObject::~MeshObject() = default;

void MeshObject::ComputeNormals() {
    for (int f = 0; f < faceCount; ++f) {
        const Face& face = faces[f];
        localFaceNormals[f] =
            TriangleNormal(localVertices[face[0]], localVertices[face[1]], localVertices[face[2]]);
    }

    // Faces of each vertex, in face order (compressed rows).
    std::vector<int> firstFace(vertexCount + 1, 0);
    for (const Face& face : faces)
        for (int k = 0; k < 3; ++k) ++firstFace[face[k] + 1];
    for (int i = 0; i < vertexCount; ++i) firstFace[i + 1] += firstFace[i];
    std::vector<int> facesOfVertex(firstFace[vertexCount]);
    std::vector<int> fill(firstFace.begin(), firstFace.end() - 1);
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k) facesOfVertex[fill[faces[f][k]]++] = f;

    std::unordered_map<CellKey, std::vector<int>, CellKeyHash> grid;
    grid.reserve(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) grid[CellOf(localVertices[i])].push_back(i);

    std::vector<int> touching;
    for (int i = 0; i < vertexCount; ++i) {
        const Vector3& v = localVertices[i];
        CellKey home = CellOf(v);
        touching.clear();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto cell = grid.find({home.x + dx, home.y + dy, home.z + dz});
                    if (cell == grid.end()) continue;
                    for (int j : cell->second) {
                        if (!Near(localVertices[j], v)) continue;
                        touching.insert(touching.end(), facesOfVertex.begin() + firstFace[j],
                                        facesOfVertex.begin() + firstFace[j + 1]);
                    }
                }
        // Each face counts once, summed in face order.
        std::sort(touching.begin(), touching.end());
        touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
        Vector3 sum;
        for (int f : touching) sum += localFaceNormals[f];
        sum.Normalise();
        localVertexNormals[i] = sum;
    }
}

bool MeshObject::HasShallowFaces() const {
    // Faces with equal normals meet at dot 1 (or 0 for degenerate ones), never
    // inside the range, so only distinct normals need comparing.
    std::vector<Vector3> normals(localFaceNormals);
    auto less = [](const Vector3& a, const Vector3& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.z < b.z;
    };
    std::sort(normals.begin(), normals.end(), less);
    normals.erase(std::unique(normals.begin(), normals.end()), normals.end());
    for (size_t i = 0; i < normals.size(); ++i)
        for (size_t j = i + 1; j < normals.size(); ++j) {
            float d = Dot(normals[i], normals[j]);
            if (d > 0.8f && d < 0.99f) return true;
        }
    return false;
}

void MeshObject::UpdateWorld() {
    for (int i = 0; i < vertexCount; ++i) {
        worldVertices[i] = position + Rotated(localVertices[i], axisX, axisY, axisZ);
        worldVertexNormals[i] = Rotated(localVertexNormals[i], axisX, axisY, axisZ);
    }
    for (int f = 0; f < faceCount; ++f) worldFaceNormals[f] = Rotated(localFaceNormals[f], axisX, axisY, axisZ);
}

void MeshObject::UpdateBounds() {
    if (vertexCount == 0) {
        boundsMin = boundsMax = centre = position;
        radius = 0.0f;
        return;
    }
    boundsMin = boundsMax = worldVertices[0];
    for (const Vector3& v : worldVertices) {
        boundsMin = {std::min(boundsMin.x, v.x), std::min(boundsMin.y, v.y), std::min(boundsMin.z, v.z)};
        boundsMax = {std::max(boundsMax.x, v.x), std::max(boundsMax.y, v.y), std::max(boundsMax.z, v.z)};
    }
    centre = (boundsMin + boundsMax) * 0.5f;
    radius = 0.0f;
    for (const Vector3& v : worldVertices) radius = std::max(radius, (v - centre).Length());
}

void MeshObject::UpdateLocalBounds() {
    localBoundsMin = localBoundsMax = Vector3();
    if (vertexCount == 0) return;
    localBoundsMin = localBoundsMax = localVertices[0];
    for (const Vector3& v : localVertices) {
        localBoundsMin = {std::min(localBoundsMin.x, v.x), std::min(localBoundsMin.y, v.y),
                          std::min(localBoundsMin.z, v.z)};
        localBoundsMax = {std::max(localBoundsMax.x, v.x), std::max(localBoundsMax.y, v.y),
                          std::max(localBoundsMax.z, v.z)};
    }
}

void MeshObject::SetMass(float m) {
    mass = m;
    Vector3 d = localBoundsMax - localBoundsMin;
    SetInertiaDiagonal(m * (d.y * d.y + d.z * d.z) / 12.0f, m * (d.x * d.x + d.z * d.z) / 12.0f,
                       m * (d.x * d.x + d.y * d.y) / 12.0f);
}

void MeshObject::Inflate(float d) {
    for (int i = 0; i < vertexCount; ++i) localVertices[i] += localVertexNormals[i] * d;
    UpdateWorld();
    UpdateBounds();
}

void MeshObject::SetLocalVertices(const Vector3* vertices) {
    if (vertices == nullptr) return;
    std::copy(vertices, vertices + vertexCount, localVertices.begin());
    UpdateWorld();
    UpdateBounds();
}

void MeshObject::BakeTransform() {
    UpdateWorld();
    localVertices = worldVertices;
    localVertexNormals = worldVertexNormals;
    localFaceNormals = worldFaceNormals;
    ResetTransform();
}

void MeshObject::Scale(const Vector3& s) {
    for (Vector3& v : localVertices) v = {v.x * s.x, v.y * s.y, v.z * s.z};
    ComputeNormals();
    UpdateWorld();
    UpdateBounds();
}

void MeshObject::ScaleUniform(float f) {
    for (Vector3& v : localVertices) v = v * f;
    size = size * f;
    UpdateWorld();
    UpdateBounds();
}

void MeshObject::RotateAbout(const Quaternion& q, const Vector3& pivot) {
    SceneObject::RotateAbout(q, pivot);
    if (updatesSuspended) return;
    UpdateWorld();
    UpdateBounds();
}

void MeshObject::Rotate(const Quaternion& q, const Vector3& offset) {
    SceneObject::Rotate(q, offset);
    if (updatesSuspended) return;
    UpdateWorld();
    UpdateBounds();
}

void MeshObject::Translate(const Vector3& d) {
    centre += d;
    boundsMin += d;
    boundsMax += d;
    SceneObject::Translate(d);
    if (!updatesSuspended) UpdateWorld();
}

void MeshObject::MoveLocal(const Vector3& d) {
    Vector3 w = Rotated(d, axisX, axisY, axisZ);
    centre += w;
    boundsMin += w;
    boundsMax += w;
    SceneObject::MoveLocal(d);
    if (!updatesSuspended) UpdateWorld();
}

void MeshObject::BoundingSphere(Vector3& outCentre, float& outRadius) const {
    outCentre = centre;
    outRadius = radius;
}

void MeshObject::BoundingBox(Vector3& outMin, Vector3& outMax) const {
    outMin = boundsMin;
    outMax = boundsMax;
}

void MeshObject::SetLayer(int i, TextureLayer* layer) {
    if (!layer || i < 0 || i >= LayerCapacity) return;
    if (layers[i].get() == layer) return;
    layers[i].reset(layer);
}

void MeshObject::InsertLayer(int i, TextureLayer* layer) {
    if (!layer || i < 0 || i >= LayerCapacity) return;
    layers[LayerCapacity - 1].reset();
    for (int k = LayerCapacity - 1; k > i; --k) layers[k] = std::move(layers[k - 1]);
    layers[i].reset(layer);
}

void MeshObject::SetSmooth(bool on) {
    smooth = on;
    if (on) ComputeNormals();
}

void MeshObject::ResumeUpdates() {
    updatesSuspended = false;
    UpdateWorld();
    UpdateBounds();
}

MeshObject* MakeGridPlane(const Vector3& centre, int nx, int ny, int nz, float size, int cells,
                          const char* textureName, float textureRepeat) {
    if (cells < 1) cells = 1;
    Vector3 u, v;
    bool flipU = false, flipV = false;
    if (nz == 0) {
        u = {1, 0, 0};
        v = {0, 1, 0};
        flipU = flipU || nx < 0;
        flipV = flipV || ny < 0;
    }
    if (ny == 0) {
        u = {1, 0, 0};
        v = {0, 0, 1};
        flipU = flipU || nx < 0;
        flipV = flipV || nz < 0;
    }
    if (nx == 0) {
        u = {0, 0, 1};
        v = {0, 1, 0};
        flipU = flipU || nz < 0;
        flipV = flipV || ny < 0;
    }
    Vector3 normal = Unit(Cross(u, v));

    const int g = cells + 1;
    std::vector<Vector3> vertices(static_cast<size_t>(g) * g);
    Vector3 corner = centre - (u + v) * (size / 2.0f);
    for (int r = 0; r <= cells; ++r)
        for (int c = 0; c <= cells; ++c)
            vertices[r * g + c] = corner + u * (c * size / cells) + v * (r * size / cells);

    std::vector<int> indices;
    indices.reserve(static_cast<size_t>(cells) * cells * 6);
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c) {
            int b = r * g + c, s = b + 1, rr = b + g;
            if (flipU == flipV)
                indices.insert(indices.end(), {b, rr, s, s, rr, rr + 1});
            else
                indices.insert(indices.end(), {b, s, rr, s, rr + 1, rr});
        }

    auto* mesh = new MeshObject(g * g, 2 * cells * cells, vertices.data(), indices.data(), false);
    std::fill(mesh->worldFaceNormals.begin(), mesh->worldFaceNormals.end(), normal);
    std::fill(mesh->worldVertexNormals.begin(), mesh->worldVertexNormals.end(), normal);

    if (textureName) {
        std::vector<float> tu(vertices.size()), tv(vertices.size());
        for (int r = 0; r <= cells; ++r)
            for (int c = 0; c <= cells; ++c) {
                float fu = textureRepeat * c / cells;
                float fv = textureRepeat * r / cells;
                tu[r * g + c] = flipU ? textureRepeat - fu : fu;
                tv[r * g + c] = flipV ? textureRepeat - fv : fv;
            }
        mesh->SetLayer(0, new TextureLayer(textureName, tu.data(), tv.data(), g * g));
    }
    return mesh;
}
