// ArchiveFileStream: one member of a pack archive read as if it were a file.
//
// Archive layout (32-bit little-endian): count, then per entry start, length,
// nameLength and nameLength name bytes. Names compare ignoring case, with
// doubled backslashes in the stored name read as one.
//
// Contract:
// - IsOpen() is false when the member is not found, and also when the archive
//   is truncated or an entry before or at the match does not fit inside the
//   archive file (a lying archive is never read past its end).
// - Positions are relative to the member: Tell() is 0 at its first byte,
//   Seek(offset, 2) is relative to its end, Size() is its length.
// - Read never returns bytes beyond the member's end. Write does nothing.
#pragma once

#include "core/DiskFileStream.h"

class ArchiveFileStream : public FileStream {
public:
    ArchiveFileStream(const char* archiveName, const char* memberName);
    ~ArchiveFileStream() override;

    int Tell() override;
    int Size() override;
    bool IsOpen() override;
    int Scan(const char* format, ...) override;
    void Seek(int offset, int origin) override;
    int Write(const void* buffer, int count) override;
    int Read(void* buffer, int count) override;

private:
    bool Find(const char* memberName);

    DiskFileStream* archive = nullptr;
    int start = 0;
    int length = 0;
};

// Name comparison used by the archive lookup: stored's doubled backslashes
// count as one, letter case is ignored.
bool ArchiveNameMatches(const char* stored, int storedLength, const char* wanted);
