#pragma once
// Shared pieces of the module tests: where the two built modules are, and small host-side
// objects a test hands to the plug-in.

#include <array>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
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

// An object that is not a host application: it answers no interface at all.
class ForeignContext final : public Steinberg::FUnknown {
 public:
  Steinberg::tresult queryInterface(const Steinberg::TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 addRef() override { return ++refs; }
  Steinberg::uint32 release() override { return --refs; }
  std::atomic<Steinberg::uint32> refs{1};
};

// Host-side automation for one block: one queue per parameter, points in offset order.
class ParamQueue final : public Steinberg::Vst::IParamValueQueue {
 public:
  ParamQueue(Steinberg::Vst::ParamID id, std::vector<std::pair<Steinberg::int32, double>> points)
      : id(id), points(std::move(points)) {}
  Steinberg::tresult queryInterface(const Steinberg::TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  Steinberg::Vst::ParamID getParameterId() override { return id; }
  Steinberg::int32 getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
  Steinberg::tresult getPoint(Steinberg::int32 index, Steinberg::int32* offset, double* value) override {
    if (index < 0 || index >= getPointCount() || !offset || !value) return Steinberg::kInvalidArgument;
    *offset = points[static_cast<size_t>(index)].first;
    *value = points[static_cast<size_t>(index)].second;
    return Steinberg::kResultOk;
  }
  Steinberg::tresult addPoint(Steinberg::int32, double, Steinberg::int32*) override {
    return Steinberg::kResultFalse;
  }

 private:
  Steinberg::Vst::ParamID id;
  std::vector<std::pair<Steinberg::int32, double>> points;
};

class ParamChanges final : public Steinberg::Vst::IParameterChanges {
 public:
  explicit ParamChanges(std::vector<ParamQueue> queues) : queues(std::move(queues)) {}
  Steinberg::tresult queryInterface(const Steinberg::TUID, void** obj) override {
    if (obj) *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  Steinberg::int32 getParameterCount() override { return static_cast<Steinberg::int32>(queues.size()); }
  Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 index) override {
    return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
  }
  Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID*, Steinberg::int32*) override {
    return nullptr;
  }

 private:
  std::vector<ParamQueue> queues;
};

inline std::array<std::uint8_t, 16> BytesOf(const Steinberg::TUID id) {
  std::array<std::uint8_t, 16> out{};
  for (int i = 0; i < 16; ++i) out[static_cast<size_t>(i)] = static_cast<std::uint8_t>(id[i]);
  return out;
}

}  // namespace vorlak::moduletest
