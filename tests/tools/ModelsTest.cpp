/*
 * Tests the generated 3DS models as meshes and nodes in memory, as encoded bytes and, where Assimp
 * is available, through an independent reader. Catalogue states what is wanted, while Models holds
 * what MakeModels produced, built once and shared read-only. Tests that need files on disk call
 * BuildModels with a TempDir of their own. For the geometry and motion tests, Engine first swaps
 * the file's axes into the game's Y-up space, and sizes, winding and poses are judged there. The
 * walk-cycle test goes furthest, replaying the animation keys the way the game does and following
 * hips and feet through each frame.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "tests/tools/ThreeDSChunks.h"
#include "tools/assetbuilder/world/ModelCatalog.h"
#include "tools/assetbuilder/world/World.h"

#ifdef HM_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

namespace fs = std::filesystem;
using W = ThreeDSWriter;

// Owns its folder, so it must not be copied: each copy would remove the same path. As a local
// variable it also cleans up when an ASSERT leaves the test early.
struct TempDir {
    std::string path;
    TempDir() {
        char pattern[] = "/tmp/hm-models-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // The error_code overload does not report a failed removal by throwing; an exception
        // leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The empty braces become a default-constructed end iterator. A file that cannot be opened reads
// as empty, so callers must not take equal results alone as proof.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What the game needs of every model file: its drawn meshes by name, and how
// many of them are animated (more than one key in a track).
struct Expected {
    const char* file;
    // Order matters here: the names are compared as a sequence with the objects in the encoded
    // file.
    std::vector<std::string> meshes;
    int animated;
    // When set, one more mesh called "bbox" must follow the drawn ones.
    bool collision;
};

// The 17 rows also fix the number of files, as BuildModels must report exactly one model and one
// texture entry for each, 34 in all. A new model therefore needs a row here.
const std::vector<Expected>& Catalogue() {
    static const std::vector<Expected> kTable = {
        {"ant1.3ds", {"body", "head", "leg1", "leg2", "leg3", "leg4", "leg5", "leg6", "antenna1", "antenna2"}, 10, true},
        {"en1.3ds", {"body", "head", "leg1", "leg2", "leg3", "leg4", "leg5", "leg6"}, 8, true},
        {"butterfly1.3ds", {"body", "wingL", "wingR"}, 3, false},
        {"spider.3ds", {"body", "head", "thread", "leg1", "leg2", "leg3", "leg4", "leg5", "leg6", "leg7", "leg8"}, 8, true},
        {"coin.3ds", {"coin"}, 0, false},
        {"chest.3ds", {"chest", "bands", "lock"}, 0, true},
        {"powerup1.3ds", {"case", "face"}, 0, false},
        {"powerup2.3ds", {"glass", "frame"}, 0, false},
        {"powerup3.3ds", {"heart"}, 0, false},
        {"food.3ds", {"food"}, 0, false},
        {"rock.3ds", {"rock"}, 0, false},
        {"ball.3ds", {"ball"}, 0, true},
        {"stone1.3ds", {"stone"}, 0, true},
        {"grass1.3ds", {"grass"}, 0, true},
        {"plant1.3ds", {"leaves", "buds"}, 0, true},
        {"plant2.3ds", {"stem", "petals", "heart"}, 0, true},
        {"plant3.3ds", {"cap", "stem"}, 0, true},
    };
    return kTable;
}

// Built on first use and kept until the program ends, so the pointers that FindModel and FindMesh
// return into it stay valid across tests.
const std::vector<ModelAsset>& Models() {
    static const std::vector<ModelAsset> kModels = MakeModels();
    return kModels;
}

// Returns null for an unknown file name, so a row in Catalogue without a matching model shows up
// at the caller.
const ModelAsset* FindModel(const std::string& file) {
    for (const ModelAsset& m : Models())
        if (m.file == file) return &m;
    return nullptr;
}

struct V {
    double x, y, z;
};
// File point (1, 2, 3) becomes (1, 3, 2). Swapping two axes is a mirror, so it reverses the
// apparent winding of triangles; winding and volume must therefore be judged after this step.
V Engine(const W::Vec3& v) { return V{v.x, v.z, v.y}; }  // file Z-up -> game Y-up

// Starts inside out, with lo above hi, so the first point added sets both corners. A box that
// received no points keeps lo above hi and cannot contain anything.
struct Box {
    V lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    void Add(V p) {
        lo = V{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = V{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    V Centre() const { return V{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2}; }
};

Box MeshBox(const W::Mesh& mesh) {
    Box b;
    for (const auto& v : mesh.vertices) b.Add(Engine(v));
    return b;
}

// Gives the first mesh of that name or null; the pointer belongs to the model passed in.
const W::Mesh* FindMesh(const ModelAsset& m, const std::string& name) {
    for (const W::Mesh& mesh : m.writer.Meshes())
        if (mesh.name == name) return &mesh;
    return nullptr;
}

}  // namespace

// Links three views of each model: the list BuildModels returns, the files on disk and the texture
// name held in memory. Listed names use the game's backslash, disk paths a forward slash.
TEST(ModelsTest, BuildWritesEveryModelAndTexture) {
    TempDir dir;
    std::vector<std::string> written;
    ASSERT_TRUE(BuildModels(dir.path, written));
    std::set<std::string> listed(written.begin(), written.end());
    for (const Expected& e : Catalogue()) {
        std::string game = std::string("Data\\") + e.file;
        EXPECT_TRUE(listed.count(game)) << game;
        EXPECT_TRUE(fs::is_regular_file(dir.path + "/Data/" + e.file)) << e.file;
        const ModelAsset* m = FindModel(e.file);
        ASSERT_NE(m, nullptr) << e.file;
        EXPECT_TRUE(listed.count("Data\\" + m->textureFile)) << m->textureFile;
        // The texture decodes, is a power of two on both sides and has no
        // see-through (pure blue) texel: the game draws it on a mesh.
        SDL_Surface* raw = IMG_Load((dir.path + "/Data/" + m->textureFile).c_str());
        ASSERT_NE(raw, nullptr) << m->textureFile;
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(argb, nullptr);
        // v & (v - 1) clears the lowest set bit, so a power of two leaves nothing: 64 & 63 is 0,
        // but 96 & 95 is 64. Zero would pass the bit test, hence v > 0.
        auto pow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
        EXPECT_TRUE(pow2(argb->w) && pow2(argb->h)) << m->textureFile;
        int blue = 0;
        for (int y = 0; y < argb->h; ++y) {
            // Rows are stepped in bytes by the pitch, because a row may be longer than its visible
            // pixels.
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch);
            // The mask drops alpha, so pure blue counts here at any opacity.
            for (int x = 0; x < argb->w; ++x) blue += (row[x] & 0xFFFFFF) == 0x0000FF;
        }
        EXPECT_EQ(blue, 0) << m->textureFile;
        SDL_FreeSurface(argb);
    }
    EXPECT_EQ(written.size(), 2 * Catalogue().size());
}

TEST(ModelsTest, TwoBuildsGiveIdenticalBytes) {
    TempDir a, b;
    std::vector<std::string> wa, wb;
    ASSERT_TRUE(BuildModels(a.path, wa));
    ASSERT_TRUE(BuildModels(b.path, wb));
    // The lists must match in order as well as content, since the loop uses the first list for
    // both folders.
    ASSERT_EQ(wa, wb);
    for (const std::string& game : wa) {
        // Drops the five characters of "Data\", so "Data\coin.3ds" is read from "/Data/coin.3ds"
        // below each folder.
        std::string rel = "/Data/" + game.substr(5);
        std::vector<uint8_t> x = ReadBytes(a.path + rel), y = ReadBytes(b.path + rel);
        EXPECT_FALSE(x.empty()) << game;
        EXPECT_EQ(x, y) << game;
    }
}

// Encodes each model in memory and walks the resulting chunks, so names and key counts come from
// the bytes and not from the writer's own structures.
TEST(ModelsTest, FilesHaveTheExpectedMeshesAndChunkTree) {
    for (const Expected& e : Catalogue()) {
        const ModelAsset* m = FindModel(e.file);
        ASSERT_NE(m, nullptr) << e.file;
        std::vector<uint8_t> bytes = m->writer.Encode();
        ChunkNode root;
        ChunkWalker walker;
        ASSERT_TRUE(walker.Parse(bytes, root)) << e.file << ": " << walker.error;
        std::vector<std::string> names;
        const ChunkNode* editor = root.Find(0x3D3D);
        ASSERT_NE(editor, nullptr);
        for (const ChunkNode* obj : editor->All(0x4000)) names.push_back(obj->Str());
        std::vector<std::string> want = e.meshes;
        if (e.collision) want.push_back("bbox");
        // An exact sequence is required: an extra, missing or reordered object fails, and "bbox"
        // has to come last.
        EXPECT_EQ(names, want) << e.file;
        // Only the collision volume may contain "bb"; drawn meshes never do.
        for (const std::string& n : e.meshes) EXPECT_EQ(n.find("bb"), std::string::npos) << e.file << " " << n;
        // Every drawn mesh is textured with the model's picture.
        for (const W::Mesh& mesh : m->writer.Meshes()) {
            // The collision volume carries no material, so the texture rules below do not apply to
            // it.
            if (mesh.name == "bbox") {
                EXPECT_TRUE(mesh.material.empty());
                continue;
            }
            EXPECT_FALSE(mesh.material.empty()) << e.file << " " << mesh.name;
            // Texture coordinates go with vertices, not faces, so each vertex needs exactly one
            // pair.
            EXPECT_EQ(mesh.uvs.size(), mesh.vertices.size()) << e.file << " " << mesh.name;
        }
        // Animated nodes in the file as the game counts them (tracks of two keys or more).
        int animated = 0;
        const ChunkNode* kf = root.Find(0xB000);
        ASSERT_NE(kf, nullptr) << e.file;
        for (const ChunkNode* node : kf->All(0xB002)) {
            bool moves = false;
            // All three tracks must be present even on a node that stays still. The key count is
            // the 32-bit value at byte 10 of a track; a count above 1 in any one of them marks the
            // node as moving, and the node still adds just 1 to the total.
            for (uint16_t id : {uint16_t(0xB020), uint16_t(0xB021), uint16_t(0xB022)}) {
                const ChunkNode* track = node->Find(id);
                ASSERT_NE(track, nullptr);
                moves = moves || track->U32(10) > 1;
            }
            animated += moves;
        }
        EXPECT_EQ(animated, e.animated) << e.file;
    }
}

#ifdef HM_HAVE_ASSIMP
TEST(ModelsTest, EveryFileOpensInAssimpWithItsMeshesAndTracks) {
    TempDir dir;
    std::vector<std::string> written;
    ASSERT_TRUE(BuildModels(dir.path, written));
    for (const Expected& e : Catalogue()) {
        const ModelAsset* m = FindModel(e.file);
        ASSERT_NE(m, nullptr);
        // The importer owns the scene, so the scene pointer is valid until the end of this pass.
        Assimp::Importer importer;
        // Flag 0 asks for no post-processing. Steps such as joining or splitting meshes would
        // change the counts compared below.
        const aiScene* scene = importer.ReadFile(dir.path + "/Data/" + e.file, 0);
        ASSERT_NE(scene, nullptr) << e.file << ": " << importer.GetErrorString();
        EXPECT_EQ(scene->mNumMeshes, m->writer.Meshes().size()) << e.file;
        // Assimp names nodes after the meshes; each carries its mesh.
        for (const W::Mesh& mesh : m->writer.Meshes()) {
            const aiNode* node = scene->mRootNode->FindNode(mesh.name.c_str());
            ASSERT_NE(node, nullptr) << e.file << " " << mesh.name;
            ASSERT_EQ(node->mNumMeshes, 1u) << e.file << " " << mesh.name;
            EXPECT_EQ(scene->mMeshes[node->mMeshes[0]]->mNumFaces, mesh.faces.size()) << e.file << " " << mesh.name;
        }
        // A model without movement may come in with no animation at all, so that case counts as
        // zero channels and the first animation is not touched.
        unsigned channels = scene->mNumAnimations ? scene->mAnimations[0]->mNumChannels : 0;
        EXPECT_EQ(channels, unsigned(e.animated)) << e.file;
        aiString texture;
        bool textured = false;
        // It is enough for one material to name the model's texture; a model may have others.
        for (unsigned i = 0; i < scene->mNumMaterials; ++i)
            if (scene->mMaterials[i]->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
                textured = textured || m->textureFile == texture.C_Str();
        EXPECT_TRUE(textured) << e.file;
    }
}
#endif

// Covers every mesh, the collision volumes included. Being closed is proved by pairing edges, and
// facing outwards by the sign of the enclosed volume.
TEST(ModelsTest, MeshesAreClosedAndFaceOutwards) {
    for (const ModelAsset& m : Models())
        for (const W::Mesh& mesh : m.writer.Meshes()) {
            std::vector<V> p;
            for (const auto& v : mesh.vertices) {
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << m.file << " " << mesh.name;
                p.push_back(Engine(v));
            }
            for (const auto& uv : mesh.uvs) {
                EXPECT_TRUE(uv.u >= 0 && uv.u <= 1 && uv.v >= 0 && uv.v <= 1) << m.file << " " << mesh.name;
            }
            // Edges by position: a closed, consistently wound surface has each
            // directed edge matched by its reverse (the game finds shadow
            // neighbours the same way).
            auto key = [&](int i) {
                // Rounds to steps of 0.0001, so vertices stored twice at one place, for instance
                // with different texture coordinates, count as one point. 1.00004 and 1.0 both
                // give 10000.
                return std::make_tuple(std::llround(p[i].x * 1e4), std::llround(p[i].y * 1e4), std::llround(p[i].z * 1e4));
            };
            std::map<std::pair<decltype(key(0)), decltype(key(0))>, int> edges;
            double volume = 0;
            for (const auto& f : mesh.faces) {
                int c[3] = {f.a, f.b, f.c};
                for (int k = 0; k < 3; ++k) {
                    auto a = key(c[k]), b = key(c[(k + 1) % 3]);
                    // Zero-length edges are skipped. A triangle with two corners in one place then
                    // leaves an edge and its own reverse, which cancel out, so it does not open
                    // the surface.
                    if (a != b) edges[{a, b}]++;
                }
                // Winding as the game sees it, in its Y-up space.
                const V &a = p[f.a], &b = p[f.b], &cc = p[f.c];
                // Adds the determinant of the three corners, which is six times the signed volume
                // of the tetrahedron they form with the origin. Only the sign of the sum is used,
                // so the division by six is left out; for a closed mesh the origin may lie
                // anywhere.
                volume += a.x * (b.y * cc.z - b.z * cc.y) - a.y * (b.x * cc.z - b.z * cc.x) + a.z * (b.x * cc.y - b.y * cc.x);
            }
            int open = 0;
            for (const auto& [edge, count] : edges) {
                auto it = edges.find({edge.second, edge.first});
                // Counts are compared, not mere presence: an edge used twice in one direction must
                // be used twice in the other. A lone triangle would give three open edges.
                if (it == edges.end() || it->second != count) ++open;
            }
            EXPECT_EQ(open, 0) << m.file << " " << mesh.name;
            EXPECT_GT(volume, 0.0) << m.file << " " << mesh.name << " faces inwards";
        }
}

TEST(ModelsTest, CollisionVolumesAreSmallConvexAndAroundTheModel) {
    for (const Expected& e : Catalogue()) {
        if (!e.collision) continue;
        const ModelAsset* m = FindModel(e.file);
        const W::Mesh* bb = FindMesh(*m, "bbox");
        ASSERT_NE(bb, nullptr) << e.file;
        EXPECT_LE(bb->faces.size(), 64u) << e.file;
        std::vector<V> p;
        for (const auto& v : bb->vertices) p.push_back(Engine(v));
        for (const auto& f : bb->faces) {
            V a = p[f.a], b = p[f.b], c = p[f.c];
            V u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
            // The cross product points out of the face when the winding is right, so every vertex
            // of a convex volume lies on or behind the plane. An inward face fails too. The normal
            // is not scaled to length 1, so the 1e-3 margin is relative to the size of the face.
            V n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
            for (const V& q : p)
                EXPECT_LE(n.x * (q.x - a.x) + n.y * (q.y - a.y) + n.z * (q.z - a.z), 1e-3) << e.file << " not convex";
        }
        // The volume sits on the drawn body: its centre lies inside the box of
        // the first drawn mesh's surroundings.
        Box drawn;
        // The spider's thread is left out because it reaches more than 100 units up and would
        // stretch the box so far that the centre test meant little.
        for (const std::string& name : e.meshes)
            if (name != "thread")
                for (const auto& v : FindMesh(*m, name)->vertices) drawn.Add(Engine(v));
        V c = MeshBox(*bb).Centre();
        EXPECT_TRUE(c.x > drawn.lo.x && c.x < drawn.hi.x && c.y > drawn.lo.y && c.y < drawn.hi.y && c.z > drawn.lo.z &&
                    c.z < drawn.hi.z)
            << e.file;
    }
}

TEST(ModelsTest, SizesAndPlacementFitTheGame) {
    // Adding the two extreme corners of each mesh's box gives the same result as adding all its
    // vertices. The collision volume and the thread would distort the size, so they stay out.
    auto all = [](const ModelAsset& m) {
        Box b;
        for (const W::Mesh& mesh : m.writer.Meshes())
            if (mesh.name != "bbox" && mesh.name != "thread") b.Add(MeshBox(mesh).lo), b.Add(MeshBox(mesh).hi);
        return b;
    };
    // Walkers face +X with their feet on the ground at the origin.
    for (const char* file : {"ant1.3ds", "en1.3ds"}) {
        const ModelAsset* m = FindModel(file);
        Box b = all(*m);
        EXPECT_NEAR(b.lo.y, 0.0, 0.1) << file;
        EXPECT_GT(b.hi.x - b.lo.x, 4.0) << file;
        EXPECT_LT(b.hi.x - b.lo.x, 8.0) << file;
        // The direction is read from the parts: with the head's centre further along +X than the
        // body's, the walker faces +X.
        EXPECT_GT(MeshBox(*FindMesh(*m, "head")).Centre().x, MeshBox(*FindMesh(*m, "body")).Centre().x) << file;
    }
    // Thrown things: one mesh around the origin that rests on the ground when
    // its origin is at the landing height of 2.
    for (const char* file : {"food.3ds", "rock.3ds"}) {
        const ModelAsset* m = FindModel(file);
        ASSERT_EQ(m->writer.Meshes().size(), 1u) << file;
        Box b = MeshBox(m->writer.Meshes()[0]);
        // With the origin at height 2, these limits put the lowest point between 0 and 0.6 above
        // the ground.
        EXPECT_GT(b.lo.y, -2.0) << file;
        EXPECT_LT(b.lo.y, -1.4) << file;
        EXPECT_NEAR(b.Centre().x, 0.0, 0.2) << file;
        EXPECT_NEAR(b.Centre().z, 0.0, 0.2) << file;
    }
    // Power-ups spin about the vertical axis through their origin and float.
    for (const char* file : {"powerup1.3ds", "powerup2.3ds", "powerup3.3ds"}) {
        Box b = all(*FindModel(file));
        // An off-centre mesh would swing around the axis instead of spinning in place, so X and Z
        // are both held near zero.
        EXPECT_NEAR(b.Centre().x, 0.0, 0.1) << file;
        EXPECT_NEAR(b.Centre().z, 0.0, 0.1) << file;
        EXPECT_GT(b.lo.y, 0.5) << file;
    }
    // Things standing in the field rest on the ground.
    for (const char* file : {"coin.3ds", "chest.3ds", "ball.3ds", "stone1.3ds", "grass1.3ds", "plant1.3ds", "plant2.3ds",
                             "plant3.3ds"}) {
        Box b = all(*FindModel(file));
        // The lowest point may sink up to 1.5 below the ground, but may not hover more than 0.1
        // above it.
        EXPECT_LE(b.lo.y, 0.1) << file;
        EXPECT_GT(b.lo.y, -1.5) << file;
        EXPECT_LT(b.hi.x - b.lo.x, 15.0) << file;  // scenery never fills the 94 x 80 field
    }
    // The spider hangs from a thread that reaches far above it.
    EXPECT_GT(MeshBox(*FindMesh(*FindModel("spider.3ds"), "thread")).hi.y, 100.0);
}

namespace {

using Q = W::Rotation;
// Quaternion product with w as the real part. Order matters: turning by Mul(p, q) applies q first
// and then p.
Q Mul(const Q& p, const Q& q) {
    return Q{p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
             p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x, p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w};
}
// Forms q * v * conjugate(q). The conjugate equals the inverse only at length 1, so q must be a
// unit quaternion. The arithmetic runs in float, which is why results are compared with a
// tolerance.
V Turn(const Q& q, V v) {
    Q r = Mul(Mul(q, Q{0, float(v.x), float(v.y), float(v.z)}), Q{q.w, -q.x, -q.y, -q.z});
    return V{r.x, r.y, r.z};
}

// The pose of one mesh at key i as the game builds it from the file: the box
// centre goes to the position key, the mesh turns about it by the
// accumulated relative rotation keys.
struct GamePose {
    // One centre per position key and one turn per rotation key, so the two lists can differ in
    // length.
    std::vector<V> centres;
    std::vector<Q> turns;
};

GamePose PoseAsTheGameReadsIt(const W::Node& node) {
    GamePose pose;
    for (const auto& k : node.position) pose.centres.push_back(Engine(k.value));
    // A half turn about X that serves as the starting orientation. It is undone again when each
    // pose is stored, so the first pose comes out as no turn at all.
    const Q c{0, 1, 0, 0};
    Q absolute = c;
    for (size_t i = 0; i < node.rotation.size(); ++i) {
        // The first rotation key is not read; it stands for the rest pose. Each later key is
        // relative to the one before, so it is multiplied onto the running product and the keys
        // must be taken in order.
        if (i > 0) {
            const auto& k = node.rotation[i];
            float s = std::sin(k.angle / 2);
            // The file's Y and Z change places and the old Y is negated. A key about file axis (0,
            // 0, 1) enters as (0, 1, 0), and the half turn around the product makes it a turn
            // about (0, -1, 0). Changing one sign here means checking the other steps too.
            absolute = Mul(absolute, Q{std::cos(k.angle / 2), s * k.axis.x, s * k.axis.z, -s * k.axis.y});
        }
        pose.turns.push_back(Mul(absolute, Q{c.w, -c.x, -c.y, -c.z}));
    }
    return pose;
}

}  // namespace

TEST(ModelsTest, WalkCyclesLoopKeepLegsAttachedAndLiftFeet) {
    struct Case {
        const char* file;
        // Frames run from 0 to this number inclusive, so 19 means 20 rotation keys, one on each
        // frame.
        int lastFrame;
    } cases[] = {{"ant1.3ds", 19}, {"en1.3ds", 19}, {"butterfly1.3ds", 30}, {"spider.3ds", 20}};
    for (const Case& c : cases) {
        const ModelAsset* m = FindModel(c.file);
        ASSERT_NE(m, nullptr);
        for (const W::Node& node : m->writer.Nodes()) {
            // Nodes without a rotation cycle are passed over, since there is no loop to check.
            if (node.rotation.size() < 2) continue;
            const W::Mesh* mesh = FindMesh(*m, node.name);
            ASSERT_NE(mesh, nullptr) << node.name;
            ASSERT_EQ(int(node.rotation.size()), c.lastFrame + 1) << c.file << " " << node.name;
            for (int f = 0; f <= c.lastFrame; ++f) EXPECT_EQ(node.rotation[f].frame, f);
            GamePose pose = PoseAsTheGameReadsIt(node);
            // The cycle ends where it began.
            V x0 = Turn(pose.turns.front(), V{1, 0.5, 0.25}), x1 = Turn(pose.turns.back(), V{1, 0.5, 0.25});
            EXPECT_NEAR(x0.x, x1.x, 1e-3) << c.file << " " << node.name;
            EXPECT_NEAR(x0.y, x1.y, 1e-3) << c.file << " " << node.name;
            Box box = MeshBox(*mesh);
            V c0 = box.Centre();
            // A node may turn without moving, so its centre is compared only when it has more than
            // one position key. The first key must match the rest box, or the part would jump when
            // the cycle starts.
            if (!pose.centres.empty() && node.position.size() > 1) {
                EXPECT_NEAR(pose.centres.front().y, c0.y, 1e-4) << c.file << " " << node.name;
                EXPECT_NEAR(pose.centres.back().y, pose.centres.front().y, 1e-3) << c.file << " " << node.name;
            }
            // rfind with position 0 can match at the start only, so this keeps names beginning
            // with "leg". The spider hangs, so the ground checks are not meant for its legs.
            if (node.name.rfind("leg", 0) != 0 || std::string(c.file) == "spider.3ds") continue;
            // Legs: the hip (the vertex nearest the body's middle line) stays
            // put while the foot lifts off the ground in some frames.
            size_t hip = 0;
            for (size_t i = 0; i < mesh->vertices.size(); ++i)
                if (std::abs(Engine(mesh->vertices[i]).z) < std::abs(Engine(mesh->vertices[hip]).z)) hip = i;
            V rest = Engine(mesh->vertices[hip]);
            double highestFoot = -1e9, lowestFoot = 1e9, hipDrift = 0;
            for (int f = 0; f <= c.lastFrame; ++f) {
                // Takes the vertex relative to the rest centre, turns it and adds the centre of
                // frame f. With rest centre (0, 1, 2), vertex (0, 0, 2) has offset (0, -1, 0); a
                // quarter turn about X makes that (0, 0, -1), and a frame centre of (0, 1.5, 2)
                // places it at (0, 1.5, 1). Since f indexes both lists, a leg needs a position key
                // for each rotation key.
                auto place = [&](V v) {
                    V d = Turn(pose.turns[f], V{v.x - c0.x, v.y - c0.y, v.z - c0.z});
                    return V{pose.centres[f].x + d.x, pose.centres[f].y + d.y, pose.centres[f].z + d.z};
                };
                V h = place(rest);
                hipDrift = std::max(hipDrift, std::hypot(h.x - rest.x, h.y - rest.y, h.z - rest.z));
                // The foot is whichever vertex is lowest in this frame, found anew each time
                // because the turn can change which one that is.
                double foot = 1e9;
                for (const auto& v : mesh->vertices) foot = std::min(foot, place(Engine(v)).y);
                highestFoot = std::max(highestFoot, foot);
                lowestFoot = std::min(lowestFoot, foot);
            }
            EXPECT_LT(hipDrift, 0.15) << c.file << " " << node.name;
            // The lowest point must rise by more than 0.3 between frames, while the next check
            // makes it come within 0.1 of the ground at least once. Together they rule out both a
            // dragging foot and one that never lands.
            EXPECT_GT(highestFoot - lowestFoot, 0.3) << c.file << " " << node.name;
            EXPECT_LT(lowestFoot, 0.1) << c.file << " " << node.name;
        }
    }
}
