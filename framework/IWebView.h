#pragma once

#include <functional>
#include <memory>

namespace iplug {

class IWebView;

// The platform's web view behind IWebView: WebView2 on Windows, WKWebView on macOS. Each platform
// profile (win/, mac/) defines CreateWebViewImpl; everything runs on the UI thread.
class IWebViewImpl {
 public:
  virtual ~IWebViewImpl() = default;

  // Opens a web view inside `parent` (the platform's window or view handle) at x, y, width, height
  // times `scale`. Returns the platform's web view handle, or null when none could be made. On
  // macOS a second call returns the existing web view.
  virtual void* OpenWebView(void* parent, float x, float y, float width, float height, float scale) = 0;
  // Releases (Windows) or keeps off screen (macOS) the web view.
  virtual void CloseWebView() = 0;
  virtual bool HasWebView() const = 0;
  // Runs a script in the page; `completion`, when given, receives the result as JSON text.
  virtual void EvaluateJavaScript(const char* script, std::function<void(const char*)> completion) = 0;
  // Shows a zero-terminated UTF-8 HTML document from memory.
  virtual void ShowPageFromText(const char* html) = 0;
  virtual void SetWebViewBounds(float x, float y, float width, float height, float scale) = 0;
};

// The platform's implementation for `owner`; null on a platform without a web view.
std::unique_ptr<IWebViewImpl> CreateWebViewImpl(IWebView& owner);

// The framework's web view host: the plug-in's side of its editor's web view. The platform side
// reports back through the three hooks, on the UI thread.
class IWebView {
 public:
  IWebView();
  virtual ~IWebView();
  IWebView(const IWebView&) = delete;
  IWebView& operator=(const IWebView&) = delete;

  // Uses `webView` as the platform side from now on instead of the profile's own
  // (CreateWebViewImpl): what a host that provides its own web view, or a test that records the
  // scripts, hands in. A web view the previous side had open is closed first. On the UI thread.
  void UseWebViewImpl(std::unique_ptr<IWebViewImpl> webView);

  void* OpenWebView(void* parent, float x, float y, float width, float height, float scale = 1.0f);
  void CloseWebView();
  bool HasWebView() const;
  // Without a web view these do nothing.
  void EvaluateJavaScript(const char* script, std::function<void(const char*)> completion = {});
  void ShowPageFromText(const char* html);
  void SetWebViewBounds(float x, float y, float width, float height, float scale = 1.0f);

  // The web view is configured and ready for its page (Windows: the controller arrived).
  virtual void StartEditorPage() {}
  // A page message, as JSON text.
  virtual void OnMessageFromWebView(const char* /*json*/) {}
  // A navigation finished; only a successful one shows the editor page.
  virtual void HandleNavigationCompleted(bool /*success*/) {}

 private:
  std::unique_ptr<IWebViewImpl> impl;
  bool implCreated = false;
  IWebViewImpl* Impl();
  const IWebViewImpl* Impl() const;
};

}  // namespace iplug
