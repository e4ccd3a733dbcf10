#pragma once
// A host's side of a plug-in's editor: the view made by the controller, the frame around it, and a
// parent of the view's platform type to attach it to. On the Windows profile the parent is a window
// of the message loop (platform/loop) owned by the thread that opens the editor, which is then the
// UI thread and must pump that loop. On the macOS profile it is a view of our WebKit (an NSView),
// and the thread must be the main thread, which runs the main run loop. Everything here runs on
// that thread.

#include <chrono>
#include <memory>
#include <string>

#include "host/ComPtr.h"
#include "host/HostContext.h"
#include "host/Instance.h"
#include "platform/loop/WinLoop.h"
#include "platform/vst3/FUnknown.h"
#include "platform/webkit/WebKit.h"

namespace vorlak::host {

class EditorHost {
 public:
  explicit EditorHost(Instance& instance);
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  // Makes the view and attaches it at the size it asks for. False, with the reason, when the plug-in
  // has no view or none this host can give a parent to.
  bool Open(std::string& why);
  // The host takes the view away (removed) and gives it back (attached), as when the user closes and
  // reopens the editor window.
  bool Detach();
  bool Attach();
  // The host's window gets another size (the user dragged its edge): the view is told.
  bool HostResize(int width, int height);
  // Removes the view if attached and lets go of it.
  void Close();

  bool IsAttached() const { return attached; }
  const std::string& PlatformType() const { return platformType; }
  int WindowWidth() const { return width; }
  int WindowHeight() const { return height; }
  Steinberg::IPlugView* View() const { return view.Get(); }
  PlugFrame& Frame() const { return *frame; }
  // The parent the view sits in: a window (HWND) or a view (NSView); null for the other kind.
  winloop::HWND Window() const { return window; }
  webkit::NSView* HostView() const { return hostView.get(); }
  // When the view was last attached.
  std::chrono::steady_clock::time_point AttachTime() const { return attachTime; }

 private:
  bool Resized(Steinberg::IPlugView* view, int width, int height);

  Instance& instance;
  ComPtr<Steinberg::IPlugView> view;
  ComPtr<PlugFrame> frame;
  std::string platformType;
  winloop::HWND window = nullptr;
  std::unique_ptr<webkit::NSView> hostView;
  int width = 0;
  int height = 0;
  bool attached = false;
  std::chrono::steady_clock::time_point attachTime;
};

}  // namespace vorlak::host
