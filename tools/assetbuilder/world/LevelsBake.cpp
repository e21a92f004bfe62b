// The bake runs inside every test build too; keep it quick without optimised builds.
#pragma GCC optimize("O2")
#include "tools/assetbuilder/world/LevelsBake.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

LevelsPoint Sub(LevelsPoint a, LevelsPoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
LevelsPoint Add(LevelsPoint a, LevelsPoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
LevelsPoint Mul(LevelsPoint a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(LevelsPoint a, LevelsPoint b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
LevelsPoint Cross(LevelsPoint a, LevelsPoint b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(LevelsPoint a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back unchanged instead of dividing by zero, so a face without area has a
// zero normal.
LevelsPoint Unit(LevelsPoint a) {
    float l = Length(a);
    return l > 0 ? Mul(a, 1.0f / l) : a;
}

// The engine's face normal: (b - a) x (c - a), normalised.
LevelsPoint FaceNormal(const LevelsMesh& m, size_t f) {
    const LevelsPoint& a = m.vertices[m.faces[3 * f]];
    const LevelsPoint& b = m.vertices[m.faces[3 * f + 1]];
    const LevelsPoint& c = m.vertices[m.faces[3 * f + 2]];
    return Unit(Cross(Sub(b, a), Sub(c, a)));
}

// Directions 0 to 5 are +x, -x, +y, -y, +z, -z. Because ties pass, a normal of (0.707, 0.707, 0)
// fits both 0 and 2; BakeLevelScene refuses such faces beforehand, so each remaining face lands in
// exactly one group.
bool FacesDirection(LevelsPoint n, int d) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    switch (d) {
        case 0: return ax >= ay && ax >= az && n.x > 0;
        case 1: return ax >= ay && ax >= az && n.x < 0;
        case 2: return ay >= ax && ay >= az && n.y > 0;
        case 3: return ay >= ax && ay >= az && n.y < 0;
        case 4: return az >= ax && az >= ay && n.z > 0;
        case 5: return az >= ax && az >= ay && n.z < 0;
        default: return false;
    }
}

// Compares the two largest components: (0.6, 0.8, 0) differs by 0.2 and passes, while a 45 degree
// slope differs by about 0 and is a tie. The zero normal of a face without area counts as a tie
// too.
bool NearTie(LevelsPoint n) {
    float c[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    std::sort(c, c + 3);
    return c[2] - c[1] < 2e-3f;
}

// Occluders in a grid over the ground plane, for the shadow rays.
class ShadowGrid {
public:
    explicit ShadowGrid(const LevelsScene& scene) {
        minX = minZ = 1e9f;
        float maxX = -1e9f, maxZ = -1e9f;
        for (const LevelsMesh& m : scene.meshes) {
            if (!m.occluder) continue;
            for (size_t f = 0; f * 3 < m.faces.size(); ++f) {
                Tri t{m.vertices[m.faces[3 * f]], m.vertices[m.faces[3 * f + 1]], m.vertices[m.faces[3 * f + 2]]};
                tris.push_back(t);
                for (const LevelsPoint& p : {t.a, t.b, t.c}) {
                    minX = std::min(minX, p.x);
                    maxX = std::max(maxX, p.x);
                    minZ = std::min(minZ, p.z);
                    maxZ = std::max(maxZ, p.z);
                    topY = std::max(topY, p.y);
                }
            }
        }
        // The added one makes room for the partial last cell: a width of 10 gives int(2.5) + 1 = 3
        // cells.
        nx = int((maxX - minX) / kCell) + 1;
        nz = int((maxZ - minZ) / kCell) + 1;
        cells.resize(size_t(nx) * size_t(nz));
        cellTop.assign(cells.size(), -1e9f);
        for (size_t i = 0; i < tris.size(); ++i) {
            const Tri& t = tris[i];
            // A triangle is listed in every cell its ground bounding box touches, including some
            // it does not really cross. That costs a few extra tests but misses no cell.
            int x0 = CellX(std::min({t.a.x, t.b.x, t.c.x})), x1 = CellX(std::max({t.a.x, t.b.x, t.c.x}));
            int z0 = CellZ(std::min({t.a.z, t.b.z, t.c.z})), z1 = CellZ(std::max({t.a.z, t.b.z, t.c.z}));
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    size_t id = size_t(z) * size_t(nx) + size_t(x);
                    cells[id].push_back(int(i));
                    // Uses the highest corner of the whole triangle, even if that corner lies in
                    // another cell, so skipping by height can't lose a hit.
                    cellTop[id] = std::max({cellTop[id], t.a.y, t.b.y, t.c.y});
                }
        }
        stamp.assign(tris.size(), 0);
    }

    // Whether anything lies between p and q (both excluded by a small margin).
    // The segment's ground track is walked cell by cell; a cell whose highest
    // occluder lies below the segment there is skipped.
    bool Blocked(LevelsPoint p, LevelsPoint q) {
        // Each call gets its own number, and a triangle stamped with it was already tested for
        // this segment in an earlier cell. Numbers start at 1, as stamps start at 0. Since ray and
        // stamp are written here, calls on one grid must not run at the same time.
        ++ray;
        LevelsPoint d = Sub(q, p);
        float tEnd = 1.0f;
        // A rising segment can hit nothing once above the highest occluder: from y 0 to y 20 with
        // topY 5, the walk ends at t = 0.25.
        if (d.y > 0 && q.y > topY) tEnd = std::clamp((topY - p.y) / d.y, 0.0f, 1.0f);
        if (d.y < 0 && p.y > topY) tEnd = 0;
        int cx = CellX(p.x), cz = CellZ(p.z);
        int stepX = d.x > 0 ? 1 : -1, stepZ = d.z > 0 ? 1 : -1;
        // Gives the t at which the segment leaves the cell along one axis. With cellMin 0, cell 2,
        // origin 9 and dir 10 the edge is at 12, so t is 0.3; each further cell then adds 4 / 10 =
        // 0.4. An axis with no movement gets a huge t and is never chosen.
        auto boundary = [](float origin, float dir, float cellMin, int cell, int step) {
            if (std::fabs(dir) < 1e-12f) return 1e30f;
            float edge = cellMin + kCell * float(cell + (step > 0 ? 1 : 0));
            return (edge - origin) / dir;
        };
        float tx = boundary(p.x, d.x, minX, cx, stepX), tz = boundary(p.z, d.z, minZ, cz, stepZ);
        float dtx = std::fabs(d.x) > 1e-12f ? kCell / std::fabs(d.x) : 1e30f;
        float dtz = std::fabs(d.z) > 1e-12f ? kCell / std::fabs(d.z) : 1e30f;
        float tIn = 0;
        // Every step moves one cell in a fixed direction, so leaving the grid or reaching tEnd
        // ends the walk well before this cap.
        for (int guard = 0; guard < 4 * (nx + nz); ++guard) {
            float tOut = std::min({tx, tz, tEnd});
            // Height changes linearly along the segment, so its lowest point within the cell is at
            // one of the two ends.
            float lowest = std::min(p.y + d.y * tIn, p.y + d.y * tOut);
            size_t id = size_t(cz) * size_t(nx) + size_t(cx);
            if (lowest <= cellTop[id] + 0.01f) {
                for (int ti : cells[id]) {
                    if (stamp[size_t(ti)] == ray) continue;
                    stamp[size_t(ti)] = ray;
                    if (Hits(tris[size_t(ti)], p, d)) return true;
                }
            }
            if (tOut >= tEnd) break;
            tIn = tOut;
            if (tx < tz) {
                cx += stepX;
                tx += dtx;
            } else {
                cz += stepZ;
                tz += dtz;
            }
            if (cx < 0 || cz < 0 || cx >= nx || cz >= nz) break;
        }
        return false;
    }

private:
    struct Tri {
        LevelsPoint a, b, c;
    };
    static constexpr float kCell = 4.0f;
    // The clamp puts the far edge of the bounds, and anything beyond the bounds, into a border
    // cell, so an index stays in range.
    int CellX(float x) const { return std::clamp(int((x - minX) / kCell), 0, nx - 1); }
    int CellZ(float z) const { return std::clamp(int((z - minZ) / kCell), 0, nz - 1); }

    // Möller-Trumbore intersection: u and v are the hit's barycentric coordinates and tt its
    // fraction of the segment. The sign of det is not tested, so triangles block from both sides;
    // a segment parallel to the plane counts as a miss.
    static bool Hits(const Tri& t, LevelsPoint o, LevelsPoint d) {
        LevelsPoint e1 = Sub(t.b, t.a), e2 = Sub(t.c, t.a);
        LevelsPoint h = Cross(d, e2);
        float det = Dot(e1, h);
        if (std::fabs(det) < 1e-9f) return false;
        float inv = 1.0f / det;
        LevelsPoint s = Sub(o, t.a);
        float u = Dot(s, h) * inv;
        if (u < 0 || u > 1) return false;
        LevelsPoint qv = Cross(s, e1);
        float v = Dot(d, qv) * inv;
        if (v < 0 || u + v > 1) return false;
        float tt = Dot(e2, qv) * inv;
        // Leaves out hits at either end, such as the surface the segment starts on. For a segment
        // 30 long, that is about 0.003 at the start and 0.03 at the end.
        return tt > 1e-4f && tt < 0.999f;
    }

    std::vector<Tri> tris;
    std::vector<std::vector<int>> cells;
    std::vector<float> cellTop;
    std::vector<uint32_t> stamp;
    uint32_t ray = 0;
    float minX, minZ, topY = -1e9f;
    int nx = 1, nz = 1;
};

// Smoothed vertex normals: every face touching a vertex's position counts,
// as the game does for coincident vertices.
std::vector<LevelsPoint> VertexNormals(const LevelsMesh& m) {
    // Positions must match exactly to share a sum; vertices a tiny distance apart keep separate
    // normals. Face normals have unit length, so a small face counts as much as a large one.
    std::map<std::tuple<float, float, float>, LevelsPoint> sums;
    for (size_t f = 0; f * 3 < m.faces.size(); ++f) {
        LevelsPoint n = FaceNormal(m, f);
        for (int k = 0; k < 3; ++k) {
            const LevelsPoint& p = m.vertices[m.faces[3 * f + size_t(k)]];
            LevelsPoint& s = sums[{p.x, p.y, p.z}];
            s = Add(s, n);
        }
    }
    std::vector<LevelsPoint> out;
    for (const LevelsPoint& p : m.vertices) out.push_back(Unit(sums[{p.x, p.y, p.z}]));
    return out;
}

// Channels are truncated and capped at 255, and the top byte is dropped, so callers writing texels
// put 0xFF back. 0x804020 times 1.5 gives 0xC06030. f must not be negative, as converting a
// negative float to unsigned is undefined.
uint32_t ScaleColour(uint32_t colour, float f) {
    uint32_t r = uint32_t(float((colour >> 16) & 255) * f), g = uint32_t(float((colour >> 8) & 255) * f);
    uint32_t b = uint32_t(float(colour & 255) * f);
    return (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
}

// Slow variation of the ground's tone, baked into its light so that the
// tiled ground texture shows no repeat.
float GroundTone(LevelsPoint p) {
    // Hashes a lattice point to a fixed value in 0..1. Unsigned arithmetic wraps, so negative
    // coordinates work, and equal points give equal values on every run.
    auto lattice = [](int x, int z) {
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(z) * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    // Three layers of value noise, with patches of about 22, 9.6 and 4.2 units and weights 1, 0.5
    // and 0.25.
    float sum = 0, weight = 0, scale = 1.0f / 22.0f, amp = 1;
    for (int octave = 0; octave < 3; ++octave) {
        float x = p.x * scale + 100, z = p.z * scale + 100;
        int x0 = int(std::floor(x)), z0 = int(std::floor(z));
        float fx = x - float(x0), fz = z - float(z0);
        // Smoothstep easing flattens the slope at lattice points, so no creases show along the
        // lattice lines; 0.25 becomes about 0.16.
        fx = fx * fx * (3 - 2 * fx);
        fz = fz * fz * (3 - 2 * fz);
        float a = lattice(x0, z0), b = lattice(x0 + 1, z0), c = lattice(x0, z0 + 1), d = lattice(x0 + 1, z0 + 1);
        sum += amp * ((a + (b - a) * fx) * (1 - fz) + (c + (d - c) * fx) * fz);
        weight += amp;
        amp *= 0.5f;
        scale *= 2.3f;
    }
    // Maps the 0..1 average to 0.86..1.14, so a middle value of 0.5 leaves the light unchanged.
    return 0.86f + 0.28f * sum / weight;
}

}  // namespace

// Applies the same test that makes BakeLevelScene fail, so a mesh can be checked before baking.
bool LevelsHasNearTie(const LevelsMesh& mesh) {
    for (size_t f = 0; f * 3 < mesh.faces.size(); ++f)
        if (NearTie(FaceNormal(mesh, f))) return true;
    return false;
}

// Light falls off linearly with distance and with the cosine to the normal. For range 20, distance
// 5 and a surface facing the light, f is 0.75, and a 255 channel becomes 191. Beyond the range f
// is held at 0, as ScaleColour can't take a negative factor.
uint32_t LevelsColourAt(const LevelsLight& light, LevelsPoint p, LevelsPoint n) {
    LevelsPoint d = Sub(light.position, p);
    float distance = Length(d);
    if (distance <= 0) return 0;
    float c = Dot(d, n) / distance;
    if (c < 0 || c > 1) return 0;
    float range = float(light.range);
    float f = std::max(0.0f, c * (range - distance) / range);
    return ScaleColour(light.colour, f);
}

// Scales all lights by one factor so that their summed average brightness on the ground plane, on
// a 0..255 scale, comes near target. Shadows are not considered. Channels cap at 255, so strong
// scaling can fall short of target and shift a hue. The bake reads these colours, so balancing has
// to come first.
void BalanceLights(LevelsScene& scene, float target) {
    float total = 0;
    for (const LevelsLight& light : scene.lights) {
        // A white copy measures reach and falloff alone. Its channels are equal, so reading the
        // lowest byte is enough, and the real colour enters afterwards through lum.
        LevelsLight white = light;
        white.colour = 0xFFFFFF;
        float sum = 0;
        int count = 0;
        for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 8; ++j) {
                LevelsPoint p{-47.0f + 94.0f * float(i) / 8.0f, 0, -40.0f + 80.0f * float(j) / 8.0f};
                uint32_t c = LevelsColourAt(white, p, {0, 1, 0});
                sum += float(c & 255);
                ++count;
            }
        float lum = (0.3f * float((light.colour >> 16) & 255) + 0.59f * float((light.colour >> 8) & 255) +
                     0.11f * float(light.colour & 255)) / 255.0f;
        total += sum / float(count) / 255.0f * lum;
    }
    // With no light reaching the sampled plane there is nothing to scale, and the division below
    // would be by zero.
    if (total <= 0) return;
    // total is a fraction of full brightness: at total 0.25 and target 102, k is 102 / 63.75 =
    // 1.6.
    float k = target / (total * 255.0f);
    for (LevelsLight& light : scene.lights) light.colour = ScaleColour(light.colour, k);
}

// Splits each lightmapped mesh into up to six blocks by face direction. A block first gets a
// surface point and normal per texel, then a sky layer and one layer per light, all from those
// same points. On failure error names the mesh; entries and stats added for earlier meshes remain.
bool BakeLevelScene(const LevelsScene& scene, LightmapWriter& out, LevelsBakeStats& stats, std::string& error) {
    // Built from the occluders of the whole scene, so a mesh without a lightmap of its own can
    // still cast shadows.
    ShadowGrid grid(scene);
    const size_t lightCount = scene.lights.size();
    for (const LevelsMesh& mesh : scene.meshes) {
        if (!mesh.lightmap) continue;
        std::vector<LevelsPoint> faceNormals;
        for (size_t f = 0; f * 3 < mesh.faces.size(); ++f) {
            faceNormals.push_back(FaceNormal(mesh, f));
            if (NearTie(faceNormals.back())) {
                error = mesh.name + ": a face lies between two axis directions";
                return false;
            }
        }
        std::vector<LevelsPoint> vertexNormals = VertexNormals(mesh);
        const bool ground = mesh.name.compare(0, 4, "grnd") == 0;
        LightmapEntry entry;
        for (int d = 0; d < 6; ++d) {
            std::vector<size_t> kept;
            for (size_t f = 0; f < faceNormals.size(); ++f)
                if (FacesDirection(faceNormals[f], d)) kept.push_back(f);
            if (kept.empty()) continue;

            // The projection plane follows the first face, as the game's does.
            LevelsPoint n0 = faceNormals[kept[0]];
            float ax = std::fabs(n0.x), ay = std::fabs(n0.y), az = std::fabs(n0.z);
            // Drops the axis the first normal points along most: a floor keeps x and z. All faces
            // in the group share that axis, so none is seen edge-on.
            auto coords = [&](LevelsPoint p) -> std::pair<float, float> {
                if (az >= ay && az >= ax) return {p.x, p.y};
                if (ay >= az && ay >= ax) return {p.x, p.z};
                return {p.z, p.y};
            };
            float aMin = 1e9f, aMax = -1e9f, bMin = 1e9f, bMax = -1e9f;
            for (size_t f : kept)
                for (int k = 0; k < 3; ++k) {
                    auto [a, b] = coords(mesh.vertices[mesh.faces[3 * f + size_t(k)]]);
                    aMin = std::min(aMin, a);
                    aMax = std::max(aMax, a);
                    bMin = std::min(bMin, b);
                    bMax = std::max(bMax, b);
                }
            // toTexel divides by both extents, so neither may be close to zero.
            if (aMax - aMin < 1e-4f || bMax - bMin < 1e-4f) {
                error = mesh.name + ": a flat lightmap projection";
                return false;
            }
            // Two texels are added for the border: 10 units at 0.5 per texel give 20 + 2 = 22.
            // Above 128 the size is capped, so very large surfaces get coarser texels.
            int w = std::clamp(int(std::ceil((aMax - aMin) / mesh.texel)) + 2, 4, 128);
            int h = std::clamp(int(std::ceil((bMax - bMin) / mesh.texel)) + 2, 4, 128);

            // Texel space: u = 0..1 spans texels 1 .. w - 1 (their edges), so
            // texel k's centre sits at u = (k - 0.5) / (w - 2).
            auto toTexel = [&](LevelsPoint p) -> std::pair<float, float> {
                auto [a, b] = coords(p);
                return {1.0f + (a - aMin) / (aMax - aMin) * float(w - 2), 1.0f + (b - bMin) / (bMax - bMin) * float(h - 2)};
            };
            const size_t count = size_t(w) * size_t(h);
            // Holds the score of the face that owns each texel; the starting value marks a texel
            // no face has claimed.
            std::vector<float> best(count, -1e9f);
            std::vector<LevelsPoint> point(count), normal(count);
            for (size_t f : kept) {
                const uint16_t* idx = &mesh.faces[3 * f];
                auto [x0, y0] = toTexel(mesh.vertices[idx[0]]);
                auto [x1, y1] = toTexel(mesh.vertices[idx[1]]);
                auto [x2, y2] = toTexel(mesh.vertices[idx[2]]);
                // Twice the signed area. The weights below carry the same sign, so it cancels and
                // either winding works.
                float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
                if (std::fabs(area) < 1e-8f) continue;
                // The box is widened by a texel so that centres just outside the face are
                // considered, then cut to the block.
                int tx0 = std::max(0, int(std::floor(std::min({x0, x1, x2}))) - 1);
                int tx1 = std::min(w - 1, int(std::ceil(std::max({x0, x1, x2}))) + 1);
                int ty0 = std::max(0, int(std::floor(std::min({y0, y1, y2}))) - 1);
                int ty1 = std::min(h - 1, int(std::ceil(std::max({y0, y1, y2}))) + 1);
                for (int ty = ty0; ty <= ty1; ++ty)
                    for (int tx = tx0; tx <= tx1; ++tx) {
                        float px = float(tx) + 0.5f, py = float(ty) + 0.5f;
                        // Barycentric weights of the texel centre, adding up to 1. All are
                        // positive inside the face, and one turns negative beyond an edge, so the
                        // smallest tells how far inside the centre lies. Where faces compete, the
                        // larger score wins: 0.2 beats -0.1.
                        float l1 = ((x1 - px) * (y2 - py) - (x2 - px) * (y1 - py)) / area;
                        float l2 = ((x2 - px) * (y0 - py) - (x0 - px) * (y2 - py)) / area;
                        float l3 = 1.0f - l1 - l2;
                        float score = std::min({l1, l2, l3});
                        size_t at = size_t(ty) * size_t(w) + size_t(tx);
                        // Texels just outside a face take its nearest lighting,
                        // so filtering at face edges finds no dark seams.
                        if (score < -0.6f || score <= best[at]) continue;
                        best[at] = score;
                        const LevelsPoint &A = mesh.vertices[idx[0]], &B = mesh.vertices[idx[1]], &C = mesh.vertices[idx[2]];
                        // The weights stay unclamped, so a texel outside the face gets a point
                        // continued in the face's plane.
                        point[at] = Add(Add(Mul(A, l1), Mul(B, l2)), Mul(C, l3));
                        if (mesh.smooth) {
                            // Here negative weights are cut to 0, so a smoothed normal never
                            // swings past those of the corners; Unit makes up for the changed sum.
                            float c1 = std::max(l1, 0.0f), c2 = std::max(l2, 0.0f), c3 = std::max(l3, 0.0f);
                            normal[at] = Unit(Add(Add(Mul(vertexNormals[idx[0]], c1), Mul(vertexNormals[idx[1]], c2)),
                                                  Mul(vertexNormals[idx[2]], c3)));
                        } else {
                            normal[at] = faceNormals[f];
                        }
                    }
            }

            LightmapBlock block;
            block.width = w;
            block.height = h;
            block.layers.resize(lightCount + 1);
            std::vector<bool> covered(count);
            // Any accepted score is at least -0.6, so this limit separates claimed texels from the
            // starting value.
            for (size_t i = 0; i < count; ++i) covered[i] = best[i] > -1e8f;

            auto fillGaps = [&](std::vector<uint32_t>& texels) {
                // Texels no face reaches copy the average of covered neighbours.
                std::vector<bool> known = covered;
                // Each pass spreads colour one texel further. New texels are marked in next, not
                // known, so they aren't read within the same pass and the result doesn't depend on
                // scan order.
                for (int pass = 0; pass < w + h; ++pass) {
                    bool changed = false;
                    std::vector<bool> next = known;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            size_t at = size_t(y) * size_t(w) + size_t(x);
                            if (known[at]) continue;
                            uint32_t r = 0, g = 0, b = 0, n = 0;
                            for (int oy = -1; oy <= 1; ++oy)
                                for (int ox = -1; ox <= 1; ++ox) {
                                    int xx = x + ox, yy = y + oy;
                                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                                    size_t nb = size_t(yy) * size_t(w) + size_t(xx);
                                    if (!known[nb]) continue;
                                    r += (texels[nb] >> 16) & 255;
                                    g += (texels[nb] >> 8) & 255;
                                    b += texels[nb] & 255;
                                    ++n;
                                }
                            if (n == 0) continue;
                            texels[at] = 0xFF000000u | ((r / n) << 16) | ((g / n) << 8) | (b / n);
                            next[at] = true;
                            changed = true;
                        }
                    known = next;
                    if (!changed) break;
                }
                // Texels are still unknown here only if no face covered any texel of the block, as
                // otherwise the passes fill it completely.
                for (size_t i = 0; i < count; ++i)
                    if (!known[i]) texels[i] = 0xFF000000u;
            };

            // Layer 0: the sky's share, brighter on faces that look up.
            block.layers[0].value = 0;
            block.layers[0].texels.assign(count, 0xFF000000u);
            // The factor is 1.0 for a face looking straight up, 0.55 for a wall and 0.1 for one
            // facing straight down.
            for (size_t i = 0; i < count; ++i)
                if (covered[i])
                    block.layers[0].texels[i] = 0xFF000000u | ScaleColour(scene.skyTint, 0.55f + 0.45f * normal[i].y);
            fillGaps(block.layers[0].texels);

            for (size_t li = 0; li < lightCount; ++li) {
                const LevelsLight& light = scene.lights[li];
                // Unshadowed colour and visibility are kept apart so that the blur below softens
                // only the shadow, not the light's falloff or the ground tone.
                std::vector<uint32_t> lit(count, 0);
                std::vector<float> seen(count, 0.0f);
                for (size_t i = 0; i < count; ++i) {
                    if (!covered[i]) continue;
                    lit[i] = LevelsColourAt(light, point[i], normal[i]);
                    if (ground) lit[i] = ScaleColour(lit[i], GroundTone(point[i]));
                    // Texels that are turned away, out of range or scaled to black need no ray.
                    // Their seen value stays 0 without meaning shadow.
                    if (lit[i] == 0) continue;
                    ++stats.rays;
                    // Lifted slightly off the surface along the normal, so that the surface and
                    // its close neighbours don't shadow themselves.
                    LevelsPoint start = Add(point[i], Mul(normal[i], 0.04f));
                    seen[i] = grid.Blocked(start, light.position) ? 0.0f : 1.0f;
                }
                // A light blur of the shadow edge, within the covered texels.
                std::vector<uint32_t>& texels = block.layers[li + 1].texels;
                // Layer 0 belongs to the sky, so light li goes to layer li + 1 with the same
                // number as its value.
                block.layers[li + 1].value = uint32_t(li + 1);
                texels.assign(count, 0xFF000000u);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        size_t at = size_t(y) * size_t(w) + size_t(x);
                        if (!covered[at]) continue;
                        float sum = 0, weight = 0;
                        for (int oy = -1; oy <= 1; ++oy)
                            for (int ox = -1; ox <= 1; ++ox) {
                                int xx = x + ox, yy = y + oy;
                                if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                                size_t nb = size_t(yy) * size_t(w) + size_t(xx);
                                // Unlit neighbours were never traced; counting their 0 would draw
                                // a false shadow along the limit of the light.
                                if (!covered[nb] || lit[nb] == 0) continue;
                                // The centre counts double. A visible texel with three of its
                                // eight neighbours in shadow gets (2 + 5) / 10 = 0.7.
                                float k = (ox == 0 && oy == 0) ? 2.0f : 1.0f;
                                sum += seen[nb] * k;
                                weight += k;
                            }
                        float vis = weight > 0 ? sum / weight : 0.0f;
                        texels[at] = 0xFF000000u | ScaleColour(lit[at], vis);
                    }
                fillGaps(texels);
            }
            stats.blocks += 1;
            stats.texels += long(count);
            // Stored under its direction number; directions without faces were skipped above and
            // keep their default block.
            entry.blocks[size_t(d)] = std::move(block);
        }
        out.AddEntry(entry);
        stats.entries += 1;
    }
    return true;
}
