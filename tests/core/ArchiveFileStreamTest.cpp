/*
 * Checks that a named member of a pack file opens as a stream with its own size, positions and
 * end. BuildArchive turns a list of members into pack bytes, TempDir puts them on disk as
 * pack.bin, and OpenArchiveMember has to find the name or return null. Two tests feed it cut or
 * altered packs. The last goes through OpenFileStream, which looks in the archive set by
 * SetFileArchive before the disk; that setting outlives the call, so the test clears it again.
 */
#include "core/ArchiveFileStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FileStream.h"
#include "tests/support/TempDir.h"

namespace {

using Stream = std::unique_ptr<FileStream>;

struct Member {
    std::string storedName;
    std::string data;
};

// Writes the low byte first. Shifting the unsigned form keeps negative values well defined: -1
// becomes four 0xFF bytes.
void PutInt(std::string& out, int32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// The pack layout: count, then (start, length, nameLength, name) per entry,
// then the members' data.
std::string BuildArchive(const std::vector<Member>& members) {
    size_t tableSize = 4;
    // An entry takes 4 + 4 + 1 bytes plus its name, and starts count from the beginning of the
    // file. For kMembers the names are 16, 16 and 6 bytes, so the table is 4 + 25 + 25 + 15 = 69
    // bytes and the data starts at 69, 75 and 83.
    for (const Member& m : members) tableSize += 9 + m.storedName.size();
    std::string out;
    PutInt(out, static_cast<int32_t>(members.size()));
    size_t dataAt = tableSize;
    for (const Member& m : members) {
        PutInt(out, static_cast<int32_t>(dataAt));
        PutInt(out, static_cast<int32_t>(m.data.size()));
        out += static_cast<char>(m.storedName.size());
        out += m.storedName;
        dataAt += m.data.size();
    }
    for (const Member& m : members) out += m.data;
    return out;
}

const std::vector<Member> kMembers = {
    {"Data\\\\levels.dat", "1 2 3\n"},
    {std::string("Sounds\\\\Hit.wav") + '\0', "RIFFxxxx"},
    {"readme", "last member"},
};

TEST(ArchiveFileStreamTest, FindsMembersWithDoubledBackslashesInAnyCase) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    TempDir::WriteAll("pack.bin", BuildArchive(kMembers));

    Stream levels(OpenArchiveMember("pack.bin", "DATA\\Levels.DAT"));
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->Size(), 6);
    EXPECT_EQ(levels->Tell(), 0);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(levels->Scan("%d %d %d", &a, &b, &c), 3);
    EXPECT_EQ(a + b * 10 + c * 100, 321);

    // A stored name ending in a zero byte still compares equal.
    Stream hit(OpenArchiveMember("pack.bin", "sounds\\hit.wav"));
    ASSERT_NE(hit, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(hit->Read(buffer, sizeof buffer - 1), 8) << "reads stop at the member's end";
    EXPECT_STREQ(buffer, "RIFFxxxx");

    // The doubling belongs to the stored form: a caller who doubles the backslash as well finds
    // nothing. A name one letter short must not match as a prefix either.
    EXPECT_EQ(OpenArchiveMember("pack.bin", "Data\\\\levels.dat"), nullptr);
    EXPECT_EQ(OpenArchiveMember("pack.bin", "Data\\levels.da"), nullptr);
    EXPECT_EQ(OpenArchiveMember("missing.bin", "readme"), nullptr);
}

TEST(ArchiveFileStreamTest, PositionsAreRelativeToTheMember) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    TempDir::WriteAll("pack.bin", BuildArchive(kMembers));
    Stream last(OpenArchiveMember("pack.bin", "README"));
    ASSERT_NE(last, nullptr);
    last->Seek(5, 0);
    EXPECT_EQ(last->Tell(), 5);
    char buffer[16] = {};
    EXPECT_EQ(last->Read(buffer, 6), 6);
    EXPECT_STREQ(buffer, "member");
    // Origin 2 counts from the member's end, 11 - 6 = 5; origin 1 below counts from the current
    // position, 5 - 5 = 0.
    last->Seek(-6, 2);
    EXPECT_EQ(last->Tell(), 5);
    last->Seek(-5, 1);
    EXPECT_EQ(last->Tell(), 0);
    EXPECT_EQ(last->Write("x", 1), 0);
}

TEST(ArchiveFileStreamTest, TruncatedArchiveGivesNotFoundAtEveryLength) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    // The whole pack is 94 bytes and the entry for readme claims 83 to 94, so even a cut at 93
    // must be refused, as must the empty file at cut 0.
    const std::string whole = BuildArchive(kMembers);
    // The last member's data ends the file: any cut makes its entry lie.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        TempDir::WriteAll("pack.bin", whole.substr(0, cut));
        EXPECT_EQ(OpenArchiveMember("pack.bin", "readme"), nullptr) << "cut at " << cut;
    }
    TempDir::WriteAll("pack.bin", whole);
    Stream found(OpenArchiveMember("pack.bin", "readme"));
    EXPECT_NE(found, nullptr);
}

TEST(ArchiveFileStreamTest, LyingEntriesGiveNotFound) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    } cases[] = {
        {"count far beyond the table", 0, 1000000},
        {"negative count", 0, -1},
        {"start beyond the end", 4, 1 << 30},
        {"negative start", 4, -5},
        {"length beyond the end", 8, 1 << 30},
        {"negative length", 8, -1},
    };
    // One entry gives fixed places to patch: count at 0, start at 4, length at 8, name length at
    // 12, name at 13 and data at 17, 21 bytes in all.
    const std::vector<Member> one = {{"only", "abcd"}};
    for (const Case& c : cases) {
        std::string bytes = BuildArchive(one);
        std::string patch;
        PutInt(patch, c.value);
        bytes.replace(c.offset, 4, patch);
        TempDir::WriteAll("pack.bin", bytes);
        // With the count raised, the entry itself is still correct, yet the lookup must fail.
        EXPECT_EQ(OpenArchiveMember("pack.bin", "only"), nullptr) << c.what;
        EXPECT_EQ(OpenArchiveMember("pack.bin", "other"), nullptr) << c.what;
    }
    // A name length running past the end of the file.
    std::string bytes = BuildArchive(one);
    // The name would run from 13 to 263 in a 21-byte file.
    bytes[12] = static_cast<char>(250);
    TempDir::WriteAll("pack.bin", bytes);
    EXPECT_EQ(OpenArchiveMember("pack.bin", "only"), nullptr);
}

TEST(ArchiveFileStreamTest, ConfiguredArchiveIsTriedBeforeTheDisk) {
    TempDir dir;
    ASSERT_TRUE(dir.Ok());
    TempDir::WriteAll("pack.bin", BuildArchive(kMembers));
    TempDir::WriteAll("readme", "from disk");
    TempDir::WriteAll("loose.txt", "loose");
    SetFileArchive("pack.bin");
    Stream fromPack(OpenFileStream("readme", 1));
    Stream fromDisk(OpenFileStream("loose.txt", 1));
    // Cleared before the first assertion, because a failing ASSERT leaves the test at once and the
    // archive would stay set for later tests.
    SetFileArchive(nullptr);
    Stream afterwards(OpenFileStream("readme", 1));
    ASSERT_NE(fromPack, nullptr);
    ASSERT_NE(fromDisk, nullptr);
    ASSERT_NE(afterwards, nullptr);
    EXPECT_EQ(fromPack->Size(), 11);
    EXPECT_EQ(fromDisk->Size(), 5);
    EXPECT_EQ(afterwards->Size(), 9);
}

}  // namespace
