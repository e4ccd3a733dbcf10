#include "core/AllocatePlugin.h"

#include <mutex>

#include "core/VorlakK52.h"

VorlakK52* AllocatePlugin(const iplug::InstanceInfo& info) {
  // A function-local static is made on first use, safely against concurrent first calls, and
  // destroyed at process exit.
  static std::mutex creationLock;
  std::lock_guard<std::mutex> guard(creationLock);
  return new VorlakK52(info);
}
