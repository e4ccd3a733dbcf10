#pragma once
// Shared pieces of the module tests: where the two built modules are and what their class IDs
// are. The host-side objects a test hands to the plug-in are the shared fakes (support/Vst3Fakes.h).

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "platform/vst3/Vst3.h"

namespace vorlak::moduletest {

struct ModuleUnderTest {
  const char* profile;
  const char* path;
  std::array<std::uint8_t, 16> classId;
};

inline void PrintTo(const ModuleUnderTest& m, std::ostream* os) { *os << m.profile << " module"; }

// Both VST 3 modules: the same class, its ID in each platform's byte order.
inline const std::vector<ModuleUnderTest>& Modules() {
  static const std::vector<ModuleUnderTest> modules = {
      {"win", VORLAK_MODULE_WIN,
       {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 0x56, 0x72, 0x4C, 0x6B, 0x56, 0x75, 0x64, 0x61}},
      {"mac", VORLAK_MODULE_MAC,
       {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 0x56, 0x72, 0x4C, 0x6B, 0x56, 0x75, 0x64, 0x61}},
  };
  return modules;
}

inline std::array<std::uint8_t, 16> BytesOf(const Steinberg::TUID id) {
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[static_cast<size_t>(i)] = static_cast<std::uint8_t>(id[i]);
  return out;
}

}  // namespace vorlak::moduletest
