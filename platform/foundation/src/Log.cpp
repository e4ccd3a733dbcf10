// NSLog: one line on standard error with the time, the process and the formatted message.
#include <sys/syscall.h>
#include <unistd.h>

#include <errno.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/foundation/Foundation.h"

namespace foundation {

namespace {

// program_invocation_short_name is glibc's name of the running program without its directory;
// "process" is used only when it is null.
std::string ProcessName() { return program_invocation_short_name ? program_invocation_short_name : "process"; }

// Formats one printf conversion `conversionText` (from '%' to its conversion character) with the next argument.
void FormatOne(std::string& out, const std::string& conversionText, va_list& args) {
  const char conversion = conversionText.back();
  // "ll" also contains 'l', so each case below tests isLongLong before isLong.
  const bool isLong = conversionText.find('l') != std::string::npos;
  const bool isLongLong = conversionText.find("ll") != std::string::npos;
  const bool isSize = conversionText.find('z') != std::string::npos;
  char buffer[512];
  int n = 0;
  switch (conversion) {
    case 'd':
    case 'i':
      if (isLongLong)
        n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, long long));
      else if (isLong || isSize)
        n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, long));
      else
        n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, int));
      break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (isLongLong)
        n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, unsigned long long));
      else if (isLong || isSize)
        n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, unsigned long));
      else
        n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, unsigned int));
      break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, double));
      break;
    case 'c':
      n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, int));
      break;
    case 'p':
      n = std::snprintf(buffer, sizeof buffer, conversionText.c_str(), va_arg(args, void*));
      break;
    // Text is appended whole rather than through snprintf, so it is not cut at the buffer's size,
    // and any width or precision in the conversion has no effect.
    case 's': {
      const char* text = va_arg(args, const char*);
      out += text ? text : "(null)";
      return;
    }
    case '@': {
      const auto* object = va_arg(args, const NSObject*);
      // The description is a temporary; its UTF-8 text is appended within the same expression,
      // before the temporary is destroyed.
      out += object ? object->description().UTF8String() : "(null)";
      return;
    }
    default:
      // An unknown conversion is copied as written and takes no argument.
      out += conversionText;
      return;
  }
  // snprintf returns the length it would have written, and anything past the buffer was dropped,
  // so a result of 600 appends 511 bytes.
  if (n > 0)
    out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1);
}

}  // namespace

void NSLog(const char* format, ...) {
  // Saved here and restored at the end so that the caller's errno survives the calls made while
  // logging.
  const int savedErrno = errno;
  std::string message;
  va_list args;
  va_start(args, format);
  for (const char* p = format ? format : ""; *p; ++p) {
    if (*p != '%') {
      message += *p;
      continue;
    }
    if (p[1] == '%') {
      message += '%';
      ++p;
      continue;
    }
    std::string conversionText = "%";
    while (p[1] && std::strchr("-+ #0123456789.hlqjzt", p[1])) conversionText += *++p;
    // A format that ends inside a conversion stops here, dropping the unfinished conversion.
    if (!p[1]) break;
    conversionText += *++p;
    FormatOne(message, conversionText, args);
  }
  va_end(args);

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char head[160];
  // Milliseconds come from the nanoseconds, so 123456789 gives 123; the brackets hold the process
  // id and the kernel thread id.
  std::snprintf(head, sizeof head, "%s.%03ld %s[%d:%ld] ", stamp, now.tv_nsec / 1000000L, ProcessName().c_str(),
                static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)));
  std::string line = head + message;
  // A newline is added only when the message lacks one, so a message already ending in '\n' still
  // makes exactly one line.
  if (line.empty() || line.back() != '\n') line += '\n';
  // One write, so that lines of several threads do not interleave.
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = write(STDERR_FILENO, data, left);
    // Interrupted writes are retried and partial writes continue from where they stopped; any
    // other failure, or a write of zero bytes, ends the attempt.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  errno = savedErrno;
}

}  // namespace foundation
