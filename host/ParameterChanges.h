#pragma once
// A processing call's parameter changes as vorlak-host hands them over: one queue per parameter,
// points in the order they were added. Serves both ways: automation in, the plug-in's own changes
// out. Lives on the stack of the processing loop; the plug-in never keeps a reference. Both speak
// the conventions of the module they are handed to.

#include <utility>
#include <vector>

#include "platform/vst3/Conventions.h"
#include "platform/vst3/IAudioProcessor.h"

namespace vorlak::host {

class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue {
 public:
  ParamValueQueue(Steinberg::Vst::ParamID id, const Steinberg::Conventions& conventions)
      : id(id), speaks(&conventions) {}

  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  Steinberg::Vst::ParamID getParameterId() override { return id; }
  Steinberg::int32 getPointCount() override { return static_cast<Steinberg::int32>(points.size()); }
  Steinberg::tresult getPoint(Steinberg::int32 index, Steinberg::int32* sampleOffset,
                              Steinberg::Vst::ParamValue* value) override;
  Steinberg::tresult addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                              Steinberg::int32* index) override;

  std::vector<std::pair<Steinberg::int32, double>> points;

 private:
  Steinberg::Vst::ParamID id;
  const Steinberg::Conventions* speaks;
};

class ParameterChanges final : public Steinberg::Vst::IParameterChanges {
 public:
  // Room for this many parameters without allocating inside a processing call.
  explicit ParameterChanges(const Steinberg::Conventions& conventions, size_t capacity = 64) : speaks(&conventions) {
    queues.reserve(capacity);
  }

  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return 1; }
  Steinberg::uint32 release() override { return 1; }
  Steinberg::int32 getParameterCount() override { return static_cast<Steinberg::int32>(queues.size()); }
  Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID* id,
                                                     Steinberg::int32* index) override;

  void Clear() { queues.clear(); }
  // Points of all queues.
  size_t PointCount() const;

 private:
  const Steinberg::Conventions* speaks;
  std::vector<ParamValueQueue> queues;
};

}  // namespace vorlak::host
