// The level generator's draws. The arithmetic stays in single precision in
// the order the game has always used, because a level's look depends on
// every bit of it: one value rounded differently moves a stone, and every
// draw after it changes.
#include "game/rules/LevelLayout.h"

#include <cstring>
#include <string_view>

#include "game/rules/AntPath.h"
#include "game/rules/RandomTable.h"

namespace {

const char* const kBallMesh = "Data\\ball.3ds";
const char* const kStoneMesh = "Data\\stone1.3ds";
const char* const kGrassMesh = "Data\\grass1.3ds";
const char* const kPlant1Mesh = "Data\\plant1.3ds";
const char* const kPlant2Mesh = "Data\\plant2.3ds";
const char* const kPlant3Mesh = "Data\\plant3.3ds";

// A slot filled by hand may lack its terminator; never read past the slot.
std::string_view SlotName(const char (&slot)[LevelRecord::kBonusSlotSize]) {
    // A name that fills the slot gives a view of kBonusSlotSize characters with no terminator
    // behind it, so its data() must not be used as a C string.
    return std::string_view(slot, strnlen(slot, LevelRecord::kBonusSlotSize));
}

bool Has(std::string_view name, const char* word) { return name.find(word) != std::string_view::npos; }

// Both ends count as inside. Place rejects only when rx and rz are both inside, so rx = 0.05 with
// rz = 0.5 passes as a border point.
bool InsideBorderBand(float r) { return r >= 0.12f && r <= 0.88f; }

class Generator {
public:
    Generator(const LevelRecord& record, const AntPathSet& paths, float halfX, float halfZ, RandomTable& table,
              LevelLayout& layout)
        : record(record), paths(paths), halfX(halfX), halfZ(halfZ), table(table), layout(layout) {}

    float Draw() { return table.Next(); }

    // A free ground point. Every attempt, border-rejected or not, counts
    // towards the bound: past it the table has offered every pair it holds.
    Vector3 Place(float distance, bool border) {
        Vector3 point;
        // Each attempt uses exactly two values. As 971 is odd, the second pass over the table
        // pairs its values the other way round, so 971 attempts (1942 values) start a pair once at
        // every position.
        for (int attempt = 0; attempt < RandomTable::kSize; ++attempt) {
            float rx = Draw();
            float rz = Draw();
            // Maps 0..1 to -half..half: rx = 0.75 with halfX = 100 gives x = 50.
            point = Vector3((2.0f * rx - 1.0f) * halfX, 0.0f, (2.0f * rz - 1.0f) * halfZ);
            if (border && InsideBorderBand(rx) && InsideBorderBand(rz)) continue;
            if (IsFree(point, distance)) {
                Attempts(attempt + 1);
                return point;
            }
        }
        // The last point is returned although it failed a test, so a cut placement may overlap
        // scenery or a path.
        Attempts(RandomTable::kSize);
        ++layout.placementsCut;
        return point;
    }

    // The reference points into the vector and may dangle after the next push, so callers finish
    // with one spot before adding another.
    ScenerySpot& AddScenery(const char* mesh, const Vector3& position) {
        ScenerySpot spot;
        spot.meshFile = mesh;
        spot.position = position;
        layout.scenery.push_back(spot);
        return layout.scenery.back();
    }

private:
    void Attempts(int count) {
        if (count > layout.longestPlacement) layout.longestPlacement = count;
    }

    // A point at exactly the distance is free. Bonuses are not in layout.scenery, so they never
    // block each other.
    bool IsFree(const Vector3& point, float distance) const {
        for (const ScenerySpot& spot : layout.scenery)
            if ((point - spot.position).Length() < distance) return false;
        for (int i = record.firstPath; i < record.firstPath + record.pathCount; ++i) {
            const AntPath* path = paths.Path(i);
            if (path && path->IsNear(point, distance)) return false;
        }
        return true;
    }

    const LevelRecord& record;
    const AntPathSet& paths;
    float halfX, halfZ;
    RandomTable& table;
    LevelLayout& layout;
};

void LayOutScenery(const LevelRecord& record, int names, Generator& g) {
    for (int n = 0; n < names; ++n) {
        if (!Has(SlotName(record.bonusNames[n]), "ball")) continue;
        // Place finishes before AddScenery pushes the spot, so a ball is not measured against
        // itself.
        ScenerySpot& ball = g.AddScenery(kBallMesh, g.Place(8.0f, true));
        ball.angle = g.Draw() * 4.0f;
    }
    for (int i = 0; i < record.stones; ++i) {
        ScenerySpot& stone = g.AddScenery(kStoneMesh, g.Place(8.0f, false));
        // The scale runs from 1.0 down to 0.7, and a draw of 0.5 gives 0.85. It must be drawn
        // before the turn.
        stone.scale = 1.0f - g.Draw() * 0.3f;
        stone.angle = g.Draw() * 4.0f;
    }
    for (int i = 0; i < record.grass; ++i) {
        // With grass = 10 the border rule holds for tufts 0 to 6, and 7 to 9 may land anywhere.
        Vector3 position = g.Place(7.0f, float(record.grass) * 0.7f > float(i));
        g.Draw();  // the mesh choice: both of its meshes are the same tuft
        ScenerySpot& grass = g.AddScenery(kGrassMesh, position);
        grass.angle = g.Draw() * 4.0f;
    }
    for (int i = 0; i < record.plants; ++i) {
        // Placed in its own statement because C++ leaves the order of argument evaluation open,
        // and the mesh draw has to follow the placement draws.
        Vector3 position = g.Place(5.0f, true);
        ScenerySpot& plant = g.AddScenery(g.Draw() > 0.5f ? kPlant1Mesh : kPlant2Mesh, position);
        plant.angle = g.Draw() * 4.0f;
    }
    for (int i = 0; i < record.plants3; ++i) {
        ScenerySpot& plant = g.AddScenery(kPlant3Mesh, g.Place(4.0f, false));
        plant.angle = g.Draw() * 4.0f;
    }
}

void LayOutSchedule(const LevelRecord& record, int ants, Generator& g, LevelLayout& layout) {
    layout.antPath.assign(size_t(ants), 0);
    layout.releaseTime.assign(size_t(ants), 0.0f);
    layout.withEnemy.assign(size_t(ants), 0);
    // A path count of 0 or less is treated as 1, so the last path is never below firstPath.
    const int lastPath = record.firstPath + (record.pathCount > 1 ? record.pathCount : 1) - 1;
    for (int i = 0; i < ants; ++i) {
        int path = 0;
        float gap = 1.0f;
        // With no random gap an ant waits for a path unlike its two
        // predecessors; when the range holds too few such paths the table
        // would offer the same pairs for ever.
        for (int redraws = 0;; ++redraws) {
            // With firstPath = 3 and pathCount = 4, a draw of 0.6 gives 5.4 and so path 5. A draw
            // of 1.0 gives 7, held to 6.
            path = int(g.Draw() * float(record.pathCount) + float(record.firstPath));
            if (path > lastPath) path = lastPath;
            gap = g.Draw() * record.gapSpread + 1.0f;
            // The first ant has nobody to differ from. Its gap is drawn all the same but not used,
            // as its release time is 0.
            if (i == 0) break;
            bool differs = path != layout.antPath[size_t(i - 1)] && (i < 2 || path != layout.antPath[size_t(i - 2)]);
            // A repeated path is accepted as soon as the gap exceeds 1, so only ants following at
            // the minimum gap are redrawn.
            if (differs || gap > 1.0f) break;
            if (redraws == RandomTable::kSize) {
                ++layout.scheduleCut;
                break;
            }
        }
        layout.antPath[size_t(i)] = path;
        // Release times add up: gaps of 1.5 and 2 after the first ant give 0, 1.5 and 3.5.
        layout.releaseTime[size_t(i)] = i == 0 ? 0.0f : layout.releaseTime[size_t(i - 1)] + gap;
    }
    for (int e = 0; e < record.enemyCount; ++e) {
        // Drawn before the check for ants, so a level without ants still uses one value per enemy.
        // Two draws may pick the same ant, which leaves fewer marked ants than enemyCount.
        int k = int(g.Draw() * float(ants));
        if (ants == 0) continue;
        k = k < 0 ? 0 : (k >= ants ? ants - 1 : k);
        layout.withEnemy[size_t(k)] = 1;
    }
}

// releaseTime[index] held to the ants; 0 for a level without ants.
float ReleaseAt(const LevelLayout& layout, int index) {
    int ants = int(layout.releaseTime.size());
    if (ants == 0) return 0.0f;
    index = index < 0 ? 0 : (index >= ants ? ants - 1 : index);
    return layout.releaseTime[size_t(index)];
}

// The tests for one name are independent and their order fixes the draw order. releaseTime must
// already be filled, because the appear times are read from it.
void LayOutBonuses(const LevelRecord& record, int names, int ants, Generator& g, LevelLayout& layout) {
    bool snow = false;
    for (int n = 0; n < names; ++n) {
        std::string_view name = SlotName(record.bonusNames[n]);
        if (Has(name, "sp")) {
            BonusSpot spider;
            spider.kind = BonusKind::Spider;
            spider.position = g.Place(2.0f, true);
            // The pull towards the centre comes after the placement tests: x = 0.9 halfX becomes
            // 0.72 halfX.
            spider.position.x *= 0.8f;
            spider.position.z *= 0.8f;
            // With 10 ants a draw of 0.5 gives 3.5, so the spider appears when ant 3 is released.
            spider.appearTime = ReleaseAt(layout, int(g.Draw() * float(ants) * 0.7f));
            spider.angle = g.Draw() * 4.0f;
            layout.bonuses.push_back(spider);
        }
        if (Has(name, "pw")) {
            Vector3 position = g.Place(5.0f, false);
            // One character longer than a slot and zeroed, so even a full slot ends in a
            // terminator for PowerUpKindOf.
            char text[LevelRecord::kBonusSlotSize + 1] = {};
            std::memcpy(text, name.data(), name.size());
            int kind = PowerUpKindOf(text);
            if (kind != 0) {
                BonusSpot powerUp;
                powerUp.kind = BonusKind::PowerUp;
                powerUp.powerUpKind = kind;
                powerUp.position = position;
                float r = g.Draw();
                // With 9 ants the index is 18 / 3 - 1 = 5. If that ant is released at 12, the
                // power-up appears between 2 and 12.
                if (ants > 0) powerUp.appearTime = r * (ReleaseAt(layout, (2 * ants) / 3 - 1) - 2.0f) + 2.0f;
                layout.bonuses.push_back(powerUp);
            }
        }
        if (Has(name, "snow") && !snow) {
            snow = true;
            BonusSpot flakes;
            flakes.kind = BonusKind::Snow;
            layout.bonuses.push_back(flakes);
        }
        if (Has(name, "chest")) {
            BonusSpot chest;
            chest.kind = BonusKind::Chest;
            chest.position = g.Place(8.0f, false);
            chest.angle = g.Draw() * 6.2f;
            layout.bonuses.push_back(chest);
        }
    }
}

}  // namespace

LevelLayout LayOutLevel(const LevelRecord& record, const AntPathSet& paths, float halfX, float halfZ,
                        RandomTable& table) {
    LevelLayout layout;
    table.Fill(record.seed);
    Generator g(record, paths, halfX, halfZ, table, layout);
    // Held at 0 or more because the count becomes the size of the schedule vectors.
    const int ants = record.antCount > 0 ? record.antCount : 0;
    const int names = record.bonusCount < 0 ? 0
                      : record.bonusCount > LevelRecord::kMaxBonusNames ? LevelRecord::kMaxBonusNames
                                                                       : record.bonusCount;

    layout.butterflyPath = int(g.Draw() * 20.0f);
    layout.butterflyAfter = int(g.Draw() * float(ants) * 2.0f);
    // The order is fixed by data as well as draws: bonuses keep clear of the finished scenery and
    // read the finished schedule.
    LayOutScenery(record, names, g);
    LayOutSchedule(record, ants, g, layout);
    LayOutBonuses(record, names, ants, g, layout);
    return layout;
}

int PowerUpKindOf(const char* bonusName) {
    // A null name gives 0 like a name without "pw".
    if (!bonusName || !std::strstr(bonusName, "pw")) return 0;
    if (std::strstr(bonusName, "life")) return 3;
    if (std::strstr(bonusName, "time")) return 2;
    if (std::strstr(bonusName, "path")) return 1;
    return 0;
}
