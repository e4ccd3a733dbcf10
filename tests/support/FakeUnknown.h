#pragma once
// What every host-side fake shares: a reference count the test can read, and an interface lookup
// that answers FUnknown and the fake's own interface as a COM object does (adding the reference
// the caller now owns). A fake belongs to the test that made it, usually on the stack: the count
// starts at that one reference and the object never deletes itself, so after the plug-in is done
// a test can still look at it and see whether the plug-in let go of what it took.
//
// A fake speaks the conventions it is given: it answers interface IDs in their byte order only and
// returns their codes. By default those are the test program's own, which is right for a plug-in
// linked into the test; a test that loads a module hands its fakes the module's conventions.

#include <atomic>

#include "platform/vst3/Conventions.h"
#include "platform/vst3/FUnknown.h"

namespace vorlak::test {

template <class Interface>
class FakeUnknown : public Interface {
 public:
  explicit FakeUnknown(const Steinberg::Conventions& conventions = Steinberg::PlatformConventions())
      : speaks(&conventions) {}
  FakeUnknown(const FakeUnknown&) = delete;
  FakeUnknown& operator=(const FakeUnknown&) = delete;

  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override {
    if (!obj) return Steinberg::kInvalidArgument.In(Speaks());
    const auto order = Speaks().iidOrder;
    if (Steinberg::FUnknown::iid.Equals(iid, order) || Interface::iid.Equals(iid, order)) {
      addRef();
      // Each fake implements one interface chain, so every answer is the same pointer.
      *obj = static_cast<Interface*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface.In(Speaks());
  }
  Steinberg::uint32 addRef() override { return ++refs; }
  Steinberg::uint32 release() override { return --refs; }

  // 1 when only the test holds the object.
  Steinberg::uint32 RefCount() const { return refs.load(); }

  // The conventions the fake answers in.
  const Steinberg::Conventions& Speaks() const { return *speaks; }

 private:
  const Steinberg::Conventions* speaks;
  std::atomic<Steinberg::uint32> refs{1};
};

}  // namespace vorlak::test
