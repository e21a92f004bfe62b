// EdgeNeighbourSearch: for each edge of a list of triangles, the first
// other triangle that lies along it, by corner positions. RenderMesh builds
// its edge table with it.
//
// Contract:
// - The search reads a copy of the corners taken at construction: corner k
//   of face f is corners[3f + k], for faceCount faces.
// - Near(p, q) is the matching test: the squared distance, summed in float,
//   at most 0.00001². Points with a NaN or infinite coordinate match
//   nothing, not even themselves.
// - Neighbour(f, e), for edge e of face f running from corner e to corner
//   (e + 1) mod 3: the lowest face j ≠ f for which the pairs (end of the
//   edge, corner of j) that Near accepts number at least two, counted over
//   both ends and all three corners of j; −1 when there is none (or for f
//   or e out of range). This is exactly the answer of trying every face in
//   order, whatever the positions.
// - Cost: about n log n for n faces, however many corners share a position
//   (a fan's centre, a mesh collapsed to one point). Only many distinct
//   positions crowded within a few matching distances of one another cost
//   more.
// - Where no two distinct positions match and every corner is finite (what
//   a modelled mesh gives: its corners coincide exactly or lie apart), Near
//   accepts exactly the pairs at one position, and the search answers from
//   the faces of each position alone (SharesPositionsOnly() is then true);
//   otherwise it searches the grid. Both give the answer above.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scene/Vector3.h"

class EdgeNeighbourSearch {
public:
    EdgeNeighbourSearch(const Vector3* corners, int faceCount);

    int Neighbour(int face, int edge);
    static bool Near(const Vector3& p, const Vector3& q);
    bool SharesPositionsOnly() const { return sharedOnly; }

private:
    // The two lowest faces of a set, −1 where the set has fewer.
    struct Lowest {
        int first = -1;
        int second = -1;
        void Offer(int face);
    };
    struct CellKey {
        int64_t x, y, z;
        bool operator==(const CellKey&) const = default;
    };
    struct CellHash {
        size_t operator()(const CellKey& k) const;
    };
    struct PointKey {
        uint32_t x, y, z;
        bool operator==(const PointKey&) const = default;
    };
    struct PointHash {
        size_t operator()(const PointKey& k) const;
    };
    struct Box {
        CellKey low, high;
    };

    static int64_t CellIndex(double value);
    static bool OnGrid(float value);
    // The cell index of a corner's coordinate.
    static int64_t CellOf(float value);
    // The cell indices the box around a point's coordinate meets.
    static void Range(float value, int64_t& low, int64_t& high);
    static Box Reach(const Vector3& p);
    // The faces of each position when matching is by position alone; false
    // (nothing kept) when some corner is not finite or two distinct
    // positions match.
    bool IndexByPosition();
    int NeighbourByPosition(int face, int edge) const;
    void IndexGrid();
    // The faces with a corner in the box's cells, ascending, each once;
    // either one cell's own list (which may repeat a face) or `scratch`.
    const std::vector<int>& Candidates(const Box& box, std::vector<int>& scratch) const;
    size_t Crowd(const Box& box) const;
    int NearPairs(int face, const Vector3& p) const;
    // The lowest faces with two corners near point p (by pairs).
    const Lowest& Doubled(int point);
    // The lowest faces with at least two pairs near the ends p and q.
    Lowest Matches(int p, int q);

    std::vector<Vector3> corners;
    int faceCount = 0;
    std::vector<int> cornerPoint;   // distinct position of each corner
    std::vector<Vector3> points;    // the distinct positions, by bits
    std::unordered_map<CellKey, std::vector<int>, CellHash> cells;  // faces by their corners' cells
    std::vector<Lowest> doubled;    // per point, once doubledKnown
    std::vector<uint8_t> doubledKnown;
    std::unordered_map<uint64_t, Lowest> matches;  // per pair of points, lower first
    std::vector<int> scratch, doubledScratch;
    bool sharedOnly = false;
    // By position: each corner's position, and each position's faces
    // (ascending, a face once per corner there) as compressed rows.
    std::vector<int> firstFaceOf;
    std::vector<int> facesOf;
};
