#pragma once

#include <string>

namespace iplug {

// printf into a string: replaces or appends.
void AssignPrintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendPrintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// printf to the process's standard output, flushed at once.
void PrintToStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace iplug
