/*
 * Reads small levels built with BspWriter and checks how many meshes, vertices and faces come out,
 * and which trace lines are written. A test saves a file, reads it into an ObjectGroup that it
 * owns and sums the group with Count. The trace file is shared state: SetUp starts it, and a test
 * that reads several files must restart it between them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TraceLog.h"
#include "scene/BspReader.h"
#include "scene/MeshObject.h"
#include "scene/ObjectGroup.h"
#include "../support/TempDir.h"
#include "tools/formats/BspWriter.h"

namespace {

class BspReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Ok());
        InitTrace();
        SetTraceLevel(10);
    }
    static std::string TraceText() { return TempDir::ReadAll("trace.txt"); }

    struct Totals {
        int meshes = 0;
        long vertices = 0;
        long faces = 0;
    };
    // Follows the Next links and adds up the mesh members; other members are skipped by the failed
    // cast. A null group gives zero totals.
    static Totals Count(const ObjectGroup* group) {
        Totals t;
        for (const ObjectGroup* node = group; node; node = node->Next()) {
            auto* mesh = dynamic_cast<const MeshObject*>(node->Member());
            if (!mesh) continue;
            ++t.meshes;
            t.vertices += mesh->VertexCount();
            t.faces += mesh->FaceCount();
        }
        return t;
    }

    TempDir dir;
};

// One triangle's vertices and its mesh-vertex range, then `faces` faces that
// all name that same range.
BspWriter SharedRange(int faces) {
    BspWriter bsp;
    bsp.AddVertex(0, 0, 0);
    bsp.AddVertex(10, 0, 0);
    bsp.AddVertex(0, 10, 0);
    for (int i = 0; i < 3; ++i) bsp.AddMeshVertex(i);
    for (int f = 0; f < faces; ++f) bsp.AddFace(1, 0, 3, 0, 3);
    return bsp;
}

TEST_F(BspReaderTest, FacesWithRangesOfTheirOwnAllLoad) {
    BspWriter bsp;
    for (int f = 0; f < 50; ++f) {
        const float x = float(f) * 20.0f;
        bsp.AddTriangles({x, 0, 0, x + 10, 0, 0, x, 10, 0, x + 10, 10, 0}, {0, 1, 2, 1, 3, 2});
    }
    ASSERT_TRUE(bsp.Save("level.bsp"));
    std::unique_ptr<ObjectGroup> group(BspReader().Read("level.bsp"));
    ASSERT_TRUE(group);
    Totals t = Count(group.get());
    EXPECT_EQ(50, t.meshes);
    // Vertices are made per index, not per corner: 50 quads with 6 indices give 300, where their 4
    // corners would give 200.
    EXPECT_EQ(300, t.vertices);
    EXPECT_EQ(100, t.faces);
    EXPECT_EQ(std::string::npos, TraceText().find("reuse mesh vertices"));
}

TEST_F(BspReaderTest, ReusedMeshVertexRangesAreBoundedByTheFile) {
    // Before the bound, 20 000 faces over one range made 60 000 vertices
    // out of a 2 MB file of nothing but face records.
    struct Case {
        int faces;
        int meshes;
    };
    // Two faces may use the one range and later ones are dropped: 3 faces leave 2 meshes and 1
    // reported, 20000 leave 2 and 19998 reported.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {20000, 2}};
    for (const Case& c : cases) {
        // A line left by the previous case could satisfy the search below, so the trace starts
        // afresh for each count.
        std::remove("trace.txt");
        InitTrace();
        ASSERT_TRUE(SharedRange(c.faces).Save("shared.bsp"));
        std::unique_ptr<ObjectGroup> group(BspReader().Read("shared.bsp"));
        ASSERT_TRUE(group) << c.faces;
        Totals t = Count(group.get());
        EXPECT_EQ(c.meshes, t.meshes) << c.faces;
        EXPECT_LE(t.vertices, BspReader::kMeshVertexReuse * 3) << c.faces;
        const bool traced = TraceText().find("BSP: " + std::to_string(c.faces - c.meshes) +
                                             " faces of shared.bsp reuse mesh vertices") != std::string::npos;
        // The line must also be absent when no face was dropped, so a report of 0 faces would
        // fail.
        EXPECT_EQ(c.faces > c.meshes, traced) << c.faces << "\n" << TraceText();
    }
}

TEST_F(BspReaderTest, DamagedFacesAreSkippedWithATraceLine) {
    BspWriter bsp;
    bsp.AddTriangles({0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2});
    bsp.AddFace(1, 0, 3, 1000, 3);       // mesh vertices past lump 11
    // The range starts at vertex 2 and takes three, but the triangle above wrote only vertices 0
    // to 2.
    bsp.AddFace(3, 2, 3, 0, 3);          // vertices past lump 10
    bsp.AddFace(1, 0, 3, -5, 3);         // a negative range
    bsp.AddFace(2, 0, 3, 0, 3);          // a patch: not loaded, not damage
    ASSERT_TRUE(bsp.Save("damaged.bsp"));
    std::unique_ptr<ObjectGroup> group(BspReader().Read("damaged.bsp"));
    ASSERT_TRUE(group);
    EXPECT_EQ(1, Count(group.get()).meshes);
    // The three bad records are summed in one line. The patch is left out of that number, and the
    // good triangle still loads.
    EXPECT_NE(std::string::npos, TraceText().find("BSP: 3 faces of damaged.bsp name vertices that are not in the file"))
        << TraceText();
}

}  // namespace
