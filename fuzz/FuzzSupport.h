// Shared pieces of the fuzz targets: a private working folder, the input
// written there as the file a loader opens, and the small fixed scene the
// lightmap target loads its fuzzed ".lmp" beside.
//
// Contract:
// - EnterWorkFolder() makes a fresh folder under /dev/shm (else /tmp) the
//   working directory on its first call (later calls do nothing); loaders
//   then open plain names there. The folder is removed when the process exits normally.
// - WriteInput(name, data, size) replaces the file `name` by exactly those
//   bytes; false when it cannot be written.
// - LightmapSceneMeshes() is the scene of the lightmap target: two static
//   boxes, which the scene meets in this order and which take lightmap
//   entries 0 and 1. WriteLightmapScene(name) saves it as a 3D Studio file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats/ThreeDSWriter.h"

void EnterWorkFolder();
bool WriteInput(const std::string& name, const uint8_t* data, size_t size);

std::vector<ThreeDSWriter::Mesh> LightmapSceneMeshes();
bool WriteLightmapScene(const std::string& name);

// A box mesh from lo to hi (file coordinates, Z up), 8 vertices, 12 faces.
ThreeDSWriter::Mesh BoxMesh(const std::string& name, ThreeDSWriter::Vec3 lo, ThreeDSWriter::Vec3 hi);
