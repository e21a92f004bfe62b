// The bake runs inside every test build too; keep it quick without optimised builds.
#pragma GCC optimize("O2")
#include "tools/assetbuilder/world/LevelsScenes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "game/rules/AntPath.h"
#include "tools/assetbuilder/world/LevelsBake.h"
#include "tools/formats/Canvas.h"

const std::vector<LevelsSceneKind>& LevelsSceneKinds() {
    static const std::vector<LevelsSceneKind> kKinds = {
        {"lev01meadow", "lv1"}, {"lev02autumn", "lv2"}, {"lev03sand", "lv3"},
        {"lev04snow", "lv4"},   {"lev05dusk", "lv5"},
    };
    return kKinds;
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Whether any of the 40 ant paths passes within radius of p.
bool AnyPathNear(const AntPathSet& paths, LevelsPoint p, float radius) {
    const Vector3 centre(p.x, p.y, p.z);
    for (int i = 0; i < AntPathSet::kPathCount; ++i)
        if (paths.Path(i) && paths.Path(i)->IsNear(centre, radius)) return true;
    return false;
}

// ---------------------------------------------------------------- numbers

// Small deterministic generator for the scene layout (independent of the
// game's table, which only the level generator uses).
class Dice {
public:
    explicit Dice(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    float Next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }

private:
    uint32_t state;
};

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(int x, int y, uint32_t seed) { return float(Hash(x, y, seed) & 0xFFFF) / 65535.0f; }

// Value noise on a lattice that repeats every `period` cells, so textures tile.
float Noise(float x, float y, int period, uint32_t seed) {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto wrap = [period](int i) { return ((i % period) + period) % period; };
    auto s = [](float t) { return t * t * (3 - 2 * t); };
    float a = Lattice(wrap(x0), wrap(y0), seed), b = Lattice(wrap(x0 + 1), wrap(y0), seed);
    float c = Lattice(wrap(x0), wrap(y0 + 1), seed), d = Lattice(wrap(x0 + 1), wrap(y0 + 1), seed);
    float top = a + (b - a) * s(fx), bottom = c + (d - c) * s(fx);
    return top + (bottom - top) * s(fy);
}

// Tileable fractal noise in 0..1 over a picture of `size` pixels.
float Fbm(float px, float py, int size, int baseCells, uint32_t seed, int octaves = 4) {
    float sum = 0, weight = 0, amp = 1;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        float scale = float(cells) / float(size);
        sum += amp * Noise(px * scale, py * scale, cells, seed + uint32_t(o) * 101u);
        weight += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / weight;
}

float SmoothStep(float a, float b, float t) {
    t = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// ---------------------------------------------------------------- colours

struct Rgb {
    float r, g, b;
};

Rgb Hex(uint32_t c) { return {float((c >> 16) & 255), float((c >> 8) & 255), float(c & 255)}; }

Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

uint32_t Pack(Rgb c) {
    auto ch = [](float v) { return uint32_t(std::clamp(v, 0.0f, 255.0f) + 0.5f) & 255u; };
    uint32_t argb = 0xFF000000u | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
    // Pure blue is the see-through colour of textures: never paint it.
    if ((argb & 0xFFFFFF) == 0x0000FF) argb = 0xFF0000FE;
    return argb;
}

using Painter = std::function<void(Canvas&)>;

// Ground: two colours mixed by noise, with speckles of a third and fourth.
Painter GroundPainter(uint32_t dark, uint32_t light, uint32_t speck1, uint32_t speck2, float speckDensity,
                      uint32_t seed, float ripples = 0) {
    return [=](Canvas& c) {
        int n = c.Width();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float f = Fbm(float(x), float(y), n, 8, seed);
                float g = Fbm(float(x), float(y), n, 32, seed + 7, 3);
                if (ripples > 0) {
                    float w = std::sin((float(y) / float(n)) * 2 * kPi * 8 + f * 6.0f);
                    f = std::clamp(f * 0.6f + 0.4f * (0.5f + 0.5f * w) * ripples, 0.0f, 1.0f);
                }
                Rgb col = Mix(Hex(dark), Hex(light), std::clamp(f * 1.6f - 0.3f, 0.0f, 1.0f));
                col = Scale(col, 0.86f + 0.28f * g);
                float h = Lattice(x, y, seed + 99);
                if (h < speckDensity) col = Mix(col, Hex(speck1), 0.75f);
                else if (h < speckDensity * 1.6f) col = Mix(col, Hex(speck2), 0.6f);
                c.Set(x, y, Pack(col));
            }
    };
}

// Streaks along one axis (bark, planks, cactus ribs).
Painter StreakPainter(uint32_t dark, uint32_t light, int streaks, bool vertical, uint32_t seed, float knots = 0) {
    return [=](Canvas& c) {
        int n = c.Width();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float across = float(vertical ? x : y), along = float(vertical ? y : x);
                float wob = Fbm(along, across, n, 4, seed, 3) * 3.0f;
                float s = 0.5f + 0.5f * std::sin((across / float(n)) * 2 * kPi * float(streaks) + wob);
                float f = Fbm(float(x), float(y), n, 8, seed + 3, 3);
                Rgb col = Mix(Hex(dark), Hex(light), std::clamp(0.25f + 0.5f * s * f + 0.35f * f, 0.0f, 1.0f));
                if (knots > 0 && Fbm(float(x), float(y), n, 4, seed + 11, 2) > 1.0f - knots) col = Scale(col, 0.7f);
                c.Set(x, y, Pack(col));
            }
    };
}

// Blotchy foliage or rock.
Painter BlotchPainter(uint32_t dark, uint32_t mid, uint32_t light, int cells, uint32_t seed, uint32_t speck = 0,
                      float speckDensity = 0) {
    return [=](Canvas& c) {
        int n = c.Width();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float f = Fbm(float(x), float(y), n, cells, seed);
                float g = Noise(float(x) * float(cells * 4) / float(n), float(y) * float(cells * 4) / float(n),
                                cells * 4, seed + 5);
                Rgb col = f < 0.5f ? Mix(Hex(dark), Hex(mid), f * 2) : Mix(Hex(mid), Hex(light), f * 2 - 1);
                col = Scale(col, 0.8f + 0.35f * g);
                if (speckDensity > 0 && Lattice(x, y, seed + 77) < speckDensity) col = Mix(col, Hex(speck), 0.8f);
                c.Set(x, y, Pack(col));
            }
    };
}

Painter FlatPainter(uint32_t base, uint32_t glow, uint32_t seed) {
    return [=](Canvas& c) {
        int n = c.Width();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (float(x) + 0.5f) / float(n) - 0.5f, dy = (float(y) + 0.5f) / float(n) - 0.5f;
                float r = std::sqrt(dx * dx + dy * dy) * 2;
                float f = Fbm(float(x), float(y), n, 4, seed, 2);
                c.Set(x, y, Pack(Mix(Hex(glow), Hex(base), std::clamp(r * 0.8f + f * 0.3f, 0.0f, 1.0f))));
            }
    };
}

// ---------------------------------------------------------------- meshes

LevelsPoint Sub(LevelsPoint a, LevelsPoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
LevelsPoint Add(LevelsPoint a, LevelsPoint b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
LevelsPoint Mul(LevelsPoint a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(LevelsPoint a, LevelsPoint b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
LevelsPoint Cross(LevelsPoint a, LevelsPoint b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

class MeshMaker {
public:
    MeshMaker(const std::string& name, const std::string& material, float texel) {
        mesh.name = name;
        mesh.material = material;
        mesh.texel = texel;
    }
    uint16_t Vertex(LevelsPoint p, float u, float v) {
        mesh.vertices.push_back(p);
        mesh.u.push_back(u);
        mesh.v.push_back(v);
        return uint16_t(mesh.vertices.size() - 1);
    }
    // Orders the corners so that (b - a) x (c - a) points along `outward`.
    void Triangle(uint16_t a, uint16_t b, uint16_t c, LevelsPoint outward) {
        LevelsPoint n = Cross(Sub(mesh.vertices[b], mesh.vertices[a]), Sub(mesh.vertices[c], mesh.vertices[a]));
        if (Dot(n, n) < 1e-10f) return;
        if (Dot(n, outward) < 0) std::swap(b, c);
        mesh.faces.insert(mesh.faces.end(), {a, b, c});
    }
    void Quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d, LevelsPoint outward) {
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }
    LevelsMesh mesh;
};

LevelsPoint Yaw(LevelsPoint p, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.z * s, p.y, p.x * s + p.z * c};
}

// A box standing on y = base, turned by yaw about its vertical axis; no bottom.
LevelsMesh Box(const std::string& name, const std::string& material, LevelsPoint centre, float base, float sx,
               float sy, float sz, float yaw, float uvPerUnit, float texel) {
    MeshMaker m(name, material, texel);
    float hx = sx * 0.5f, hz = sz * 0.5f;
    auto at = [&](float x, float y, float z) { return Add(Yaw({x, y, z}, yaw), {centre.x, base, centre.z}); };
    auto side = [&](LevelsPoint a, LevelsPoint b, LevelsPoint c, LevelsPoint d, float w, float h, LevelsPoint out) {
        uint16_t i0 = m.Vertex(a, 0, h * uvPerUnit), i1 = m.Vertex(b, w * uvPerUnit, h * uvPerUnit);
        uint16_t i2 = m.Vertex(c, w * uvPerUnit, 0), i3 = m.Vertex(d, 0, 0);
        m.Quad(i0, i1, i2, i3, out);
    };
    side(at(-hx, 0, -hz), at(hx, 0, -hz), at(hx, sy, -hz), at(-hx, sy, -hz), sx, sy, Yaw({0, 0, -1}, yaw));
    side(at(hx, 0, hz), at(-hx, 0, hz), at(-hx, sy, hz), at(hx, sy, hz), sx, sy, Yaw({0, 0, 1}, yaw));
    side(at(-hx, 0, hz), at(-hx, 0, -hz), at(-hx, sy, -hz), at(-hx, sy, hz), sz, sy, Yaw({-1, 0, 0}, yaw));
    side(at(hx, 0, -hz), at(hx, 0, hz), at(hx, sy, hz), at(hx, sy, -hz), sz, sy, Yaw({1, 0, 0}, yaw));
    side(at(-hx, sy, -hz), at(hx, sy, -hz), at(hx, sy, hz), at(-hx, sy, hz), sx, sz, {0, 1, 0});
    return m.mesh;
}

// A (possibly tapering) prism of `sides` faces from y0 to y1; a cone when r1 is 0.
LevelsMesh Column(const std::string& name, const std::string& material, LevelsPoint centre, float y0, float y1,
                  float r0, float r1, int sides, float yaw, float uvRepeat, float texel) {
    MeshMaker m(name, material, texel);
    m.mesh.smooth = true;
    float height = y1 - y0;
    for (int k = 0; k < sides; ++k) {
        float a0 = yaw + 2 * kPi * float(k) / float(sides), a1 = yaw + 2 * kPi * float(k + 1) / float(sides);
        float u0 = uvRepeat * float(k) / float(sides), u1 = uvRepeat * float(k + 1) / float(sides);
        LevelsPoint b0{centre.x + r0 * std::cos(a0), y0, centre.z + r0 * std::sin(a0)};
        LevelsPoint b1{centre.x + r0 * std::cos(a1), y0, centre.z + r0 * std::sin(a1)};
        LevelsPoint out{std::cos((a0 + a1) * 0.5f), (r0 - r1) / std::max(height, 0.01f), std::sin((a0 + a1) * 0.5f)};
        uint16_t i0 = m.Vertex(b0, u0, height * 0.25f), i1 = m.Vertex(b1, u1, height * 0.25f);
        if (r1 < 0.02f) {
            uint16_t apex = m.Vertex({centre.x, y1, centre.z}, (u0 + u1) * 0.5f, 0);
            m.Triangle(i0, i1, apex, out);
        } else {
            LevelsPoint t0{centre.x + r1 * std::cos(a0), y1, centre.z + r1 * std::sin(a0)};
            LevelsPoint t1{centre.x + r1 * std::cos(a1), y1, centre.z + r1 * std::sin(a1)};
            uint16_t i2 = m.Vertex(t1, u1, 0), i3 = m.Vertex(t0, u0, 0);
            m.Quad(i0, i1, i2, i3, out);
        }
    }
    if (r1 >= 0.02f) {
        uint16_t mid = m.Vertex({centre.x, y1, centre.z}, 0.5f, 0.5f);
        std::vector<uint16_t> rim;
        for (int k = 0; k < sides; ++k) {
            float a = yaw + 2 * kPi * float(k) / float(sides);
            rim.push_back(m.Vertex({centre.x + r1 * std::cos(a), y1, centre.z + r1 * std::sin(a)},
                                   0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
        }
        for (int k = 0; k < sides; ++k) m.Triangle(mid, rim[size_t(k)], rim[size_t((k + 1) % sides)], {0, 1, 0});
    }
    return m.mesh;
}

// A lumpy ellipsoid (canopy, bush, rock, snowball); the lumps are a smooth
// function of direction so that seam vertices agree and the shape stays close
// to convex.
LevelsMesh Blob(const std::string& name, const std::string& material, LevelsPoint centre, LevelsPoint radii,
                float lump, uint32_t seed, float texel, bool flatBottom = false) {
    MeshMaker m(name, material, texel);
    m.mesh.smooth = true;
    const int rings = 5, segs = 9;
    float phase1 = Lattice(int(seed), 1, 7) * 6.28f, phase2 = Lattice(int(seed), 2, 7) * 6.28f;
    std::vector<std::vector<uint16_t>> grid(rings + 1);
    for (int i = 0; i <= rings; ++i) {
        float theta = kPi * float(i) / float(rings);
        for (int j = 0; j <= segs; ++j) {
            float phi = 2 * kPi * float(j) / float(segs) + 0.17f;
            LevelsPoint d{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            float k = 1.0f + lump * (std::sin(d.x * 3.1f + phase1) * std::cos(d.z * 2.7f + phase2) +
                                     0.5f * std::sin(d.y * 3.7f + phase2));
            LevelsPoint p{centre.x + radii.x * d.x * k, centre.y + radii.y * d.y * k, centre.z + radii.z * d.z * k};
            if (flatBottom && p.y < centre.y - radii.y * 0.55f) p.y = centre.y - radii.y * 0.55f;
            grid[size_t(i)].push_back(m.Vertex(p, float(j) / float(segs) * 2, float(i) / float(rings)));
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segs; ++j) {
            uint16_t a = grid[size_t(i)][size_t(j)], b = grid[size_t(i)][size_t(j + 1)];
            uint16_t c = grid[size_t(i + 1)][size_t(j + 1)], d = grid[size_t(i + 1)][size_t(j)];
            LevelsPoint mid = Mul(Add(m.mesh.vertices[a], m.mesh.vertices[c]), 0.5f);
            LevelsPoint out = Sub(mid, centre);
            if (i > 0) m.Triangle(a, b, c, out);
            if (i < rings - 1) m.Triangle(a, c, d, out);
        }
    return m.mesh;
}

// The mesh turned by yaw about the vertical axis through `about`.
LevelsMesh Turned(LevelsMesh mesh, LevelsPoint about, float yaw) {
    for (LevelsPoint& v : mesh.vertices) {
        LevelsPoint q = Yaw({v.x - about.x, v.y, v.z - about.z}, yaw);
        v = {q.x + about.x, q.y, q.z + about.z};
    }
    return mesh;
}

// ---------------------------------------------------------------- ground

struct Terrain {
    // The flat play area: the field and the corner regions the paths start in.
    float flatX0 = -66, flatX1 = 76, flatZ0 = -56, flatZ1 = 66;
    float rise = 0.32f;
    float bumps = 2.5f;
    uint32_t seed = 1;

    float Outside(float x, float z) const {
        float dx = std::max({flatX0 - x, x - flatX1, 0.0f});
        float dz = std::max({flatZ0 - z, z - flatZ1, 0.0f});
        return std::sqrt(dx * dx + dz * dz);
    }
    float Height(float x, float z) const {
        float d = Outside(x, z);
        if (d <= 0) return 0;
        float ramp = SmoothStep(0, 14, d);
        float n = Noise(x * 0.045f + 40, z * 0.045f + 40, 1 << 20, seed) - 0.5f;
        return d * rise * ramp + bumps * 2 * n * ramp;
    }
};

void AddGround(LevelsScene& scene, const Terrain& terrain, const std::string& material) {
    // The ground reaches past the paths' corner regions and the scenery
    // around the field, and no further: the camera looks straight down, and
    // the scene's size is the length of every shadow volume, which must end
    // inside the drawn depth (the far plane at 500) to shadow correctly.
    const std::vector<float> xs = {-95, -47, 0, 47, 95};
    const std::vector<float> zs = {-80, -40, 0, 40, 80};
    int index = 0;
    for (size_t r = 0; r + 1 < zs.size(); ++r)
        for (size_t c = 0; c + 1 < xs.size(); ++c) {
            float x0 = xs[c], x1 = xs[c + 1], z0 = zs[r], z1 = zs[r + 1];
            bool field = x0 >= -47 && x1 <= 47 && z0 >= -40 && z1 <= 40;
            bool near = x1 > -80 && x0 < 80 && z1 > -70 && z0 < 80;
            float texel = field ? 0.55f : (near ? 0.9f : 1.8f);
            char name[16];
            std::snprintf(name, sizeof name, "grnd%02d", index++);
            MeshMaker m(name, material, texel);
            int nx = int(std::ceil((x1 - x0) / 4.0f)), nz = int(std::ceil((z1 - z0) / 4.0f));
            std::vector<uint16_t> ids;
            for (int j = 0; j <= nz; ++j)
                for (int i = 0; i <= nx; ++i) {
                    float x = x0 + (x1 - x0) * float(i) / float(nx), z = z0 + (z1 - z0) * float(j) / float(nz);
                    ids.push_back(m.Vertex({x, terrain.Height(x, z), z}, x / 18.0f, z / 18.0f));
                }
            for (int j = 0; j < nz; ++j)
                for (int i = 0; i < nx; ++i) {
                    uint16_t a = ids[size_t(j * (nx + 1) + i)], b = ids[size_t(j * (nx + 1) + i + 1)];
                    uint16_t cc = ids[size_t((j + 1) * (nx + 1) + i + 1)], d = ids[size_t((j + 1) * (nx + 1) + i)];
                    if ((i + j) % 2 == 0) m.Quad(a, b, cc, d, {0, 1, 0});
                    else {
                        m.Triangle(a, b, d, {0, 1, 0});
                        m.Triangle(b, cc, d, {0, 1, 0});
                    }
                }
            m.mesh.smooth = true;
            scene.meshes.push_back(m.mesh);
        }
}

// ---------------------------------------------------------------- layout

struct Spot {
    LevelsPoint p;
    float radius;
};

class Layout {
public:
    Layout(const AntPathSet& paths, const Terrain& terrain, uint32_t seed)
        : paths(paths), terrain(terrain), dice(seed) {}

    // A free ground point in the band around the field (inner = 0 is the
    // field's edge), clear of every path and of earlier objects.
    bool Find(float radius, float inner, float outer, LevelsPoint& out) {
        for (int attempt = 0; attempt < 400; ++attempt) {
            float side = dice.Next();
            float depth = dice.Range(inner, outer);
            float along = dice.Range(-1.0f, 1.0f);
            LevelsPoint p;
            if (side < 0.3f) p = {along * (47 + depth), 0, 40 + depth};          // far edge
            else if (side < 0.5f) p = {along * (47 + depth), 0, -40 - depth};    // near edge
            else if (side < 0.75f) p = {-47 - depth, 0, along * (40 + depth)};   // left
            else p = {47 + depth, 0, along * (40 + depth)};                      // right
            if (Ok(p, radius)) {
                p.y = terrain.Height(p.x, p.z);
                spots.push_back({p, radius});
                out = p;
                return true;
            }
        }
        return false;
    }
    bool Ok(LevelsPoint p, float radius) const {
        if (std::fabs(p.x) < 47 + radius + 1 && std::fabs(p.z) < 40 + radius + 1) return false;
        if (terrain.Outside(p.x, p.z) > 6) return false;  // keep scenery on the flat and the foot of the hills
        if (AnyPathNear(paths, p, radius + 3.0f)) return false;
        for (const Spot& s : spots) {
            float dx = s.p.x - p.x, dz = s.p.z - p.z;
            if (std::sqrt(dx * dx + dz * dz) < s.radius + radius + 0.5f) return false;
        }
        return true;
    }
private:
    const AntPathSet& paths;
    const Terrain& terrain;
    std::vector<Spot> spots;

public:
    Dice dice;
};

std::string Named(const char* stem, int index, const char* flags) {
    char name[24];
    std::snprintf(name, sizeof name, "%s%02d%s", stem, index, flags);
    return name;
}

struct Palette {
    std::string ground, bark, leaf, rock, wood, extra, extra2;
};

void AddTree(LevelsScene& s, Layout& layout, const Palette& pal, int& n, LevelsPoint p, float scale) {
    float yaw = layout.dice.Range(0.1f, 1.2f);
    s.meshes.push_back(Column(Named("trnk", n, "_xsx"), pal.bark, p, p.y - 0.5f, p.y + 6.5f * scale, 0.9f * scale,
                              0.6f * scale, 7, yaw, 2, 0.35f));
    int lumps = 2 + int(layout.dice.Next() * 2);
    for (int k = 0; k < lumps; ++k) {
        float a = yaw + float(k) * 2.1f;
        LevelsPoint c{p.x + std::cos(a) * 1.6f * scale * float(k > 0), p.y + (7.5f + 1.2f * float(k % 2)) * scale,
                      p.z + std::sin(a) * 1.6f * scale * float(k > 0)};
        float r = layout.dice.Range(3.2f, 4.2f) * scale;
        s.meshes.push_back(Blob(Named("crwn", n * 4 + k, "_xscx"), pal.leaf, c, {r, r * 0.8f, r}, 0.07f,
                                uint32_t(n * 4 + k), 0.45f));
    }
    ++n;
}

void AddPine(LevelsScene& s, Layout& layout, const Palette& pal, int& n, LevelsPoint p, float scale) {
    float yaw = layout.dice.Range(0.1f, 0.8f);
    s.meshes.push_back(Column(Named("trnk", n, "_xsx"), pal.bark, p, p.y - 0.5f, p.y + 3.0f * scale, 0.7f * scale,
                              0.5f * scale, 7, yaw, 2, 0.35f));
    for (int k = 0; k < 3; ++k) {
        float y0 = p.y + (2.0f + 3.2f * float(k)) * scale;
        float r = (4.6f - 1.2f * float(k)) * scale;
        s.meshes.push_back(Column(Named("pine", n * 4 + k, "_xsx"), pal.leaf, p, y0, y0 + 5.5f * scale, r, 0, 9,
                                  yaw + 0.3f * float(k), 3, 0.45f));
    }
    ++n;
}

void AddRock(LevelsScene& s, Layout& layout, const Palette& pal, int& n, LevelsPoint p, float size) {
    float tall = pal.rock.compare(0, 3, "lv3") == 0 ? 1.5f : 1.0f;  // sandstone stands taller
    // Tall and lumpy enough that the light models a boulder, not a slab.
    LevelsPoint radii{size * layout.dice.Range(0.9f, 1.3f), size * tall * layout.dice.Range(0.75f, 1.0f),
                      size * layout.dice.Range(0.8f, 1.2f)};
    s.meshes.push_back(Blob(Named("rock", n, ""), pal.rock, {p.x, p.y + radii.y * 0.3f, p.z}, radii, 0.11f,
                            uint32_t(500 + n), 0.4f, true));
    ++n;
}

// A run of posts with rails between them, from a to b; the rails are thin,
// so they take no lightmap and are lit per vertex.
void AddFence(LevelsScene& s, const Palette& pal, int& n, LevelsPoint a, LevelsPoint b) {
    LevelsPoint d = Sub(b, a);
    float length = std::sqrt(d.x * d.x + d.z * d.z);
    int posts = std::max(2, int(length / 5.0f) + 1);
    float yaw = std::atan2(d.z, d.x);
    for (int k = 0; k < posts; ++k) {
        LevelsPoint p = Add(a, Mul(d, float(k) / float(posts - 1)));
        s.meshes.push_back(Box(Named("post", n * 16 + k, ""), pal.wood, p, p.y - 0.3f, 0.6f, 3.4f, 0.6f,
                               -yaw + 0.11f, 0.4f, 0.3f));
    }
    for (int rail = 0; rail < 2; ++rail) {
        LevelsPoint mid = Mul(Add(a, b), 0.5f);
        LevelsMesh m = Box(Named("rail", n * 2 + rail, "_xnx"), pal.wood, mid, mid.y + 1.1f + 1.2f * float(rail),
                           length, 0.35f, 0.25f, -yaw, 0.4f, 0.3f);
        m.lightmap = false;
        s.meshes.push_back(m);
    }
    ++n;
}

// ---------------------------------------------------------------- camera

}  // namespace

void LevelsLookDownOnField(LevelsPoint& position, LevelsPoint& target) {
    // Screen up along +z, right along +x. A popup stands 8 above the ground
    // (5 over the point scored, 3 over the ant); 75 above that height the
    // field's x edges land 3 % of the screen inside its sides and its z
    // edges 3 % outside its top and bottom, so the popups' top-down mapping
    // of the field is never far from the picture.
    target = {0, 0, 0};
    position = {0, 83, 0};
}

namespace {

uint32_t Rgb24(uint32_t c) { return c & 0xFFFFFF; }

void AddLight(LevelsScene& s, LevelsPoint p, int range, uint32_t colour, const char* tag) {
    LevelsLight light;
    std::string digits = std::to_string(range);
    light.name = std::to_string(digits.size()) + "L_" + digits + tag;
    light.position = p;
    light.range = range;
    light.colour = Rgb24(colour);
    s.lights.push_back(light);
}

void AddMaterial(LevelsScene& s, const std::string& prefix, const std::string& what, Painter paint, int size = 128) {
    s.materials.push_back({prefix + what, prefix + what + ".bmp", std::move(paint), size});
}

}  // namespace

std::string RepeatedName(const LevelsScene& scene) {
    std::set<std::string> seen;
    for (const LevelsMesh& mesh : scene.meshes)
        if (!seen.insert(mesh.name).second) return mesh.name;
    for (const LevelsLight& light : scene.lights)
        if (!seen.insert(light.name).second) return light.name;
    return "";
}

LevelsScene BuildLevelScene(int kind, const AntPathSet& paths) {
    LevelsScene s;
    const LevelsSceneKind& info = LevelsSceneKinds()[size_t(kind - 1)];
    const std::string& px = info.texPrefix;
    Palette pal{px + "grnd", px + "bark", px + "leaf", px + "rock", px + "wood", px + "extr", px + "ext2"};
    Terrain terrain;
    terrain.seed = uint32_t(kind * 17);
    uint32_t seed = uint32_t(kind) * 1000u;

    switch (kind) {
        case 1:  // meadow: green grass with flowers, oaks, hedges, a fence
            AddMaterial(s, px, "grnd", GroundPainter(0x4E7A2A, 0x8DB43E, 0xF4E070, 0xF2F0E8, 0.012f, seed), 256);
            AddMaterial(s, px, "bark", StreakPainter(0x4A3020, 0x8A6040, 6, true, seed + 1, 0.1f));
            AddMaterial(s, px, "leaf", BlotchPainter(0x2E5A1E, 0x4F8A2C, 0x9CC850, 4, seed + 2));
            AddMaterial(s, px, "rock", BlotchPainter(0x585048, 0x887C6A, 0xBCB098, 4, seed + 3));
            AddMaterial(s, px, "wood", StreakPainter(0x7A5430, 0xC0925A, 5, false, seed + 4, 0.05f));
            AddMaterial(s, px, "extr", BlotchPainter(0x2A4E1A, 0x3E7426, 0x72A83A, 8, seed + 5, 0xF0E060, 0.01f));
            AddMaterial(s, px, "ext2", BlotchPainter(0x8E2A40, 0xD8506A, 0xF6A0B0, 6, seed + 6));
            // A bright midday sun over the near left corner, so every shadow falls
            // up and to the right of its caster; a faint sky light fills the
            // shadows from the other side.
            AddLight(s, {-85, 88, -60}, 400, 0xFFEAC0, "sun");
            AddLight(s, {75, 80, 65}, 300, 0x404850, "sky");
            s.skyTint = 0x304048;
            break;
        case 2:  // autumn: russet grass, orange crowns, stone walls, hay and pumpkins
            AddMaterial(s, px, "grnd", GroundPainter(0x6A5A26, 0xA88A3C, 0xD86A20, 0xB83A1C, 0.03f, seed), 256);
            AddMaterial(s, px, "bark", StreakPainter(0x3E2A1C, 0x7A5638, 6, true, seed + 1, 0.1f));
            AddMaterial(s, px, "leaf", BlotchPainter(0x9A3A14, 0xD8701E, 0xF4B848, 4, seed + 2));
            AddMaterial(s, px, "rock", BlotchPainter(0x5E5448, 0x8E806A, 0xBCAE90, 4, seed + 3));
            AddMaterial(s, px, "wood", StreakPainter(0x6A4A2A, 0xA8804E, 5, false, seed + 4, 0.05f));
            AddMaterial(s, px, "extr", StreakPainter(0xB08A38, 0xE8CC70, 14, false, seed + 5));
            AddMaterial(s, px, "ext2", StreakPainter(0xC05A10, 0xF08A28, 8, true, seed + 6));
            // A low autumn sun from the left: long warm shadows to the right.
            AddLight(s, {-95, 62, -25}, 400, 0xFFC888, "sun");
            AddLight(s, {70, 75, 60}, 300, 0x443C38, "sky");
            s.skyTint = 0x403020;
            break;
        case 3:  // sand: rippled dunes, sandstone, cacti, driftwood
            AddMaterial(s, px, "grnd", GroundPainter(0xC8A064, 0xECD29A, 0xA88050, 0xFFF0D0, 0.01f, seed, 0.8f), 256);
            AddMaterial(s, px, "bark", StreakPainter(0x2E6A2A, 0x5EA040, 10, true, seed + 1));
            AddMaterial(s, px, "leaf", BlotchPainter(0x3A6A22, 0x5E9030, 0x9AC058, 4, seed + 2, 0xF4E8A0, 0.02f));
            AddMaterial(s, px, "rock", StreakPainter(0xA0603A, 0xD89A60, 7, false, seed + 3));
            AddMaterial(s, px, "wood", StreakPainter(0x8A7A66, 0xC8B8A0, 5, false, seed + 4, 0.08f));
            AddMaterial(s, px, "extr", BlotchPainter(0xB08050, 0xD8B07A, 0xF4DCAA, 6, seed + 5));
            AddMaterial(s, px, "ext2", BlotchPainter(0xE07A50, 0xF4A070, 0xFFD8B8, 4, seed + 6));
            // A hard desert sun: short, dark shadows up and to the right.
            AddLight(s, {-50, 105, -65}, 400, 0xFFF0D0, "sun");
            AddLight(s, {80, 70, 60}, 300, 0x3A3028, "haze");
            terrain.rise = 0.22f;
            terrain.bumps = 4.0f;
            s.skyTint = 0x504030;
            break;
        case 4:  // snow: snowfield, pines, snowy rocks, fences and snowmen
            AddMaterial(s, px, "grnd", GroundPainter(0xB0BAC8, 0xEEF0F0, 0xD8E0EC, 0xFFFFFF, 0.02f, seed), 256);
            AddMaterial(s, px, "bark", StreakPainter(0x3A2818, 0x6A4A30, 6, true, seed + 1, 0.1f));
            AddMaterial(s, px, "leaf", BlotchPainter(0x1E3E26, 0x2E5A34, 0x4E7A4A, 5, seed + 2, 0xF4F4F0, 0.05f));
            AddMaterial(s, px, "rock", BlotchPainter(0x6A6A6E, 0xA8A8AC, 0xF0F0EC, 3, seed + 3));
            AddMaterial(s, px, "wood", StreakPainter(0x5A3E28, 0x946C46, 5, false, seed + 4, 0.05f));
            AddMaterial(s, px, "extr", BlotchPainter(0xD8DCE0, 0xF0F0F0, 0xFFFFFF, 4, seed + 5));
            AddMaterial(s, px, "ext2", FlatPainter(0xD06A20, 0xF8A040, seed + 6));
            // A pale winter sun low in the near left; blue sky light fills.
            AddLight(s, {-80, 68, -60}, 400, 0xFFF0DC, "sun");
            AddLight(s, {70, 85, 60}, 300, 0x38404E, "sky");
            s.skyTint = 0x384048;
            break;
        default:  // dusk: deep grass, dark crowns, lanterns that carry the lights
            AddMaterial(s, px, "grnd", GroundPainter(0x263A30, 0x4A5E3A, 0xE8B050, 0x9A6AB0, 0.01f, seed), 256);
            AddMaterial(s, px, "bark", StreakPainter(0x2A1C18, 0x5A3A2C, 6, true, seed + 1, 0.1f));
            AddMaterial(s, px, "leaf", BlotchPainter(0x1E3420, 0x34542E, 0x6A7A40, 4, seed + 2));
            AddMaterial(s, px, "rock", BlotchPainter(0x4A4450, 0x6E6470, 0x9A8C90, 4, seed + 3));
            AddMaterial(s, px, "wood", StreakPainter(0x4A3020, 0x7A5432, 5, false, seed + 4, 0.05f));
            AddMaterial(s, px, "extr", FlatPainter(0xE08020, 0xFFF0A0, seed + 5));
            AddMaterial(s, px, "ext2", BlotchPainter(0x5A3A6A, 0x8A5A9A, 0xC890C8, 5, seed + 6));
            terrain.rise = 0.28f;
            s.skyTint = 0x302040;
            break;
    }

    AddGround(s, terrain, pal.ground);
    Layout layout(paths, terrain, seed + 9);
    int trees = 0, rocks = 0, fences = 0, extras = 0;
    LevelsPoint p;

    if (kind == 5) {
        // The last of the evening light, low in the west, gives every caster a
        // long shadow to the right.
        AddLight(s, {-100, 52, 30}, 400, 0xE0A0B8, "dusk");
        // Two lanterns beside the field, at its left and right edges; each
        // light hangs in its lantern's glass above the post. The posts cast
        // no shadow: under its own light a post's volume would fall straight
        // down and spread far beyond the drawn depth, and the other lantern
        // stands too far off to matter.
        const LevelsPoint spots[2] = {{-57, 0, 10}, {57, 0, -8}};
        for (int k = 0; k < 2; ++k) {
            LevelsPoint base = spots[k];
            // Slide along the field's edge until clear of the paths.
            for (int tries = 0; tries < 60 && !layout.Ok(base, 1.5f); ++tries)
                base = {spots[k].x + layout.dice.Range(-2, 2), 0, spots[k].z + layout.dice.Range(-14, 14)};
            base.y = terrain.Height(base.x, base.z);
            s.meshes.push_back(Box(Named("lamp", k, ""), pal.wood, base, base.y - 0.3f, 0.8f, 12.0f, 0.8f,
                                   0.13f + 0.2f * float(k), 0.3f, 0.3f));
            LevelsMesh glow = Box(Named("glow", k, "_xncx"), pal.extra, base, base.y + 12.0f, 2.2f, 2.4f, 2.2f,
                                  0.13f + 0.2f * float(k), 0.45f, 0.3f);
            glow.lightmap = false;
            glow.occluder = false;  // the light hangs inside it
            s.meshes.push_back(glow);
            static const uint32_t kColours[2] = {0xFFA050, 0xFFB868};
            // Each lamp's light needs a name of its own: readers reject a scene
            // with two objects of one name.
            AddLight(s, {base.x, base.y + 13.2f, base.z}, 110, kColours[k], ("lamp" + std::to_string(k)).c_str());
        }
    }

    // Border scenery on the flat ground around the field.
    int treeCount = kind == 3 ? 8 : 15;
    for (int k = 0; k < treeCount; ++k)
        if (layout.Find(5.0f, 3, 16, p)) {
            float sc = layout.dice.Range(0.85f, 1.2f);
            if (kind == 4) AddPine(s, layout, pal, trees, p, sc);
            else if (kind == 3) {
                // A cactus: a ribbed column with one or two arms.
                s.meshes.push_back(Column(Named("cact", extras, "_xsx"), pal.bark, p, p.y - 0.3f, p.y + 7.0f * sc,
                                          0.9f, 0.75f, 8, 0.2f, 2, 0.3f));
                LevelsPoint arm{p.x + 1.6f, p.y, p.z + 0.3f};
                s.meshes.push_back(Column(Named("cact", extras + 1, ""), pal.bark, arm, p.y + 2.5f * sc,
                                          p.y + 5.0f * sc, 0.5f, 0.4f, 7, 0.4f, 1, 0.3f));
                extras += 2;
            } else AddTree(s, layout, pal, trees, p, sc);
        }
    int rockCount = kind == 3 ? 14 : 8;
    for (int k = 0; k < rockCount; ++k)
        if (layout.Find(2.5f, 1.5f, 14, p)) AddRock(s, layout, pal, rocks, p, layout.dice.Range(1.4f, 3.0f));

    // Bushes, hedges, bales, snowmen or dunes of a second material.
    int bushCount = 14;
    for (int k = 0; k < bushCount; ++k) {
        if (!layout.Find(3.0f, 2, 12, p)) continue;
        float yaw = layout.dice.Range(0.1f, 1.3f);
        switch (kind) {
            case 1:
                // A rounded hedge, long along its yaw.
                s.meshes.push_back(Turned(Blob(Named("hdge", k, "_xsx"), pal.extra, {p.x, p.y + 0.9f, p.z},
                                               {2.9f, 1.5f, 1.25f}, 0.1f, uint32_t(k + 20), 0.35f, true),
                                          p, yaw));
                break;
            case 2:
                if (k % 2 == 0) {
                    // A dry-stone wall: a row of fieldstones, each lit on its own.
                    for (int j = 0; j < 4; ++j) {
                        float along = -2.3f + 1.55f * float(j);
                        LevelsPoint c{p.x + std::cos(yaw) * along, p.y + 0.5f, p.z + std::sin(yaw) * along};
                        float r = layout.dice.Range(0.85f, 1.05f);
                        s.meshes.push_back(Turned(Blob(Named("wall", k * 4 + j, "_xsx"), pal.rock, c,
                                                       {r, r * 0.85f, r * 0.75f}, 0.12f, uint32_t(k * 4 + j + 300),
                                                       0.3f, true),
                                                  c, yaw));
                    }
                } else {
                    s.meshes.push_back(Column(Named("bale", k, ""), pal.extra, p, p.y - 0.1f, p.y + 2.2f, 1.8f,
                                              1.8f, 9, yaw, 2, 0.35f));
                    LevelsPoint q{p.x + 2.6f, p.y + 0.8f, p.z + 0.4f};
                    s.meshes.push_back(Blob(Named("pump", k, ""), pal.extra2, q, {1.0f, 0.8f, 1.0f}, 0.05f,
                                            uint32_t(k), 0.3f, true));
                }
                break;
            case 3:
                s.meshes.push_back(Blob(Named("dune", k, ""), pal.extra, {p.x, p.y - 0.8f, p.z}, {3.2f, 1.6f, 2.4f},
                                        0.05f, uint32_t(k), 0.45f, true));
                break;
            case 4: {
                // A snowman: two snowballs and a carrot nose.
                s.meshes.push_back(Blob(Named("snow", k * 2, ""), pal.extra, {p.x, p.y + 1.2f, p.z},
                                        {1.7f, 1.6f, 1.7f}, 0.02f, uint32_t(k), 0.3f, true));
                s.meshes.push_back(Blob(Named("snow", k * 2 + 1, ""), pal.extra, {p.x, p.y + 3.6f, p.z},
                                        {1.1f, 1.05f, 1.1f}, 0.02f, uint32_t(k + 40), 0.3f));
                LevelsMesh nose = Column(Named("nose", k, "_xncx"), pal.extra2, {p.x, 0, p.z - 1.0f},
                                         p.y + 3.4f, p.y + 3.8f, 0.2f, 0.05f, 5, 0.3f, 1, 0.3f);
                nose.lightmap = false;
                s.meshes.push_back(nose);
                break;
            }
            default:
                s.meshes.push_back(Blob(Named("bush", k, ""), pal.leaf, {p.x, p.y + 1.0f, p.z},
                                        {2.6f, 1.8f, 2.2f}, 0.07f, uint32_t(k), 0.4f, true));
                s.meshes.push_back(Blob(Named("flwr", k, "_xncx"), pal.extra2, {p.x + 2.6f, p.y + 0.3f, p.z},
                                        {0.8f, 0.5f, 0.8f}, 0.05f, uint32_t(k + 9), 0.4f, true));
                s.meshes.back().lightmap = false;
                break;
        }
    }

    // Small things at the field's edge: flowers, leaf heaps, shells, pebbles.
    // Too small for a lightmap of their own, they are lit per vertex.
    if (kind != 5)
        for (int k = 0; k < 12; ++k) {
            if (!layout.Find(1.2f, 1.5f, 10, p)) continue;
            float r = layout.dice.Range(0.6f, 1.1f);
            LevelsMesh m = Blob(Named("tuft", k, "_xncx"), kind == 4 ? pal.rock : pal.extra2, {p.x, p.y + r * 0.3f, p.z},
                                {r, r * 0.6f, r}, 0.08f, uint32_t(k + 70), 0.4f, true);
            m.lightmap = false;
            s.meshes.push_back(m);
        }

    // Fences along parts of the far and side edges, where no path runs.
    const LevelsPoint fenceRuns[4][2] = {
        {{-30, 0, 46}, {-8, 0, 46}}, {{8, 0, 47}, {30, 0, 47}}, {{-53, 0, -18}, {-53, 0, 14}}, {{54, 0, -14}, {54, 0, 16}}};
    {
        for (const auto& run : fenceRuns) {
            LevelsPoint a = run[0], b = run[1];
            bool clear = true;
            for (int k = 0; k <= 10 && clear; ++k) {
                LevelsPoint q = Add(a, Mul(Sub(b, a), float(k) / 10.0f));
                if (AnyPathNear(paths, q, 3.0f) || !layout.Ok(q, 0.5f)) clear = false;
            }
            if (!clear) continue;
            a.y = terrain.Height(a.x, a.z);
            b.y = terrain.Height(b.x, b.z);
            AddFence(s, pal, fences, a, b);
        }
    }

    // Turn any prop with a face between two axis directions a little about
    // its own vertical axis until none is left.
    for (LevelsMesh& m : s.meshes) {
        if (m.name.compare(0, 4, "grnd") == 0) continue;
        float cx = 0, cz = 0;
        for (const LevelsPoint& v : m.vertices) {
            cx += v.x;
            cz += v.z;
        }
        cx /= float(m.vertices.size());
        cz /= float(m.vertices.size());
        std::vector<LevelsPoint> original = m.vertices;
        for (int step = 1; step < 60 && LevelsHasNearTie(m); ++step)
            for (size_t i = 0; i < original.size(); ++i) {
                LevelsPoint q = Yaw({original[i].x - cx, original[i].y, original[i].z - cz}, 0.013f * float(step));
                m.vertices[i] = {q.x + cx, q.y, q.z + cz};
            }
    }

    // Only the materials some mesh uses go into the scene.
    std::vector<LevelsMaterial> used;
    for (LevelsMaterial& material : s.materials)
        if (std::any_of(s.meshes.begin(), s.meshes.end(), [&](const LevelsMesh& m) { return m.material == material.name; }))
            used.push_back(std::move(material));
    s.materials = std::move(used);

    LevelsLookDownOnField(s.cameraPosition, s.cameraTarget);

    // A shadow on screen must belong to something the player sees: scenery
    // wholly outside the picture neither casts at run time nor darkens the
    // baked light of the ground that is in it.
    for (LevelsMesh& m : s.meshes) {
        if (m.name.compare(0, 4, "grnd") == 0 || LevelsSeenFromCamera(s, m)) continue;
        m.occluder = false;
        std::string& name = m.name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, "_xscx") == 0) name.replace(name.size() - 5, 5, "_xcx");
        else if (name.size() > 4 && name.compare(name.size() - 4, 4, "_xsx") == 0) name.erase(name.size() - 4);
    }
    return s;
}

bool LevelsSeenFromCamera(const LevelsScene& scene, const LevelsMesh& mesh) {
    // The game's fixed projection at 4:3: x / depth within 1 / 1.5, z / depth
    // within 1 / 2, for a camera looking straight down.
    for (const LevelsPoint& v : mesh.vertices) {
        float depth = scene.cameraPosition.y - v.y;
        if (depth <= 0) continue;
        if (std::fabs(v.x - scene.cameraPosition.x) * 1.5f <= depth &&
            std::fabs(v.z - scene.cameraPosition.z) * 2.0f <= depth)
            return true;
    }
    return false;
}
