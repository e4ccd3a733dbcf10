#pragma once

// The macOS profile's web view: the framework's web view host (iplug::IWebView) on WKWebView. The web
// view, its configuration and script handler are made at the first attach, inside the editor's
// container view, and kept until the plug-in goes; each attach puts the container into the host's
// view and loads the page (twice at the first attach), each detach takes it out again. Everything
// runs on the main thread, whose run loop WebKit reports through.

#include <functional>
#include <memory>

#include "framework/IWebView.h"
#include "platform/webkit/WebKit.h"

namespace vorlak::mac {

class WKWebViewSide;

// The web view's script message handler and navigation delegate. It reaches the web view host only
// while the side that made it lives.
class IPlugScriptHandler_vVorlakK52_vst3 final : public webkit::WKScriptMessageHandler,
                                                 public webkit::WKNavigationDelegate {
 public:
  explicit IPlugScriptHandler_vVorlakK52_vst3(iplug::IWebView* host) : host(host) {}  // initWithIWebView:
  void Forget() { host = nullptr; }

  void userContentController_didReceiveScriptMessage(webkit::WKUserContentController* controller,
                                                     const webkit::WKScriptMessage& message) override;
  void webView_didFinishNavigation(webkit::WKWebView* webView, const webkit::WKNavigation* navigation) override;

 private:
  iplug::IWebView* host;
};

// The editor's container view, which goes into the host's view; it opens the web view inside itself.
class IWebViewEditorDelegateHelperView_vVorlakK52_vst3 final : public webkit::NSView {
 public:
  // initWithEditorDelegate:
  IWebViewEditorDelegateHelperView_vVorlakK52_vst3(WKWebViewSide& side, float width, float height);
};

class WKWebViewSide final : public iplug::IWebViewImpl {
 public:
  static constexpr const char* kHandlerName = "callback";

  explicit WKWebViewSide(iplug::IWebView& owner);
  // Takes the container out of the host's view and ends the web view; nothing of it reaches the
  // plug-in afterwards.
  ~WKWebViewSide() override;

  // The framework's attach: `parent` must be a view (NSView) of this process, otherwise nothing
  // happens and null comes back. Makes container and web view the first time, puts the container
  // into `parent` at 0, 0, width, height and loads the page. Returns the web view.
  void* OpenWebView(void* parent, float x, float y, float width, float height, float scale) override;
  // The framework's detach: the container leaves the host's view; web view and page stay.
  void CloseWebView() override;
  bool HasWebView() const override { return webView != nullptr; }
  // Dropped while the page loads; errors of the page are logged ("Error %@").
  void EvaluateJavaScript(const char* script, std::function<void(const char*)> completion) override;
  void ShowPageFromText(const char* html) override;
  void SetWebViewBounds(float x, float y, float width, float height, float scale) override;

  // Opens the web view inside `container` at the rectangle, once: a second call returns the web view
  // made by the first. Ends by running the web-view-ready hook (the page loader).
  webkit::WKWebView* OpenWebViewIn(webkit::NSView* container, float x, float y, float width, float height);

  // What is open now, for tests; null before the first attach.
  webkit::WKWebView* WebView() const { return webView.get(); }
  webkit::NSView* Container() const { return container.get(); }
  webkit::WKWebViewConfiguration* Configuration() const { return configuration.get(); }

 private:
  iplug::IWebView& owner;
  // This plug-in's editor draws its own background.
  bool opaque = true;
  std::shared_ptr<webkit::WKWebViewConfiguration> configuration;
  std::shared_ptr<IPlugScriptHandler_vVorlakK52_vst3> handler;
  std::unique_ptr<webkit::WKWebView> webView;
  std::unique_ptr<IWebViewEditorDelegateHelperView_vVorlakK52_vst3> container;
};

}  // namespace vorlak::mac
