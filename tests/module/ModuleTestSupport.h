#pragma once
// Shared pieces of the module tests: where the two built modules are, what their class IDs are and
// which conventions each speaks. The host-side objects a test hands to the plug-in are the shared
// fakes (support/Vst3Fakes.h), given the module's conventions.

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
  // The module's platform conventions, written with the published numbers rather than taken from
  // the interface layer's own constants, so that these tests check those constants too.
  Steinberg::Conventions conventions;

  // An identifier as this module compares it, and in the other platform's order.
  const Steinberg::int8* Iid(const Steinberg::FUID& id) const { return id.Raw(conventions.iidOrder); }
  const Steinberg::int8* ForeignIid(const Steinberg::FUID& id) const { return id.Raw(ForeignOrder()); }
  Steinberg::UidByteOrder ForeignOrder() const {
    return conventions.iidOrder == Steinberg::UidByteOrder::ComGuid ? Steinberg::UidByteOrder::BigEndianWords
                                                                    : Steinberg::UidByteOrder::ComGuid;
  }
  bool Com() const { return conventions.iidOrder == Steinberg::UidByteOrder::ComGuid; }
};

inline void PrintTo(const ModuleUnderTest& m, std::ostream* os) { *os << m.profile << " module"; }

// Both VST 3 modules: the same class, its ID in each platform's byte order; the Windows profile
// speaks COM (HRESULTs), the macOS profile the small integers of Linux and macOS hosts.
inline const std::vector<ModuleUnderTest>& Modules() {
  using Steinberg::tresult;
  using Steinberg::UidByteOrder;
  static const std::vector<ModuleUnderTest> modules = {
      {"win",
       VORLAK_MODULE_WIN,
       {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 0x56, 0x72, 0x4C, 0x6B, 0x56, 0x75, 0x64, 0x61},
       {UidByteOrder::ComGuid, static_cast<tresult>(0x80004002u), static_cast<tresult>(0x80070057u),
        static_cast<tresult>(0x80004001u), static_cast<tresult>(0x80004005u), static_cast<tresult>(0x8000FFFFu),
        static_cast<tresult>(0x8007000Eu)}},
      {"mac",
       VORLAK_MODULE_MAC,
       {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 0x56, 0x72, 0x4C, 0x6B, 0x56, 0x75, 0x64, 0x61},
       {UidByteOrder::BigEndianWords, -1, 2, 3, 4, 5, 6}},
  };
  return modules;
}

inline std::array<std::uint8_t, 16> BytesOf(const Steinberg::TUID id) {
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[static_cast<size_t>(i)] = static_cast<std::uint8_t>(id[i]);
  return out;
}

}  // namespace vorlak::moduletest
