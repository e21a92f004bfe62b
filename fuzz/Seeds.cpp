// Writes the seed corpora of every fuzz target: small files made by the
// project's format writers, plus the pack's own files of the matching kinds
// that are small enough for a fast target (big seeds make a target crawl).
//
// Usage: fuzz_seeds OUTPUT_FOLDER [PACK_FOLDER]
// Each target's seeds go to OUTPUT_FOLDER/<target>/; the folder is emptied
// first, so the corpus is always what this program makes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "fuzz/FuzzSupport.h"
#include "tools/formats/BspWriter.h"
#include "tools/formats/Canvas.h"
#include "tools/formats/LevelTableWriter.h"
#include "tools/formats/LightmapWriter.h"
#include "tools/formats/ThreeDSWriter.h"
#include "tools/formats/WaveWriter.h"

namespace fs = std::filesystem;

namespace {

// In bytes; a file of exactly 8192 still passes, since PackSeeds skips only larger ones.
constexpr uintmax_t kPackSeedLimit = 8 * 1024;

// Root of the corpora. main sets it before the first seed function runs, because Seed builds its
// paths from it.
fs::path output;

// Returns the path for one seed and creates the target's folder on the way, so a writer can open
// the file at once. A folder that already exists is no error, which lets several seeds share a
// target.
fs::path Seed(const std::string& target, const std::string& name) {
    fs::create_directories(output / target);
    return output / target / name;
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the function returns.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Makes two files: one bare box, and one scene that brings in the optional parts of the format.
void ThreeDSSeeds() {
    ThreeDSWriter plain;
    plain.AddMesh(BoxMesh("box", {0, 0, 0}, {1, 1, 1}));
    plain.Save(Seed("reader3ds", "box.3ds").string());

    // Materials, a texture, a light, a camera and the three kinds of track.
    ThreeDSWriter full;
    ThreeDSWriter::Material material;
    material.name = "bark";
    material.textureFile = "bark.bmp";
    full.AddMaterial(material);
    ThreeDSWriter::Mesh trunk = BoxMesh("trunk", {0, 0, 0}, {1, 1, 3});
    // Meshes name their material by string, so this must match the name given to the material
    // above.
    trunk.material = "bark";
    full.AddMesh(trunk);
    full.AddMesh(BoxMesh("bbox", {-1, -1, 0}, {2, 2, 4}));
    full.AddLight({ThreeDSWriter::LightName(250, "a"), {5, 5, 5}, 1.0f, 0.8f, 0.6f});
    ThreeDSWriter::Camera camera;
    camera.position = {0, -10, 2};
    camera.target = {0, 0, 1};
    full.SetCamera(camera);
    ThreeDSWriter::Node node;
    // The same name as the trunk mesh, which is how the tracks are tied to an object in this
    // scene.
    node.name = "trunk";
    // Each track has two keys, at 0 and at 10, the value also given to SetFrameCount. In between,
    // the position rises by 2 along z, the angle goes from 0 to 1 about z, and the scale doubles.
    node.position = {{0, {0, 0, 0}}, {10, {0, 0, 2}}};
    node.rotation = {{0, 0.0f, {0, 0, 1}}, {10, 1.0f, {0, 0, 1}}};
    node.scale = {{0, {1, 1, 1}}, {10, {2, 2, 2}}};
    full.AddNode(node);
    full.SetFrameCount(10);
    full.Save(Seed("reader3ds", "animated.3ds").string());
}

void BspSeeds() {
    BspWriter bsp;
    // A 10 by 10 square at z = 0, split into two triangles that share the edge between vertices 1
    // and 2.
    bsp.AddTriangles({0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0}, {0, 1, 2, 1, 3, 2});
    // One triangle at z = 5, wound the opposite way to those of the square, so the file holds both
    // orientations.
    bsp.AddTriangles({0, 0, 5, 0, 10, 5, 10, 0, 5}, {0, 1, 2});
    bsp.AddFace(2, 0, 3, 0, 3);
    WriteBytes(Seed("bsp", "two-faces.bsp"), bsp.Bytes());
}

void LightmapSeeds() {
    // One entry per box of the target's scene, one layer (the scene has no
    // lights), a block for each direction the box has faces in.
    LightmapWriter writer;
    // Takes the count from the same function that builds the target's scene, so the entries still
    // match if a box is added there.
    for (size_t box = 0; box < LightmapSceneMeshes().size(); ++box) {
        LightmapEntry entry;
        for (int d = 0; d < 6; ++d) {
            LightmapBlock block;
            // Sizes vary, so a mix-up of blocks or of width and height shows: the widths run 2, 3,
            // 4, 2, 3, 4 over the directions, and the height is 2 for the first box and 3 for the
            // second. The last block is thus 4 by 3, with 12 pixels.
            block.width = 2 + d % 3;
            block.height = 2 + int(box);
            block.layers.push_back(
                LightmapLayer{uint32_t(d), std::vector<uint32_t>(size_t(block.width * block.height), 0xFF808080)});
            entry.blocks[d] = block;
        }
        writer.AddEntry(entry);
    }
    WriteBytes(Seed("lightmap", "scene.lmp"), writer.Bytes());
    LightmapWriter one;
    LightmapEntry partial;
    LightmapBlock top;
    top.width = 4;
    top.height = 4;
    // The pixel count has to equal width times height, here 4 * 4 = 16.
    top.layers.push_back(LightmapLayer{0, std::vector<uint32_t>(16, 0xFFFFFFFF)});
    // Just one of the six blocks is filled in, and the file has a single entry although the scene
    // has two boxes.
    partial.blocks[2] = top;
    one.AddEntry(partial);
    WriteBytes(Seed("lightmap", "one-entry.lmp"), one.Bytes());
}

void SettingsSeeds() {
    Settings settings;
    settings.SetSoundVolume(4);
    settings.SetDifficulty(2);
    // Not InsertHighScore: that saves data.cfg in the working directory.
    settings.RaiseHighestLevel(12);
    settings.SetLastStartLevel(7);
    unsigned char image[Settings::kFileSize];
    settings.ToBytes(image);
    WriteBytes(Seed("settings", "data.cfg"), std::vector<uint8_t>(image, image + sizeof image));
    // The first 61 bytes of the same image, as a file that ends early.
    WriteBytes(Seed("settings", "short.cfg"), std::vector<uint8_t>(image, image + 61));
}

// Appends the value low byte first, whatever the host's byte order: 0x01020304 becomes 04 03 02
// 01.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Builds a pack by hand: a member count, then for each member its start, size, name length and
// name, then the contents back to back. The name length is a single byte, so a name added here can
// have at most 255 characters.
void ArchiveSeeds() {
    const std::vector<std::pair<std::string, std::string>> members = {
        {"Data\\\\levels.dat", "1 7 3 4 5 6 10 2 5 1 0 4 9.5 1.0 1 coin\n"},
        {"data\\levels.bck", "1 Data\\lev01meadow.3ds\n2 Data\\lev02autumn.3ds\n"},
        {"a", "x"}};
    std::vector<uint8_t> table;
    size_t tableSize = 4;
    // 9 is the fixed part of an entry: 4 bytes of start, 4 of size and 1 of name length. The
    // member "a" therefore takes 10 bytes. The sum must be known before the first entry is
    // written, because starts count from the beginning of the file.
    for (const auto& m : members) tableSize += 9 + m.first.size();
    Put32(table, uint32_t(members.size()));
    uint32_t start = uint32_t(tableSize);
    for (const auto& m : members) {
        Put32(table, start);
        Put32(table, uint32_t(m.second.size()));
        table.push_back(uint8_t(m.first.size()));
        table.insert(table.end(), m.first.begin(), m.first.end());
        start += uint32_t(m.second.size());
    }
    // Must follow the same member order as the loop above, which worked out each start by adding
    // up the sizes before it.
    for (const auto& m : members) table.insert(table.end(), m.second.begin(), m.second.end());
    WriteBytes(Seed("archive", "pack.pak"), table);
}

void WaveSeeds() {
    std::vector<int16_t> samples;
    // A sawtooth that climbs from -10000 to 9000 in steps of 1000 and repeats every 20 samples,
    // ten times in all.
    for (int i = 0; i < 200; ++i) samples.push_back(int16_t((i % 20) * 1000 - 10000));
    WriteWave(Seed("wave", "mono.wav").string(), samples, 22050, 1);
    WriteWave(Seed("wave", "stereo.wav").string(), samples, 11025, 2);
}

void LevelTableSeeds() {
    std::vector<LevelTableRecord> records(4);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].seed = int(100 + i);
        records[i].antCount = int(5 + i);
        // Neighbouring ranges share one path: with 4 paths each, the first record covers 0 to 3
        // and the second 3 to 6.
        records[i].firstPath = int(i * 3);
        records[i].pathCount = 4;
        records[i].antSpeed = 10.0f;
        records[i].gapSpread = 1.0f;
        records[i].bonusNames = {"coin", "chest"};
    }
    LevelTableWriter::Save(Seed("leveltables", "levels.dat").string(), LevelTableWriter::LevelsDat(records));
    LevelTableWriter::Save(Seed("leveltables", "levels.bck").string(),
                           LevelTableWriter::LevelsBck({"Data\\lev01meadow.3ds", "Data\\lev02autumn.3ds"}));
}

void ImageSeeds() {
    Canvas canvas(8, 6, 0xFF204060);
    // A full row in the very colour the image target passes to the decoder as its key, so keying
    // has pixels to act on.
    for (int x = 0; x < 8; ++x) canvas.Set(x, 2, 0xFF0000FF);
    // One pixel with an alpha of 0x80, neither opaque nor fully transparent.
    canvas.Set(1, 1, 0x80FF0000);
    canvas.SaveBmp(Seed("image", "keyed.bmp").string());
    canvas.SavePng(Seed("image", "keyed.png").string());
    // JPEG is lossy and has no alpha channel, so the key row and the translucent pixel need not
    // survive in this file.
    canvas.SaveJpeg(Seed("image", "small.jpg").string(), 80);
}

// The pack's small files of each kind, by extension.
void PackSeeds(const fs::path& pack) {
    // Extensions are listed in lower case because the loop below lowers a file's extension before
    // comparing. Each extension appears once, so a file is copied to one target at most.
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {".3ds", "reader3ds"}, {".bsp", "bsp"},     {".lmp", "lightmap"}, {".wav", "wave"},
        {".bmp", "image"},     {".png", "image"},   {".jpg", "image"},    {".dat", "leveltables"},
        {".bck", "leveltables"}, {".cfg", "settings"}};
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        if (!entry.is_regular_file() || entry.file_size() > kPackSeedLimit) continue;
        std::string extension = entry.path().extension().string();
        // The cast matters where char is signed: tolower has undefined behaviour for negative
        // values other than EOF.
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The "pack-" prefix keeps copies apart from the generated seeds. Subfolders are
        // flattened, so two files of the same name land on one path, and overwriting lets the
        // later one win instead of throwing.
        for (const auto& kind : kinds)
            if (kind.first == extension)
                fs::copy_file(entry.path(), Seed(kind.second, "pack-" + entry.path().filename().string()),
                              fs::copy_options::overwrite_existing);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [PACK_FOLDER]\n", argv[0]);
        return 2;
    }
    output = argv[1];
    std::error_code ignored;
    fs::remove_all(output, ignored);
    fs::create_directories(output);
    ThreeDSSeeds();
    BspSeeds();
    LightmapSeeds();
    SettingsSeeds();
    ArchiveSeeds();
    WaveSeeds();
    LevelTableSeeds();
    ImageSeeds();
    // A second argument that is not a folder is passed over, and the run still succeeds with the
    // generated seeds.
    if (argc > 2 && fs::is_directory(argv[2])) PackSeeds(argv[2]);
    // Seed creates the target folders directly under the output, so one level of listing here and
    // one inside give the count for each target.
    for (const auto& entry : fs::directory_iterator(output)) {
        int count = 0;
        for (const auto& seed : fs::directory_iterator(entry.path())) count += seed.is_regular_file() ? 1 : 0;
        std::printf("%s: %d seeds\n", entry.path().filename().c_str(), count);
    }
    return 0;
}
