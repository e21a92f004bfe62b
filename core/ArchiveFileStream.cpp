/*
 * Serves one archive member by keeping a DiskFileStream open on the whole archive and shifting
 * positions by the member's start. The constructor walks the entry table through Find; on success
 * the archive's cursor stands on the member's first byte, and on failure the archive is deleted. A
 * null archive is therefore the closed state that the other methods test. The current position is
 * not stored here: Tell, Seek, Read and Scan all work from the archive's own cursor.
 */
#include "core/ArchiveFileStream.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace {

// Builds the value with shifts, so the result does not depend on the host's byte order. A short
// read leaves value untouched.
bool ReadInt32(DiskFileStream* file, int32_t& value) {
    unsigned char bytes[4];
    if (file->Read(bytes, 4) != 4) return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

}  // namespace

// Only the stored name is collapsed: four backslashes in a row there become two, while wanted is
// compared as it stands.
bool ArchiveNameMatches(const char* stored, int storedLength, const char* wanted) {
    if (!stored || !wanted || storedLength < 0) return false;
    std::string collapsed;
    for (int i = 0; i < storedLength; ++i) {
        char c = stored[i];
        if (c == '\0') break;
        collapsed += c;
        if (c == '\\' && i + 1 < storedLength && stored[i + 1] == '\\') ++i;
    }
    size_t i = 0;
    for (; i < collapsed.size() && wanted[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(collapsed[i])) !=
            std::tolower(static_cast<unsigned char>(wanted[i])))
            return false;
    }
    // Both names must end together, or a stored "data" would match a wanted "data.cfg".
    return i == collapsed.size() && wanted[i] == '\0';
}

ArchiveFileStream::ArchiveFileStream(const char* archiveName, const char* memberName) {
    archive = new DiskFileStream(archiveName, 1);
    if (!archive->IsOpen() || !memberName || !Find(memberName)) {
        delete archive;
        archive = nullptr;
        start = 0;
        length = 0;
    }
}

bool ArchiveFileStream::Find(const char* memberName) {
    const int64_t archiveSize = archive->Size();
    if (archiveSize < 4) return false;
    int32_t count = 0;
    if (!ReadInt32(archive, count) || count < 0) return false;
    // A count whose table cannot fit in the file is a lie, whatever comes first.
    if (4 + static_cast<int64_t>(count) * 9 > archiveSize) return false;
    // Follows the file offset of the next unread byte, in 64 bits so that the bounds sums cannot
    // overflow. It starts after the 4-byte count.
    int64_t position = 4;
    std::vector<char> storedName;
    for (int32_t entry = 0; entry < count; ++entry) {
        // Every entry must fit in the file before anything of it is trusted.
        if (position + 9 > archiveSize) return false;
        int32_t memberStart = 0, memberLength = 0;
        unsigned char nameLength = 0;
        if (!ReadInt32(archive, memberStart) || !ReadInt32(archive, memberLength) ||
            archive->Read(&nameLength, 1) != 1)
            return false;
        position += 9;
        if (position + nameLength > archiveSize) return false;
        storedName.resize(nameLength + 1);
        if (nameLength > 0 && archive->Read(storedName.data(), nameLength) != nameLength) return false;
        storedName[nameLength] = '\0';
        position += nameLength;
        // Checked before the name is compared, so a bad entry ends the search even when it is not
        // the wanted one.
        if (memberStart < 0 || memberLength < 0 ||
            static_cast<int64_t>(memberStart) + memberLength > archiveSize)
            return false;
        if (ArchiveNameMatches(storedName.data(), nameLength, memberName)) {
            SetName(storedName.data());
            start = memberStart;
            length = memberLength;
            // Reading the table left the cursor just after the matching name, so it has to move to
            // the data.
            archive->Seek(start, 0);
            return true;
        }
    }
    return false;
}

ArchiveFileStream::~ArchiveFileStream() { delete archive; }

int ArchiveFileStream::Tell() {
    if (!archive) return -1;
    int position = archive->Tell();
    return position < 0 ? -1 : position - start;
}

int ArchiveFileStream::Size() { return length; }

bool ArchiveFileStream::IsOpen() { return archive != nullptr; }

int ArchiveFileStream::Scan(const char* format, ...) {
    if (!archive) return -1;
    if (!format) return 0;
    va_list pointers;
    va_start(pointers, format);
    // ScanPieces reads from the archive's FILE and so moves the same cursor. The lambda captures
    // nothing, as a plain function pointer requires, and gets the stream through the context
    // argument.
    int total = ScanPieces(
        archive->Handle(), format, pointers,
        [](void* self) {
            auto* stream = static_cast<ArchiveFileStream*>(self);
            return stream->length >= stream->Tell();
        },
        this);
    va_end(pointers);
    return total;
}

void ArchiveFileStream::Seek(int offset, int origin) {
    if (!archive) return;
    // With start 100 and length 50, Seek(-10, 2) gives 140, which Tell reports as 40. A target
    // outside the int range leaves the position alone.
    int64_t target;
    if (origin == 1)
        target = static_cast<int64_t>(archive->Tell()) + offset;
    else if (origin == 2)
        target = static_cast<int64_t>(start) + length + offset;
    else
        target = static_cast<int64_t>(start) + offset;
    if (target < 0 || target > INT32_MAX) return;
    archive->Seek(static_cast<int>(target), 0);
}

int ArchiveFileStream::Write(const void*, int) { return 0; }

int ArchiveFileStream::Read(void* buffer, int count) {
    if (!archive) return -1;
    int position = Tell();
    if (position < 0 || position >= length || count <= 0) return 0;
    // At position 40 of a 50-byte member, a request for 20 bytes is cut to 10.
    int remaining = length - position;
    return archive->Read(buffer, count < remaining ? count : remaining);
}
