// Making environments and controllers: the engine chosen by the host's settings, every completion
// delivered later through the creating thread's message loop.
#include "Objects.h"

namespace webview2 {

using detail::Adopt;
using detail::Environment;
using detail::UiQueue;

HRESULT CreateCoreWebView2EnvironmentWithOptions(LPCWSTR, LPCWSTR, ICoreWebView2EnvironmentOptions*,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (!handler) return E_POINTER;
  standin::EngineSettings settings = standin::Configuration();
  // Windows answers a missing runtime at once, before any handler runs.
  if (settings.kind == standin::EngineKind::Chromium && !webengine::standin::EnginesAvailable(settings))
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::shared_ptr<UiQueue> queue = UiQueue::ForCurrentThread();
  auto environment = Adopt(new Environment(queue, std::move(settings)));
  queue->Post([h = ComPtr(handler), environment] { h->Invoke(S_OK, environment.Get()); });
  return S_OK;
}

}  // namespace webview2

namespace webview2::detail {

std::unique_ptr<webengine::WebEngine> Environment::MakeEngine(const webengine::Dispatcher& post) const {
  return webengine::standin::MakeEngine(settings, post, webengine::PageChannel::WebView2());
}

HRESULT Environment::CreateCoreWebView2Controller(HWND parentWindow,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (!queue->OnOwnerThread()) return RPC_E_WRONG_THREAD;
  if (!handler) return E_POINTER;
  // The web view lives in a window of this thread.
  if (!winloop::IsWindow(parentWindow)) return E_INVALIDARG;

  auto webView = Adopt(new CoreWebView(NextWebViewId(), parentWindow, queue));
  std::unique_ptr<webengine::WebEngine> engine = MakeEngine(webView->MakeDispatcher());
  if (!engine) {
    queue->Post([h = ComPtr(handler)] { h->Invoke(E_FAIL, nullptr); });
    return S_OK;
  }
  webView->Start(std::move(engine));
  auto controller = Adopt(new Controller(webView));
  queue->Post([h = ComPtr(handler), controller, webView] {
    // Closed already (released by a foreign thread, say): there is nothing to hand over.
    if (FAILED(webView->Usable())) {
      h->Invoke(E_FAIL, nullptr);
      return;
    }
    standin::WebViewEvent event;
    event.kind = standin::WebViewEvent::Kind::Created;
    event.id = webView->Id();
    event.parent = webView->Parent();
    Notify(event);
    h->Invoke(S_OK, controller.Get());
  });
  return S_OK;
}

}  // namespace webview2::detail
