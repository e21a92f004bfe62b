// TraceLog: plain-text diagnostic logs in the working directory.
//
// Contract:
// - One call writes one line ("\n"-terminated); the file is opened for
//   appending and closed again, so the line is on disk when the call returns.
// - Before InitTrace every write except CreateTraceFile returns false and
//   touches no file. A line whose level is above the threshold returns true
//   and writes nothing.
// - "trace.txt" is the main file; InitTrace truncates it (no banner).
#pragma once

void InitTrace();
void SetTraceLevel(int level);
bool Trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool TraceError(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool TraceTo(const char* fileName, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Truncates or creates fileName and writes "Trace File Created.\n*******************\n".
bool CreateTraceFile(const char* fileName);
