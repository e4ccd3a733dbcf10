/*
 * Records each editor size request that names a real window, together with the thread that made
 * it, and adopts that size; the window procedure ignores every message.
 */
#include "host/aax/HostWindow.h"

namespace vorlak::aaxhost {

namespace {

winloop::LRESULT HostWindowProc(winloop::HWND, winloop::UINT, winloop::WPARAM, winloop::LPARAM) { return 0; }

}  // namespace

HostWindow::HostWindow() : window(winloop::CreateMessageWindow(&HostWindowProc, this)) {}

HostWindow::~HostWindow() { winloop::DestroyWindow(window); }

AAX_Result HostWindow::SetViewSize(const AAX_Point& size) {
  int w = 0;
  int h = 0;
  // An invalid size changes nothing: it is not recorded, and width and height keep their values.
  if (!AAX_ViewSizeInPixels(size, &w, &h)) return AAX_ERROR_INVALID_ARGUMENT;
  requests.push_back({w, h, std::this_thread::get_id()});
  width = w;
  height = h;
  return AAX_SUCCESS;
}

}  // namespace vorlak::aaxhost
