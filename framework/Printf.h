#pragma once

#include <string>

namespace iplug {

// printf into a string: replaces or appends. Numbers are written as in the C locale, whatever locale
// the host process chose: these texts are read by other programs (the page's scripts, JSON), where a
// decimal comma would change their meaning.
void AssignPrintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendPrintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// printf to the process's standard output, flushed at once.
void PrintToStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace iplug
