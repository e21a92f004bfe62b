// BuildLevels: the level tables, the five level scenes, their lightmaps and
// textures.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "game/rules/AntPath.h"
#include "tools/assetbuilder/world/LevelsBake.h"
#include "tools/assetbuilder/world/LevelsPlan.h"
#include "tools/assetbuilder/world/LevelsScenes.h"
#include "tools/assetbuilder/world/LevelsTable.h"
#include "tools/assetbuilder/world/World.h"
#include "tools/formats/Canvas.h"
#include "tools/formats/LevelTableWriter.h"
#include "tools/formats/LightmapWriter.h"
#include "tools/formats/ThreeDSWriter.h"

namespace {

// Writes the level data into gameDir/Data: first the two tables, then for each scene kind its
// textures, a .3ds scene and a .lmp lightmap file. A single AntPathSet feeds both the records and
// the scenes, so scenery keeps clear of the same paths the records were made with. Within a kind,
// BalanceLights changes the light colours in place, so it has to run before the bake and
// WriteScene, which both read them. The first failure prints a message and ends the run.
ThreeDSWriter::Vec3 ToFile(LevelsPoint p) { return ThreeDSWriter::FromEngine(p.x, p.y, p.z); }

// Meshes go out in scene order, the order in which BakeLevelScene adds its lightmap entries. A
// light's range has no field here: it travels inside the name AddLight made, so range 400 arrives
// as "3L_400sun". Renaming a light would lose it.
bool WriteScene(const LevelsScene& scene, const std::string& path) {
    ThreeDSWriter writer;
    for (const LevelsMaterial& m : scene.materials) {
        ThreeDSWriter::Material material;
        material.name = m.name;
        material.textureFile = m.textureFile;
        writer.AddMaterial(material);
    }
    for (const LevelsMesh& m : scene.meshes) {
        ThreeDSWriter::Mesh mesh;
        mesh.name = m.name;
        mesh.material = m.material;
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            mesh.vertices.push_back(ToFile(m.vertices[i]));
            mesh.uvs.push_back({m.u[i], m.v[i]});
        }
        // `faces` is a flat list of corner indices, three to a triangle. A smooth mesh puts all
        // its faces in group 1, a flat one in none.
        for (size_t f = 0; f * 3 < m.faces.size(); ++f)
            mesh.faces.push_back({m.faces[3 * f], m.faces[3 * f + 1], m.faces[3 * f + 2], m.smooth ? 1u : 0u});
        writer.AddMesh(mesh);
    }
    for (const LevelsLight& l : scene.lights) {
        ThreeDSWriter::Light light;
        light.name = l.name;
        light.position = ToFile(l.position);
        // The game truncates channel x 255; the half step keeps every byte exact.
        light.r = (float((l.colour >> 16) & 255) + 0.5f) / 255.0f;
        // A byte of 234 is stored as 234.5 / 255; times 255 that is about 234.5 and truncates to
        // 234. Without the half, rounding could land just below 234 and give 233.
        light.g = (float((l.colour >> 8) & 255) + 0.5f) / 255.0f;
        light.b = (float(l.colour & 255) + 0.5f) / 255.0f;
        writer.AddLight(light);
    }
    ThreeDSWriter::Camera camera;
    camera.position = ToFile(scene.cameraPosition);
    camera.target = ToFile(scene.cameraTarget);
    writer.SetCamera(camera);
    return writer.Save(path);
}

}  // namespace

// Names in `written` are relative to gameDir and use backslashes. After a false return the list
// may still hold names from earlier steps.
bool BuildLevels(const std::string& gameDir, std::vector<std::string>& written) {
    auto started = std::chrono::steady_clock::now();
    const std::string dataDir = gameDir + "/Data/";
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);

    // The game's own forty paths on the game's field.
    AntPathSet paths;
    paths.BuildPathSet(-kLevelsFieldHalfX, kLevelsFieldHalfX, -kLevelsFieldHalfZ, kLevelsFieldHalfZ);

    std::vector<LevelTableRecord> records;
    std::string error;
    // Runs before any file is saved, so bad records leave existing tables untouched.
    if (!MakeLevelRecords(paths, records, error)) {
        std::fprintf(stderr, "levels: %s\n", error.c_str());
        return false;
    }
    if (!LevelTableWriter::Save(dataDir + "levels.dat", LevelTableWriter::LevelsDat(records)) ||
        !LevelTableWriter::Save(dataDir + "levels.bck", LevelTableWriter::LevelsBck(LevelsSceneFiles()))) {
        std::fprintf(stderr, "levels: cannot write the level tables\n");
        return false;
    }
    written.push_back("Data\\levels.dat");
    written.push_back("Data\\levels.bck");

    // Kinds count from 1, the arrays from 0. A sixth kind would also need a sixth entry in
    // kLightOnGround.
    for (int kind = 1; kind <= int(LevelsSceneKinds().size()); ++kind) {
        LevelsScene scene = BuildLevelScene(kind, paths);
        // What the lights add to the ground on top of the game's ambient
        // grey: enough for a clear shadow, little enough that the bright sand
        // and snow keep their texture.
        static const float kLightOnGround[5] = {60.0f, 68.0f, 46.0f, 44.0f, 66.0f};
        BalanceLights(scene, kLightOnGround[kind - 1]);
        const std::string stem = LevelsSceneKinds()[size_t(kind - 1)].fileStem;
        const std::string repeated = RepeatedName(scene);
        if (!repeated.empty()) {
            std::fprintf(stderr, "levels: %s: two objects are named %s\n", stem.c_str(), repeated.c_str());
            return false;
        }

        // BuildLevelScene has already dropped materials that no mesh uses, so no idle texture is
        // painted.
        for (const LevelsMaterial& m : scene.materials) {
            Canvas canvas(m.size, m.size);
            m.paint(canvas);
            if (!canvas.SaveBmp(dataDir + m.textureFile)) {
                std::fprintf(stderr, "levels: cannot write %s\n", m.textureFile.c_str());
                return false;
            }
            written.push_back("Data\\" + m.textureFile);
        }

        LightmapWriter lightmaps;
        LevelsBakeStats stats;
        // BuildLevelScene turns props away from axis ties in at most 59 small steps and does not
        // report one that is still tied; the bake's refusal is what stops such a scene.
        if (!BakeLevelScene(scene, lightmaps, stats, error)) {
            std::fprintf(stderr, "levels: %s: %s\n", stem.c_str(), error.c_str());
            return false;
        }
        if (!WriteScene(scene, dataDir + stem + ".3ds") || !lightmaps.Save(dataDir + stem + ".lmp")) {
            std::fprintf(stderr, "levels: cannot write the scene %s\n", stem.c_str());
            return false;
        }
        written.push_back("Data\\" + stem + ".3ds");
        written.push_back("Data\\" + stem + ".lmp");
        std::printf("levels: %s: %zu meshes, %zu lights, %d lightmap entries, %d blocks, %ld texels, %ld rays\n",
                    stem.c_str(), scene.meshes.size(), scene.lights.size(), stats.entries, stats.blocks,
                    stats.texels, stats.rays);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("levels: built in %.2f s\n", seconds);
    return true;
}
