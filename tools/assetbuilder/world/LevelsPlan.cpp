// The bake runs inside every test build too; keep it quick without optimised builds.
#pragma GCC optimize("O2")
#include "tools/assetbuilder/world/LevelsPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void LevelsRandomTable::Fill(int seed) {
    uint32_t state = uint32_t(seed);
    for (float& value : values) {
        state = state * 214013u + 2531011u;
        int v = int((state >> 16) & 0x7fff);
        value = float(v) * (1.0f / 32767.0f);
    }
    position = 0;
}

float LevelsRandomTable::Next() {
    float v = values[size_t(position)];
    position = (position + 1) % Size;
    return v;
}

namespace {

float Distance(LevelsPoint a, LevelsPoint b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

LevelsPoint RandomPathPoint(LevelsRandomTable& random, bool endPoint, const std::vector<LevelsPoint>& keepAway) {
    for (;;) {
        float a = random.Next();
        float b = random.Next();
        if (endPoint) {
            if ((a >= 0.1f && a <= 0.9f) || (b >= 0.1f && b <= 0.9f)) continue;
            a = (a - 0.1f) * 1.4f;
            b = (b - 0.1f) * 1.4f;
        }
        bool tooClose = false;
        for (const LevelsPoint& q : keepAway)
            if ((b - q.z) * (b - q.z) + (a - q.x) * (a - q.x) < 0.05f) tooClose = true;
        if (!tooClose) return {a, 0.0f, b};
    }
}

LevelsPoint Lerp(LevelsPoint a, LevelsPoint b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

std::vector<LevelsPoint> Smooth(const std::vector<LevelsPoint>& old) {
    size_t n = old.size();
    std::vector<LevelsPoint> out(2 * n - 2);
    out[0] = old[0];
    out[2 * n - 3] = old[n - 1];
    out[1] = Lerp(old[0], old[1], 0.66f);
    out[2 * n - 4] = Lerp(old[n - 1], old[n - 2], 0.66f);
    for (size_t j = 0; j + 4 <= n; ++j) {
        out[2 + 2 * j] = Lerp(old[j + 1], old[j + 2], 0.33f);
        out[3 + 2 * j] = Lerp(old[j + 1], old[j + 2], 0.66f);
    }
    return out;
}

bool SegmentTouchesSphere(LevelsPoint a, LevelsPoint b, LevelsPoint c, float radius) {
    float abx = b.x - a.x, aby = b.y - a.y, abz = b.z - a.z;
    float len2 = abx * abx + aby * aby + abz * abz;
    if (len2 <= 0.0f) return false;
    float t = ((c.x - a.x) * abx + (c.y - a.y) * aby + (c.z - a.z) * abz) / len2;
    if (t < 0.0f || t > 1.0f) return false;
    LevelsPoint foot = Lerp(a, b, t);
    return Distance(foot, c) <= radius;
}

}  // namespace

void LevelsPathSet::Build(float xMin, float xMax, float zMin, float zMax) {
    LevelsRandomTable random;
    random.Fill(1007);
    for (auto& path : paths) {
        std::vector<LevelsPoint> points(3);
        points[0] = RandomPathPoint(random, true, {});
        points[2] = RandomPathPoint(random, true, {points[0]});
        points[1] = RandomPathPoint(random, false, {points[0]});
        while (points.size() < 14) points = Smooth(points);
        for (LevelsPoint& p : points) {
            p.x = xMin + (xMax - xMin) * p.x;
            p.z = zMin + (zMax - zMin) * p.z;
            p.y = 0.0f;
        }
        path = points;
    }
}

float LevelsPathSet::Length(int i) const {
    const auto& p = paths[size_t(i)];
    float total = 0;
    for (size_t k = 0; k + 1 < p.size(); ++k) total += Distance(p[k], p[k + 1]);
    return total;
}

bool LevelsPathSet::IsNear(int i, LevelsPoint c, float radius) const {
    const auto& p = paths[size_t(i)];
    for (size_t k = 0; k + 1 < p.size(); ++k)
        if (SegmentTouchesSphere(p[k], p[k + 1], c, radius) || Distance(c, p[k]) < radius) return true;
    return false;
}

bool LevelsPathSet::AnyNear(LevelsPoint p, float radius) const {
    for (int i = 0; i < PathCount; ++i)
        if (IsNear(i, p, radius)) return true;
    return false;
}

namespace {

constexpr float HalfX = 47.0f;
constexpr float HalfZ = 40.0f;
constexpr int PlacementLimit = 400;

struct Replay {
    const LevelTableRecord& record;
    const LevelsPathSet& paths;
    LevelsRandomTable random;
    std::vector<LevelsPoint> scenery;
    int draws = 0;
    std::string failure;

    float Draw() {
        ++draws;
        return random.Next();
    }

    bool Place(float d, bool border, LevelsPoint& out) {
        for (int attempt = 0; attempt < PlacementLimit; ++attempt) {
            float rx = Draw();
            float rz = Draw();
            if (border && rx >= 0.12f && rx <= 0.88f && rz >= 0.12f && rz <= 0.88f) continue;
            LevelsPoint p{(2 * rx - 1) * HalfX, 0.0f, (2 * rz - 1) * HalfZ};
            bool free = true;
            for (const LevelsPoint& q : scenery)
                if (Distance(p, q) < d) free = false;
            for (int i = record.firstPath; free && i < record.firstPath + record.pathCount; ++i)
                if (paths.IsNear(i, p, d)) free = false;
            if (free) {
                out = p;
                return true;
            }
        }
        failure = "a placement finds no free ground";
        return false;
    }

    bool PlaceScenery(float d, bool border) {
        LevelsPoint p;
        if (!Place(d, border, p)) return false;
        scenery.push_back(p);
        return true;
    }
};

// Frame-by-frame release clock with six ant and four enemy slots; no enemy is
// ever hit, so each walks its whole path.
void PlayReleases(const LevelTableRecord& r, const LevelsPathSet& paths, const std::vector<int>& antPath,
                  const std::vector<float>& release, const std::vector<int>& withEnemy, float speed,
                  int& enemiesStarted, float& playTime) {
    const float dt = 1.0f / 60.0f;
    std::array<float, 6> antLeft{};
    std::array<float, 4> enemyLeft{};
    int nextAnt = 0;
    enemiesStarted = 0;
    float time = 0;
    for (int frame = 0; frame < 60 * 60 * 30; ++frame) {
        time += dt;
        for (float& t : antLeft) t = std::max(0.0f, t - dt);
        for (float& t : enemyLeft) t = std::max(0.0f, t - dt);
        if (nextAnt < r.antCount && time >= release[size_t(nextAnt)]) {
            auto slot = std::find(antLeft.begin(), antLeft.end(), 0.0f);
            if (slot != antLeft.end()) {
                int path = antPath[size_t(nextAnt)];
                *slot = paths.Length(path) / speed;
                const auto& points = paths.Path(path);
                if (withEnemy[size_t(nextAnt)] && Distance(points.front(), points.back()) > 50.0f) {
                    auto enemy = std::find(enemyLeft.begin(), enemyLeft.end(), 0.0f);
                    if (enemy != enemyLeft.end()) {
                        *enemy = paths.Length(path) / 15.0f;
                        ++enemiesStarted;
                    }
                }
                ++nextAnt;
            }
        }
        bool busy = std::any_of(antLeft.begin(), antLeft.end(), [](float t) { return t > 0; }) ||
                    std::any_of(enemyLeft.begin(), enemyLeft.end(), [](float t) { return t > 0; });
        if (nextAnt >= r.antCount && !busy) break;
    }
    playTime = time;
}

bool Contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

}  // namespace

LevelsOutcome SimulateLevel(const LevelTableRecord& r, const LevelsPathSet& paths) {
    LevelsOutcome outcome;
    if (!LevelTableWriter::RecordValid(r) || r.antCount < 2) {
        outcome.reason = "record outside the limits";
        return outcome;
    }
    Replay replay{r, paths, {}, {}, 0, {}};
    replay.random.Fill(r.seed);

    replay.Draw();  // butterfly path
    replay.Draw();  // butterfly start
    bool placed = true;
    for (const std::string& name : r.bonusNames)
        if (Contains(name, "ball")) placed = placed && replay.PlaceScenery(8.0f, true) && (replay.Draw(), true);
    for (int i = 0; placed && i < r.stones; ++i)
        placed = replay.PlaceScenery(8.0f, false) && (replay.Draw(), replay.Draw(), true);
    for (int i = 0; placed && i < r.grass; ++i)
        placed = replay.PlaceScenery(7.0f, float(r.grass) * 0.7f > float(i)) && (replay.Draw(), replay.Draw(), true);
    for (int i = 0; placed && i < r.plants; ++i)
        placed = replay.PlaceScenery(5.0f, true) && (replay.Draw(), replay.Draw(), true);
    for (int i = 0; placed && i < r.plants3; ++i)
        placed = replay.PlaceScenery(4.0f, false) && (replay.Draw(), true);
    if (!placed) {
        outcome.reason = "scenery: " + replay.failure;
        return outcome;
    }

    std::vector<int> antPath(size_t(r.antCount));
    std::vector<float> release(size_t(r.antCount));
    std::vector<int> withEnemy(size_t(r.antCount), 0);
    for (int i = 0; i < r.antCount; ++i) {
        for (int attempt = 0;; ++attempt) {
            if (attempt > 2000) {
                outcome.reason = "the ant schedule finds no path";
                return outcome;
            }
            float r1 = replay.Draw();
            antPath[size_t(i)] = int(r1 * float(r.pathCount) + float(r.firstPath));
            float gap = replay.Draw() * r.gapSpread + 1.0f;
            if (i == 0) {
                release[0] = 0;
                break;
            }
            bool acceptable = antPath[size_t(i)] != antPath[size_t(i - 1)] &&
                              (i < 2 || antPath[size_t(i)] != antPath[size_t(i - 2)]);
            if (!acceptable && gap <= 1.0f) continue;
            release[size_t(i)] = release[size_t(i - 1)] + gap;
            break;
        }
        if (antPath[size_t(i)] < 0 || antPath[size_t(i)] >= LevelsPathSet::PathCount) {
            outcome.reason = "an ant path outside 0..39";
            return outcome;
        }
    }
    for (int e = 0; e < r.enemyCount; ++e) {
        int k = std::clamp(int(replay.Draw() * float(r.antCount)), 0, r.antCount - 1);
        withEnemy[size_t(k)] = 1;
    }

    for (const std::string& name : r.bonusNames) {
        LevelsPoint p;
        if (Contains(name, "sp")) {
            if (!replay.Place(2.0f, true, p)) break;
            replay.Draw();
            replay.Draw();
        }
        if (Contains(name, "pw") && (Contains(name, "life") || Contains(name, "time") || Contains(name, "path"))) {
            if (!replay.Place(5.0f, false, p)) break;
            replay.Draw();
        }
        if (Contains(name, "chest")) {
            if (!replay.Place(8.0f, false, p)) break;
            replay.Draw();
        }
    }
    if (!replay.failure.empty()) {
        outcome.reason = "bonus: " + replay.failure;
        return outcome;
    }

    outcome.enemyAnts = int(std::count(withEnemy.begin(), withEnemy.end(), 1));
    outcome.enemiesStarted = r.antCount;
    for (float delta : {-5.0f, 0.0f, 5.0f}) {
        float speed = r.antSpeed + delta;
        if (speed <= 0.5f) {
            outcome.reason = "ants too slow on the easy setting";
            return outcome;
        }
        int started = 0;
        float playTime = 0;
        PlayReleases(r, paths, antPath, release, withEnemy, speed, started, playTime);
        outcome.enemiesStarted = std::min(outcome.enemiesStarted, started);
        outcome.longestPlay = std::max(outcome.longestPlay, playTime);
    }
    outcome.draws = replay.draws;
    outcome.antPath = antPath;
    outcome.ok = true;
    return outcome;
}
