/*
 * Formats printf-style lines and appends them to text files, opening and closing a stream within
 * each write so that no handle outlives a call. The variadic functions check the flag and their
 * arguments, start the argument list and hand it to AppendLine, which reports whether the file
 * opened. InitTrace has to run first, since it sets the flag that lets them write. The flag and
 * the threshold are plain globals without locking.
 */
#include "core/TraceLog.h"

#include <cstdarg>
#include <memory>

#include "core/FileStream.h"

namespace {

constexpr int kWriteFlag = 2;
constexpr int kAppendFlag = 4;
constexpr int kTextFlag = 8;

bool initialised = false;
int threshold = 0;
const char* const kMainFileName = "trace.txt";

std::unique_ptr<FileStream> OpenForAppend(const char* fileName) {
    return std::unique_ptr<FileStream>(OpenFileStream(fileName, kAppendFlag | kTextFlag));
}

bool TruncateFile(const char* fileName, const char* banner) {
    std::unique_ptr<FileStream> stream(OpenFileStream(fileName, kWriteFlag | kTextFlag));
    if (!stream) return false;
    if (banner) stream->Print("%s", banner);
    return true;
}

bool AppendLine(const char* fileName, const char* prefix, const char* format, va_list arguments) {
    std::unique_ptr<FileStream> stream = OpenForAppend(fileName);
    if (!stream) return false;
    if (prefix) stream->Print("%s", prefix);
    stream->PrintV(format, arguments);
    stream->Print("\n");
    return true;
}

}  // namespace

void InitTrace() {
    if (initialised) return;
    TruncateFile(kMainFileName, nullptr);
    // Set whether or not the truncation worked; later writes open the file themselves and report
    // their own failure.
    initialised = true;
}

void SetTraceLevel(int level) { threshold = level; }

bool Trace(int level, const char* format, ...) {
    // This test precedes the flag check, so a suppressed line counts as success even before
    // InitTrace. At the starting threshold of 0, level 1 is dropped and level 0 goes through.
    if (level > threshold) return true;
    if (!initialised || !format) return false;
    va_list arguments;
    va_start(arguments, format);
    bool written = AppendLine(kMainFileName, nullptr, format, arguments);
    va_end(arguments);
    return written;
}

// Takes no level, so the threshold never suppresses an error line.
bool TraceError(const char* format, ...) {
    if (!initialised || !format) return false;
    va_list arguments;
    va_start(arguments, format);
    bool written = AppendLine(kMainFileName, "===ERROR=== : ", format, arguments);
    va_end(arguments);
    return written;
}

bool TraceTo(const char* fileName, int level, const char* format, ...) {
    if (level > threshold) return true;
    if (!initialised || !format || !fileName) return false;
    va_list arguments;
    va_start(arguments, format);
    bool written = AppendLine(fileName, nullptr, format, arguments);
    va_end(arguments);
    return written;
}

bool CreateTraceFile(const char* fileName) {
    if (fileName) TruncateFile(fileName, "Trace File Created.\n*******************\n");
    return true;
}
