/*
 * Gives a plug-in's editor view a host parent and keeps its size. Open asks the controller for an
 * editor view and picks a parent the view supports: an HWND message window first, otherwise an
 * NSView. It then installs a PlugFrame that sends the plug-in's resize requests to Resized, reads
 * the view's size and attaches. Attach and Detach switch the attached flag around attached and
 * removed. Close, also run by the destructor, detaches, clears the frame and frees the parent.
 */
#include "host/EditorHost.h"

namespace vorlak::host {

using namespace Steinberg;

namespace {

// The message window needs a procedure; this one answers every message with 0.
winloop::LRESULT HostWindowProc(winloop::HWND, winloop::UINT, winloop::WPARAM, winloop::LPARAM) { return 0; }

}  // namespace

EditorHost::EditorHost(Instance& instance) : instance(instance) {}

EditorHost::~EditorHost() { Close(); }

bool EditorHost::Open(std::string& why) {
  IPlugView* made = instance.Controller()->createView(ViewType::kEditor);
  if (!made) {
    why = "the plug-in offers no editor view";
    return false;
  }
  view = ComPtr<IPlugView>::Adopt(made, instance.Conventions());
  if (view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultTrue) {
    platformType = kPlatformTypeHWND;
    window = winloop::CreateMessageWindow(&HostWindowProc, this);
  } else if (view->isPlatformTypeSupported(kPlatformTypeNSView) == kResultTrue) {
    platformType = kPlatformTypeNSView;
    hostView = std::make_unique<webkit::NSView>();
  } else {
    why = "the editor supports no view type this host knows (HWND, NSView)";
    view.Reset();
    return false;
  }
  frame = PlugFrame::Make(instance.Conventions(), [this](IPlugView* v, int w, int h) { return Resized(v, w, h); });
  view->setFrame(frame.Get());
  ViewRect size{};
  // If getSize fails, width and height keep their old values (0 on a first open).
  if (view->getSize(&size) == kResultOk) {
    width = size.right - size.left;
    height = size.bottom - size.top;
  }
  if (hostView) hostView->setFrame(webkit::NSMakeRect(0, 0, width, height));
  return Attach();
}

bool EditorHost::Attach() {
  // Refusing a second Attach keeps attachTime at the last real attach.
  if (!view || attached) return false;
  attachTime = std::chrono::steady_clock::now();
  void* parent = window ? static_cast<void*>(window) : static_cast<void*>(hostView.get());
  attached = view->attached(parent, platformType.c_str()) == kResultOk;
  return attached;
}

bool EditorHost::Detach() {
  if (!view || !attached) return false;
  // The flag is cleared before removed(), so Attach can be tried again even when removed fails.
  attached = false;
  return view->removed() == kResultOk;
}

bool EditorHost::Resized(IPlugView* v, int w, int h) {
  // The host's window takes the size the plug-in asked for, and the view hears of it, as hosts do
  // from inside resizeView.
  if (v != view.Get() || w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  if (hostView) hostView->setFrame(webkit::NSMakeRect(0, 0, w, h));
  ViewRect rect{0, 0, w, h};
  v->onSize(&rect);
  return true;
}

bool EditorHost::HostResize(int w, int h) {
  if (!view) return false;
  ViewRect rect{0, 0, w, h};
  // The rect may come back adjusted, and the stored size follows it: a request of 100 x 50 raised
  // to 300 x 200 stores 300 x 200.
  view->checkSizeConstraint(&rect);
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  if (hostView) hostView->setFrame(webkit::NSMakeRect(0, 0, width, height));
  return view->onSize(&rect) == kResultOk;
}

void EditorHost::Close() {
  if (view) {
    Detach();
    // The view lets go of the frame before frame.Reset below releases it.
    view->setFrame(nullptr);
    view.Reset();
  }
  frame.Reset();
  if (window) winloop::DestroyWindow(window);
  window = nullptr;
  hostView.reset();
}

}  // namespace vorlak::host
