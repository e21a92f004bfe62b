// Ant paths: three random control points smoothed by corner cutting, and arc
// length walks along the result.
#include "game/rules/AntPath.h"

#include <cmath>

#include "scene/Geometry.h"

namespace {

// One corner-cutting pass: n points become 2n - 2, the end points stay.
std::vector<Vector3> CutCorners(const std::vector<Vector3>& old) {
    // Needs three or more points; with two, the cut points would overwrite the ends. Each inner
    // segment gives points at 0.33 and 0.66 of its length, each end segment one cut point besides
    // its end.
    size_t n = old.size();
    std::vector<Vector3> out(2 * n - 2);
    out[0] = old[0];
    out[2 * n - 3] = old[n - 1];
    out[1] = old[0] + (old[1] - old[0]) * 0.66f;
    out[2 * n - 4] = old[n - 1] + (old[n - 2] - old[n - 1]) * 0.66f;
    // Written as j + 4 <= n because n - 4 would wrap round for three points.
    for (size_t j = 0; j + 4 <= n; ++j) {
        Vector3 v = old[j + 2] - old[j + 1];
        out[2 + 2 * j] = old[j + 1] + v * 0.33f;
        out[3 + 2 * j] = old[j + 1] + v * 0.66f;
    }
    return out;
}

bool InsideBand(float value) { return value >= 0.1f && value <= 0.9f; }

}  // namespace

float AntPath::Length() const {
    float total = 0.0f;
    for (size_t i = 0; i + 1 < points.size(); ++i) total += (points[i + 1] - points[i]).Length();
    return total;
}

bool AntPath::Evaluate(float s, Vector3& position, Vector3& direction) const {
    size_t n = points.size();
    if (n < 2) {
        position = n == 1 ? points[0] : Vector3();
        direction = Vector3();
        return false;
    }
    // The negated test also catches NaN, for which s >= 0 is false.
    if (!(s >= 0.0f)) {
        position = points[0];
        direction = Unit(points[1] - points[0]);
        return false;
    }
    // The walked length is summed exactly as Length() sums it, so s = Length()
    // lands on the last point.
    float walked = 0.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        Vector3 segment = points[i + 1] - points[i];
        float length = segment.Length();
        if (s <= walked + length) {
            // A zero-length segment counts as fully walked, which avoids dividing by zero.
            float t = length > 0.0f ? (s - walked) / length : 1.0f;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            position = points[i] + segment * t;
            direction = Unit(segment);
            // Halfway along a segment heading +x before one heading +z, the blend is (0.5, 0,
            // 0.5), which Unit brings back to length one.
            if (i + 2 < n) direction = Unit(direction * (1.0f - t) + Unit(points[i + 2] - points[i + 1]) * t);
            return true;
        }
        walked += length;
    }
    direction = Unit(points[n - 1] - points[n - 2]);
    position = points[n - 1] + direction * (s - walked);
    return false;
}

bool AntPath::IsNear(const Vector3& p, float radius) const {
    // The distance to the start point covers the outside of a bend, where p may have no
    // perpendicular foot on either segment.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (SegmentTouchesSphere(points[i], points[i + 1], p, radius) || (p - points[i]).Length() < radius)
            return true;
    return false;
}

Vector3 AntPathSet::RandomPoint(bool endPoint, const Vector3* keepAway, int keepAwayCount) {
    for (;;) {
        float a = table.Next();
        float b = table.Next();
        if (endPoint) {
            // A rejected pair has still used up two table values. Accepted values are stretched
            // outwards: 0.05 becomes -0.07 and 0.95 becomes 1.19.
            if (InsideBand(a) || InsideBand(b)) continue;
            a = (a - 0.1f) * 1.4f;
            b = (b - 0.1f) * 1.4f;
        }
        bool tooClose = false;
        for (int k = 0; k < keepAwayCount; ++k) {
            float dz = b - keepAway[k].z;
            float dx = a - keepAway[k].x;
            // Compares squared distances in the unit square, so 0.05 means about 0.224 apart.
            if (dz * dz + dx * dx < 0.05f) tooClose = true;
        }
        if (!tooClose) return Vector3(a, 0.0f, b);
    }
}

void AntPathSet::BuildPathSet(float xMin, float xMax, float zMin, float zMax) {
    table.Fill(kSeed);
    for (auto& path : paths) {
        Vector3 control[3];
        // The ends are drawn before the middle; another order would give the table's values to
        // other points and alter the paths.
        control[0] = RandomPoint(true, control, 0);
        control[2] = RandomPoint(true, control, 1);
        control[1] = RandomPoint(false, control, 1);
        // The point count goes 3, 4, 6, 10, 18, stopping at the first that reaches 14.
        std::vector<Vector3> points(control, control + 3);
        while (points.size() < 14) points = CutCorners(points);
        for (Vector3& p : points) {
            p.x = xMin + (xMax - xMin) * p.x;
            p.z = zMin + (zMax - zMin) * p.z;
            p.y = 0.0f;
        }
        // Replacing a path deletes the old one, so pointers from Path do not survive a rebuild.
        path = std::make_unique<AntPath>(std::move(points));
    }
    built = true;
}

const AntPath* AntPathSet::Path(int index) const {
    if (!built || index < 0 || index >= kPathCount) return nullptr;
    return paths[index].get();
}

AntPathSet* GetAntPathSet() {
    static AntPathSet set;
    return &set;
}

void BuildAntPaths(float minX, float maxX, float minZ, float maxZ) {
    GetAntPathSet()->BuildPathSet(minX, maxX, minZ, maxZ);
}
