#pragma once
// The editor view the VST 3 wrapper hands to hosts from createView("editor"). The host attaches it
// to a parent of the platform's view type (a window on Windows, a view on macOS); the plug-in's web
// view editor opens in it, and goes when the host removes the view. Sizes go both ways: the host asks
// and sets (getSize, onSize), the page asks the host through its frame (resizeView).
//
// Every call comes on the host's UI thread. The view keeps the plug-in alive (one reference) as long
// as the host holds the view.

#include <atomic>

#include "platform/vst3/FUnknown.h"

namespace iplug {

class IPlugVST3;

class IPlugVST3View final : public Steinberg::IPlugView {
 public:
  explicit IPlugVST3View(IPlugVST3& owner);

  // FUnknown
  Steinberg::tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 addRef() override;
  Steinberg::uint32 release() override;

  // IPlugView
  Steinberg::tresult isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult removed() override;
  Steinberg::tresult onWheel(float distance) override;
  Steinberg::tresult onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
  Steinberg::tresult onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
  Steinberg::tresult getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult onFocus(Steinberg::TBool state) override;
  Steinberg::tresult setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult canResize() override;
  Steinberg::tresult checkSizeConstraint(Steinberg::ViewRect* rect) override;

  // The plug-in asks the host to give the view another size; true when the host did.
  bool RequestResize(int width, int height);
  bool IsAttached() const { return isAttached; }

 private:
  ~IPlugVST3View();

  IPlugVST3& owner;
  std::atomic<Steinberg::uint32> refCount{1};
  Steinberg::IPlugFrame* frame = nullptr;  // one reference held while set
  bool isAttached = false;
};

}  // namespace iplug
