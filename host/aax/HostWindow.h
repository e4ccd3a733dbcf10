#pragma once
// The window an AAX host makes for an effect's editor, as the GUI sees it: a view container around a
// message-loop window (HWND) of the thread that makes it, the UI thread. The GUI's size requests are
// recorded with their thread and granted: the window takes the size. UI thread.

#include <thread>
#include <vector>

#include "platform/aax/AAXGUI.h"
#include "platform/loop/WinLoop.h"

namespace vorlak::aaxhost {

class HostWindow final : public AAX_IViewContainer {
 public:
  struct Request {
    int width;
    int height;
    std::thread::id thread;
  };

  HostWindow();
  ~HostWindow() override;
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  AAX_EViewContainerType GetType() const override { return AAX_eViewContainer_Type_HWND; }
  void* GetPtr() const override { return window; }
  // AAX_ERROR_INVALID_ARGUMENT for a size that names no window, which is not recorded.
  AAX_Result SetViewSize(const AAX_Point& size) override;

  winloop::HWND Handle() const { return window; }
  const std::vector<Request>& Requests() const { return requests; }
  // The window's size now.
  int width = 0;
  int height = 0;

 private:
  winloop::HWND window;
  std::vector<Request> requests;
};

}  // namespace vorlak::aaxhost
