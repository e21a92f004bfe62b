#include "scene/MeshObject.h"

#include "scene/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Vertices within this distance of each other share their normal.
constexpr float kNearSquared = 1e-10f;

// Coinciding vertices are found through a grid whose cells are far wider
// than the matching distance, so the matches of a vertex nearly always lie
// in its own cell (and at most in the cells within kReach of it on each
// axis); this keeps the normal computation close to linear on big scenes.
constexpr double kCellSize = 1.0 / 4096.0;
// Above the largest coordinate difference of two matching vertices.
constexpr double kReach = 2e-5;

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey&) const = default;
};

int64_t CellIndex(double value) {
    // Far-out and invalid coordinates share the outermost cells; the exact
    // distance test below still decides every match.
    const double limit = 1e15;
    double cell = std::floor(value / kCellSize);
    if (!(cell > -limit)) return cell != cell ? static_cast<int64_t>(limit) + 2 : -static_cast<int64_t>(limit);
    if (cell > limit) return static_cast<int64_t>(limit);
    return static_cast<int64_t>(cell);
}

CellKey CellOf(const Vector3& v) { return {CellIndex(v.x), CellIndex(v.y), CellIndex(v.z)}; }
CellKey CellOf(const Vector3& v, double shift) {
    return {CellIndex(double(v.x) + shift), CellIndex(double(v.y) + shift), CellIndex(double(v.z) + shift)};
}

bool Near(const Vector3& a, const Vector3& b) {
    Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < kNearSquared;
}

Vector3 Rotated(const Vector3& v, const Vector3& x, const Vector3& y, const Vector3& z) {
    return x * v.x + y * v.y + z * v.z;
}


// Positions compared bit for bit (the grid search decides nearness).
struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};

PositionKey KeyOf(const Vector3& v) {
    PositionKey k;
    std::memcpy(&k.x, &v.x, 4);
    std::memcpy(&k.y, &v.y, 4);
    std::memcpy(&k.z, &v.z, 4);
    return k;
}

// One vertex of the normals' sort: its grid cell, its exact bits, its index.
struct NormalEntry {
    CellKey cell;
    PositionKey bits;
    int vertex;
};

// The working arrays of ComputeNormals, kept from one call to the next (one
// set per thread) so that a mesh rescaled every frame allocates nothing once
// they have grown to its size.
struct NormalScratch {
    std::vector<int> firstFace;
    std::vector<int> facesOfVertex;
    std::vector<int> fill;
    std::vector<NormalEntry> sorted;
    std::vector<int> positionOf;
    std::vector<int> firstVertexAt;
    std::vector<int> firstFaceAt;
    std::vector<int> facesAt;
    std::vector<CellKey> cells;
    std::vector<int> firstPositionIn;
    std::vector<Vector3> normalAt;
    std::vector<int> touching;
};

NormalScratch& Scratch() {
    thread_local NormalScratch scratch;
    return scratch;
}

bool ShallowDot(float d) { return d > 0.8f && d < 0.99f; }

// Whether two of the (distinct) normals meet at a dot strictly between 0.8
// and 0.99, without trying every pair. Unit normals are gathered into caps
// of at most 4 degrees around a first member; each newcomer is tried against
// every cap centre, and the centres stay pairwise outside the range, which
// bounds how many there can be on the sphere. Pairs inside a cap are at most
// 8 degrees apart (dot above 0.990), never in range; pairs across two caps
// are tried one by one only when the caps' spread can reach into the range.
// Anything that is not a unit vector (degenerate, non-finite) is tried
// against everything, as the pairwise rule would.
bool AnyShallowPair(const std::vector<Vector3>& normals) {
    constexpr double kCapRadius = 4.0 * 3.14159265358979323846 / 180.0;
    // Covers the float error of a dot product of two near-unit vectors.
    constexpr double kMargin = 1e-3;
    const double nearEdge = std::acos(0.99) - kMargin;
    const double farEdge = std::acos(0.8) + kMargin;
    auto angle = [](const Vector3& a, const Vector3& b) {
        double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
        double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
        double lb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
        return std::acos(std::clamp(d / (la * lb), -1.0, 1.0));
    };

    std::vector<int> odd;
    std::vector<int> centreOf;          // cap centre per cap (index into normals)
    std::vector<std::vector<int>> caps; // members per cap, centre first
    std::vector<double> spread;         // largest angle of a member from its centre
    for (int i = 0; i < static_cast<int>(normals.size()); ++i) {
        const Vector3& n = normals[i];
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) continue;  // dot 0 with any finite normal
        const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        if (!(std::fabs(length - 1.0) < 1e-5)) {
            odd.push_back(i);
            continue;
        }
        int home = -1;
        double homeAngle = 0.0;
        for (int c = 0; c < static_cast<int>(centreOf.size()); ++c) {
            const Vector3& centre = normals[centreOf[c]];
            if (ShallowDot(Dot(centre, n))) return true;
            if (home < 0) {
                double a = angle(centre, n);
                if (a <= kCapRadius) {
                    home = c;
                    homeAngle = a;
                }
            }
        }
        if (home < 0) {
            centreOf.push_back(i);
            caps.push_back({i});
            spread.push_back(0.0);
        } else {
            caps[home].push_back(i);
            spread[home] = std::max(spread[home], homeAngle);
        }
    }
    for (size_t a = 0; a < caps.size(); ++a)
        for (size_t b = a + 1; b < caps.size(); ++b) {
            const double between = angle(normals[centreOf[a]], normals[centreOf[b]]);
            const double low = between - spread[a] - spread[b];
            const double high = between + spread[a] + spread[b];
            if (high < nearEdge || low > farEdge) continue;
            for (int i : caps[a])
                for (int j : caps[b])
                    if (ShallowDot(Dot(normals[i], normals[j]))) return true;
        }
    for (int i : odd)
        for (int j = 0; j < static_cast<int>(normals.size()); ++j)
            if (j != i && ShallowDot(Dot(normals[i], normals[j]))) return true;
    return false;
}

}  // namespace

MeshObject::MeshObject(int vertices, int faceTotal, const Vector3* vertexArray, const int* faceIndices,
                       bool computeNormals, bool faceNormalsOnly) {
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
    } else if (faceNormalsOnly) {
        ComputeFaceNormals();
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

MeshObject::MeshObject(const MeshObject& other, CopyTag tag)
    : SceneObject(other, tag),
      vertexCount(other.vertexCount),
      faceCount(other.faceCount),
      localVertices(other.localVertices),
      worldVertices(other.worldVertices),
      faces(other.faces),
      localFaceNormals(other.localFaceNormals),
      worldFaceNormals(other.worldFaceNormals),
      localVertexNormals(other.localVertexNormals),
      worldVertexNormals(other.worldVertexNormals),
      vertexNormalsStale(other.vertexNormalsStale),
      faceNormalsStale(other.faceNormalsStale),
      normalAxisX(other.normalAxisX),
      normalAxisY(other.normalAxisY),
      normalAxisZ(other.normalAxisZ),
      centre(other.centre),
      boundsMin(other.boundsMin),
      boundsMax(other.boundsMax),
      localBoundsMin(other.localBoundsMin),
      localBoundsMax(other.localBoundsMax),
      radius(other.radius),
      smooth(other.smooth),
      updatesSuspended(other.updatesSuspended) {
    if (!other.layers) return;
    MakeLayerSlots();
    for (int i = 0; i < LayerCapacity; ++i)
        if (other.layers[i]) layers[i] = std::make_unique<TextureLayer>(*other.layers[i]);
}

MeshObject::~MeshObject() = default;

void MeshObject::ComputeFaceNormals() {
    RefreshNormals();
    for (int f = 0; f < faceCount; ++f) {
        const Face& face = faces[f];
        localFaceNormals[f] =
            TriangleNormal(localVertices[face[0]], localVertices[face[1]], localVertices[face[2]]);
    }
}

void MeshObject::ComputeNormals() {
    ComputeFaceNormals();

    NormalScratch& scratch = Scratch();
    // Faces of each vertex, in face order (compressed rows).
    std::vector<int>& firstFace = scratch.firstFace;
    firstFace.assign(static_cast<size_t>(vertexCount) + 1, 0);
    for (const Face& face : faces)
        for (int k = 0; k < 3; ++k) ++firstFace[face[k] + 1];
    for (int i = 0; i < vertexCount; ++i) firstFace[i + 1] += firstFace[i];
    std::vector<int>& facesOfVertex = scratch.facesOfVertex;
    facesOfVertex.resize(static_cast<size_t>(firstFace[vertexCount]));
    std::vector<int>& fill = scratch.fill;
    fill.assign(firstFace.begin(), firstFace.end() - 1);
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k) facesOfVertex[fill[faces[f][k]]++] = f;

    // The vertices sorted by grid cell, and within a cell by their exact
    // bits: vertices at bit-identical positions have the same neighbours and
    // so the same normal, so each distinct position is worked out once (a
    // mesh whose vertices all sit on one point stays n log n), and the cells
    // around a vertex are found by binary search instead of a hash of lists.
    auto before = [](const NormalEntry& a, const NormalEntry& b) {
        if (a.cell.x != b.cell.x) return a.cell.x < b.cell.x;
        if (a.cell.y != b.cell.y) return a.cell.y < b.cell.y;
        if (a.cell.z != b.cell.z) return a.cell.z < b.cell.z;
        if (a.bits.x != b.bits.x) return a.bits.x < b.bits.x;
        if (a.bits.y != b.bits.y) return a.bits.y < b.bits.y;
        return a.bits.z < b.bits.z;
    };
    std::vector<NormalEntry>& sorted = scratch.sorted;
    sorted.resize(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i) sorted[i] = {CellOf(localVertices[i]), KeyOf(localVertices[i]), i};
    std::sort(sorted.begin(), sorted.end(), before);

    // Distinct positions in sorted order, each with its vertices' faces.
    std::vector<int>& positionOf = scratch.positionOf;
    positionOf.resize(static_cast<size_t>(vertexCount));
    std::vector<int>& firstVertexAt = scratch.firstVertexAt;
    firstVertexAt.clear();
    std::vector<int>& firstFaceAt = scratch.firstFaceAt;
    firstFaceAt.assign(1, 0);
    std::vector<int>& facesAt = scratch.facesAt;
    facesAt.clear();
    facesAt.reserve(facesOfVertex.size());
    // Cells in sorted order with the first of their positions.
    std::vector<CellKey>& cells = scratch.cells;
    cells.clear();
    std::vector<int>& firstPositionIn = scratch.firstPositionIn;
    firstPositionIn.clear();
    for (int k = 0; k < vertexCount; ++k) {
        const NormalEntry& e = sorted[k];
        const bool newCell = k == 0 || !(e.cell == sorted[k - 1].cell);
        const bool newPosition = newCell || !(e.bits == sorted[k - 1].bits);
        if (newPosition) {
            if (k > 0) firstFaceAt.push_back(static_cast<int>(facesAt.size()));
            if (newCell) {
                cells.push_back(e.cell);
                firstPositionIn.push_back(static_cast<int>(firstVertexAt.size()));
            }
            firstVertexAt.push_back(e.vertex);
        }
        positionOf[e.vertex] = static_cast<int>(firstVertexAt.size()) - 1;
        facesAt.insert(facesAt.end(), facesOfVertex.begin() + firstFace[e.vertex],
                       facesOfVertex.begin() + firstFace[e.vertex + 1]);
    }
    const int positionCount = static_cast<int>(firstVertexAt.size());
    firstFaceAt.push_back(static_cast<int>(facesAt.size()));
    firstPositionIn.push_back(positionCount);
    auto cellBefore = [](const CellKey& a, const CellKey& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.z < b.z;
    };

    std::vector<Vector3>& normalAt = scratch.normalAt;
    normalAt.resize(static_cast<size_t>(positionCount));
    std::vector<int>& touching = scratch.touching;
    for (int p = 0; p < positionCount; ++p) {
        const Vector3& v = localVertices[firstVertexAt[p]];
        const CellKey low = CellOf(v, -kReach);
        const CellKey high = CellOf(v, kReach);
        touching.clear();
        for (int64_t x = low.x; x <= high.x; ++x)
            for (int64_t y = low.y; y <= high.y; ++y)
                for (int64_t z = low.z; z <= high.z; ++z) {
                    const CellKey key{x, y, z};
                    auto cell = std::lower_bound(cells.begin(), cells.end(), key, cellBefore);
                    if (cell == cells.end() || !(*cell == key)) continue;
                    const size_t c = static_cast<size_t>(cell - cells.begin());
                    for (int q = firstPositionIn[c]; q < firstPositionIn[c + 1]; ++q) {
                        if (!Near(localVertices[firstVertexAt[q]], v)) continue;
                        touching.insert(touching.end(), facesAt.begin() + firstFaceAt[q],
                                        facesAt.begin() + firstFaceAt[q + 1]);
                    }
                }
        // Each face counts once, summed in face order.
        std::sort(touching.begin(), touching.end());
        touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
        Vector3 sum;
        for (int f : touching) sum += localFaceNormals[f];
        sum.Normalise();
        normalAt[p] = sum;
    }
    for (int i = 0; i < vertexCount; ++i) localVertexNormals[i] = normalAt[positionOf[i]];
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
    return AnyShallowPair(normals);
}

void MeshObject::UpdateWorld() {
    for (int i = 0; i < vertexCount; ++i) worldVertices[i] = position + Rotated(localVertices[i], axisX, axisY, axisZ);
    // A model walking about is moved every frame, but its normals are read
    // only when it is drawn lit, casts a shadow or is hit.
    normalAxisX = axisX;
    normalAxisY = axisY;
    normalAxisZ = axisZ;
    vertexNormalsStale = faceNormalsStale = true;
}

void MeshObject::RefreshNormals() const {
    RefreshVertexNormals();
    RefreshFaceNormals();
}

void MeshObject::RefreshVertexNormals() const {
    if (!vertexNormalsStale) return;
    vertexNormalsStale = false;
    for (int i = 0; i < vertexCount; ++i)
        worldVertexNormals[i] = Rotated(localVertexNormals[i], normalAxisX, normalAxisY, normalAxisZ);
}

void MeshObject::RefreshFaceNormals() const {
    if (!faceNormalsStale) return;
    faceNormalsStale = false;
    for (int f = 0; f < faceCount; ++f)
        worldFaceNormals[f] = Rotated(localFaceNormals[f], normalAxisX, normalAxisY, normalAxisZ);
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
    RefreshNormals();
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
    MakeLayerSlots();
    if (layers[i].get() == layer) return;
    layers[i].reset(layer);
}

void MeshObject::InsertLayer(int i, TextureLayer* layer) {
    if (!layer || i < 0 || i >= LayerCapacity) return;
    MakeLayerSlots();
    layers[LayerCapacity - 1].reset();
    for (int k = LayerCapacity - 1; k > i; --k) layers[k] = std::move(layers[k - 1]);
    layers[i].reset(layer);
}

void MeshObject::MakeLayerSlots() {
    if (!layers) layers = std::make_unique<std::unique_ptr<TextureLayer>[]>(LayerCapacity);
}

void MeshObject::SetSmooth(bool on) {
    smooth = on;
    if (!on) return;
    ComputeNormals();
    // The world normals follow the new local ones (not those they were
    // brought to before).
    vertexNormalsStale = faceNormalsStale = true;
}

void MeshObject::PlaceLike(const MeshObject& other) {
    position = other.position;
    previousPosition = other.previousPosition;
    axisX = other.axisX;
    axisY = other.axisY;
    axisZ = other.axisZ;
    size = other.size;
    centre = other.centre;
    boundsMin = other.boundsMin;
    boundsMax = other.boundsMax;
    radius = other.radius;
    UpdateWorld();
}

bool MeshObject::RestoreLike(const MeshObject& other) {
    if (vertexCount != other.vertexCount || faceCount != other.faceCount) return false;
    std::copy(other.localVertices.begin(), other.localVertices.end(), localVertices.begin());
    std::copy(other.localFaceNormals.begin(), other.localFaceNormals.end(), localFaceNormals.begin());
    std::copy(other.localVertexNormals.begin(), other.localVertexNormals.end(), localVertexNormals.begin());
    localBoundsMin = other.localBoundsMin;
    localBoundsMax = other.localBoundsMax;
    colour = other.colour;
    smooth = other.smooth;
    PlaceLike(other);
    return true;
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
    mesh->RefreshNormals();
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
