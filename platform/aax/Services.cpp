/*
 * Routes AAX traces and assertion reports to whichever host services object is installed, falling
 * back to a writer on stderr while none is. AAX_SetHostServices swaps the installed pointer
 * atomically and hands back the previous one, so a caller can put it back later. AAX_Trace formats
 * its arguments into a whole string before the current services see it.
 */
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/aax/AAXServices.h"

namespace {

// Any value outside the four known priorities reads as "?".
const char* PriorityName(AAX_ETracePriority priority) {
  switch (priority) {
    case AAX_eTracePriority_Critical:
      return "critical";
    case AAX_eTracePriority_High:
      return "high";
    case AAX_eTracePriority_Normal:
      return "normal";
    case AAX_eTracePriority_Low:
      return "low";
  }
  return "?";
}

// One fputs per report, so lines from different threads do not interleave.
class StderrServices final : public AAX_IHostServices {
 public:
  void Trace(AAX_ETracePriority priority, const char* text) override {
    std::string line = std::string("AAX trace [") + PriorityName(priority) + "] " + text + "\n";
    std::fputs(line.c_str(), stderr);
  }
  void Assertion(const char* condition, const char* file, int line) override {
    std::string text =
        std::string("AAX assertion failed: ") + condition + " (" + file + ":" + std::to_string(line) + ")\n";
    std::fputs(text.c_str(), stderr);
  }
};

StderrServices stderrServices;
// Null means none installed, and Current then answers stderrServices.
std::atomic<AAX_IHostServices*> installed{nullptr};

AAX_IHostServices& Current() {
  AAX_IHostServices* services = installed.load(std::memory_order_acquire);
  return services ? *services : stderrServices;
}

}  // namespace

AAX_IHostServices* AAX_SetHostServices(AAX_IHostServices* services) {
  return installed.exchange(services, std::memory_order_acq_rel);
}

// Formats twice: vsnprintf with no buffer on a copy of args only measures, since a va_list cannot
// be read a second time, and the second call writes into a string of that length, the +1 being
// room for the terminator.
void AAX_TraceV(AAX_ETracePriority priority, const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A negative length is a formatting error, and the report is dropped.
  if (length < 0) return;
  std::string text(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  Current().Trace(priority, text.c_str());
}

void AAX_Trace(AAX_ETracePriority priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AAX_TraceV(priority, format, args);
  va_end(args);
}

void AAX_ReportAssertion(const char* condition, const char* file, int line) {
  // Null texts become empty, so the services are never handed null.
  Current().Assertion(condition ? condition : "", file ? file : "", line);
}
