/*
 * Implements the stream operations on one C FILE, whose own position is shared by ReadWord, Scan,
 * Read, Write and Seek. Each method first checks for a missing file, so a stream whose open failed
 * can still be called. ScanPieces stands outside the class because ArchiveFileStream runs it on
 * its archive's handle too.
 */
#include "core/DiskFileStream.h"

#include <cctype>
#include <cstring>

#include "platform/FilePath.h"

std::string DiskFileStream::OpenMode(int flags) {
    std::string mode;
    if (flags & 4) mode += 'a';
    if (flags & 1) mode += 'r';
    if (flags & 2) mode += 'w';
    // The text or binary letter follows the access letter and '+' comes last, so flag 4 alone
    // gives "ab+".
    mode += (flags & 8) ? 't' : 'b';
    if (flags & 4) mode += '+';
    return mode;
}

DiskFileStream::DiskFileStream(const char* fileName, int flags) {
    // The name is set before the open, so Name() is available even when the open fails.
    SetName(fileName);
    if (!fileName) return;
    std::string mode = OpenMode(flags);
    // glibc ignores 't', but it must not precede 'r'/'w'/'a': OpenMode never does that.
    file = std::fopen(platform::NativePath(fileName).c_str(), mode.c_str());
}

DiskFileStream::~DiskFileStream() {
    if (file) std::fclose(file);
}

// Skips leading white space, then consumes the whole word and the one separator after it. A word
// too long for the buffer is cut, not split: with size 4, "level" gives "lev" and the next call
// starts at the following word. At the end of the file the buffer becomes an empty string.
bool DiskFileStream::ReadWord(char* buffer, int size) {
    if (!file || !buffer || size <= 0) return false;
    int c = std::fgetc(file);
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = std::fgetc(file);
    int used = 0;
    while (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        if (used + 1 < size) buffer[used++] = static_cast<char>(c);
        c = std::fgetc(file);
    }
    buffer[used] = '\0';
    return used > 0;
}

int DiskFileStream::Tell() {
    if (!file) return -1;
    long position = std::ftell(file);
    if (position < 0) return -1;
    return static_cast<int>(position & 0xFFFFFFFFL);
}

int DiskFileStream::Size() {
    if (!file) return 0;
    // The length is found by seeking to the end, so the old position is saved first and restored
    // for the next read.
    long position = std::ftell(file);
    if (position < 0) return -1;
    std::fseek(file, 0, SEEK_END);
    long end = std::ftell(file);
    std::fseek(file, position, SEEK_SET);
    if (end < 0) return -1;
    return static_cast<int>(end);
}

bool DiskFileStream::IsOpen() { return file != nullptr; }

void DiskFileStream::PrintV(const char* format, va_list arguments) {
    if (!file || !format) return;
    std::vfprintf(file, format, arguments);
}

void DiskFileStream::Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintV(format, arguments);
    va_end(arguments);
}

// A piece that fails to match does not stop the loop and still uses up its pointer, so later
// pieces keep their own targets. Reading "%d %d" from "3 x" returns 1.
int ScanPieces(std::FILE* file, const char* format, va_list pointers, bool (*keepGoing)(void*),
               void* context) {
    constexpr int kPieceSize = 11;
    int total = 0;
    const char* cursor = format;
    while (*cursor) {
        const char* blank = std::strchr(cursor, ' ');
        size_t pieceLength = blank ? static_cast<size_t>(blank - cursor) : std::strlen(cursor);
        if (pieceLength > 0) {
            if (keepGoing && !keepGoing(context)) break;
            char piece[kPieceSize + 1];
            size_t kept = pieceLength < kPieceSize ? pieceLength : kPieceSize;
            std::memcpy(piece, cursor, kept);
            piece[kept] = '\0';
            // Only one pointer is taken per piece, so a piece may store at most one value. Empty
            // pieces from repeated blanks take none.
            void* target = va_arg(pointers, void*);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
            int result = std::fscanf(file, piece, target);
#pragma GCC diagnostic pop
            if (result > 0) total += result;
        }
        if (!blank) break;
        cursor = blank + 1;
    }
    return total;
}

int DiskFileStream::Scan(const char* format, ...) {
    if (!file) return -1;
    if (!format) return 0;
    va_list pointers;
    va_start(pointers, format);
    int total = ScanPieces(file, format, pointers, nullptr, nullptr);
    va_end(pointers);
    return total;
}

void DiskFileStream::Seek(int offset, int origin) {
    if (!file) return;
    // Any origin other than 1 or 2 counts as the start.
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    std::fseek(file, offset, whence);
}

void DiskFileStream::Close() {
    if (file) std::fclose(file);
    // Cleared so that the destructor run by the next line does not close the file twice. The
    // stream must come from new and must not be touched after Close.
    file = nullptr;
    delete this;
}

int DiskFileStream::Write(const void* buffer, int count) {
    if (!file) return -1;
    if (!buffer || count <= 0) return 0;
    return static_cast<int>(std::fwrite(buffer, 1, static_cast<size_t>(count), file));
}

int DiskFileStream::Read(void* buffer, int count) {
    if (!file) return -1;
    if (!buffer || count <= 0) return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(count), file));
}

std::FILE* DiskFileStream::Handle() { return file; }

bool DiskFileStream::Flush() {
    if (!file) return false;
    // The error flag stays set after an earlier failed write, so that failure is reported here
    // even if this flush succeeds.
    if (std::fflush(file) != 0 || std::ferror(file)) return false;
    return platform::SyncFile(file);
}
