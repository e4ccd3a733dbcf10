#include "framework/Printf.h"

#include <locale.h>

#include <cstdarg>
#include <cstdio>

namespace iplug {

namespace {

// The C locale, made once for the process and kept for its life.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

// The calling thread formats in the C locale for the scope's life; other threads, and the process's
// own locale, are left as they are.
class CLocaleScope {
 public:
  CLocaleScope() : previous(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
  ~CLocaleScope() {
    if (previous) uselocale(previous);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous;
};

void VAppend(std::string& out, const char* format, va_list args) {
  const CLocaleScope c;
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
