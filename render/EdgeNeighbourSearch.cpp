/*
 * Finds, for one edge of a triangle list, the lowest-numbered other face that has at least two
 * corner-to-end matches within 0.00001 of the edge's ends. The constructor picks one of two
 * indexes. When no two different positions are close enough to match, sorted per-position face
 * lists answer each query by a merge. Otherwise corners go into a hash grid, and a query walks the
 * cells around the ends and caches its result by point pair. cornerPoint serves both modes but
 * holds different numbers in each, so its values mean something only together with the index that
 * filled it.
 */
#include "render/EdgeNeighbourSearch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Squared once here so that Near compares squared lengths and needs no square root.
constexpr float kNearSquared = 0.00001f * 0.00001f;
// Cells are 2^-14 wide (scaling by a power of two is exact), more than twice
// the box searched around a point, so a box meets at most two cells per
// axis. The box is wider than the matching distance so that rounding in
// Near never accepts a corner outside it.
constexpr double kCellsPerUnit = 16384.0;
constexpr double kBoxReach = 0.00002;
// Beyond 2^40 neighbouring floats lie 2^17 apart: two such coordinates
// match only when equal, so they are keyed by their bits, apart from the
// grid's indices (at most 2^54 there).
constexpr double kGridLimit = 1099511627776.0;
// Grid indices stay within 2^54 either way, so a key of 2^56 plus 32 bits of float can never equal
// one.
constexpr int64_t kBitsKeyBase = int64_t(1) << 56;

const std::vector<int> kNoFaces;

// The running hash is folded in at each step, so the order of the coordinates matters. A collision
// costs only time, since the maps still compare whole keys.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xBF58476D1CE4E5B9ull;
}

// Equality by bits is stricter than by value: 0.0 and -0.0 count as two positions, although Near
// matches them.
uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

// Not transitive: p may match q and q match r while p and r are too far apart, so close points
// cannot be merged into groups. A NaN or infinite coordinate makes the comparison false, even for
// a point against itself.
bool EdgeNeighbourSearch::Near(const Vector3& p, const Vector3& q) {
    Vector3 d = p - q;
    return d.x * d.x + d.y * d.y + d.z * d.z <= kNearSquared;
}

// Keeps the two lowest distinct faces, in any order of offers; -1 is ignored. Offering 7, 3, 5
// gives (7, -1), (3, 7), then (3, 5). Two are enough because a query has to skip only the asking
// face.
void EdgeNeighbourSearch::Lowest::Offer(int face) {
    if (face < 0 || face == first || face == second) return;
    if (first < 0 || face < first) {
        second = first;
        first = face;
    } else if (second < 0 || face < second) {
        second = face;
    }
}

size_t EdgeNeighbourSearch::CellHash::operator()(const CellKey& k) const {
    return static_cast<size_t>(Mix(Mix(Mix(0, uint64_t(k.x)), uint64_t(k.y)), uint64_t(k.z)));
}

size_t EdgeNeighbourSearch::PointHash::operator()(const PointKey& k) const {
    return static_cast<size_t>(Mix(Mix(Mix(0, k.x), k.y), k.z));
}

// Rounds down rather than toward zero, which would make the cell around 0 twice as wide as the
// others. For example -0.00002 * 16384 is about -0.33 and lands in cell -1.
int64_t EdgeNeighbourSearch::CellIndex(double value) {
    return static_cast<int64_t>(std::floor(value * kCellsPerUnit));
}

// False for NaN and infinity too, so they never reach the cast to an integer in CellIndex.
bool EdgeNeighbourSearch::OnGrid(float value) { return std::fabs(double(value)) <= kGridLimit; }

int64_t EdgeNeighbourSearch::CellOf(float value) {
    return OnGrid(value) ? CellIndex(value) : kBitsKeyBase + Bits(value);
}

// The cells one axis of the search box touches. Value 0 gives -0.33 to 0.33, so cells -1 and 0;
// value 0.00003 gives 0.16 to 0.82, so cell 0 alone.
void EdgeNeighbourSearch::Range(float value, int64_t& low, int64_t& high) {
    if (!OnGrid(value)) {
        low = high = CellOf(value);
        return;
    }
    low = CellIndex(double(value) - kBoxReach);
    high = CellIndex(double(value) + kBoxReach);
}

EdgeNeighbourSearch::Box EdgeNeighbourSearch::Reach(const Vector3& p) {
    Box box;
    Range(p.x, box.low.x, box.high.x);
    Range(p.y, box.low.y, box.high.y);
    Range(p.z, box.low.z, box.high.z);
    return box;
}

EdgeNeighbourSearch::EdgeNeighbourSearch(const Vector3* cornerArray, int faces)
    : faceCount(std::max(faces, 0)) {
    const size_t cornerCount = static_cast<size_t>(faceCount) * 3;
    if (cornerArray != nullptr) corners.assign(cornerArray, cornerArray + cornerCount);
    // Keeps the size at three corners per face when the array is null, so indexing by any accepted
    // face stays in range.
    corners.resize(cornerCount);
    sharedOnly = IndexByPosition();
    if (!sharedOnly) IndexGrid();
}

// Builds the per-position index and returns true only if matching and having equal bits are the
// same thing for this mesh. One close pair of distinct positions, or one non-finite coordinate,
// returns false and leaves the work to IndexGrid.
bool EdgeNeighbourSearch::IndexByPosition() {
    const size_t cornerCount = corners.size();
    // A non-finite corner does not match itself, which would break the rule that corners at one
    // position always match.
    for (const Vector3& p : corners)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    // The corners in order of their bits: runs of one position.
    struct Entry {
        uint32_t x, y, z;
        int corner;
    };
    std::vector<Entry> byBits(cornerCount);
    for (size_t c = 0; c < cornerCount; ++c)
        byBits[c] = {Bits(corners[c].x), Bits(corners[c].y), Bits(corners[c].z), static_cast<int>(c)};
    auto bitsBefore = [](const Entry& a, const Entry& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        if (a.z != b.z) return a.z < b.z;
        return a.corner < b.corner;
    };
    std::sort(byBits.begin(), byBits.end(), bitsBefore);
    cornerPoint.assign(cornerCount, -1);
    std::vector<int> firstCorner;  // of each position, in bits order
    for (size_t k = 0; k < cornerCount; ++k) {
        const Entry& e = byBits[k];
        // The sort put equal bits side by side, so a change from the previous entry starts a new
        // position, numbered by its place in firstCorner.
        if (k == 0 || e.x != byBits[k - 1].x || e.y != byBits[k - 1].y || e.z != byBits[k - 1].z)
            firstCorner.push_back(e.corner);
        cornerPoint[static_cast<size_t>(e.corner)] = static_cast<int>(firstCorner.size()) - 1;
    }
    const int positions = static_cast<int>(firstCorner.size());

    // Two distinct positions can match only when the box round one meets
    // the other's cell: the positions by cell, looked up per box.
    struct Placed {
        CellKey cell;
        int position;
    };
    auto cellBefore = [](const CellKey& a, const CellKey& b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.z < b.z;
    };
    std::vector<Placed> byCell(static_cast<size_t>(positions));
    for (int p = 0; p < positions; ++p) {
        const Vector3& v = corners[static_cast<size_t>(firstCorner[static_cast<size_t>(p)])];
        byCell[static_cast<size_t>(p)] = {CellKey{CellOf(v.x), CellOf(v.y), CellOf(v.z)}, p};
    }
    std::sort(byCell.begin(), byCell.end(), [&](const Placed& a, const Placed& b) {
        return cellBefore(a.cell, b.cell) || (a.cell == b.cell && a.position < b.position);
    });
    for (int p = 0; p < positions; ++p) {
        const Vector3& v = corners[static_cast<size_t>(firstCorner[static_cast<size_t>(p)])];
        const Box box = Reach(v);
        for (int64_t x = box.low.x; x <= box.high.x; ++x)
            for (int64_t y = box.low.y; y <= box.high.y; ++y)
                for (int64_t z = box.low.z; z <= box.high.z; ++z) {
                    const CellKey key{x, y, z};
                    // Binary search for the first position in this cell; the positions that share
                    // it follow directly, so the loop stops at the first other key.
                    auto at = std::lower_bound(byCell.begin(), byCell.end(), key,
                                               [&](const Placed& a, const CellKey& k) { return cellBefore(a.cell, k); });
                    for (; at != byCell.end() && at->cell == key; ++at)
                        if (at->position != p &&
                            Near(corners[static_cast<size_t>(firstCorner[static_cast<size_t>(at->position)])], v)) {
                            cornerPoint.clear();
                            return false;
                        }
                }
    }

    // Each position's faces, ascending: corners are met in face order.
    firstFaceOf.assign(static_cast<size_t>(positions) + 1, 0);
    // Counts are stored one slot up, so the running sum turns them into start offsets: positions
    // with 2, 3 and 1 corners give 0, 2, 5, 6. The last entry closes the final list.
    for (size_t c = 0; c < cornerCount; ++c) ++firstFaceOf[static_cast<size_t>(cornerPoint[c]) + 1];
    for (int p = 0; p < positions; ++p) firstFaceOf[static_cast<size_t>(p) + 1] += firstFaceOf[static_cast<size_t>(p)];
    facesOf.resize(cornerCount);
    // A copy of the starts serves as write cursors, since firstFaceOf itself must stay unchanged
    // for the queries.
    std::vector<int> fill(firstFaceOf.begin(), firstFaceOf.end() - 1);
    for (size_t c = 0; c < cornerCount; ++c)
        facesOf[static_cast<size_t>(fill[static_cast<size_t>(cornerPoint[c])]++)] = static_cast<int>(c / 3);
    return true;
}

// Near accepts exactly the pairs at one position, so a face's pairs with
// the ends are its corners at either end's position, both counted when the
// two ends share one.
int EdgeNeighbourSearch::NeighbourByPosition(int face, int edge) const {
    const size_t base = static_cast<size_t>(face) * 3;
    const int p = cornerPoint[base + static_cast<size_t>(edge)];
    const int q = cornerPoint[base + static_cast<size_t>((edge + 1) % 3)];
    const int* a = facesOf.data() + firstFaceOf[static_cast<size_t>(p)];
    const int* aEnd = facesOf.data() + firstFaceOf[static_cast<size_t>(p) + 1];
    const int* b = facesOf.data() + firstFaceOf[static_cast<size_t>(q)];
    const int* bEnd = facesOf.data() + firstFaceOf[static_cast<size_t>(q) + 1];
    while (a != aEnd || b != bEnd) {
        // Takes the lower face at the two list heads, so faces come out ascending and the first
        // one to qualify is the lowest. A face is listed once per corner, and the loops below
        // count those repeats as pairs.
        const int j = b == bEnd || (a != aEnd && *a <= *b) ? *a : *b;
        int pairs = 0;
        while (a != aEnd && *a == j) ++a, ++pairs;
        while (b != bEnd && *b == j) ++b, ++pairs;
        if (j != face && pairs >= 2) return j;
    }
    return -1;
}

// Numbers the points by distinct bits and files each face under the cells of its corners. Points
// must be complete before doubled and doubledKnown are sized, as both are indexed by point number.
void EdgeNeighbourSearch::IndexGrid() {
    const size_t cornerCount = corners.size();
    cornerPoint.resize(cornerCount);
    std::unordered_map<PointKey, int, PointHash> pointIds;
    pointIds.reserve(cornerCount);
    for (size_t c = 0; c < cornerCount; ++c) {
        const Vector3& p = corners[c];
        auto [it, added] = pointIds.try_emplace(PointKey{Bits(p.x), Bits(p.y), Bits(p.z)},
                                                static_cast<int>(points.size()));
        if (added) points.push_back(p);
        cornerPoint[c] = it->second;
        std::vector<int>& list = cells[CellKey{CellOf(p.x), CellOf(p.y), CellOf(p.z)}];
        const int face = static_cast<int>(c / 3);
        // Corners arrive in face order, so checking the last entry is enough to keep each cell's
        // list ascending and free of duplicates.
        if (list.empty() || list.back() != face) list.push_back(face);
    }
    matches.reserve(cornerCount);
    doubled.resize(points.size());
    doubledKnown.assign(points.size(), 0);
}

// Returns faces in ascending order, which the callers' early exits depend on. The result may refer
// to out, so it holds only until out is used again; Matches and Doubled therefore pass different
// vectors.
const std::vector<int>& EdgeNeighbourSearch::Candidates(const Box& box, std::vector<int>& out) const {
    if (box.low == box.high) {
        auto it = cells.find(box.low);
        return it == cells.end() ? kNoFaces : it->second;
    }
    out.clear();
    for (int64_t x = box.low.x; x <= box.high.x; ++x)
        for (int64_t y = box.low.y; y <= box.high.y; ++y)
            for (int64_t z = box.low.z; z <= box.high.z; ++z) {
                auto it = cells.find(CellKey{x, y, z});
                if (it != cells.end()) out.insert(out.end(), it->second.begin(), it->second.end());
            }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A face filed in several of the cells is counted in each, so this is an upper bound, good enough
// for choosing the cheaper end to walk.
size_t EdgeNeighbourSearch::Crowd(const Box& box) const {
    size_t total = 0;
    for (int64_t x = box.low.x; x <= box.high.x; ++x)
        for (int64_t y = box.low.y; y <= box.high.y; ++y)
            for (int64_t z = box.low.z; z <= box.high.z; ++z) {
                auto it = cells.find(CellKey{x, y, z});
                if (it != cells.end()) total += it->second.size();
            }
    return total;
}

int EdgeNeighbourSearch::NearPairs(int face, const Vector3& p) const {
    const Vector3* corner = &corners[static_cast<size_t>(face) * 3];
    return int(Near(corner[0], p)) + int(Near(corner[1], p)) + int(Near(corner[2], p));
}

// The two lowest faces with two or more corners near this one point, worked out on first request
// and then kept.
const EdgeNeighbourSearch::Lowest& EdgeNeighbourSearch::Doubled(int point) {
    Lowest& found = doubled[point];
    if (doubledKnown[point]) return found;
    doubledKnown[point] = 1;
    const Vector3 p = points[point];
    int previous = -1;
    for (int face : Candidates(Reach(p), doubledScratch)) {
        if (face == previous) continue;
        previous = face;
        if (NearPairs(face, p) >= 2) found.Offer(face);
        if (found.second >= 0) break;
    }
    return found;
}

EdgeNeighbourSearch::Lowest EdgeNeighbourSearch::Matches(int pointP, int pointQ) {
    const Vector3 p = points[pointP];
    const Vector3 q = points[pointQ];
    const Box boxP = Reach(p), boxQ = Reach(q);
    // Walking the less crowded end keeps a query short when the other end is a point shared by
    // very many faces.
    const bool walkP = Crowd(boxP) <= Crowd(boxQ);
    // A face with no corner in the walked box has no pair with that end, so
    // it matches only with two pairs at the other end.
    Lowest found;
    int previous = -1;
    for (int face : Candidates(walkP ? boxP : boxQ, scratch)) {
        if (face == previous) continue;
        previous = face;
        if (NearPairs(face, p) + NearPairs(face, q) >= 2) found.Offer(face);
        if (found.second >= 0) break;
    }
    const Lowest& other = Doubled(walkP ? pointQ : pointP);
    // These may be lower than what the walk found: with 4 and 9 found, offering 2 and then 9
    // leaves 2 and 4.
    found.Offer(other.first);
    found.Offer(other.second);
    return found;
}

// Returns -1 for a face or edge out of range and when no other face matches. In grid mode a query
// writes to the caches and scratch vectors, so one object must not be queried from two threads at
// once.
int EdgeNeighbourSearch::Neighbour(int face, int edge) {
    if (face < 0 || face >= faceCount || edge < 0 || edge > 2) return -1;
    if (sharedOnly) return NeighbourByPosition(face, edge);
    const size_t base = static_cast<size_t>(face) * 3;
    int p = cornerPoint[base + edge];
    int q = cornerPoint[base + (edge + 1) % 3];
    // The match test is the same with the ends swapped, so ordering them lets faces that run along
    // the edge in opposite directions share one cache entry.
    if (p > q) std::swap(p, q);
    const uint64_t key = (uint64_t(uint32_t(p)) << 32) | uint32_t(q);
    auto it = matches.find(key);
    if (it == matches.end()) it = matches.emplace(key, Matches(p, q)).first;
    // The cached pair does not depend on who asks, and the asking face is usually in it. With (3,
    // 8) cached, face 3 gets 8 and face 8 gets 3.
    return it->second.first != face ? it->second.first : it->second.second;
}
