// The pack archive: a few member lookups, each member read whole, by seeks
// and by formatted reads.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ArchiveFileStream.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Opens one member by name and reads it to the end. The traps fire on a negative size or on more
// bytes than the size promises.
void ReadMember(const char* name) {
    ArchiveFileStream member("in.pak", name);
    if (!member.IsOpen()) return;
    const int size = member.Size();
    if (size < 0) __builtin_trap();
    std::vector<char> bytes(4096);
    int total = 0;
    for (int got; (got = member.Read(bytes.data(), static_cast<int>(bytes.size()))) > 0;) total += got;
    if (total > size) __builtin_trap();
    member.Seek(-4, 2);
    member.Seek(size / 2, 0);
    member.Seek(1 << 30, 1);
    // Moves by 1073741824, far beyond a small member, so the next Read starts from an extreme
    // position.
    member.Read(bytes.data(), 16);
    member.Seek(0, 0);
    int number = 0;
    char word[32];
    member.Scan("%d", &number);
    member.ReadWord(word, sizeof word);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterWorkFolder();
    if (!WriteInput("in.pak", data, size)) return 0;
    // The second name differs from the seed's "data\levels.bck" in letter case alone, so the
    // lookup meets both spellings.
    for (const char* name : {"Data\\levels.dat", "data\\LEVELS.BCK", "a", ""}) ReadMember(name);
    return 0;
}
