#pragma once
// What vorlak-host offers a plug-in: an application interface with a name (the plug-in
// identifies its host by it) and a component handler that records the edits the plug-in
// reports, so commands and tests can look at them. Each object speaks the conventions of the
// module it is handed to: it answers interface IDs in that module's order and returns its codes.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/ComPtr.h"
#include "platform/vst3/Conventions.h"
#include "platform/vst3/IEditController.h"
#include "platform/vst3/IHostApplication.h"
#include "platform/vst3/FUnknown.h"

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

// A host's attribute list, as it hands channel information to a plug-in's IInfoListener. Strings are
// copied out the way the published host list does: as many bytes as the stored text with its
// terminator takes, at most the size asked for, and no terminator when that cuts the text.
class AttributeList final : public Steinberg::Vst::IAttributeList,
                            public RefCounted<AttributeList>,
                            public SpeaksModule {
 public:
  static ComPtr<AttributeList> Make(const Steinberg::Conventions& conventions);

  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return AddRefImpl(); }
  Steinberg::uint32 release() override { return ReleaseImpl(); }
  Steinberg::tresult setInt(Steinberg::Vst::AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult getInt(Steinberg::Vst::AttrID id, Steinberg::int64* value) override;
  Steinberg::tresult setFloat(Steinberg::Vst::AttrID id, double value) override;
  Steinberg::tresult getFloat(Steinberg::Vst::AttrID id, double* value) override;
  Steinberg::tresult setString(Steinberg::Vst::AttrID id, const Steinberg::Vst::TChar* string) override;
  Steinberg::tresult getString(Steinberg::Vst::AttrID id, Steinberg::Vst::TChar* string,
                               Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult setBinary(Steinberg::Vst::AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult getBinary(Steinberg::Vst::AttrID id, const void** data, Steinberg::uint32* sizeInBytes) override;

 private:
  friend class RefCounted<AttributeList>;
  explicit AttributeList(const Steinberg::Conventions& conventions) : SpeaksModule(conventions) {}
  ~AttributeList() = default;
  std::map<std::string, Steinberg::int64> ints;
  std::map<std::string, double> floats;
  std::map<std::string, std::u16string> strings;
  std::map<std::string, std::string> binaries;
};

// The channel information a host passes when it tells a plug-in which track it sits on.
ComPtr<AttributeList> ChannelContextInfo(const std::string& trackNameUtf8, const Steinberg::Conventions& conventions);

// The host's frame around an editor view: the plug-in asks it to resize the view. Each request is
// recorded with its thread; `resize` (when set) does what the host does with it (resize its window
// and tell the view) and answers whether it did.
class PlugFrame final : public Steinberg::IPlugFrame, public RefCounted<PlugFrame>, public SpeaksModule {
 public:
  struct Request {
    int width;
    int height;
    std::thread::id thread;
  };
  using Resize = std::function<bool(Steinberg::IPlugView* view, int width, int height)>;

  static ComPtr<PlugFrame> Make(const Steinberg::Conventions& conventions, Resize resize = {});

  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override { return AddRefImpl(); }
  Steinberg::uint32 release() override { return ReleaseImpl(); }
  Steinberg::tresult resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

  std::vector<Request> Requests() const;

 private:
  friend class RefCounted<PlugFrame>;
  PlugFrame(const Steinberg::Conventions& conventions, Resize resize)
      : SpeaksModule(conventions), resize(std::move(resize)) {}
  ~PlugFrame() = default;
  Resize resize;
  mutable std::mutex lock;
  std::vector<Request> requests;
};

}  // namespace vorlak::host
