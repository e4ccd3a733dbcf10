#include "vst3/IPlugVST3View.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/vst3/PlatformView.h"
#include "vst3/IPlugVST3.h"

namespace iplug {

using namespace Steinberg;

IPlugVST3View::IPlugVST3View(IPlugVST3& owner) : owner(owner) { owner.addRef(); }

IPlugVST3View::~IPlugVST3View() {
  {
    UiThreadScope ui(owner.UiMutex());
    // A host that lets go of an attached view without removing it still closes the editor.
    if (isAttached) owner.EditorViewRemoved(*this);
    isAttached = false;
    if (frame) frame->release();
    frame = nullptr;
  }
  owner.release();
}

tresult IPlugVST3View::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknown::iid.Equals(iid) || IPlugView::iid.Equals(iid)) {
    *obj = static_cast<IPlugView*>(this);
    addRef();
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 IPlugVST3View::addRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 IPlugVST3View::release() {
  const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

tresult IPlugVST3View::isPlatformTypeSupported(FIDString type) {
  if (!type) return kInvalidArgument;
  return std::strcmp(type, PlatformViewType()) == 0 ? kResultTrue : kResultFalse;
}

tresult IPlugVST3View::attached(void* parent, FIDString type) {
  if (!parent || !type) return kInvalidArgument;
  if (isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
  UiThreadScope ui(owner.UiMutex());
  if (isAttached || !owner.EditorViewAttached(*this, parent)) return kResultFalse;
  isAttached = true;
  return kResultOk;
}

tresult IPlugVST3View::removed() {
  UiThreadScope ui(owner.UiMutex());
  if (!isAttached) return kResultFalse;
  isAttached = false;
  owner.EditorViewRemoved(*this);
  return kResultOk;
}

// Keys and the wheel go to the web view itself, which has the focus inside the window.
tresult IPlugVST3View::onWheel(float) { return kResultFalse; }
tresult IPlugVST3View::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult IPlugVST3View::onKeyUp(char16, int16, int16) { return kResultFalse; }
tresult IPlugVST3View::onFocus(TBool) { return kResultOk; }

tresult IPlugVST3View::getSize(ViewRect* size) {
  if (!size) return kInvalidArgument;
  UiThreadScope ui(owner.UiMutex());
  *size = ViewRect{0, 0, owner.EditorWidth(), owner.EditorHeight()};
  return kResultOk;
}

tresult IPlugVST3View::onSize(ViewRect* newSize) {
  if (!newSize) return kInvalidArgument;
  const int64 width = static_cast<int64>(newSize->right) - newSize->left;
  const int64 height = static_cast<int64>(newSize->bottom) - newSize->top;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return kResultFalse;
  UiThreadScope ui(owner.UiMutex());
  owner.EditorResizedByHost(static_cast<int>(width), static_cast<int>(height));
  return kResultOk;
}

tresult IPlugVST3View::setFrame(IPlugFrame* newFrame) {
  UiThreadScope ui(owner.UiMutex());
  if (newFrame) newFrame->addRef();
  if (frame) frame->release();
  frame = newFrame;
  return kResultOk;
}

tresult IPlugVST3View::canResize() {
  // The editor resizes itself from its page, through the frame; the host's own resize handles stay
  // off unless the configuration allows them.
  return owner.Config().hostResizable ? kResultTrue : kResultFalse;
}

namespace {

// One side of a host's rectangle held to the editor's limits. The extent is taken in 64 bits (a
// rectangle may span the whole int range, or be turned inside out), and where the start leaves no
// room for the size before the int range ends, the start moves back by what it needs.
void Constrain(int32& start, int32& end, int32 minimum, int32 maximum) {
  const int64 size = std::clamp(static_cast<int64>(end) - start, static_cast<int64>(minimum),
                                static_cast<int64>(std::max(minimum, maximum)));
  const int64 from = std::min(static_cast<int64>(start), static_cast<int64>(INT32_MAX) - size);
  start = static_cast<int32>(from);
  end = static_cast<int32>(from + size);
}

}  // namespace

tresult IPlugVST3View::checkSizeConstraint(ViewRect* rect) {
  if (!rect) return kInvalidArgument;
  const PluginConfig& c = owner.Config();
  Constrain(rect->left, rect->right, c.minEditorWidth, c.maxEditorWidth);
  Constrain(rect->top, rect->bottom, c.minEditorHeight, c.maxEditorHeight);
  return kResultTrue;
}

bool IPlugVST3View::RequestResize(int width, int height) {
  if (!frame) return false;
  ViewRect rect{0, 0, width, height};
  // Held across the call: hosts answer inside resizeView, calling onSize on this view.
  IPlugFrame* holding = frame;
  holding->addRef();
  const bool resized = holding->resizeView(this, &rect) == kResultOk;
  holding->release();
  return resized;
}

}  // namespace iplug
