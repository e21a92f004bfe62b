#include "core/TraceLog.h"

#include <cstdarg>
#include <memory>

#include "core/FileStream.h"

namespace {

constexpr int WriteFlag = 2;
constexpr int AppendFlag = 4;
constexpr int TextFlag = 8;

bool initialised = false;
int threshold = 0;
const char* const mainFileName = "trace.txt";

std::unique_ptr<FileStream> OpenForAppend(const char* fileName) {
    return std::unique_ptr<FileStream>(OpenFileStream(fileName, AppendFlag | TextFlag));
}

bool TruncateFile(const char* fileName, const char* banner) {
    std::unique_ptr<FileStream> stream(OpenFileStream(fileName, WriteFlag | TextFlag));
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
    TruncateFile(mainFileName, nullptr);
    initialised = true;
}

void SetTraceLevel(int level) { threshold = level; }

bool Trace(int level, const char* format, ...) {
    if (level > threshold) return true;
    if (!initialised || !format) return false;
    va_list arguments;
    va_start(arguments, format);
    bool written = AppendLine(mainFileName, nullptr, format, arguments);
    va_end(arguments);
    return written;
}

bool TraceError(const char* format, ...) {
    if (!initialised || !format) return false;
    va_list arguments;
    va_start(arguments, format);
    bool written = AppendLine(mainFileName, "===ERROR=== : ", format, arguments);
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
