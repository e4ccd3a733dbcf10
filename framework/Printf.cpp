#include "framework/Printf.h"

#include <cstdarg>
#include <cstdio>

namespace iplug {

namespace {
void VAppend(std::string& out, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(n) + 1);
  std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, args);
  out.resize(at + static_cast<size_t>(n));
}
}  // namespace

void AssignPrintf(std::string& out, const char* format, ...) {
  out.clear();
  va_list args;
  va_start(args, format);
  VAppend(out, format, args);
  va_end(args);
}

void AppendPrintf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VAppend(out, format, args);
  va_end(args);
}

void PrintToStdout(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

}  // namespace iplug
