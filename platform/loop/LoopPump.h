#pragma once

// For tests of code that lives on the UI thread: pumps the calling thread's loop, both shapes
// (Windows messages and the run loop), until `done` holds or `limit` has passed. Returns `done()`.
// A WM_QUIT met on the way is put back for the caller's own loop.

#include <chrono>
#include <functional>

#include "platform/loop/LoopApi.h"

namespace vorlak::loop {

VORLAK_LOOP_API bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace vorlak::loop
