/*
 * Writes small level and scene tables to disk, has the record readers fetch one level from them,
 * and checks the fields that come back together with the error lines left in trace.txt. DatLine
 * composes the table text; the fixture's Read and ReadScene store it, open it as a stream and hand
 * it to the reader. Records are found by counting from the start of the stream, so many tests add
 * a following record to prove that a faulty one was consumed to its exact end. The last test
 * applies the same readers to the built asset pack, when there is one.
 */
#include "game/LevelRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "../support/TempDir.h"
#include "core/FileStream.h"
#include "core/TraceLog.h"

namespace {

// One levels.dat line: label, the 14 numbers, the bonus count and names.
std::string DatLine(int label, int seed, int firstPath, int pathCount, const std::string& names = "0",
                    const std::string& speed = "10.50") {
    // The fixed run 3 4 5 6 12 2 8 1 fills stones, grass, plants, plants3, antCount, enemyCount,
    // requiredFed and requiredHits, in that order. The names argument must carry its own count in
    // front, as in "2 chest sp", because nothing here checks that the two agree.
    return std::to_string(label) + " " + std::to_string(seed) + " 3 4 5 6 12 2 8 1 " + std::to_string(firstPath) +
           " " + std::to_string(pathCount) + " " + speed + " 0.25 " + names + "\n";
}

class LevelRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes its
        // tables without a working folder. The paths below are relative, which is why this check
        // comes first.
        ASSERT_TRUE(folder.Ok());
        InitTrace();
        std::filesystem::create_directory("Data");
    }

    bool Read(const std::string& text, int level, LevelRecord& record, bool traceNames = false) {
        TempDir::WriteAll("Data/levels.dat", text);
        // Each call opens a new stream, so counting starts again at record 1 even when a test
        // reads the same text twice. The table is written with a forward slash and opened with a
        // backslash, so OpenFileStream has to accept both as the same file.
        std::unique_ptr<FileStream> file(OpenFileStream("Data\\levels.dat", 1));
        // EXPECT_NE is used because the ASSERT macros return without a value and do not compile in
        // a function returning bool.
        EXPECT_NE(file, nullptr);
        return ReadLevelRecord(file.get(), level, record, traceNames);
    }
    bool ReadScene(const std::string& text, int level, SceneRecord& record) {
        TempDir::WriteAll("Data/levels.bck", text);
        std::unique_ptr<FileStream> file(OpenFileStream("Data\\levels.bck", 1));
        EXPECT_NE(file, nullptr);
        return ReadSceneRecord(file.get(), level, record);
    }
    static std::string Trace() { return TempDir::ReadAll("trace.txt"); }
    // Counts over the whole trace file, and no helper here clears it between reads. A test that
    // reads twice therefore has to check the count before the second read or expect the sum.
    static int ErrorLines() {
        std::string t = Trace();
        int n = 0;
        const std::string prefix = "===ERROR=== : ";
        for (size_t at = t.find(prefix); at != std::string::npos; at = t.find(prefix, at + 1)) ++n;
        return n;
    }

    TempDir folder;
};

TEST_F(LevelRecordTest, TheSixthRecordIsFoundByReadingTheFirstSix) {
    std::string text;
    // Seed and first path differ in each record, so a reader that stops one early or one late
    // shows at once: record 5 would give seed 105 and record 7 would give 107.
    for (int i = 1; i <= 7; ++i)
        text += DatLine(i, 100 + i, i, 2, i == 6 ? "3 chestsp pwlife snow" : "1 ball" + std::to_string(i));
    LevelRecord r;
    ASSERT_TRUE(Read(text, 6, r));
    EXPECT_EQ(r.label, 6);
    EXPECT_EQ(r.seed, 106);
    EXPECT_EQ(r.stones, 3);
    EXPECT_EQ(r.grass, 4);
    EXPECT_EQ(r.plants, 5);
    EXPECT_EQ(r.plants3, 6);
    EXPECT_EQ(r.antCount, 12);
    EXPECT_EQ(r.enemyCount, 2);
    EXPECT_EQ(r.requiredFed, 8);
    EXPECT_EQ(r.requiredHits, 1);
    EXPECT_EQ(r.firstPath, 6);
    EXPECT_EQ(r.pathCount, 2);
    EXPECT_FLOAT_EQ(r.antSpeed, 10.5f);
    EXPECT_FLOAT_EQ(r.gapSpread, 0.25f);
    ASSERT_EQ(r.bonusCount, 3);
    EXPECT_STREQ(r.bonusNames[0], "chestsp");
    EXPECT_STREQ(r.bonusNames[1], "pwlife");
    EXPECT_STREQ(r.bonusNames[2], "snow");
    EXPECT_STREQ(r.bonusNames[3], "");
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(LevelRecordTest, LevelOneReadsOnlyTheFirstRecord) {
    LevelRecord r;
    // The text after record 1 would fail as numbers. Zero error lines therefore show that the
    // reader stops once it has the wanted record.
    EXPECT_TRUE(Read(DatLine(1, 42, 0, 40, "1 pwtime", "7") + "2 garbage here\n", 1, r));
    EXPECT_EQ(r.seed, 42);
    EXPECT_FLOAT_EQ(r.antSpeed, 7.0f);
    EXPECT_STREQ(r.bonusNames[0], "pwtime");
    EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(LevelRecordTest, ItemsMaySpreadOverLinesAndTabs) {
    LevelRecord r;
    // Line ends count as plain white space. The name count 2 is followed by "chest" and "sp" on
    // separate lines, and both belong to the same record.
    EXPECT_TRUE(Read("1\t5 3\n4 5 6 12 2\n8 1 0 3 9.25\t1.5 2\nchest\n  sp\n", 1, r));
    EXPECT_EQ(r.seed, 5);
    EXPECT_EQ(r.pathCount, 3);
    EXPECT_FLOAT_EQ(r.gapSpread, 1.5f);
    EXPECT_STREQ(r.bonusNames[1], "sp");
}

TEST_F(LevelRecordTest, AShortTableLeavesTheLastCompleteRecordAndSaysSo) {
    // Record 3 breaks off after five numbers. Its seed 33 must not reach the caller: the result
    // stays at record 2 with seed 22, and the message names record 3, where the text ended, and
    // not the requested 5.
    std::string text = DatLine(1, 11, 0, 1) + DatLine(2, 22, 0, 1, "2 chest sp") + "3 33 1 2 3";
    LevelRecord r;
    EXPECT_FALSE(Read(text, 5, r));
    EXPECT_EQ(r.seed, 22);
    EXPECT_EQ(r.bonusCount, 2);
    EXPECT_NE(Trace().find("record 3 is missing or damaged"), std::string::npos) << Trace();
}

TEST_F(LevelRecordTest, AnItemThatIsNotANumberEndsTheReading) {
    LevelRecord r;
    // The x stands where record 2 should have its third number. The reader does not search for the
    // next good line, so the intact record 3 is not reached and record 1 remains.
    EXPECT_FALSE(Read(DatLine(1, 11, 0, 1) + "2 22 x 4 5 6 12 2 8 1 0 1 10 1 0\n" + DatLine(3, 33, 0, 1), 3, r));
    EXPECT_EQ(r.seed, 11);
    EXPECT_EQ(ErrorLines(), 1);
}

TEST_F(LevelRecordTest, AnEmptyTableGivesAZeroRecordWithOnePath) {
    LevelRecord r;
    // The preset value shows that a failed read still overwrites the caller's record and leaves no
    // old data in it. The path count falls back to 1 because a record has at least one path.
    r.seed = 9;
    EXPECT_FALSE(Read("", 1, r));
    EXPECT_EQ(r.seed, 0);
    EXPECT_EQ(r.antCount, 0);
    EXPECT_EQ(r.firstPath, 0);
    EXPECT_EQ(r.pathCount, 1);
    EXPECT_EQ(r.bonusCount, 0);
    EXPECT_EQ(ErrorLines(), 1);
}

struct PathCase {
    int firstPath, pathCount;
    int wantFirst, wantCount;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from LevelRecordTest.
class LevelRecordPathTest : public LevelRecordTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(LevelRecordPathTest, PathsStayWithinTheForty) {
    const PathCase& c = GetParam();
    LevelRecord r;
    // The record after the faulty one still reads: the reader stays in step.
    EXPECT_TRUE(Read(DatLine(1, 1, c.firstPath, c.pathCount) + DatLine(2, 2, 4, 4), 1, r));
    EXPECT_EQ(r.firstPath, c.wantFirst);
    EXPECT_EQ(r.pathCount, c.wantCount);
    // One error line is expected exactly when a value had to be altered, so the values lying right
    // on the limits must pass silently.
    bool changed = c.firstPath != c.wantFirst || c.pathCount != c.wantCount;
    EXPECT_EQ(ErrorLines(), changed ? 1 : 0) << Trace();
    EXPECT_TRUE(Read(DatLine(1, 1, c.firstPath, c.pathCount) + DatLine(2, 2, 4, 4), 2, r));
    EXPECT_EQ(r.firstPath, 4);
    EXPECT_EQ(r.pathCount, 4);
}

// The first path is limited to 0..39 before the count is fitted to what is left. So 38 with 5
// becomes 38 with 40 - 38 = 2, and 45 becomes 39, which leaves room for 1. For -3 with 4 the start
// moves to 0 and the count stays 4. Counts of 0 and -7 rise to 1.
INSTANTIATE_TEST_SUITE_P(Limits, LevelRecordPathTest,
                         ::testing::Values(PathCase{0, 40, 0, 40}, PathCase{39, 1, 39, 1}, PathCase{30, 10, 30, 10},
                                           PathCase{38, 5, 38, 2}, PathCase{-3, 4, 0, 4}, PathCase{45, 1, 39, 1},
                                           PathCase{10, 0, 10, 1}, PathCase{10, -7, 10, 1}));

TEST_F(LevelRecordTest, HugePathNumbersAreReportedAsWrittenAndLimited) {
    struct Case {
        int firstPath, pathCount;
        const char* line;
    };
    // The last path is first + count - 1, here 3999999999 and -4000000001. Both lie outside a
    // 32-bit int, so the sum has to be formed in a wider type for the message to show the numbers
    // as written.
    const Case cases[] = {
        {2000000000, 2000000000, "record 1 uses paths 2000000000 to 3999999999; limited to 39 to 39"},
        {-2000000000, -2000000000, "record 1 uses paths -2000000000 to -4000000001; limited to 0 to 0"},
    };
    for (const Case& c : cases) {
        LevelRecord r;
        EXPECT_TRUE(Read(DatLine(1, 1, c.firstPath, c.pathCount), 1, r));
        EXPECT_NE(Trace().find(c.line), std::string::npos) << Trace();
        EXPECT_GE(r.firstPath, 0);
        EXPECT_EQ(r.pathCount, 1);
        EXPECT_LE(r.firstPath + r.pathCount, LevelRecord::kPathLimit);
    }
}

TEST_F(LevelRecordTest, MoreThanTenNamesKeepTheFirstTenAndTheNextRecordStillReads) {
    std::string names = "12";
    // Produces n0 to n11. The ten slots end with n9, and the two surplus names must still be read
    // past, or n10 would be taken for the label of record 2.
    for (int i = 0; i < 12; ++i) names += " n" + std::to_string(i);
    LevelRecord r;
    ASSERT_TRUE(Read(DatLine(1, 1, 0, 1, names) + DatLine(2, 2, 0, 1, "1 snow"), 1, r));
    ASSERT_EQ(r.bonusCount, 10);
    EXPECT_STREQ(r.bonusNames[9], "n9");
    EXPECT_EQ(ErrorLines(), 1);
    ASSERT_TRUE(Read(DatLine(1, 1, 0, 1, names) + DatLine(2, 2, 0, 1, "1 snow"), 2, r));
    EXPECT_EQ(r.seed, 2);
    ASSERT_EQ(r.bonusCount, 1);
    EXPECT_STREQ(r.bonusNames[0], "snow");
    // The same r held n1 in this slot after the first read, so an empty string proves that unused
    // name slots are cleared.
    EXPECT_STREQ(r.bonusNames[1], "");
}

TEST_F(LevelRecordTest, ALongNameIsCutToNineCharactersWithoutLosingStep) {
    std::string longName(400, 'q');
    longName.replace(0, 5, "chest");
    // Names keep nine characters: the twelve of "pwlifelonger" become "pwlifelon". The rest of the
    // 400-character word has to be skipped too, or its tail would be taken as the third name in
    // place of "sp". Each cut name adds one error line.
    std::string text = DatLine(1, 1, 0, 1, "3 pwlifelonger " + longName + " sp") + DatLine(2, 7, 0, 1);
    LevelRecord r;
    ASSERT_TRUE(Read(text, 1, r));
    ASSERT_EQ(r.bonusCount, 3);
    EXPECT_STREQ(r.bonusNames[0], "pwlifelon");
    EXPECT_STREQ(r.bonusNames[1], "chestqqqq");
    EXPECT_STREQ(r.bonusNames[2], "sp");
    EXPECT_EQ(ErrorLines(), 2);
    ASSERT_TRUE(Read(text, 2, r));
    EXPECT_EQ(r.seed, 7);
}

TEST_F(LevelRecordTest, NegativeAntAndNameCountsAreTakenAsNone) {
    LevelRecord r;
    // The seventh number, -4, is the ant count and the closing -2 is the name count. Both become 0
    // with an error line each, and no names are read, so record 2 follows directly.
    ASSERT_TRUE(Read("1 5 0 0 0 0 -4 0 0 0 0 1 5 1 -2\n" + DatLine(2, 6, 0, 1), 1, r));
    EXPECT_EQ(r.antCount, 0);
    EXPECT_EQ(r.bonusCount, 0);
    EXPECT_EQ(ErrorLines(), 2);
    ASSERT_TRUE(Read("1 5 0 0 0 0 -4 0 0 0 0 1 5 1 -2\n" + DatLine(2, 6, 0, 1), 2, r));
    EXPECT_EQ(r.seed, 6);
}

TEST_F(LevelRecordTest, BonusNamesOfEveryRecordReadGoToTheGameTrace) {
    LevelRecord r;
    std::string text =
        DatLine(1, 1, 0, 1, "1 ball") + DatLine(2, 2, 0, 1, "2 chest pwpath") + DatLine(3, 3, 0, 1, "1 sp");
    // The names of record 1 are traced although only record 2 was asked for, while "sp" from
    // record 3 is absent because reading stops before it.
    ASSERT_TRUE(Read(text, 2, r, true));
    EXPECT_EQ(TempDir::ReadAll("tracegame.txt"),
              "\t* Bonus Obj: ball\n\t* Bonus Obj: chest\n\t* Bonus Obj: pwpath\n");
}

TEST_F(LevelRecordTest, WithoutTracingNoGameTraceIsWritten) {
    LevelRecord r;
    ASSERT_TRUE(Read(DatLine(1, 1, 0, 1, "1 ball"), 1, r));
    EXPECT_FALSE(std::filesystem::exists("tracegame.txt"));
}

TEST_F(LevelRecordTest, LoadingOpensTheGamesLevelTable) {
    TempDir::WriteAll("Data/levels.dat", DatLine(1, 5, 0, 1) + DatLine(2, 77, 3, 9, "1 chest"));
    LevelRecord r = LoadLevelRecord(2);
    EXPECT_EQ(r.seed, 77);
    EXPECT_EQ(r.firstPath, 3);
    EXPECT_STREQ(r.bonusNames[0], "chest");
}

TEST_F(LevelRecordTest, SceneRecordsAreFoundInOrder) {
    SceneRecord r;
    ASSERT_TRUE(ReadScene("1 Data\\lev01a.3ds\n2 Data\\lev02b.3ds\n3 Data\\lev03c.3ds\n", 2, r));
    EXPECT_EQ(r.label, 2);
    EXPECT_STREQ(r.sceneName, "Data\\lev02b.3ds");
    // Asking for the third of two records fails but leaves the second one in place, as with the
    // level table. The single error line comes from this call, since the successful read before it
    // adds none.
    EXPECT_FALSE(ReadScene("1 Data\\lev01a.3ds\n2 Data\\lev02b.3ds\n", 3, r));
    EXPECT_STREQ(r.sceneName, "Data\\lev02b.3ds");
    EXPECT_EQ(ErrorLines(), 1);
}

TEST_F(LevelRecordTest, ALongSceneNameIsCutTo255CharactersAndTheNextRecordStillReads) {
    // The name has 5 + 300 + 4 = 309 characters, so the cut at 255 also removes the extension.
    std::string longName = "Data\\" + std::string(300, 'x') + ".3ds";
    SceneRecord r;
    ASSERT_TRUE(ReadScene("1 " + longName + "\n2 Data\\lev04.3ds\n", 1, r));
    EXPECT_EQ(std::strlen(r.sceneName), 255u);
    EXPECT_EQ(std::string(r.sceneName), longName.substr(0, 255));
    EXPECT_EQ(ErrorLines(), 1);
    ASSERT_TRUE(ReadScene("1 " + longName + "\n2 Data\\lev04.3ds\n", 2, r));
    EXPECT_STREQ(r.sceneName, "Data\\lev04.3ds");
}

TEST_F(LevelRecordTest, LevelNumbersBelowOneReadNothing) {
    SceneRecord s;
    // Both tables hold a good first record, so the empty name and the zero seed show that a level
    // below 1 does not fall back to record 1.
    EXPECT_FALSE(ReadScene("1 Data\\lev03.3ds\n", 0, s));
    EXPECT_STREQ(s.sceneName, "");
    LevelRecord r;
    EXPECT_FALSE(Read(DatLine(1, 5, 0, 1), -1, r));
    EXPECT_EQ(r.seed, 0);
}

struct KindCase {
    const char* name;
    int kind;
};

class SceneKindOfTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(SceneKindOfTest, TheFirstKindWordFoundAnywhereGivesTheKind) {
    EXPECT_EQ(SceneKindOf(GetParam().name), GetParam().kind);
}

// "First" refers to the order in which the kinds are tried and not to the position in the name:
// "xlev05lev02" gives 2 although lev05 stands further left. Matching is case-sensitive, so "Lev04"
// finds nothing and gives 1, as do an empty name and a null pointer.
INSTANTIATE_TEST_SUITE_P(Names, SceneKindOfTest,
                         ::testing::Values(KindCase{"Data\\lev03_forest.3ds", 3}, KindCase{"lev05", 5},
                                           KindCase{"Data\\xlev05lev02.bsp", 2}, KindCase{"Data\\Lev04.3ds", 1},
                                           KindCase{"Data\\level4.3ds", 1}, KindCase{"", 1}, KindCase{nullptr, 1}));

// The pack the build writes: fifty levels, every one within the limits.
TEST(LevelTablePackTest, TheFiftyLevelsOfThePackReadWithoutALimitViolation) {
    const std::string game = HM_BINARY_DIR "/game";
    if (!std::filesystem::exists(game + "/Data/levels.dat")) GTEST_SKIP() << "no asset pack in " << game;
    TempDir folder;
    InitTrace();
    for (int level = 1; level <= 50; ++level) {
        SCOPED_TRACE(level);
        // Both streams are reopened for each level because the readers count records from the
        // stream's current position.
        std::unique_ptr<FileStream> dat(OpenFileStream((game + "/Data/levels.dat").c_str(), 1));
        std::unique_ptr<FileStream> bck(OpenFileStream((game + "/Data/levels.bck").c_str(), 1));
        ASSERT_NE(dat, nullptr);
        ASSERT_NE(bck, nullptr);
        LevelRecord r;
        SceneRecord s;
        EXPECT_TRUE(ReadLevelRecord(dat.get(), level, r));
        EXPECT_TRUE(ReadSceneRecord(bck.get(), level, s));
        EXPECT_GT(r.antCount, 0);
        EXPECT_GT(std::strlen(s.sceneName), 0u);
    }
    EXPECT_EQ(TempDir::ReadAll("trace.txt").find("===ERROR==="), std::string::npos) << TempDir::ReadAll("trace.txt");
    // The table holds exactly the fifty levels.
    std::unique_ptr<FileStream> dat(OpenFileStream((game + "/Data/levels.dat").c_str(), 1));
    LevelRecord r;
    // Level 51 must fail; a success would mean that the table holds a surplus record.
    EXPECT_FALSE(ReadLevelRecord(dat.get(), 51, r));
}

}  // namespace
