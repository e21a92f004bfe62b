// DiskFileStream: a FileStream over one C run-time file.
//
// Contract:
// - The constructor opens name (through platform::NativePath) with the C
//   mode built from the flags; IsOpen() tells whether that worked.
// - Read/Write return the byte count, -1 without a file. Tell is -1 without a
//   file or on error; Size keeps the current position (0 without a file, -1
//   when a position cannot be read).
// - Close() closes the file and deletes the stream itself.
#pragma once

#include <cstdio>
#include <string>

#include "core/FileStream.h"

class DiskFileStream : public FileStream {
public:
    DiskFileStream(const char* fileName, int flags);
    ~DiskFileStream() override;

    bool ReadWord(char* buffer, int size) override;
    int Tell() override;
    int Size() override;
    bool IsOpen() override;
    void PrintV(const char* format, va_list arguments) override;
    void Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    int Scan(const char* format, ...) override;
    void Seek(int offset, int origin) override;
    void Close() override;
    int Write(const void* buffer, int count) override;
    int Read(void* buffer, int count) override;
    virtual std::FILE* Handle();

    // Pushes buffered data through to the disk; false on any failure.
    bool Flush();

    // The C open mode for a set of flags: 1 -> "rb", 2 -> "wb", 10 -> "wt", 12 -> "at+".
    static std::string OpenMode(int flags);

private:
    std::FILE* file = nullptr;
};

// The shared piece-by-piece formatted read behind every stream's Scan:
// format is split at single blanks (pieces of at most 11 characters) and each
// non-empty piece reads into the next pointer, while keepGoing() allows.
// Returns the sum of the positive results.
int ScanPieces(std::FILE* file, const char* format, va_list pointers, bool (*keepGoing)(void*),
               void* context);
