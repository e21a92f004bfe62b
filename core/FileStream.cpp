/*
 * Gives the base stream its do-nothing answers and chooses which concrete stream to open.
 * OpenFileStream tries the configured archive first and falls back to the disk; both open
 * functions delete a stream that failed to open and return null.
 */
#include "core/FileStream.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ArchiveFileStream.h"
#include "core/DiskFileStream.h"

namespace {
std::string configuredArchive;
}

bool FileStream::ReadWord(char*, int) { return false; }
int FileStream::Tell() { return -1; }
int FileStream::Size() { return 0; }
bool FileStream::IsOpen() { return false; }
void FileStream::PrintV(const char*, va_list) {}

void FileStream::Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // PrintV is virtual, so this reaches the subclass's output.
    PrintV(format, arguments);
    va_end(arguments);
}

int FileStream::Scan(const char*, ...) { return 0; }
void FileStream::Seek(int, int) {}
void FileStream::Close() {}
int FileStream::Write(const void*, int) { return 0; }
int FileStream::Read(void*, int) { return 0; }

FileStream::~FileStream() { std::free(name); }

void FileStream::SetName(const char* text) {
    // The old copy is freed first, so text must not point into the current name.
    std::free(name);
    name = text ? strdup(text) : nullptr;
}

void SetFileArchive(const char* archiveName) { configuredArchive = archiveName ? archiveName : ""; }

FileStream* OpenArchiveMember(const char* archiveName, const char* memberName) {
    auto* stream = new ArchiveFileStream(archiveName, memberName);
    if (!stream->IsOpen()) {
        delete stream;
        return nullptr;
    }
    return stream;
}

FileStream* OpenFileStream(const char* name, int flags) {
    if (!configuredArchive.empty()) {
        // An archive member wins over a disk file of the same name, whatever the flags.
        if (FileStream* member = OpenArchiveMember(configuredArchive.c_str(), name)) return member;
    }
    auto* stream = new DiskFileStream(name, flags);
    if (!stream->IsOpen()) {
        delete stream;
        return nullptr;
    }
    return stream;
}
