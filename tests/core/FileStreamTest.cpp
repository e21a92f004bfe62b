/*
 * Checks streams over plain files: the mode string chosen from the flags, reading, writing,
 * scanning and seeking, and what comes back when nothing could be opened. Apart from the mode
 * test, the tests work inside a TempDir and use relative names. Where a test writes through a
 * stream and reads the file back, the stream lives in an inner block, so that it is closed and its
 * data has reached the file first.
 */
#include "core/FileStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/DiskFileStream.h"
#include "tests/support/TempDir.h"

namespace {

using Stream = std::unique_ptr<FileStream>;

// The flags are bits: 4 gives a, 1 gives r and 2 gives w, in that order; then 8 selects t and its
// absence b, and 4 adds a plus at the end. So 12 = 8 + 4 gives at+, and 5 = 4 + 1 gives arb+.
TEST(FileStreamTest, OpenModeFollowsTheFlagOrder) {
    struct Case {
        int flags;
        const char* mode;
    } cases[] = {{1, "rb"}, {2, "wb"}, {10, "wt"}, {12, "at+"}, {9, "rt"}, {4, "ab+"}, {3, "rwb"}, {5, "arb+"}};
    for (const Case& c : cases) EXPECT_EQ(DiskFileStream::OpenMode(c.flags), c.mode) << "flags " << c.flags;
}

TEST(FileStreamTest, MissingFileForReadingGivesNoneAndWritingCreatesIt) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    EXPECT_EQ(OpenFileStream("missing.bin", 1), nullptr);
    EXPECT_FALSE(std::filesystem::exists("missing.bin"));
    {
        Stream out(OpenFileStream("missing.bin", 2));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->Write("abc", 3), 3);
    }
    EXPECT_EQ(TempDir::ReadAll("missing.bin"), "abc");
    Stream in(OpenFileStream("missing.bin", 1));
    ASSERT_NE(in, nullptr);
    char buffer[8] = {};
    // Asks for more than the file holds: the count is 3, and the zeroed rest of the buffer ends
    // the string.
    EXPECT_EQ(in->Read(buffer, 8), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_STREQ(in->Name(), "missing.bin");
}

TEST(FileStreamTest, AppendModeCreatesTheFileAndAlwaysWritesAtTheEnd) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    {
        Stream log(OpenFileStream("log.txt", 12));
        ASSERT_NE(log, nullptr);
        log->Print("one %d\n", 1);
    }
    {
        Stream log(OpenFileStream("log.txt", 12));
        ASSERT_NE(log, nullptr);
        // Append mode moves to the end before a write, so this seek to the start must not let the
        // first line be overwritten.
        log->Seek(0, 0);
        log->Print("two\n");
    }
    EXPECT_EQ(TempDir::ReadAll("log.txt"), "one 1\ntwo\n");
}

TEST(FileStreamTest, ScanReadsOnePointerPerBlankSeparatedPiece) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    TempDir::WriteAll("numbers.txt", "7 -8\n42\n");
    Stream in(OpenFileStream("numbers.txt", 1));
    ASSERT_NE(in, nullptr);
    int a = 0, b = 0;
    EXPECT_EQ(in->Scan("%d %d", &a, &b), 2);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -8);
    // One number left: the second conversion fails and leaves its target alone.
    int c = 0, d = 99;
    EXPECT_EQ(in->Scan("%d %d", &c, &d), 1);
    EXPECT_EQ(c, 42);
    EXPECT_EQ(d, 99);
    // Doubled blanks give an empty piece, which takes no pointer.
    TempDir::WriteAll("two.txt", "5 6");
    Stream two(OpenFileStream("two.txt", 1));
    ASSERT_NE(two, nullptr);
    int e = 0, f = 0;
    // If the empty piece used up a pointer, the second number would miss f.
    EXPECT_EQ(two->Scan("%d  %d", &e, &f), 2);
    EXPECT_EQ(e, 5);
    EXPECT_EQ(f, 6);
}

TEST(FileStreamTest, SizeKeepsTheCurrentPosition) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    TempDir::WriteAll("ten.bin", "0123456789");
    Stream in(OpenFileStream("ten.bin", 1));
    ASSERT_NE(in, nullptr);
    char buffer[3];
    ASSERT_EQ(in->Read(buffer, 3), 3);
    EXPECT_EQ(in->Size(), 10);
    EXPECT_EQ(in->Tell(), 3);
    ASSERT_EQ(in->Read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], '3');
    // Origin 2 counts from the end, 10 - 2 = 8; origin 1 counts from the current position, 8 - 1 =
    // 7.
    in->Seek(-2, 2);
    EXPECT_EQ(in->Tell(), 8);
    in->Seek(-1, 1);
    EXPECT_EQ(in->Tell(), 7);
}

TEST(FileStreamTest, StreamWithoutFileReturnsTheNothingValues) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // Built directly, because OpenFileStream returns null for a missing file and would leave no
    // object to call. Print and Seek give nothing to compare; they only have to return.
    DiskFileStream stream("not-there", 1);
    EXPECT_FALSE(stream.IsOpen());
    char buffer[4];
    int value = 0;
    EXPECT_EQ(stream.Read(buffer, 4), -1);
    EXPECT_EQ(stream.Write(buffer, 4), -1);
    EXPECT_EQ(stream.Tell(), -1);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Scan("%d", &value), -1);
    EXPECT_FALSE(stream.ReadWord(buffer, 4));
    stream.Print("ignored %d", 1);
    stream.Seek(3, 0);
}

TEST(FileStreamTest, WindowsNamesFindFilesInAnyCase) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    std::filesystem::create_directory("Data");
    TempDir::WriteAll("Data/Levels.DAT", "x");
    // Differs from the name on disk in the separator and in the case of both folder and file.
    Stream in(OpenFileStream("data\\levels.dat", 1));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->Size(), 1);
}

TEST(FileStreamTest, ReadWordSkipsBlanksAndStopsAtTheBufferSize) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    TempDir::WriteAll("words.txt", " \t\nfirst second\nlongerword");
    Stream in(OpenFileStream("words.txt", 1));
    ASSERT_NE(in, nullptr);
    char word[6];
    EXPECT_TRUE(in->ReadWord(word, sizeof word));
    EXPECT_STREQ(word, "first");
    EXPECT_TRUE(in->ReadWord(word, sizeof word));
    // Six bytes hold five letters and the terminator. The d left over from second is skipped, so
    // the next call starts at longerword.
    EXPECT_STREQ(word, "secon");
    EXPECT_TRUE(in->ReadWord(word, sizeof word));
    EXPECT_STREQ(word, "longe");
    EXPECT_FALSE(in->ReadWord(word, sizeof word));
}

}  // namespace
