#pragma once
// The host side of the VST 3 interfaces as tests hand it to a plug-in: a host application with a
// name (or none), a bare host context, automation for a process call, and a component handler that
// records what the plug-in reports. With the memory stream (header only, for the fuzz targets) they
// are the one set of fakes every test program uses. See FakeUnknown.h for their reference counting
// and the conventions they speak.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IEditController.h"
#include "platform/vst3/IHostApplication.h"
#include "tests/support/FakeUnknown.h"
#include "tests/support/MemoryStream.h"

namespace vorlak::test {

// A host application: the plug-in identifies its host by the name. Without a name (nullptr) getName
// fails, as with a host that gives none, and the plug-in stays unidentified.
class TestHostApplication final : public FakeUnknown<Steinberg::Vst::IHostApplication> {
 public:
  explicit TestHostApplication(const char* name,
                               const Steinberg::Conventions& conventions = Steinberg::PlatformConventions());

  Steinberg::tresult getName(Steinberg::Vst::TChar* name) override;  // a String128
  Steinberg::tresult createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

 private:
  std::optional<std::string> name;
};

// A host context that offers nothing beyond FUnknown: not a host application.
class BareHostContext final : public FakeUnknown<Steinberg::FUnknown> {
 public:
  using FakeUnknown::FakeUnknown;
};

// The automation of one parameter for one process call. Hosts hand the points over in offset
// order, and so must tests.
class ParamValueQueue final : public FakeUnknown<Steinberg::Vst::IParamValueQueue> {
 public:
  struct Point {
    Steinberg::int32 offset;
    Steinberg::Vst::ParamValue value;
  };

  explicit ParamValueQueue(Steinberg::Vst::ParamID id,
                           const Steinberg::Conventions& conventions = Steinberg::PlatformConventions())
      : FakeUnknown(conventions), id(id) {}

  ParamValueQueue& Add(Steinberg::int32 offset, Steinberg::Vst::ParamValue value);
  const std::vector<Point>& Points() const { return points; }

  Steinberg::Vst::ParamID getParameterId() override { return id; }
  Steinberg::int32 getPointCount() override;
  Steinberg::tresult getPoint(Steinberg::int32 index, Steinberg::int32* sampleOffset,
                              Steinberg::Vst::ParamValue* value) override;
  Steinberg::tresult addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                              Steinberg::int32* index) override;

 private:
  Steinberg::Vst::ParamID id;
  std::vector<Point> points;
};

// The parameter changes of one process call: one queue per parameter, in the order the parameters
// first appear, each with as many points as the test adds. Given as output changes it collects what
// the plug-in adds.
class ParameterChanges final : public FakeUnknown<Steinberg::Vst::IParameterChanges> {
 public:
  using FakeUnknown::FakeUnknown;

  // Adds a point to the queue of `id`, which is made on first use.
  ParameterChanges& Add(Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value);
  bool Empty() const { return queues.empty(); }
  // The queue of `id`, or nullptr.
  ParamValueQueue* Find(Steinberg::Vst::ParamID id);

  Steinberg::int32 getParameterCount() override;
  Steinberg::Vst::IParamValueQueue* getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* addParameterData(const Steinberg::Vst::ParamID* id,
                                                     Steinberg::int32* index) override;

 private:
  ParamValueQueue& QueueFor(Steinberg::Vst::ParamID id, Steinberg::int32* index);
  // A deque: queues handed to the plug-in stay where they are while more are added.
  std::deque<ParamValueQueue> queues;
};

// A component handler that records every call with the thread it came from, so that a test can see
// the edits a plug-in reports and check that none arrive from a thread that must not make them.
class RecordingComponentHandler final : public FakeUnknown<Steinberg::Vst::IComponentHandler> {
 public:
  using FakeUnknown::FakeUnknown;

  enum class Call { BeginEdit, PerformEdit, EndEdit, RestartComponent };
  struct Record {
    Call call;
    Steinberg::Vst::ParamID id;        // the edits
    Steinberg::Vst::ParamValue value;  // PerformEdit
    Steinberg::int32 flags;            // RestartComponent
    std::thread::id thread;            // the caller's
  };

  Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult restartComponent(Steinberg::int32 flags) override;

  // The calls so far, in the order they arrived (plug-ins may call from a timer thread).
  std::vector<Record> Records() const;
  void Clear();

 private:
  void Add(Call call, Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 flags);
  mutable std::mutex lock;
  std::vector<Record> records;
};

}  // namespace vorlak::test
