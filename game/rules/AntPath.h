// AntPath: the forty fixed ground paths the ants (and the enemies, backwards)
// walk across the field.
//
// Contract:
// - An AntPath is a polyline of points in the ground plane y = 0.
//   Point(i) is a copy of point i, (0, 0, 0) outside 0 .. PointCount() - 1.
//   Length() sums the segment lengths (0 below two points).
// - Evaluate(s, position, direction) gives the place at arc length s and the
//   unit heading there; inside a segment other than the last the heading
//   turns smoothly towards the next segment (at the segment's end it is the
//   next segment's direction). It returns false when s lies before the start
//   (or is not a number: point 0 and the first segment's direction) or past
//   the end (the last point moved on along the last segment by the overshoot),
//   true otherwise, both ends included. A path of fewer than two points
//   answers its first point (or the origin) with a zero direction and false.
// - IsNear(p, r): some segment's perpendicular foot from p lies on it within
//   r (SegmentTouchesSphere), or some point other than the last lies closer
//   than r.
// - The path set: BuildAntPaths(minX, maxX, minZ, maxZ) (the game manager
//   calls it once with -47, 47, -40, 40) refills the set's own random table
//   with seed 1007 and builds paths 0 to 39 from it, so the paths are the
//   same in every run and after every rebuild. Each path has 18 points; it
//   starts and ends in corner regions just outside the rectangle (from
//   -0.14 to 0 or from 1.12 to 1.26 of the width and depth, on each axis)
//   and bends once inside it, round a control point within it.
// - AntPathSet::Path(i) is null for i outside 0-39 or before the set is built.
//   The set (GetAntPathSet) lives until the process ends; its table starts
//   filled with seed 0.
#pragma once

#include <memory>
#include <vector>

#include "game/rules/RandomTable.h"
#include "scene/Vector3.h"

class AntPath {
public:
    AntPath() = default;
    explicit AntPath(std::vector<Vector3> pathPoints) : points(std::move(pathPoints)) {}
    virtual ~AntPath() = default;

    Vector3 Point(int i) const { return i >= 0 && i < PointCount() ? points[size_t(i)] : Vector3(); }
    int PointCount() const { return static_cast<int>(points.size()); }
    float Length() const;
    bool Evaluate(float s, Vector3& position, Vector3& direction) const;
    bool IsNear(const Vector3& p, float radius) const;

private:
    std::vector<Vector3> points;
};

class AntPathSet {
public:
    static constexpr int kPathCount = 40;
    static constexpr int kPointsPerPath = 18;
    static constexpr int kSeed = 1007;

    void BuildPathSet(float xMin, float xMax, float zMin, float zMax);
    const AntPath* Path(int index) const;
    bool IsBuilt() const { return built; }
    RandomTable& Table() { return table; }

private:
    // A point in the unit square kept at least sqrt(0.05) from the first
    // `keepAway` points; end points lie in a corner region.
    Vector3 RandomPoint(bool endPoint, const Vector3* keepAway, int keepAwayCount);

    RandomTable table;
    std::unique_ptr<AntPath> paths[kPathCount];
    bool built = false;
};

AntPathSet* GetAntPathSet();

void BuildAntPaths(float minX, float maxX, float minZ, float maxZ);
