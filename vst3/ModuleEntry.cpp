// The module's exported entry points. Everything else in the module stays hidden: hosts find
// only these names.

#include <atomic>

#include "vst3/Vst3Module.h"

#define VORLAK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Entry and exit calls come in pairs and may nest when a process loads the module twice.
std::atomic<int> loadCount{0};

bool Enter() {
  loadCount.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool Leave() {
  int count = loadCount.load(std::memory_order_acquire);
  while (count > 0) {
    if (loadCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) return true;
  }
  return false;  // an exit without its entry
}

}  // namespace

VORLAK_EXPORT Steinberg::IPluginFactory* GetPluginFactory() { return iplug::AcquirePluginFactory(); }

// Linux hosts.
VORLAK_EXPORT bool ModuleEntry(void*) { return Enter(); }
VORLAK_EXPORT bool ModuleExit() { return Leave(); }

// Windows hosts.
VORLAK_EXPORT bool InitDll() { return Enter(); }
VORLAK_EXPORT bool ExitDll() { return Leave(); }

// macOS hosts (the argument is the bundle reference).
VORLAK_EXPORT bool bundleEntry(void*) { return Enter(); }
VORLAK_EXPORT bool bundleExit() { return Leave(); }
