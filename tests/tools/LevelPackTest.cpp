// The level half of the asset pack, as the builder writes it: level tables,
// scenes, lightmaps and scene textures, read back with readers of the test's
// own that follow the file formats the game reads.
#include <gtest/gtest.h>

#include "../support/LittleEndian.h"
#include "game/LevelRecord.h"
#include "game/rules/AntPath.h"
#include "game/rules/LevelLayout.h"
#include "game/rules/RandomTable.h"
#include "render/Renderer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size or
// content before they read fields from it.
std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& path) {
    std::vector<uint8_t> b = ReadAll(path);
    return std::string(b.begin(), b.end());
}

struct V3 {
    float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector comes back unchanged instead of being divided by zero. A degenerate triangle thus
// gets a normal of length zero, which FacesDirection assigns to no direction.
V3 Unit(V3 a) {
    float l = std::sqrt(Dot(a, a));
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}

// What the game takes from a 3D Studio scene, in its Y-up space.
struct Scene3ds {
    struct Mesh {
        std::string name, material;
        std::vector<V3> vertices;
        // Three vertex indices per triangle, flat: triangle f uses entries 3f, 3f + 1 and 3f + 2.
        std::vector<uint16_t> faces;
    };
    std::vector<Mesh> meshes;
    // Runs parallel to `lights`: Walk appends to both in the same case, so index l names the same
    // light in each.
    std::vector<std::string> lightNames;
    struct Light {
        V3 position;
        int red = 0, green = 0, blue = 0;
    };
    std::vector<Light> lights;
    std::map<std::string, std::string> textures;  // material -> map file
    bool hasCamera = false;
    V3 cameraPosition{}, cameraTarget{};
};

// Reads up to the zero byte or `end`, whichever comes first, and leaves `at` one past the place
// where it stopped, so the caller can go on with the data behind the terminator.
std::string CString(const std::vector<uint8_t>& b, size_t& at, size_t end) {
    std::string s;
    while (at < end && b[at] != 0) s += char(b[at++]);
    ++at;
    return s;
}

// Goes through the chunks in [at, end), each a 2-byte id and a 4-byte length that counts its own
// 6-byte header, and calls itself for chunks that hold others. `name` and `material` are
// references shared by all levels of the recursion: one chunk sets them and later ones, often
// deeper or beside it, use them. Returns false as soon as a length is too short or runs past its
// parent.
bool Walk(const std::vector<uint8_t>& b, size_t at, size_t end, Scene3ds& scene, std::string& name,
          std::string& material) {
    while (at + 6 <= end) {
        uint16_t id = U16(b, at);
        uint32_t length = U32(b, at + 2);
        // A length under 6 could not even cover the header, and a length of 0 would keep the loop
        // on the same chunk for good.
        if (length < 6 || at + length > end) return false;
        size_t data = at + 6, stop = at + length;
        switch (id) {
            case 0x4D4D:
            case 0x3D3D:
            case 0x4100:
            case 0xAFFF:
            case 0xA200:
            case 0xA220:
                if (!Walk(b, data, stop, scene, name, material)) return false;
                break;
            // An object starts with its name, and its sub-chunks begin right after the terminator.
            // The name is kept for the mesh or light chunk found inside.
            case 0x4000: {
                size_t p = data;
                name = CString(b, p, stop);
                if (!Walk(b, p, stop, scene, name, material)) return false;
                break;
            }
            case 0x4110: {
                // The vertex chunk creates the mesh, so it has to come before the face and
                // material chunks, which write to meshes.back(). Objects without vertices, such as
                // lights and cameras, add no mesh.
                scene.meshes.push_back({name, "", {}, {}});
                uint16_t n = U16(b, data);
                for (size_t i = 0; i < n; ++i) {
                    size_t p = data + 2 + 12 * i;
                    // The file's second and third coordinates change places to make y the height.
                    // Swapping two axes mirrors the scene, so a normal taken from the stored index
                    // order points the opposite way from the one in file space.
                    scene.meshes.back().vertices.push_back({F32(b, p), F32(b, p + 8), F32(b, p + 4)});
                }
                break;
            }
            case 0x4120: {
                uint16_t n = U16(b, data);
                for (size_t i = 0; i < n; ++i)
                    for (int k = 0; k < 3; ++k) scene.meshes.back().faces.push_back(U16(b, data + 2 + 8 * i + 2 * size_t(k)));
                // The face chunk has sub-chunks of its own after the records, the material name
                // among them. With 2 faces they start 2 + 16 = 18 bytes into the data.
                if (!Walk(b, data + 2 + 8 * size_t(n), stop, scene, name, material)) return false;
                break;
            }
            case 0x4130: {
                size_t p = data;
                // A mesh keeps one material name; if several of these chunks follow its faces, the
                // last one wins.
                scene.meshes.back().material = CString(b, p, stop);
                break;
            }
            case 0x4600: {
                scene.lightNames.push_back(name);
                Scene3ds::Light light;
                light.position = {F32(b, data), F32(b, data + 8), F32(b, data + 4)};
                // The colour sub-chunk (floats) follows the position.
                for (size_t p = data + 12; p + 6 <= stop; p += U32(b, p + 2)) {
                    if (U16(b, p) == 0x0010) {
                        // Three floats follow the 6-byte header, and the product is truncated, not
                        // rounded: 1.0 becomes 255 and 0.5 becomes 127.
                        light.red = int(F32(b, p + 6) * 255.0f);
                        light.green = int(F32(b, p + 10) * 255.0f);
                        light.blue = int(F32(b, p + 14) * 255.0f);
                    }
                    // Leaves the loop before its step adds a length too small to move past the
                    // header, which could otherwise repeat forever.
                    if (U32(b, p + 2) < 6) break;
                }
                scene.lights.push_back(light);
                break;
            }
            case 0x4700:
                scene.hasCamera = true;
                // Position and target are stored one after the other, three floats each, with the
                // same exchange of y and z as the vertices.
                scene.cameraPosition = {F32(b, data), F32(b, data + 8), F32(b, data + 4)};
                scene.cameraTarget = {F32(b, data + 12), F32(b, data + 20), F32(b, data + 16)};
                break;
            // The material's name has to be read before its map file: the 0xA300 case, reached
            // through the nested 0xA200 container, files the texture under the name left here.
            case 0xA000: {
                size_t p = data;
                material = CString(b, p, stop);
                break;
            }
            case 0xA300: {
                size_t p = data;
                scene.textures[material] = CString(b, p, stop);
                break;
            }
            // Unknown chunks are passed over whole, since the next position comes from the length
            // and not from what was read.
            default:
                break;
        }
        at = stop;
    }
    return true;
}

// The object-name flag rule: x toggles a section; letters count only when
// some section was closed.
struct Flags {
    bool shadows = false, dynamic = false, noLightmap = false, notCollidable = false;
};
// Collects letters in `seen` while inside an x section and returns them only if a section was
// closed. "xsx" gives shadows; "Box1" opens a section at its x but never closes it, so it gives
// nothing. Once one section has closed, letters in a later unclosed one count too: "xdxaxn" sets
// dynamic and noLightmap.
Flags NameFlags(const std::string& name) {
    Flags f;
    bool inside = false, closed = false;
    Flags seen;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = char(std::tolower(name[i]));
        if (c == 'x') {
            if (inside) closed = true;
            inside = !inside;
            continue;
        }
        if (!inside) continue;
        // An s followed by t is not a shadow flag. At the end of the name `next` is 0, so a final
        // s is taken as a flag.
        char next = i + 1 < name.size() ? char(std::tolower(name[i + 1])) : 0;
        if (c == 's' && next != 't') seen.shadows = true;
        if (c == 'd') seen.dynamic = true;
        if (c == 'n') {
            seen.noLightmap = true;
            // The order of letters matters: n cancels an s seen before it, while an s after the n
            // turns shadows on again.
            seen.shadows = false;
        }
        if (c == 'c') seen.notCollidable = true;
    }
    return closed ? seen : f;
}

// The first character is the number of range digits, and the digits themselves start at the fourth
// character. "3ab150" has d = 3: it starts with 1, takes 5 at k = 4 (3 > 1) and 0 at k = 5 (3 >
// 2), giving 150. Names shorter than four characters give -1.
int LightRange(const std::string& name) {
    if (name.size() < 4) return -1;
    int d = name[0] - '0';
    int range = name[3] - '0';
    for (int k = 4; k <= 6 && k < int(name.size()); ++k)
        if (std::isdigit(static_cast<unsigned char>(name[size_t(k)])) && d > k - 3) range = range * 10 + (name[size_t(k)] - '0');
    return range;
}

// Directions are numbered +x, -x, +y, -y, +z, -z, so 2 is straight up. The normal belongs to the
// axis with its largest component: (0.6, 0.8, 0) faces only +y. On a tie both axes accept it, so
// (0.7, 0.7, 0) faces +x and +y.
bool FacesDirection(V3 n, int d) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    const float comp[6] = {n.x, -n.x, n.y, -n.y, n.z, -n.z};
    bool largest = d < 2 ? (ax >= ay && ax >= az) : d < 4 ? (ay >= ax && ay >= az) : (az >= ax && az >= ay);
    return largest && comp[d] > 0;
}

struct LevelRow {
    // Twelve columns in file order, indexed through At with the k... constants declared below the
    // fixture.
    std::vector<int> ints;  // label .. pathCount
    float speed = 0, spread = 0;
    std::vector<std::string> names;
    int At(int i) const { return ints[size_t(i)]; }
};

// Runs the builder into a fresh temporary folder (under `parent`) and returns it.
fs::path RunBuilder(const char* tag, const fs::path& parent = "/tmp") {
    // mkdtemp replaces the six X characters at the end of the pattern in place, so it needs a
    // writable, zero-terminated buffer and not the string itself.
    std::string pattern = (parent / (std::string("hm-levelpack-") + tag + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    char* made = mkdtemp(buffer.data());
    // An empty path means failure here and below; callers test for it before they use the folder.
    if (!made) return {};
    fs::path dir(made);
    std::string command = std::string("'") + HM_BINARY_DIR + "/bin/assetbuilder' '" + dir.string() + "' > '" +
                          (dir / "log.txt").string() + "' 2>&1";
    int status = std::system(command.c_str());
    // Any exit other than a normal one with status 0 counts as failure, and the builder's captured
    // output becomes the test's message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << ReadText(dir / "log.txt");
        return {};
    }
    return dir;
}

// A pack shared by the test processes of one build folder: made once per
// builder binary, under a lock, since every test runs in a process of its own.
fs::path SharedPack() {
    fs::path binary = fs::path(HM_BINARY_DIR) / "bin" / "assetbuilder";
    fs::path cache = fs::path(HM_BINARY_DIR) / "levelpack-cache";
    std::error_code ec;
    // Modification time and size together identify the builder binary; a rebuilt builder changes
    // the stamp and makes the cached pack stale.
    std::string stamp = std::to_string(fs::last_write_time(binary, ec).time_since_epoch().count()) + " " +
                        std::to_string(fs::file_size(binary, ec));
    // The lock file lies beside the cache folder and not in it, because the folder is deleted and
    // replaced while the lock is held.
    int lock = open((fs::path(HM_BINARY_DIR) / "levelpack-cache.lock").c_str(), O_CREAT | O_RDWR, 0644);
    // Without a lock file the cache cannot be shared, so this process builds a pack for itself
    // alone.
    if (lock < 0) return RunBuilder("pack");
    flock(lock, LOCK_EX);
    fs::path result;
    // A missing stamp file reads as an empty string, which cannot equal a stamp, so an absent or
    // incomplete cache is rebuilt.
    if (ReadText(cache / "stamp.txt") == stamp) {
        result = cache;
    } else {
        fs::remove_all(cache, ec);
        // Built inside the build folder and not in /tmp, because the rename below works only
        // within one file system.
        fs::path made = RunBuilder("pack", HM_BINARY_DIR);
        if (!made.empty()) {
            // The stamp is written before the rename, and the temporary stream closes at the end
            // of this statement. The cache folder therefore appears under its final name with pack
            // and stamp already in place.
            std::ofstream(made / "stamp.txt") << stamp;
            fs::rename(made, cache, ec);
            // After a failed rename the result stays empty, and SetUp then fails the tests.
            if (!ec) result = cache;
        }
    }
    flock(lock, LOCK_UN);
    close(lock);
    return result;
}

class LevelPackTest : public ::testing::Test {
protected:
    // The pack the build wrote into its game folder; without one (a build
    // that skips the pack), a pack made here.
    static void SetUpTestSuite() {
        fs::path built = fs::path(HM_BINARY_DIR) / "game";
        if (fs::exists(built / "assets.txt") && fs::exists(built / "Data" / "levels.dat")) {
            root = new fs::path(built);
        } else {
            root = new fs::path(SharedPack());
        }
    }
    static void TearDownTestSuite() {
        // Frees only the path object; the pack itself stays on disk for the other test processes.
        delete root;
        root = nullptr;
    }
    // An empty path means the builder failed; stopping here keeps the tests from looking for pack
    // files relative to the working directory.
    void SetUp() override { ASSERT_FALSE(root->empty()); }
    static fs::path Data(const std::string& gamePath) { return Under(*root, gamePath); }
    // Game paths use backslashes, so "Data\levels.dat" becomes Data/levels.dat under `dir`.
    static fs::path Under(const fs::path& dir, const std::string& gamePath) {
        std::string p = gamePath;
        std::replace(p.begin(), p.end(), '\\', '/');
        return dir / p;
    }
    // Each row is twelve integers, speed, spread, a name count and that many names, all separated
    // by white space. Line ends carry no meaning, so one missing number would shift everything
    // after it.
    static std::vector<LevelRow> Levels() {
        std::istringstream in(ReadText(Data("Data\\levels.dat")));
        std::vector<LevelRow> rows;
        for (;;) {
            LevelRow row;
            row.ints.resize(12);
            for (int& v : row.ints) in >> v;
            int count = 0;
            in >> row.speed >> row.spread >> count;
            // End of file and a malformed number look the same here: reading just stops. The
            // callers' check for 50 rows is what notices a table that broke off early.
            if (!in) break;
            for (int i = 0; i < count; ++i) {
                std::string s;
                in >> s;
                row.names.push_back(s);
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Returns one name per entry in file order, repeats included, and drops the label. Tests that
    // look into the scenes put the names in a set first, so that a scene used by several levels is
    // read once.
    static std::vector<std::string> SceneNames() {
        std::istringstream in(ReadText(Data("Data\\levels.bck")));
        std::vector<std::string> names;
        int label;
        std::string name;
        while (in >> label >> name) names.push_back(name);
        return names;
    }
    static fs::path* root;
};
fs::path* LevelPackTest::root = nullptr;

// The order is the column order of "levels.dat". kPathCount is 11, which matches the twelve
// integers Levels reads per row.
enum { kLabel, kSeed, kStones, kGrass, kPlants, kPlants3, kAnts, kEnemies, kFed, kHits, kFirstPath, kPathCount };

// Looks for the word anywhere in a name, so one name can count for several words.
bool Has(const LevelRow& row, const char* word) {
    return std::any_of(row.names.begin(), row.names.end(),
                       [&](const std::string& n) { return n.find(word) != std::string::npos; });
}

}  // namespace

TEST_F(LevelPackTest, FiftyLevelsWithinTheLimitsAndWinnable) {
    std::vector<LevelRow> rows = Levels();
    // An assertion and not an expectation, because the averages further down index rows 40 to 49
    // directly.
    ASSERT_EQ(rows.size(), 50u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const LevelRow& r = rows[i];
        SCOPED_TRACE("level " + std::to_string(i + 1));
        EXPECT_EQ(r.At(kLabel), int(i + 1));
        EXPECT_GE(r.At(kFirstPath), 0);
        EXPECT_GE(r.At(kPathCount), 1);
        // The path range is first to first + count - 1, so with 40 paths the highest index a level
        // may use is 39.
        EXPECT_LE(r.At(kFirstPath) + r.At(kPathCount), 40);
        EXPECT_LE(r.names.size(), 10u);
        // GameRecord copies names into slots of fixed size and cuts what does not fit, so a name
        // must stay short to reach the game whole.
        for (const std::string& n : r.names) EXPECT_LE(n.size(), 9u) << n;
        // A level without any gap spread must offer at least three paths.
        EXPECT_TRUE(r.spread > 0 || r.At(kPathCount) >= 3);
        if (Has(r, "pw")) {
            EXPECT_GE(r.At(kAnts), 2);
        }
        // A "pw" name must name its kind, or it makes nothing.
        for (const std::string& n : r.names)
            if (n.find("pw") != std::string::npos) {
                EXPECT_TRUE(n.find("life") != std::string::npos || n.find("time") != std::string::npos ||
                            n.find("path") != std::string::npos)
                    << n;
            }
        // Winnable on paper; the easy setting takes 5 off the speed.
        EXPECT_GE(r.At(kFed), 1);
        EXPECT_LE(r.At(kFed), r.At(kAnts));
        EXPECT_LE(r.At(kHits), r.At(kEnemies));
        // The speed in the table has to be above 6, so that more than 1 is left after the easy
        // setting's cut.
        EXPECT_GT(r.speed - 5.0f, 1.0f);
        for (int k : {kStones, kGrass, kPlants, kPlants3, kAnts, kEnemies, kHits}) EXPECT_GE(r.At(k), 0);
    }

    // Level 1 teaches food alone; the other features arrive over the first levels.
    const LevelRow& first = rows[0];
    EXPECT_EQ(first.At(kEnemies), 0);
    EXPECT_EQ(first.At(kHits), 0);
    EXPECT_TRUE(first.names.empty());
    auto arrival = [&](auto test) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (test(rows[i])) return int(i + 1);
        // Stands for a feature that appears in no level; 99 is above every limit below, so the
        // check fails.
        return 99;
    };
    EXPECT_LE(arrival([](const LevelRow& r) { return r.At(kHits) > 0; }), 3);
    EXPECT_LE(arrival([](const LevelRow& r) { return Has(r, "chest"); }), 5);
    EXPECT_LE(arrival([](const LevelRow& r) { return Has(r, "pw"); }), 6);
    EXPECT_LE(arrival([](const LevelRow& r) { return Has(r, "sp"); }), 6);
    EXPECT_LE(arrival([](const LevelRow& r) { return Has(r, "snow"); }), 10);
    EXPECT_LE(arrival([](const LevelRow& r) { return Has(r, "ball"); }), 10);
    EXPECT_LE(arrival([](const LevelRow& r) { return Has(r, "life"); }), 10);
    EXPECT_LE(arrival([](const LevelRow& r) { return Has(r, "time"); }), 10);

    // A real curve: the last ten levels ask clearly more than the first ten.
    auto mean = [&](size_t from, auto get) {
        float s = 0;
        for (size_t i = from; i < from + 10; ++i) s += get(rows[i]);
        return s / 10.0f;
    };
    auto ants = [](const LevelRow& r) { return float(r.At(kAnts)); };
    auto speed = [](const LevelRow& r) { return r.speed; };
    auto hits = [](const LevelRow& r) { return float(r.At(kHits)); };
    auto gap = [](const LevelRow& r) { return r.spread; };
    EXPECT_GT(mean(40, ants), 2.0f * mean(0, ants));
    EXPECT_GT(mean(40, speed), 1.4f * mean(0, speed));
    EXPECT_GT(mean(40, hits), 3.0f * mean(0, hits));
    // The spread runs the other way from the rest: it has to shrink to less than half by the last
    // ten levels.
    EXPECT_LT(mean(40, gap), 0.5f * mean(0, gap));
}

namespace {

// The record the game holds after reading a row of "levels.dat".
LevelRecord GameRecord(const LevelRow& row) {
    LevelRecord r;
    r.label = row.At(kLabel);
    r.seed = row.At(kSeed);
    r.stones = row.At(kStones);
    r.grass = row.At(kGrass);
    r.plants = row.At(kPlants);
    r.plants3 = row.At(kPlants3);
    r.antCount = row.At(kAnts);
    r.enemyCount = row.At(kEnemies);
    r.requiredFed = row.At(kFed);
    r.requiredHits = row.At(kHits);
    r.firstPath = row.At(kFirstPath);
    r.pathCount = row.At(kPathCount);
    r.antSpeed = row.speed;
    r.gapSpread = row.spread;
    for (const std::string& name : row.names) {
        // Names beyond the record's slots are dropped without a message. The replay test compares
        // bonusCount with the row's name count to notice this.
        if (r.bonusCount == LevelRecord::kMaxBonusNames) break;
        // Copies at most one character less than the slot holds, so the slot's last byte stays as
        // LevelRecord set it up.
        std::strncpy(r.bonusNames[r.bonusCount++], name.c_str(), LevelRecord::kBonusSlotSize - 1);
    }
    return r;
}

}  // namespace

// The game's level generator replayed from each record with the game's own
// layout, paths and table.
TEST_F(LevelPackTest, EveryLevelReplaysToAPlayableLayout) {
    AntPathSet paths;
    // The same field, 47 to each side in x and 40 in z, is passed to LayOutLevel below; the two
    // have to agree for paths and scenery to share one ground.
    paths.BuildPathSet(-47, 47, -40, 40);
    RandomTable table;
    std::vector<LevelRow> rows = Levels();
    ASSERT_EQ(rows.size(), 50u);
    for (size_t level = 0; level < rows.size(); ++level) {
        const LevelRow& r = rows[level];
        SCOPED_TRACE("level " + std::to_string(level + 1));
        ASSERT_EQ(r.names.size(), size_t(GameRecord(r).bonusCount));
        LevelLayout layout = LayOutLevel(GameRecord(r), paths, 47.0f, 40.0f, table);

        // A cut placement would put scenery or a bonus object on a path or on
        // other scenery; the levels keep well inside the table's cycle.
        EXPECT_EQ(layout.placementsCut, 0) << "scenery or a bonus object finds no ground";
        EXPECT_LE(layout.longestPlacement, 500);

        const int ants = r.At(kAnts);
        EXPECT_EQ(layout.scheduleCut, 0) << "an ant finds no path";
        // Has to stop the test on a mismatch, since the loops below index antPath by ant number.
        ASSERT_EQ(layout.antPath.size(), size_t(ants));
        for (int i = 0; i < ants; ++i) {
            const int path = layout.antPath[size_t(i)];
            ASSERT_GE(path, r.At(kFirstPath)) << "ant " << i;
            ASSERT_LT(path, r.At(kFirstPath) + r.At(kPathCount)) << "ant " << i;
            // Checked for every ant here, because the enemy count below dereferences the same path
            // pointers.
            ASSERT_NE(paths.Path(path), nullptr) << "ant " << i << " gets a path the game does not have";
        }

        // Each enemy can be hit once; enemies only walk paths whose ends lie
        // more than 50 apart.
        int walkable = 0;
        for (int k = 0; k < ants; ++k) {
            if (!layout.withEnemy[size_t(k)]) continue;
            const AntPath& p = *paths.Path(layout.antPath[size_t(k)]);
            // Measures the straight line between the path's first and last points, not the
            // distance walked; exactly 50 does not count.
            walkable += (p.Point(p.PointCount() - 1) - p.Point(0)).Length() > 50.0f;
        }
        EXPECT_LE(r.At(kHits), walkable);
    }
}

TEST_F(LevelPackTest, EveryLevelNamesAnExistingSceneOfEachKind) {
    std::vector<std::string> names = SceneNames();
    ASSERT_EQ(names.size(), 50u);
    std::set<int> kinds;
    for (const std::string& name : names) {
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(fs::exists(Data(name))) << name;
        // A name without any of "lev01" to "lev05" counts as kind 1, and the lowest number found
        // decides.
        int kind = 1;
        for (int k = 1; k <= 5; ++k)
            if (name.find("lev0" + std::to_string(k)) != std::string::npos) {
                kind = k;
                break;
            }
        kinds.insert(kind);
        EXPECT_EQ(name.substr(name.size() - 4), ".3ds");
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST_F(LevelPackTest, ScenesCarryLightsCameraTexturesAndMatchingLightmaps) {
    std::set<std::string> scenes;
    for (const std::string& n : SceneNames()) scenes.insert(n);
    ASSERT_GE(scenes.size(), 5u);
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadAll(Data(name));
        // Establishes that the header bytes read next exist; a missing file reads as empty and
        // stops here.
        ASSERT_GT(bytes.size(), 16u);
        ASSERT_EQ(U16(bytes, 0), 0x4D4D);
        Scene3ds scene;
        std::string objectName, material;
        ASSERT_TRUE(Walk(bytes, 0, bytes.size(), scene, objectName, material));

        // Lights: 2 to 4, each name carrying a range that reaches the field.
        ASSERT_GE(scene.lightNames.size(), 2u);
        ASSERT_LE(scene.lightNames.size(), 4u);
        for (const std::string& light : scene.lightNames) {
            // A name too short to hold a range gives -1 and so fails the lower bound as well.
            int range = LightRange(light);
            EXPECT_GE(range, 60) << light;
            EXPECT_LE(range, 400) << light;
        }

        // Camera: straight down on the field, screen up along +z, so that
        // the score popups' top-down mapping of the field (x -47..47 across,
        // z 40..-40 down) matches the picture with the game's projection
        // (m11 = 1.5, m22 = 2 at 4:3) at the popups' height, 8.
        ASSERT_TRUE(scene.hasCamera);
        V3 eye = scene.cameraPosition;
        V3 look = Unit(Sub(scene.cameraTarget, eye));
        EXPECT_NEAR(look.y, -1.0f, 1e-5f);
        EXPECT_GT(eye.y, 40.0f);
        for (float x : {-47.0f, -20.0f, 0.0f, 30.0f, 47.0f})
            for (float z : {-40.0f, -15.0f, 0.0f, 25.0f, 40.0f}) {
                V3 r = Sub({x, 8.0f, z}, eye);
                // Depth is measured along the viewing direction, not as the distance to the point,
                // because the projection divides by it.
                float depth = Dot(r, look);
                ASSERT_GT(depth, 0.0f);
                float screenX = (r.x * 1.5f / depth + 1.0f) * 0.5f;
                // Screen y grows downward while z grows upward in the picture, hence the reversed
                // sign compared with x.
                float screenY = (1.0f - r.z * 2.0f / depth) * 0.5f;
                // With the eye over the field's centre, the edge x = 47 fits exactly at depth 70.5
                // and the edge z = 40 at depth 80, so no height suits both. Depth 75 gives 0.97
                // instead of 1 and -0.033 instead of 0, both within 0.035; only depths from about
                // 74.8 to 75.8 pass.
                EXPECT_NEAR(screenX, (47.0f + x) / 94.0f, 0.035f) << x << " " << z;
                EXPECT_NEAR(screenY, 1.0f - (40.0f + z) / 80.0f, 0.035f) << x << " " << z;
            }

        // Textures: every material's map exists as a power-of-two BMP.
        std::set<std::string> used;
        for (const auto& mesh : scene.meshes) used.insert(mesh.material);
        for (const std::string& m : used) {
            // Must come before the lookup below, where operator[] would quietly add an empty entry
            // for a missing material.
            ASSERT_TRUE(scene.textures.count(m)) << m;
            std::vector<uint8_t> bmp = ReadAll(Data("Data\\" + scene.textures[m]));
            // 54 bytes are the BMP file header (14) and info header (40); width and height lie
            // inside them at offsets 18 and 22.
            ASSERT_GT(bmp.size(), 54u) << scene.textures[m];
            EXPECT_EQ(bmp[0], 'B');
            EXPECT_EQ(bmp[1], 'M');
            uint32_t w = U32(bmp, 18), h = U32(bmp, 22);
            // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95
            // is 64. The height is read unsigned, so a negative one, as in a top-down BMP, cannot
            // equal the width.
            EXPECT_TRUE(w >= 16 && (w & (w - 1)) == 0 && h == w) << scene.textures[m];
        }

        // The lightmap file: one entry per static mesh that takes a lightmap,
        // a block exactly for the directions its faces face, L + 1 layers.
        std::string lmpName = name.substr(0, name.rfind('.')) + ".lmp";
        std::vector<uint8_t> lmp = ReadAll(Data(lmpName));
        ASSERT_GE(lmp.size(), 8u);
        std::vector<const Scene3ds::Mesh*> lightmapped;
        int shadowCasters = 0;
        for (const auto& mesh : scene.meshes) {
            Flags f = NameFlags(mesh.name);
            // Keeps scene order, which is also the order of the entries in the lightmap file. The
            // pointers stay valid because `scene.meshes` no longer changes.
            if (!f.dynamic && !f.noLightmap) lightmapped.push_back(&mesh);
            shadowCasters += f.shadows;
        }
        EXPECT_GT(shadowCasters, 0);
        EXPECT_LT(lightmapped.size(), scene.meshes.size()) << "some scenery should go without a lightmap";
        const size_t layers = scene.lightNames.size() + 1;
        ASSERT_EQ(int32_t(U32(lmp, 0)), int32_t(lightmapped.size()));
        // The first entry follows the 8-byte head and a table of one 4-byte offset per mesh: with
        // 3 meshes it starts at 8 + 12 = 20.
        size_t expectedAt = 8 + 4 * lightmapped.size();
        for (size_t k = 0; k < lightmapped.size(); ++k) {
            const Scene3ds::Mesh& mesh = *lightmapped[k];
            SCOPED_TRACE(mesh.name);
            size_t at = U32(lmp, 8 + 4 * k);
            // Entries must lie back to back in table order, each starting where the one before
            // ended, with neither gaps nor overlaps.
            ASSERT_EQ(at, expectedAt);
            bool faces[6] = {};
            for (size_t f = 0; f * 3 < mesh.faces.size(); ++f) {
                V3 a = mesh.vertices[mesh.faces[3 * f]], b = mesh.vertices[mesh.faces[3 * f + 1]],
                   c = mesh.vertices[mesh.faces[3 * f + 2]];
                V3 n = Unit(Cross(Sub(b, a), Sub(c, a)));
                // Gathers over all triangles, so a closed box ends up with all six directions, and
                // a normal tied between two axes asks for a block in both.
                for (int d = 0; d < 6; ++d) faces[d] = faces[d] || FacesDirection(n, d);
            }
            int32_t dirs[6];
            for (int d = 0; d < 6; ++d) dirs[d] = int32_t(U32(lmp, at + 4 * size_t(d)));
            at += 24;
            for (int d = 0; d < 6; ++d) {
                // -1 marks a direction without a block. A missing block and a needless one both
                // fail, and the test must stop, since the walk through the blocks depends on these
                // marks.
                ASSERT_EQ(dirs[d] != -1, faces[d]) << "direction " << d;
                if (dirs[d] == -1) continue;
                int32_t w = int32_t(U32(lmp, at)), h = int32_t(U32(lmp, at + 4));
                ASSERT_GE(w, 3);
                ASSERT_GE(h, 3);
                ASSERT_LE(w, 128);
                ASSERT_LE(h, 128);
                // A block is width and height (8 bytes), then per layer 4 bytes and 4 bytes per
                // texel. For 16 by 16 texels and 5 layers that is 8 + 5 * (4 + 1024) = 5148 bytes.
                at += 8 + layers * (4 + 4 * size_t(w) * size_t(h));
                ASSERT_LE(at, lmp.size());
            }
            expectedAt = at;
        }
        // The last entry has to end exactly at the end of the file, so leftover bytes fail too.
        EXPECT_EQ(expectedAt, lmp.size());
    }
}

// Where a point of the scene lands in the level's picture: the camera looks
// straight down with the game's projection (m11 = 1.5, m22 = 2 at 4:3);
// inside the picture both coordinates lie within -1..1.
struct PicturePoint {
    float x, y, depth;
    // The depth test comes first, because a point behind the camera would be divided by a negative
    // depth and could land mirrored inside the limits.
    bool Inside() const { return depth > 0 && std::fabs(x) <= 1 && std::fabs(y) <= 1; }
};
// Needs no rotation since the camera looks straight down: depth is just the camera's height less
// the point's. With the camera at (0, 83, 0), the point (47, 8, 0) has depth 75 and x = 70.5 / 75
// = 0.94. At depth 0 the coordinates are meaningless, so callers look at the depth first.
PicturePoint InPicture(const Scene3ds& scene, V3 p) {
    V3 r = Sub(p, scene.cameraPosition);
    float depth = -r.y;
    return {r.x * 1.5f / depth, r.z * 2.0f / depth, depth};
}

TEST_F(LevelPackTest, EveryShadowCasterOfAScenesOwnIsInThePicture) {
    // A shadow on screen must belong to something the player sees: scenery
    // casts shadow volumes only when some part of it is in the picture.
    std::set<std::string> scenes;
    for (const std::string& n : SceneNames()) scenes.insert(n);
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        Scene3ds scene;
        std::string objectName, material;
        std::vector<uint8_t> bytes = ReadAll(Data(name));
        ASSERT_TRUE(Walk(bytes, 0, bytes.size(), scene, objectName, material));
        ASSERT_TRUE(scene.hasCamera);
        for (const auto& mesh : scene.meshes) {
            if (!NameFlags(mesh.name).shadows) continue;
            bool seen = false;
            // One vertex in the picture is enough. Only vertices are tried, so a large mesh that
            // crosses the picture with all its corners outside would fail.
            for (const V3& v : mesh.vertices) seen = seen || InPicture(scene, v).Inside();
            EXPECT_TRUE(seen) << mesh.name;
        }
    }
}

TEST_F(LevelPackTest, ShadowVolumesEndWithinTheDrawnDepthWhereThePictureShowsThem) {
    // The game extrudes each caster's volume away from every light by the
    // scene size and counts the volume's faces behind the visible surface, so
    // a volume whose far end is cut off by the far plane darkens every pixel
    // that looks through the cut. Such ends must lie wholly to one side of
    // the picture. (A lantern's post right under its light spreads its far end
    // all around the picture: the straight-edged false shadows of old.)
    const float farPlane = RenderOptions{}.farPlane;
    std::set<std::string> scenes;
    for (const std::string& n : SceneNames()) scenes.insert(n);
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        Scene3ds scene;
        std::string objectName, material;
        std::vector<uint8_t> bytes = ReadAll(Data(name));
        ASSERT_TRUE(Walk(bytes, 0, bytes.size(), scene, objectName, material));
        ASSERT_TRUE(scene.hasCamera);
        // Starts inside out, so that the first vertex sets both corners of the box.
        V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (const auto& mesh : scene.meshes)
            for (const V3& v : mesh.vertices) {
                lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
            }
        V3 box = Sub(hi, lo);
        // The diagonal of the box around all meshes plus a tenth: a scene measuring 30 by 40 by 0
        // gives 50 and an extrusion of 55.
        const float extrusion = 1.1f * std::sqrt(Dot(box, box));
        for (const auto& mesh : scene.meshes) {
            if (!NameFlags(mesh.name).shadows) continue;
            for (size_t l = 0; l < scene.lights.size(); ++l) {
                const V3 light = scene.lights[l].position;
                // The sides of the picture every cut-off end point lies beyond.
                bool left = true, right = true, below = true, above = true, any = false;
                for (const V3& v : mesh.vertices) {
                    V3 d = Unit(Sub(v, light));
                    V3 end{v.x + d.x * extrusion, v.y + d.y * extrusion, v.z + d.z * extrusion};
                    V3 fromEye = Sub(end, scene.cameraPosition);
                    // An end nearer than the far plane is not cut and puts no demand on the
                    // others. This uses the full distance from the eye, which is never less than
                    // the depth, so it takes in at least every end the plane itself cuts.
                    if (std::sqrt(Dot(fromEye, fromEye)) < farPlane) continue;
                    any = true;
                    PicturePoint p = InPicture(scene, end);
                    // Zeroing both coordinates makes all four side tests false, so a single cut
                    // end above the camera fails the caster for this light.
                    if (p.depth <= 0) p.x = p.y = 0;  // above the camera: on no side
                    // All cut ends must share one side. Ends at x = 1.4 and x = 2 pass as right;
                    // ends at 1.4 and -1.3 are each outside, yet the cut between them can cross
                    // the picture, so they fail.
                    left = left && p.x < -1;
                    right = right && p.x > 1;
                    below = below && p.y < -1;
                    above = above && p.y > 1;
                }
                EXPECT_TRUE(!any || left || right || below || above) << mesh.name << " for " << scene.lightNames[l];
            }
        }
    }
}

TEST_F(LevelPackTest, LightLayersFallOffAndShowShadows) {
    // On the ground tiles of the field, each light layer must vary (falloff)
    // and hold some texels far darker than their lit neighbours (shadows).
    for (const std::string stem : {"lev01meadow", "lev04snow"}) {
        std::vector<uint8_t> bytes = ReadAll(Data("Data\\" + std::string(stem) + ".3ds"));
        Scene3ds scene;
        std::string objectName, material;
        ASSERT_TRUE(Walk(bytes, 0, bytes.size(), scene, objectName, material));
        std::vector<uint8_t> lmp = ReadAll(Data("Data\\" + std::string(stem) + ".lmp"));
        const size_t layers = scene.lightNames.size() + 1;
        size_t count = U32(lmp, 0);
        int shadowed = 0, varying = 0;
        for (size_t k = 0; k < count; ++k) {
            size_t at = U32(lmp, 8 + 4 * k);
            int32_t dirs[6];
            for (int d = 0; d < 6; ++d) dirs[d] = int32_t(U32(lmp, at + 4 * size_t(d)));
            at += 24;
            for (int d = 0; d < 6; ++d) {
                if (dirs[d] == -1) continue;
                int w = int(U32(lmp, at)), h = int(U32(lmp, at + 4));
                at += 8;
                for (size_t l = 0; l < layers; ++l) {
                    at += 4;
                    std::vector<int> green(size_t(w * h));
                    // Green is the second lowest byte of the 32-bit texel and stands in for the
                    // brightness.
                    for (int i = 0; i < w * h; ++i) green[size_t(i)] = (U32(lmp, at + 4 * size_t(i)) >> 8) & 255;
                    // Moves past the texels before the `continue` below, so that a skipped layer
                    // still leaves `at` on the next one.
                    at += 4 * size_t(w * h);
                    // Looks only at light layers (layer 0 is the base), at blocks facing up, and
                    // at blocks wide enough to be ground.
                    if (l == 0 || d != 2 || w < 40) continue;
                    auto [lo, hi] = std::minmax_element(green.begin(), green.end());
                    if (*hi - *lo > 8) ++varying;
                    // Falloff changes little over four texels; halving there is a shadow's edge.
                    bool edge = false;
                    for (int y = 1; y + 1 < h && !edge; ++y)
                        for (int x = 1; x + 5 < w && !edge; ++x)
                            for (int k = 1; k <= 4; ++k) {
                                int a = green[size_t(y * w + x)], b = green[size_t(y * w + x + k)];
                                // The darker texel must be under half of the brighter one: 60
                                // beside 25 is an edge, 60 beside 30 is not. The floor of 24 keeps
                                // small steps in nearly black areas from counting.
                                if (std::max(a, b) > 24 && 2 * std::min(a, b) < std::max(a, b)) edge = true;
                            }
                    // Adds at most one per layer, so the total counts layers that show a shadow
                    // edge, not the edges themselves.
                    shadowed += edge;
                }
            }
        }
        EXPECT_GT(varying, 4) << stem;
        EXPECT_GT(shadowed, 0) << stem;
    }
}

TEST_F(LevelPackTest, FlatGroundLightmapsMatchTheLightsFalloff) {
    // For the flat ground of the field, texel (i, j) of a light layer must hold
    // that light's falloff at the point the game maps it to: the faces'
    // extent spread over the inner texels. Shadows only darken, and a slow
    // tone variation of the ground stays within 15 %.
    for (const std::string stem : {"lev01meadow", "lev02autumn", "lev05dusk"}) {
        SCOPED_TRACE(stem);
        std::vector<uint8_t> bytes = ReadAll(Data("Data\\" + stem + ".3ds"));
        Scene3ds scene;
        std::string objectName, material;
        ASSERT_TRUE(Walk(bytes, 0, bytes.size(), scene, objectName, material));
        ASSERT_EQ(scene.lights.size(), scene.lightNames.size());
        std::vector<uint8_t> lmp = ReadAll(Data("Data\\" + stem + ".lmp"));
        const size_t layers = scene.lights.size() + 1;
        size_t entry = 0;
        int checkedBlocks = 0;
        for (const auto& mesh : scene.meshes) {
            Flags f = NameFlags(mesh.name);
            if (f.dynamic || f.noLightmap) continue;
            // The entry number advances for each lightmapped mesh, including those skipped as not
            // flat below; otherwise the following meshes would read their neighbours' entries.
            size_t at = U32(lmp, 8 + 4 * entry++);
            bool flat = std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](V3 v) { return v.y == 0.0f; });
            if (!flat) continue;
            // Flat ground has just the upward block, so that block's data starts right after the
            // six direction words.
            for (int d = 0; d < 6; ++d) ASSERT_EQ(int32_t(U32(lmp, at + 4 * size_t(d))) != -1, d == 2);
            at += 24;
            int w = int(U32(lmp, at)), h = int(U32(lmp, at + 4));
            at += 8;
            float xMin = 1e9f, xMax = -1e9f, zMin = 1e9f, zMax = -1e9f;
            for (V3 v : mesh.vertices) {
                xMin = std::min(xMin, v.x);
                xMax = std::max(xMax, v.x);
                zMin = std::min(zMin, v.z);
                zMax = std::max(zMax, v.z);
            }
            at += 4 + 4 * size_t(w * h);  // the base layer
            // One pass per light: light l owns layer l + 1, the base layer having been skipped
            // above.
            for (size_t l = 0; l + 1 < layers; ++l) {
                const Scene3ds::Light& light = scene.lights[l];
                int range = LightRange(scene.lightNames[l]);
                at += 4;
                int total = 0, close = 0;
                // The outer ring of texels is left out, because the mesh's extent covers only the
                // inner w - 2 by h - 2.
                for (int j = 1; j + 1 < h; ++j)
                    for (int i = 1; i + 1 < w; ++i) {
                        // Gives the centre of the texel. With w = 18 and an extent from 0 to 16, i
                        // = 1 lies at 0.5 and i = 16 at 15.5.
                        float x = xMin + (float(i) - 0.5f) / float(w - 2) * (xMax - xMin);
                        float z = zMin + (float(j) - 0.5f) / float(h - 2) * (zMax - zMin);
                        V3 D = Sub(light.position, {x, 0, z});
                        float dist = std::sqrt(Dot(D, D));
                        float c = D.y / dist;
                        // The cosine between the light's direction and straight up, times a linear
                        // drop to zero at the range. A light 30 directly above with range 150
                        // gives 1 * 120 / 150 = 0.8; with green 200 the texel should hold 160, and
                        // up to 187 passes.
                        float fall = std::max(0.0f, c * (float(range) - dist) / float(range));
                        float expected = float(light.green) * fall;
                        int texel = int((U32(lmp, at + 4 * size_t(j * w + i)) >> 8) & 255);
                        ++total;
                        EXPECT_LE(float(texel), expected * 1.15f + 3.0f) << "texel " << i << "," << j;
                        if (float(texel) >= expected * 0.85f - 3.0f) ++close;
                    }
                // Too bright is wrong for any texel, but too dark may be shadow, so the lower
                // bound has to hold only for more than seven tenths of them.
                EXPECT_GT(close, total * 7 / 10);
                at += 4 * size_t(w * h);
            }
            ++checkedBlocks;
        }
        // Keeps the test from passing without having compared anything when few or no meshes lie
        // flat at y = 0.
        EXPECT_GE(checkedBlocks, 4);
    }
}

TEST_F(LevelPackTest, AnotherBuilderRunGivesTheSameLevelFiles) {
    fs::path again = RunBuilder("again");
    ASSERT_FALSE(again.empty());
    std::vector<std::string> mine;
    std::istringstream list(ReadText(*root / "assets.txt"));
    std::string line;
    while (std::getline(list, line)) {
        // No name can begin with two of these prefixes, so a line enters the list at most once.
        for (const char* prefix : {"Data\\levels.", "Data\\lev0", "Data\\lv"})
            if (line.rfind(prefix, 0) == 0) mine.push_back(line);
    }
    // At least 2 + 10 + 25 = 37 files, so that a short or missing list cannot make the comparison
    // pass on nothing.
    EXPECT_GE(mine.size(), 2u + 5u * 2u + 5u * 5u);
    for (const std::string& name : mine) {
        std::vector<uint8_t> a = ReadAll(Data(name)), b = ReadAll(Under(again, name));
        // Two missing files would both read as empty and compare equal, so the content has to be
        // present first.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == b) << name;
    }
    std::error_code ec;
    // Removes only the second run's folder, never the shared pack. The comparisons above do not
    // stop the test, so this is reached even when files differ.
    fs::remove_all(again, ec);
}
