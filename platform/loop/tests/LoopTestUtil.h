#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

namespace looptest {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

inline pid_t ThisThread() { return gettid(); }
inline bool OnMainThread() { return gettid() == getpid(); }

// CPU time the calling thread has used: a sleeping wait barely adds to it, a spinning one does.
inline std::chrono::microseconds ThreadCpuTime() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Generous: the machine may be loaded or running under a sanitizer.
inline constexpr auto kPatience = 10s;

}  // namespace looptest
