#pragma once

// The Windows profile's web view: the framework's web view host (iplug::IWebView) on WebView2. Each
// open makes a fresh environment, controller and web view in the parent window; closing releases
// them. Everything runs on the UI thread: the calls come from the host's attach and detach and from
// the senders, and WebView2 delivers its completions and events through that thread's message loop.

#include <functional>
#include <memory>

#include "framework/IWebView.h"
#include "platform/webview2/Com.h"

namespace vorlak::win {

class WebView2Side final : public iplug::IWebViewImpl {
 public:
  // A script, counted in UTF-16 units with its terminator, may be at most this long; a longer one
  // is replaced by the empty script.
  static constexpr std::size_t kMaxScriptUnits = 1048576;

  explicit WebView2Side(iplug::IWebView& owner);
  ~WebView2Side() override;

  // Asks WebView2 for a web view in `parent` (a window) at x, y, width, height times `scale`. A web
  // view still open, or still being made, is closed first. Returns `parent` once the request is
  // under way (the web view arrives later, through the loop), null when WebView2 refused it.
  void* OpenWebView(void* parent, float x, float y, float width, float height, float scale) override;
  void CloseWebView() override;
  bool HasWebView() const override { return bool(webView); }
  void EvaluateJavaScript(const char* script, std::function<void(const char*)> completion) override;
  void ShowPageFromText(const char* html) override;
  void SetWebViewBounds(float x, float y, float width, float height, float scale) override;

  // The steps WebView2 calls back into.
  webview2::HRESULT ConfigureController(webview2::HRESULT result, webview2::ICoreWebView2Controller* controller);
  webview2::HRESULT ForwardWebMessage(webview2::ICoreWebView2* sender,
                                      webview2::ICoreWebView2WebMessageReceivedEventArgs* args);
  webview2::HRESULT ForwardNavigationCompleted(webview2::ICoreWebView2* sender,
                                               webview2::ICoreWebView2NavigationCompletedEventArgs* args);

  // What is open now, for tests; null without a web view.
  webview2::ICoreWebView2Controller* Controller() const { return controller.Get(); }
  webview2::ICoreWebView2* WebView() const { return webView.Get(); }

 private:
  // One open request; completions of an earlier one find it ended and give back what they bring.
  struct Request {
    bool current = true;
  };

  iplug::IWebView& owner;
  webview2::ComPtr<webview2::ICoreWebView2Controller> controller;
  webview2::ComPtr<webview2::ICoreWebView2> webView;
  webview2::EventRegistrationToken messageToken{};
  webview2::EventRegistrationToken navigationToken{};
  webview2::RECT bounds{};
  std::shared_ptr<Request> request;
};

}  // namespace vorlak::win
