// FileStream: every file the game reads or writes goes through these streams.
//
// Contract:
// - OpenFileStream(name, flags) returns null when the file cannot be opened.
//   Flags: 1 read, 2 write, 4 append, 8 text; the C open mode is built as
//   "a" (4) "r" (1) "w" (2), then "t" (8) or "b", then "+" (4):
//   1 -> rb, 2 -> wb, 10 -> wt, 12 -> at+.
// - Names may use '\' as the separator and any letter case (see
//   platform/FilePath.h); they are relative to the working directory.
// - Operations on a stream without a file return the "nothing" values below
//   and never stop the game. Deleting a stream closes its file.
#pragma once

#include <cstdarg>
#include <cstdio>

class FileStream {
public:
    virtual bool ReadWord(char* buffer, int size);
    virtual int Tell();
    virtual int Size();
    virtual bool IsOpen();
    virtual void PrintV(const char* format, va_list arguments);
    virtual void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Splits format at single blanks; each piece reads into the next pointer.
    // Returns the sum of the positive results, -1 without a file.
    virtual int Scan(const char* format, ...);
    // origin: 0 start, 1 current, 2 end.
    virtual void Seek(int offset, int origin);
    virtual void Close();
    virtual int Write(const void* buffer, int count);
    virtual int Read(void* buffer, int count);
    virtual ~FileStream();

    const char* Name() const { return name; }

protected:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    void SetName(const char* text);

    char* name = nullptr;
};

FileStream* OpenFileStream(const char* name, int flags);
FileStream* OpenArchiveMember(const char* archiveName, const char* memberName);

// Makes OpenFileStream look into this pack archive first (null: none, the
// default; the game runs without an archive).
void SetFileArchive(const char* archiveName);
