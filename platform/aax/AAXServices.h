#pragma once
// The host's trace and assertion services.
//
// Describe steps and chunk calls report trouble here and carry on: a plug-in that aborted inside
// the host's registration would take the host down with it, so an assertion only logs, in every
// build. By default both services write one line to stderr; a test host installs its own
// services to see exactly what was reported.

#include <cstdarg>

#include "platform/aax/AAXTypes.h"

// How urgent a trace line is; hosts filter on it.
enum AAX_ETracePriority : std::int32_t {
  AAX_eTracePriority_Critical = 0,
  AAX_eTracePriority_High = 1,
  AAX_eTracePriority_Normal = 2,
  AAX_eTracePriority_Low = 3,
};

// What the host offers. Called on whatever thread reports; an implementation must be safe for that.
class AAX_IHostServices {
 public:
  virtual ~AAX_IHostServices() = default;
  // One formatted trace line, without a line end.
  virtual void Trace(AAX_ETracePriority priority, const char* text) = 0;
  // A condition that did not hold, as written in the source.
  virtual void Assertion(const char* condition, const char* file, int line) = 0;
};

// Installs the services reports go to and returns the ones installed before; null restores the
// stderr default. Installing is meant for start-up and tests, not for a time when other threads
// report.
AAX_IHostServices* AAX_SetHostServices(AAX_IHostServices* services);

void AAX_Trace(AAX_ETracePriority priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AAX_TraceV(AAX_ETracePriority priority, const char* format, va_list args) __attribute__((format(printf, 2, 0)));
void AAX_ReportAssertion(const char* condition, const char* file, int line);

#define AAX_TRACE(priority, ...) AAX_Trace((priority), __VA_ARGS__)

// Reports the condition's text when it is false; never aborts. Evaluates the condition once.
#define AAX_ASSERT(condition) ((condition) ? static_cast<void>(0) : AAX_ReportAssertion(#condition, __FILE__, __LINE__))
