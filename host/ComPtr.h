#pragma once
// Owning pointer to a reference-counted interface: releases its one reference when it goes.

#include <utility>

#include "platform/vst3/FUnknown.h"

namespace vorlak::host {

template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds (what factories and queries hand out).
  static ComPtr Adopt(I* p) {
    ComPtr c;
    c.ptr = p;
    return c;
  }
  ComPtr(const ComPtr& other) : ptr(other.ptr) {
    if (ptr) ptr->addRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr, other.ptr);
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

  // Asks the object for another interface; empty when it has none.
  template <class J>
  ComPtr<J> Query() const {
    void* obj = nullptr;
    if (ptr && ptr->queryInterface(J::iid.Raw(), &obj) == Steinberg::kResultOk)
      return ComPtr<J>::Adopt(static_cast<J*>(obj));
    return {};
  }

 private:
  I* ptr = nullptr;
};

}  // namespace vorlak::host
