#pragma once
// Owning pointer to a reference-counted interface: releases its one reference when it goes. It
// also carries the conventions of the module the object belongs to, so that the interfaces it asks
// the object for are in that module's byte order, whatever platform the module was built for.

#include <utility>

#include "platform/vst3/Conventions.h"
#include "platform/vst3/FUnknown.h"

namespace vorlak::host {

template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds (what factories and queries hand out) to an
  // object that speaks `conventions`.
  static ComPtr Adopt(I* p, const Steinberg::Conventions& conventions) {
    ComPtr c;
    c.ptr = p;
    c.speaks = &conventions;
    return c;
  }
  ComPtr(const ComPtr& other) : ptr(other.ptr), speaks(other.speaks) {
    if (ptr) ptr->addRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)), speaks(other.speaks) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr, other.ptr);
    std::swap(speaks, other.speaks);
    return *this;
  }
  ~ComPtr() { Reset(); }

  void Reset() {
    if (I* p = std::exchange(ptr, nullptr)) p->release();
  }
  I* Get() const { return ptr; }
  // Gives up ownership without releasing: the caller now holds the reference.
  I* Detach() { return std::exchange(ptr, nullptr); }
  I* operator->() const { return ptr; }
  I& operator*() const { return *ptr; }
  explicit operator bool() const { return ptr != nullptr; }

  // The conventions of the object's module; null for an empty pointer that never held one.
  const Steinberg::Conventions* Conventions() const { return speaks; }

  // Asks the object for another interface, by its ID in the module's order; empty when it has none.
  template <class J>
  ComPtr<J> Query() const {
    void* obj = nullptr;
    if (ptr && speaks && ptr->queryInterface(J::iid.Raw(speaks->iidOrder), &obj) == Steinberg::kResultOk && obj)
      return ComPtr<J>::Adopt(static_cast<J*>(obj), *speaks);
    return {};
  }

 private:
  I* ptr = nullptr;
  const Steinberg::Conventions* speaks = nullptr;
};

}  // namespace vorlak::host
