// Box models: small 3D Studio files made of named boxes, written in the test
// for code that loads models (GameModel and the actors built on it), and the
// way to find a box again among a loaded model's meshes.
//
// A box is given in game space (centre and half-extents) with outward faces;
// ThreeDSWriter::FromEngine turns its corners into the file's axes, so the
// loaded mesh stands where the test put it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "core/Settings.h"
#include "core/TraceLog.h"
#include "game/GameModel.h"
#include "render/RenderMesh.h"
#include "scene/Vector3.h"
#include "tools/formats/ThreeDSWriter.h"

// A box of half-extents e around c.
inline ThreeDSWriter::Mesh Box(const std::string& name, Vector3 c, Vector3 e) {
    ThreeDSWriter::Mesh mesh;
    mesh.name = name;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.push_back(ThreeDSWriter::FromEngine(c.x + (i & 1 ? e.x : -e.x), c.y + (i & 2 ? e.y : -e.y),
                                                          c.z + (i & 4 ? e.z : -e.z)));
    // Corner index bits: 1 = +x, 2 = +y, 4 = +z.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        mesh.faces.push_back({uint16_t(q[0]), uint16_t(q[1]), uint16_t(q[2])});
        mesh.faces.push_back({uint16_t(q[0]), uint16_t(q[2]), uint16_t(q[3])});
    }
    return mesh;
}

// A cube of half-size h around c.
inline ThreeDSWriter::Mesh Box(const std::string& name, Vector3 c, float h) { return Box(name, c, Vector3(h, h, h)); }

// One model file of the given meshes; false when it could not be written.
inline bool WriteModel(const std::string& file, const std::vector<ThreeDSWriter::Mesh>& meshes) {
    ThreeDSWriter writer;
    for (const auto& mesh : meshes) writer.AddMesh(mesh);
    return writer.Save(file);
}

// Readies the test's working folder for actors that load their models from
// Data/: the trace started, the shadows option on (so shadow refreshes can
// be seen) and an empty Data/. False when the folder could not be made.
inline bool ReadyModelFolder(const TempDir& folder) {
    if (!folder.Ok()) return false;
    InitTrace();
    GetSettings()->SetShadows(true);
    return std::filesystem::create_directory("Data");
}

// The loaded model's mesh of that name, or null.
inline const RenderMesh* Named(const GameModel& model, const char* name) {
    for (const RenderMesh* mesh : model.Meshes())
        if (mesh->Name() && std::string(mesh->Name()) == name) return mesh;
    return nullptr;
}
