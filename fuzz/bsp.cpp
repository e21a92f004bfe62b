// The BSP scene reader.
#include <cstdint>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "scene/BspReader.h"
#include "scene/MeshObject.h"
#include "scene/ObjectGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterWorkFolder();
    if (!WriteInput("in.bsp", data, size)) return 0;
    std::unique_ptr<ObjectGroup> group(BspReader().Read("in.bsp"));
    // What the file makes stays bounded by its size: lump 11 holds at most
    // size / 4 mesh vertices.
    int64_t vertices = 0;
    for (const ObjectGroup* node = group.get(); node; node = node->Next())
        if (auto* mesh = dynamic_cast<const MeshObject*>(node->Member())) vertices += mesh->VertexCount();
    if (vertices > BspReader::kMeshVertexReuse * static_cast<int64_t>(size / 4)) __builtin_trap();
    return 0;
}
