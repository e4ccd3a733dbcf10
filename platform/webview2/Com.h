#pragma once

// The two helpers Windows code uses with WebView2: an owning pointer to a reference-counted
// interface, and handler objects made from a function (as the system's template library offers
// them). Header-only, so that each binary has its own.

#include <atomic>
#include <functional>
#include <utility>

#include "platform/webview2/WebView2.h"

namespace webview2 {

template <class I>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Adds a reference of its own to `p`.
  ComPtr(I* p) : ptr(p) {
    if (ptr) ptr->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.ptr) {}
  ComPtr(ComPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr, other.ptr);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Takes over a reference the caller already holds.
  static ComPtr Attach(I* p) {
    ComPtr c;
    c.ptr = p;
    return c;
  }

  void Reset() {
    if (I* p = std::exchange(ptr, nullptr)) p->Release();
  }
  I* Get() const { return ptr; }
  I* operator->() const { return ptr; }
  explicit operator bool() const { return ptr != nullptr; }
  // For out-parameters: releases what is held and gives the slot to fill.
  I** ReleaseAndGetAddressOf() {
    Reset();
    return &ptr;
  }
  // Hands the reference to the caller.
  I* Detach() { return std::exchange(ptr, nullptr); }

 private:
  I* ptr = nullptr;
};

namespace detail {

template <class Handler, class Method>
class CallbackObject;

template <class Handler, class... Args>
class CallbackObject<Handler, HRESULT (Handler::*)(Args...)> final : public Handler {
 public:
  explicit CallbackObject(std::function<HRESULT(Args...)> f) : fn(std::move(f)) {}
  HRESULT Invoke(Args... args) override { return fn ? fn(args...) : S_OK; }
  ULONG AddRef() override { return refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~CallbackObject() = default;
  std::function<HRESULT(Args...)> fn;
  std::atomic<ULONG> refs{1};
};

}  // namespace detail

// A handler object whose Invoke calls `f`; the pointer holds the one reference it starts with.
template <class Handler, class F>
ComPtr<Handler> Callback(F&& f) {
  using Object = detail::CallbackObject<Handler, decltype(&Handler::Invoke)>;
  return ComPtr<Handler>::Attach(new Object(std::forward<F>(f)));
}

}  // namespace webview2
