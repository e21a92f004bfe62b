/*
 * Builds model geometry from simple solids, paints texture pictures from colour functions and
 * turns poses into keyframe nodes. A primitive appends its vertices, texture coordinates and
 * triangles to the arrays of one PartBuilder, then has Orient check the winding of just the
 * triangles it added, so several primitives can share a part. ToMesh finally converts the arrays
 * for the writer. Animate moves the part's vertices into their first pose, so it has to run before
 * ToMesh on the same part. The noise functions depend on nothing but their arguments, which keeps
 * painted pictures repeatable.
 */
#include "tools/assetbuilder/world/ModelKit.h"

#include <algorithm>

namespace kit {

// Half the angle goes into the quaternion because Rotate multiplies by it on both sides. The axis
// may have any length except zero; a zero axis stays zero in Unit and the result would no longer
// be a unit quaternion.
Quat AngleAxis(float angle, V3 axis) {
    axis = Unit(axis);
    float s = std::sin(angle * 0.5f);
    return Quat{std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s};
}

// Hamilton product. With Rotate, p * q applies q first and p second, so the order of factors
// matters wherever turns are combined.
Quat operator*(const Quat& p, const Quat& q) {
    return Quat{p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}

// Computes q * v * conjugate(q). The conjugate stands in for the inverse, which holds for unit
// quaternions only; any other length would scale the vector too.
V3 Rotate(const Quat& q, V3 v) {
    Quat r = q * Quat{0, v.x, v.y, v.z} * Quat{q.w, -q.x, -q.y, -q.z};
    return V3{r.x, r.y, r.z};
}

Quat FromUp(V3 dir) {
    dir = Unit(dir);
    V3 up{0, 1, 0};
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp.
    float d = std::clamp(Dot(up, dir), -1.0f, 1.0f);
    // When dir is parallel to +Y the cross product vanishes and gives no axis. Straight up needs
    // no turn; straight down takes a half turn about X, though any horizontal axis would do.
    if (d > 0.99999f) return Quat{};
    if (d < -0.99999f) return AngleAxis(kPi, V3{1, 0, 0});
    return AngleAxis(std::acos(d), Cross(up, dir));
}

// Returns the index of the new vertex. Vertices and uvs grow together here, so entry i of one
// belongs to entry i of the other.
int PartBuilder::Add(V3 p, float u, float v) {
    vertices.push_back(p);
    uvs.push_back(ThreeDSWriter::Uv{u, v});
    return int(vertices.size()) - 1;
}

void PartBuilder::Tri(int a, int b, int c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

// Sums a . (b x c) over the triangles, which is six times the signed volume. For a closed surface
// the sum does not depend on where the origin lies, and it is negative when the faces point
// inwards. All triangles are flipped or none, so a primitive must wind its own faces consistently
// before calling this.
void PartBuilder::Orient(size_t firstIndex) {
    double volume = 0;
    for (size_t i = firstIndex; i + 2 < indices.size(); i += 3) {
        V3 a = vertices[indices[i]], b = vertices[indices[i + 1]], c = vertices[indices[i + 2]];
        volume += double(Dot(a, Cross(b, c)));
    }
    if (volume < 0)
        for (size_t i = firstIndex; i + 2 < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
}

void PartBuilder::Lathe(const std::vector<RY>& profileIn, int segments, Rect uv, V3 origin, Quat orient) {
    size_t first = indices.size();
    std::vector<RY> profile = profileIn;
    // The test for a ring is exact equality of the first and last points, so a caller has to
    // repeat the same values rather than recompute them.
    bool loop = profile.size() > 2 && profile.front().r == profile.back().r && profile.front().y == profile.back().y;
    // Lengths along the profile give the v coordinate.
    std::vector<float> along(profile.size(), 0.0f);
    for (size_t k = 1; k < profile.size(); ++k)
        along[k] = along[k - 1] + std::hypot(profile[k].r - profile[k - 1].r, profile[k].y - profile[k - 1].y);
    // Keeps the division for v defined when all profile points coincide.
    float total = std::max(along.back(), 1e-6f);
    auto place = [&](float r, float y, int j) {
        // Column `segments` wraps to angle 0, so the seam's two columns lie at exactly the same
        // place while keeping u = 0 and u = 1. One shared column would squeeze the whole picture
        // backwards into the last segment.
        float phi = 2.0f * kPi * float(j % segments) / float(segments);
        return origin + Rotate(orient, V3{r * std::cos(phi), y, r * std::sin(phi)});
    };
    size_t k0 = 0, k1 = profile.size();
    bool capStart = !loop && profile.front().r <= 0.0f;
    bool capEnd = !loop && profile.back().r <= 0.0f;
    // A profile end with radius 0 gets no row of its own, since its vertices would all coincide
    // and make empty triangles. The cap loops below close that end with a fan instead.
    if (capStart) k0 = 1;
    if (capEnd) k1 = profile.size() - 1;
    std::vector<int> rowStart;
    for (size_t k = k0; k < k1; ++k) {
        rowStart.push_back(int(vertices.size()));
        for (int j = 0; j <= segments; ++j)
            Add(place(profile[k].r, profile[k].y, j), uv.U(float(j) / segments), uv.V(along[k] / total));
    }
    int rows = int(rowStart.size());
    for (int k = 0; k + 1 < rows; ++k)
        for (int j = 0; j < segments; ++j) {
            // a and b are neighbours on one row, c and d the same columns on the next. The cap
            // fans run along the shared edges in the opposite direction, which keeps the winding
            // consistent for Orient.
            int a = rowStart[k] + j, b = a + 1, c = rowStart[k + 1] + j, d = c + 1;
            Tri(a, b, c);
            Tri(b, d, c);
        }
    // An open end with a radius above 0 is closed by a flat disc, so the surface has no hole and
    // its volume is meaningful. A ring has no ends to close.
    if (capStart || (!loop && rows > 0)) {
        float y = profile.front().y;
        for (int j = 0; j < segments; ++j) {
            // Each cap triangle has its own centre vertex, with u in the middle of its segment.
            // With 8 segments the first one gets u = 0.5 / 8 = 0.0625, so the texture does not
            // twist towards the point.
            int cap = Add(origin + Rotate(orient, V3{0, y, 0}), uv.U((j + 0.5f) / segments), uv.V(0.0f));
            Tri(cap, rowStart[0] + j + 1, rowStart[0] + j);
        }
    }
    if (capEnd || (!loop && rows > 0)) {
        float y = profile.back().y;
        for (int j = 0; j < segments; ++j) {
            int cap = Add(origin + Rotate(orient, V3{0, y, 0}), uv.U((j + 0.5f) / segments), uv.V(1.0f));
            Tri(cap, rowStart[rows - 1] + j, rowStart[rows - 1] + j + 1);
        }
    }
    Orient(first);
}

// Rows of latitude run from just below the +Y pole (v near 0) to just above the -Y pole (v near
// 1), and the poles are closed with fans. It needs rings >= 2, or there is no row for the fans to
// join. With 10 rings and 14 segments it makes 9 rows of 15 vertices plus 28 pole vertices, and 8
// * 28 + 28 = 252 triangles.
void PartBuilder::Ellipsoid(V3 centre, V3 radii, int rings, int segments, Rect uv, Quat orient,
                            const std::function<float(V3)>& bump) {
    size_t first = indices.size();
    auto point = [&](int i, int j) {
        float theta = kPi * float(i) / float(rings);
        float phi = 2.0f * kPi * float(j % segments) / float(segments);
        V3 d{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        // The sine of a float pi is not exactly 0, so the poles are set by hand; otherwise the
        // copies of a pole vertex would drift slightly apart.
        if (i == 0) d = V3{0, 1, 0};
        if (i == rings) d = V3{0, -1, 0};
        // bump receives the unit direction before radii and orient are applied, and its result is
        // a relative change: 0.1 pushes the surface out by a tenth.
        float k = bump ? 1.0f + bump(d) : 1.0f;
        return centre + Rotate(orient, Mul(d, radii) * k);
    };
    std::vector<int> rowStart;
    for (int i = 1; i < rings; ++i) {
        rowStart.push_back(int(vertices.size()));
        for (int j = 0; j <= segments; ++j) Add(point(i, j), uv.U(float(j) / segments), uv.V(float(i) / rings));
    }
    for (size_t k = 0; k + 1 < rowStart.size(); ++k)
        for (int j = 0; j < segments; ++j) {
            int a = rowStart[k] + j, b = a + 1, c = rowStart[k + 1] + j, d = c + 1;
            Tri(a, b, c);
            Tri(b, d, c);
        }
    for (int j = 0; j < segments; ++j) {
        int top = Add(point(0, j), uv.U((j + 0.5f) / segments), uv.V(0.0f));
        Tri(top, rowStart.front() + j + 1, rowStart.front() + j);
        int bottom = Add(point(rings, j), uv.U((j + 0.5f) / segments), uv.V(1.0f));
        Tri(bottom, rowStart.back() + j, rowStart.back() + j + 1);
    }
    Orient(first);
}

// Lathes two quarter circles, one of radius ra around height 0 and one of radius rb around height
// `length`; the straight wall is the band between them. The rounded ends reach beyond a and b, so
// the whole solid is length + ra + rb long. v runs from 0 at a's end to 1 at b's end. The points a
// and b must differ, as their difference gives the direction.
void PartBuilder::Capsule(V3 a, V3 b, float ra, float rb, int segments, Rect uv) {
    V3 axis = b - a;
    float length = Len(axis);
    std::vector<RY> profile;
    const int ends = 3;
    for (int k = 0; k <= ends; ++k) {
        float t = -kPi / 2 + (kPi / 2) * float(k) / ends;
        profile.push_back(RY{ra * std::cos(t), ra * std::sin(t)});
    }
    for (int k = 0; k <= ends; ++k) {
        float t = (kPi / 2) * float(k) / ends;
        profile.push_back(RY{rb * std::cos(t), length + rb * std::sin(t)});
    }
    // The cosine of a float quarter turn is not exactly 0. Exact zeros state plainly that both
    // ends close in a point, which is what Lathe tests for.
    profile.front().r = 0.0f;
    profile.back().r = 0.0f;
    Lathe(profile, segments, uv, a, FromUp(axis));
}

// Lays a grid on each of the six sides of a sharp box and then pulls the grid points onto the
// rounded surface with map. Faces do not share vertices, so each one shows the full uv rectangle.
void PartBuilder::RoundedBox(V3 centre, V3 half, float round, int steps, Rect uv, Quat orient) {
    size_t first = indices.size();
    // A radius larger than the smallest half size would turn the inner box of map inside out,
    // which std::clamp does not allow.
    round = std::min({round, half.x, half.y, half.z});
    auto coords = [&](float h) {
        std::vector<float> c;
        float flat = h - round;
        std::vector<float> bevel;
        for (int k = steps; k >= 1; --k) {
            float alpha = (kPi / 4) * float(k) / float(steps);
            // The tangent spaces the bevel lines so that they land at even angles after map has
            // projected them. For h = 1, round = 0.2 and steps = 2 the lines are 1.0 and 0.8 + 0.2
            // * 0.414 = 0.883, and the full list is -1, -0.883, -0.8, 0, 0.8, 0.883, 1.
            bevel.push_back(flat + round * std::tan(alpha));
        }
        // -h ... -flat, a few flat steps, flat ... h
        for (float b : bevel) c.push_back(-b);
        int flatSteps = 2;
        for (int k = 0; k <= flatSteps; ++k) c.push_back(-flat + 2 * flat * float(k) / flatSteps);
        for (auto it = bevel.rbegin(); it != bevel.rend(); ++it) c.push_back(*it);
        // The outermost lines are set to exactly h, so that two faces meeting at an edge feed
        // identical points to map and leave no crack.
        c.front() = -h;
        c.back() = h;
        return c;
    };
    std::vector<float> cs[3] = {coords(half.x), coords(half.y), coords(half.z)};
    float hv[3] = {half.x, half.y, half.z};
    auto map = [&](float w[3]) {
        // `in` is the nearest point of a box shrunk by `round` on each side. Moving from there by
        // `round` towards the grid point leaves flat areas flat and bends edges and corners into
        // arcs.
        V3 in{std::clamp(w[0], -(hv[0] - round), hv[0] - round), std::clamp(w[1], -(hv[1] - round), hv[1] - round),
              std::clamp(w[2], -(hv[2] - round), hv[2] - round)};
        V3 off = V3{w[0], w[1], w[2]} - in;
        V3 p = in + Unit(off) * round;
        return centre + Rotate(orient, p);
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            int ia = (axis + 1) % 3, ib = (axis + 2) % 3;
            const std::vector<float>& ca = cs[ia];
            const std::vector<float>& cb = cs[ib];
            int base = int(vertices.size());
            for (size_t i = 0; i < cb.size(); ++i)
                for (size_t j = 0; j < ca.size(); ++j) {
                    float w[3];
                    w[axis] = sign * hv[axis];
                    w[ia] = ca[j];
                    w[ib] = cb[i];
                    Add(map(w), uv.U((ca[j] / hv[ia] + 1) * 0.5f), uv.V((cb[i] / hv[ib] + 1) * 0.5f));
                }
            int na = int(ca.size());
            size_t faceStart = indices.size();
            for (size_t i = 0; i + 1 < cb.size(); ++i)
                for (int j = 0; j + 1 < na; ++j) {
                    int a = base + int(i) * na + j, b = a + 1, c = a + na, d = c + 1;
                    Tri(a, b, c);
                    Tri(b, d, c);
                }
            // Wind this face outwards.
            V3 outward{};
            (axis == 0 ? outward.x : axis == 1 ? outward.y : outward.z) = float(sign);
            outward = Rotate(orient, outward);
            // The same grid order winds opposite sides in opposite directions, and Orient can only
            // flip the solid as a whole, so each face is checked here on its own. Its first
            // triangle stands for all of them, as they share one order.
            int a = indices[faceStart], b = indices[faceStart + 1], c = indices[faceStart + 2];
            V3 n = Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            if (Dot(n, outward) < 0)
                for (size_t i = faceStart; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
        }
    Orient(first);
}

// Builds both faces from rings that start on the rim and shrink towards the centre. The rims of
// both faces lie at the same points in the mid-plane, which closes the solid. Entry 0 of the
// outline is the centre and the rest is the loop, without repeating its first point. The bounds
// for the texture come from the loop alone.
void PartBuilder::Slab(const std::vector<V3>& outline2d, float thickness, int rimSteps, Rect uv, V3 origin, V3 side,
                       V3 forward, const std::function<V3(V3)>& bend, float puff) {
    size_t first = indices.size();
    V3 c = outline2d[0];
    std::vector<V3> loop(outline2d.begin() + 1, outline2d.end());
    int n = int(loop.size());
    float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
    for (const V3& p : loop) {
        minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
    V3 normal = Unit(Cross(side, forward));
    auto place = [&](V3 local) {
        if (bend) local = bend(local);
        return origin + side * local.x + forward * local.y + normal * local.z;
    };
    auto tex = [&](V3 p, float& u, float& v) {
        u = uv.U((p.x - minx) / std::max(maxx - minx, 1e-6f));
        // Picture v runs downwards while the outline's y runs along `forward`, hence the flip.
        v = uv.V(1.0f - (p.y - miny) / std::max(maxy - miny, 1e-6f));
    };
    float bevel = thickness * 0.5f;
    // ring[k][i] for k = 0 (rim, mid-plane) .. rimSteps, on each side.
    auto ringPoint = [&](int k, int i, float sideSign) {
        float alpha = (kPi / 2) * float(k) / float(rimSteps);
        V3 p = loop[i];
        V3 d = p - c;
        float dist = Len(d);
        // Follows a quarter circle: at alpha = 0 the point stays on the outline at height 0, at 90
        // degrees it lies `bevel` further in and `bevel` higher. The floor of 0.05 keeps points
        // close to the centre from crossing over it.
        float shrink = dist > 1e-6f ? std::max(0.05f, 1.0f - bevel * (1.0f - std::cos(alpha)) / dist) : 1.0f;
        V3 q = c + d * shrink;
        q.z = sideSign * bevel * std::sin(alpha);
        return q;
    };
    const float innerFractions[] = {0.75f, 0.5f, 0.25f};
    for (float sideSign : {1.0f, -1.0f}) {
        // Rings from the rim inwards: the rounded rim, then (when puffed) a
        // dome rising towards the centre.
        std::vector<std::vector<V3>> rings;
        for (int k = 0; k <= rimSteps; ++k) {
            rings.emplace_back();
            for (int i = 0; i < n; ++i) rings.back().push_back(ringPoint(k, i, sideSign));
        }
        if (puff > 0)
            for (float f : innerFractions) {
                std::vector<V3> ring;
                for (const V3& q : rings[rimSteps]) {
                    V3 r = c + (q - c) * f;
                    // A parabolic dome: at f = 0.5 the ring stands at bevel + 0.75 * puff, and the
                    // centre vertex below gets the full puff.
                    r.z = sideSign * (bevel + puff * (1 - f * f));
                    ring.push_back(r);
                }
                rings.push_back(ring);
            }
        std::vector<int> rows;
        for (const auto& ring : rings) {
            rows.push_back(int(vertices.size()));
            for (const V3& q : ring) {
                float u, v;
                tex(q, u, v);
                Add(place(q), u, v);
            }
        }
        float u, v;
        tex(c, u, v);
        int centre = Add(place(V3{c.x, c.y, sideSign * (bevel + puff)}), u, v);
        size_t sideStart = indices.size();
        int last = int(rows.size()) - 1;
        for (int k = 0; k < last; ++k)
            for (int i = 0; i < n; ++i) {
                // The loop closes by index without a doubled seam column, because the planar
                // texture has the same u and v at both ends.
                int i1 = (i + 1) % n;
                int oi = rows[k] + i, oi1 = rows[k] + i1, ii = rows[k + 1] + i, ii1 = rows[k + 1] + i1;
                Tri(ii1, ii, oi);
                Tri(ii1, oi, oi1);
            }
        for (int i = 0; i < n; ++i) Tri(centre, rows[last] + i, rows[last] + (i + 1) % n);
        // The second face mirrors the first through the mid-plane, which reverses its winding, so
        // its triangles are turned back to match.
        if (sideSign < 0)
            for (size_t i = sideStart; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    }
    Orient(first);
}

// Sweeps a six-sided elliptical section along the spine. The spine needs at least two points, and
// width and thick need an entry for each of them; both are full sizes, halved below. v is 1 at the
// root and 0 at the tip.
void PartBuilder::Ribbon(const std::vector<V3>& spine, const std::vector<float>& width,
                         const std::vector<float>& thick, V3 sideHint, Rect uv) {
    size_t first = indices.size();
    const int around = 6;
    int count = int(spine.size());
    std::vector<int> rows;
    for (int t = 0; t < count; ++t) {
        V3 tangent = Unit(t + 1 < count ? spine[t + 1] - spine[t] : spine[t] - spine[t - 1]);
        // Removes the part of sideHint that runs along the spine, so the section stays square to
        // it. A hint parallel to the spine would leave nothing and flatten the section.
        V3 s = Unit(sideHint - tangent * Dot(sideHint, tangent));
        V3 nrm = Cross(tangent, s);
        rows.push_back(int(vertices.size()));
        for (int k = 0; k <= around; ++k) {
            float a = 2.0f * kPi * float(k % around) / around;
            V3 p = spine[t] + s * (std::cos(a) * width[t] * 0.5f) + nrm * (std::sin(a) * thick[t] * 0.5f);
            Add(p, uv.U(float(k) / around), uv.V(1.0f - float(t) / (count - 1)));
        }
    }
    for (int t = 0; t + 1 < count; ++t)
        for (int k = 0; k < around; ++k) {
            int a = rows[t] + k, b = a + 1, c = rows[t + 1] + k, d = c + 1;
            Tri(a, b, c);
            Tri(b, d, c);
        }
    for (int k = 0; k < around; ++k) {
        int cap = Add(spine.front(), uv.U((k + 0.5f) / around), uv.V(1.0f));
        Tri(cap, rows.front() + k + 1, rows.front() + k);
        V3 tipDir = Unit(spine[count - 1] - spine[count - 2]);
        // The tip vertex sits half a thickness beyond the last spine point, giving a blunt point,
        // whereas the root is closed flat.
        int tip = Add(spine.back() + tipDir * (thick.back() * 0.5f), uv.U((k + 0.5f) / around), uv.V(0.0f));
        Tri(tip, rows.back() + k, rows.back() + k + 1);
    }
    Orient(first);
}

// The middle of the bounding box, not the average of the vertices. For an empty part the two start
// values cancel and the result is the origin.
V3 PartBuilder::BoxCentre() const {
    V3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const V3& v : vertices) {
        lo = V3{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = V3{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return (lo + hi) * 0.5f;
}

ThreeDSWriter::Mesh PartBuilder::ToMesh(const std::string& name, const std::string& material) const {
    ThreeDSWriter::Mesh mesh;
    mesh.name = name;
    mesh.material = material;
    for (const V3& v : vertices) mesh.vertices.push_back(ThreeDSWriter::FromEngine(v.x, v.y, v.z));
    mesh.uvs = uvs;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        mesh.faces.push_back(ThreeDSWriter::Face{uint16_t(indices[i]), uint16_t(indices[i + 1]),
                                                 uint16_t(indices[i + 2]), 1});
    return mesh;
}

namespace {

// The mixing is done on unsigned values, where overflow wraps in a defined way and negative
// coordinates are fine too.
uint32_t Hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Cell(int x, int y, int seed, int period) {
    // In C++ the remainder of a negative number is negative, so the period is added before the
    // second remainder: with period 16, cell -1 gives -1, then 15.
    if (period > 0) x = ((x % period) + period) % period;
    return float(Hash(x, y, seed) & 0xFFFF) / 65535.0f;
}

}  // namespace

// Blends the values of the four surrounding grid cells. floor, unlike a cast, keeps the cells in
// order below zero, and the cubic curve on fx and fy has zero slope at the cell borders, which
// hides the grid.
float Noise(float x, float y, int seed, int period) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Cell(ix, iy, seed, period), b = Cell(ix + 1, iy, seed, period);
    float c = Cell(ix, iy + 1, seed, period), d = Cell(ix + 1, iy + 1, seed, period);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Each octave doubles the detail and halves the weight. Dividing by the summed weights (0.875 for
// three octaves) keeps the result in 0..1; octaves must be at least 1, or this is 0 / 0.
float Fbm(float x, float y, int seed, int octaves, int period) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += Noise(x, y, seed + o * 101, period) * amp;
        norm += amp;
        x *= 2;
        y *= 2;
        // x has just doubled, so the period doubles with it and each octave still repeats at the
        // same place on the picture.
        if (period > 0) period *= 2;
        amp *= 0.5f;
    }
    return sum / norm;
}

Rgb Mix(Rgb a, Rgb b, float t) {
    // Callers may pass weights outside 0..1, such as a gradient plus noise; they end at the nearer
    // colour.
    t = std::clamp(t, 0.0f, 1.0f);
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb a, float s) { return Rgb{a.r * s, a.g * s, a.b * s}; }

uint32_t Pack(Rgb c) {
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    uint32_t argb = 0xFF000000u | (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
    // So 0x0000FF becomes 0x0000FE, a difference of one step in blue.
    if ((argb & 0xFFFFFF) == 0x0000FF) argb -= 1;  // pure blue would be see-through
    return argb;
}

void Paint(Canvas& canvas, Rect rect, const std::function<Rgb(float, float)>& f) {
    // Both edges are rounded the same way and the far one is excluded, so rectangles that share an
    // edge neither overlap nor leave a gap. On 256 rows a border at 0.5 gives rows 0..127 and 128
    // onwards.
    int x0 = int(std::lround(rect.u0 * canvas.Width())), x1 = int(std::lround(rect.u1 * canvas.Width()));
    int y0 = int(std::lround(rect.v0 * canvas.Height())), y1 = int(std::lround(rect.v1 * canvas.Height()));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Samples at pixel centres, so s and t never quite reach 0 or 1.
            float s = (float(x - x0) + 0.5f) / float(x1 - x0);
            float t = (float(y - y0) + 0.5f) / float(y1 - y0);
            canvas.Set(x, y, Pack(f(s, t)));
        }
}

// One key per track at frame 0: the box centre as position, no turn and unit scale. Animate starts
// from this node and replaces the tracks it needs.
ThreeDSWriter::Node StaticNode(const std::string& name, const PartBuilder& part) {
    ThreeDSWriter::Node node;
    node.name = name;
    V3 c = part.BoxCentre();
    node.position = {{0, ThreeDSWriter::FromEngine(c.x, c.y, c.z)}};
    node.rotation = {{0, 0.0f, {0, 0, 1}}};
    node.scale = {{0, {1, 1, 1}}};
    return node;
}

Quat Inverse(const Quat& q) { return Quat{q.w, -q.x, -q.y, -q.z}; }

// Changes `part` itself, so the mesh has to be taken from the part after this call. An empty turn
// list counts as no turn, and with fewer than two turns the result is a still node.
ThreeDSWriter::Node Animate(const std::string& name, PartBuilder& part, const Motion& motion) {
    // Put the part into its first pose; the stored mesh is frame 0.
    Quat first = motion.turn.empty() ? Quat{} : motion.turn[0];
    V3 firstShift = motion.shift.empty() || motion.rotationOnly ? V3{} : motion.shift[0];
    V3 pivot = motion.rotationOnly ? part.BoxCentre() : motion.pivot;
    for (V3& v : part.vertices) v = pivot + Rotate(first, v - pivot) + firstShift;
    ThreeDSWriter::Node node = StaticNode(name, part);
    if (motion.turn.size() < 2) return node;
    // The stored mesh has already moved by the first shift, so its pivot moves along.
    pivot = pivot + firstShift;
    V3 c0 = part.BoxCentre();
    std::vector<int> frames;
    std::vector<ThreeDSWriter::Rotation> turns;
    if (!motion.rotationOnly) node.position.clear();
    for (size_t f = 0; f < motion.turn.size(); ++f) {
        // Keys are relative to the stored mesh, so the first turn is undone before the frame's own
        // is applied. For frame 0 this gives no turn, and the position below comes out as c0.
        Quat q = motion.turn[f] * Inverse(first);
        if (!motion.rotationOnly) {
            // The box centre travels on an arc about the pivot. Together with the turn about that
            // centre this equals a turn about the pivot itself.
            V3 p = pivot + Rotate(q, c0 - pivot);
            // A shift list shorter than the turn list is allowed; frames beyond its end get no
            // shift term.
            if (f < motion.shift.size()) p = p + (motion.shift[f] - firstShift);
            node.position.push_back({int(f), ThreeDSWriter::FromEngine(p.x, p.y, p.z)});
        }
        frames.push_back(int(f));
        turns.push_back(ThreeDSWriter::Rotation{q.w, q.x, q.y, q.z});
    }
    node.rotation = ThreeDSWriter::RotationKeysFor(frames, turns);
    return node;
}

void PartBuilder::Box(V3 centre, V3 half) {
    size_t first = indices.size();
    int base = int(vertices.size());
    // The bits of i choose the signs of x, y and z: corner 5 (binary 101) is +x, -y, +z. The quads
    // below index the corners by this rule, so the two must change together.
    for (int i = 0; i < 8; ++i)
        Add(centre + V3{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z}, 0, 0);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        Tri(base + q[0], base + q[1], base + q[2]);
        Tri(base + q[0], base + q[2], base + q[3]);
    }
    Orient(first);
}

void PartBuilder::Append(const PartBuilder& other) {
    // The old vertex count has to be read before the insert, because it is the offset for the
    // appended indices.
    int base = int(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    for (int i : other.indices) indices.push_back(base + i);
}

}  // namespace kit
