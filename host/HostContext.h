#pragma once
// What vorlak-host offers a plug-in: an application interface with a name (the plug-in
// identifies its host by it) and a component handler that records the edits the plug-in
// reports, so commands and tests can look at them. Each object speaks the conventions of the
// module it is handed to: it answers interface IDs in that module's order and returns its codes.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/ComPtr.h"
#include "platform/vst3/Conventions.h"
#include "platform/vst3/IEditController.h"
#include "platform/vst3/IHostApplication.h"

namespace vorlak::host {

// The host's own objects start with one reference and delete themselves at zero.
template <class Derived>
class RefCounted {
 public:
  Steinberg::uint32 AddRefImpl() { return ++refs; }
  Steinberg::uint32 ReleaseImpl() {
    Steinberg::uint32 left = --refs;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }
  Steinberg::uint32 RefCount() const { return refs.load(); }

 private:
  std::atomic<Steinberg::uint32> refs{1};
};

// The conventions of the module a host object is handed to.
class SpeaksModule {
 public:
  explicit SpeaksModule(const Steinberg::Conventions& conventions) : speaks(&conventions) {}
  const Steinberg::Conventions& Speaks() const { return *speaks; }

 protected:
  // Whether `iid` names FUnknown or `Interface` in the module's byte order.
  template <class Interface>
  bool Names(const Steinberg::TUID iid) const {
    return Steinberg::FUnknown::iid.Equals(iid, speaks->iidOrder) || Interface::iid.Equals(iid, speaks->iidOrder);
  }

 private:
  const Steinberg::Conventions* speaks;
};

class HostApplication final : public Steinberg::Vst::IHostApplication,
                              public RefCounted<HostApplication>,
                              public SpeaksModule {
 public:
  static ComPtr<HostApplication> Make(std::string name, const Steinberg::Conventions& conventions);

  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return AddRefImpl(); }
  Steinberg::uint32 release() override { return ReleaseImpl(); }
  Steinberg::tresult getName(Steinberg::TChar* name) override;
  Steinberg::tresult createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

  const std::string& Name() const { return name; }

 private:
  friend class RefCounted<HostApplication>;
  HostApplication(std::string n, const Steinberg::Conventions& conventions)
      : SpeaksModule(conventions), name(std::move(n)) {}
  ~HostApplication() = default;
  std::string name;
};

class ComponentHandler final : public Steinberg::Vst::IComponentHandler,
                               public RefCounted<ComponentHandler>,
                               public SpeaksModule {
 public:
  enum class Call { BeginEdit, PerformEdit, EndEdit, RestartComponent };
  struct Record {
    Call call;
    Steinberg::Vst::ParamID id;  // the flags for RestartComponent
    double value;
    std::thread::id thread;  // the thread the plug-in called from
  };

  static ComPtr<ComponentHandler> Make(const Steinberg::Conventions& conventions);

  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return AddRefImpl(); }
  Steinberg::uint32 release() override { return ReleaseImpl(); }
  Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult restartComponent(Steinberg::int32 flags) override;

  // The calls seen so far, in order, with the thread each came on (a host checks that it is its
  // UI thread).
  std::vector<Record> Records() const;

 private:
  friend class RefCounted<ComponentHandler>;
  explicit ComponentHandler(const Steinberg::Conventions& conventions) : SpeaksModule(conventions) {}
  ~ComponentHandler() = default;
  void Add(Record r);
  mutable std::mutex lock;
  std::vector<Record> records;
};

}  // namespace vorlak::host
