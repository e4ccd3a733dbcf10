// The macOS profile's web view side: WKWebView in the editor's container view.
#include <string>
#include <utility>
#include <vector>

#include "framework/IWebView.h"
#include "mac/WKWebViewSide.h"

namespace vorlak::mac {

using namespace webkit;
using foundation::NSJSONSerialization;

namespace {

// The page's way to the plug-in, the viewport for the page's layout, and the context-menu blocker
// (the statement is there twice, as the editor has always had it).
constexpr char kSendMessageShim[] = "function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }";
// The viewport runs in a function of its own, so that the page's own globals are neither touched nor
// clash with its names.
constexpr char kViewportScript[] =
    "(function() { var meta = document.createElement('meta'); meta.name = 'viewport'; "
    "meta.content = 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, "
    "shrink-to-fit=YES, viewport-fit=cover'; "
    "var head = document.getElementsByTagName('head')[0]; if (head) head.appendChild(meta); })();";
constexpr char kContextMenuBlocker[] =
    "document.addEventListener('contextmenu', event => event.preventDefault());"
    "document.addEventListener('contextmenu', event => event.preventDefault());";

CGRect Rect(float x, float y, float width, float height) { return NSMakeRect(x, y, width, height); }

// The page's messages are flat objects. A body nested deeper than this is none of them, and
// Foundation's writer would take the thread's stack a level at a time to write it out.
constexpr size_t kMaxBodyDepth = 32;

// Whether no array or dictionary in `body` lies deeper than `limit` levels (the body itself is the
// first). Walked with a list of its own, so that the check itself needs no stack for the depth.
bool NestedWithin(const foundation::Value& body, size_t limit) {
  using Kind = foundation::Value::Kind;
  std::vector<std::pair<foundation::Value, size_t>> pending{{body, 1}};
  while (!pending.empty()) {
    auto [value, depth] = std::move(pending.back());
    pending.pop_back();
    if (value.kind() == Kind::Array) {
      if (depth > limit) return false;
      for (foundation::NSUInteger i = 0; i < value.count(); ++i)
        pending.emplace_back(value.objectAtIndex(i), depth + 1);
    } else if (value.kind() == Kind::Dictionary) {
      if (depth > limit) return false;
      for (foundation::Value& item : value.allValues()) pending.emplace_back(std::move(item), depth + 1);
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Script handler and navigation delegate

void IPlugScriptHandler_vVorlakK52_vst3::userContentController_didReceiveScriptMessage(WKUserContentController*,
                                                                                       const WKScriptMessage& message) {
  if (!host || std::string(message.name().UTF8String()) != WKWebViewSide::kHandlerName) return;
  // Only what JSON can write goes on: an object or array of texts, numbers, booleans and nulls, no
  // deeper than a message can be.
  if (!NestedWithin(message.body(), kMaxBodyDepth) || !NSJSONSerialization::isValidJSONObject(message.body())) return;
  const auto data = NSJSONSerialization::dataWithJSONObject(message.body(), foundation::NSJSONWritingPrettyPrinted);
  if (!data) return;
  host->OnMessageFromWebView(data->c_str());
}

void IPlugScriptHandler_vVorlakK52_vst3::webView_didFinishNavigation(WKWebView*, const WKNavigation*) {
  // Failed loads come through other delegate calls, which the handler leaves alone.
  if (host) host->HandleNavigationCompleted(true);
}

// ---------------------------------------------------------------------------------------------
// Container

IWebViewEditorDelegateHelperView_vVorlakK52_vst3::IWebViewEditorDelegateHelperView_vVorlakK52_vst3(WKWebViewSide& side,
                                                                                                   float width,
                                                                                                   float height)
    : NSView(Rect(0, 0, width, height)) {
  if (WKWebView* webView = side.OpenWebViewIn(this, 0, 0, width, height)) addSubview(webView);
}

// ---------------------------------------------------------------------------------------------
// The side

WKWebViewSide::WKWebViewSide(iplug::IWebView& owner) : owner(owner) {}

WKWebViewSide::~WKWebViewSide() {
  // WebKit keeps its handlers and not its delegate: both are told to forget the plug-in before it
  // goes, so that nothing under way reaches it, and the container leaves the host's view, which may
  // outlive the plug-in.
  if (handler) handler->Forget();
  if (webView) webView->setNavigationDelegate(nullptr);
  if (configuration && configuration->userContentController())
    configuration->userContentController()->removeScriptMessageHandlerForName(kHandlerName);
  if (container) container->removeFromSuperview();
  webView.reset();
  container.reset();
}

WKWebView* WKWebViewSide::OpenWebViewIn(NSView*, float x, float y, float width, float height) {
  if (webView) return webView.get();

  configuration = std::make_shared<WKWebViewConfiguration>();
  auto preferences = std::make_shared<WKPreferences>();
  auto content = std::make_shared<WKUserContentController>();
  configuration->setUserContentController(content);

  handler = std::make_shared<IPlugScriptHandler_vVorlakK52_vst3>(&owner);
  content->addScriptMessageHandler_name(handler, kHandlerName);

  preferences->setValue_forKey(foundation::Value::numberWithBool(true), "canvasUsesAcceleratedDrawing");
  configuration->setPreferences(preferences);

  content->addUserScript(WKUserScript(NSString(kSendMessageShim), WKUserScriptInjectionTimeAtDocumentStart, true));
  content->addUserScript(WKUserScript(NSString(kViewportScript), WKUserScriptInjectionTimeAtDocumentEnd, true));
  content->addUserScript(WKUserScript(NSString(kContextMenuBlocker), WKUserScriptInjectionTimeAtDocumentEnd, true));

  webView = std::make_unique<WKWebView>(Rect(x, y, width, height), configuration);
  if (!opaque) webView->setValue_forKey(foundation::Value::numberWithBool(false), "drawsBackground");
  webView->setAllowsMagnification(false);
  webView->setNavigationDelegate(handler.get());

  owner.StartEditorPage();
  return webView.get();
}

void* WKWebViewSide::OpenWebView(void* parent, float, float, float width, float height, float) {
  // The host's view must be a view; anything else is refused rather than written into.
  if (!IsLiveView(parent)) return nullptr;
  auto* hostView = static_cast<NSView*>(parent);
  if (!container) container = std::make_unique<IWebViewEditorDelegateHelperView_vVorlakK52_vst3>(*this, width, height);
  hostView->addSubview(container.get());
  container->setFrame(Rect(0, 0, width, height));
  if (webView) {
    webView->setFrame(Rect(0, 0, width, height));
    webView->setPageZoom(1.0);
  }
  // The page again: at the first attach this load replaces the one the opening started.
  owner.StartEditorPage();
  return webView.get();
}

void WKWebViewSide::CloseWebView() {
  if (container) container->removeFromSuperview();
}

void WKWebViewSide::EvaluateJavaScript(const char* script, std::function<void(const char*)> completion) {
  if (!webView || !script) return;
  // Scripts sent while the page loads find none of its functions: they are dropped, not queued.
  if (webView->isLoading()) return;
  // A text that is not UTF-8 (a script cut inside a character, say) makes no string: logged and
  // dropped, where handing WebKit the missing string would end the host.
  const auto text = NSString::stringWithUTF8String(script);
  if (!text) {
    const foundation::NSError error("NSCocoaErrorDomain", 261, "The script is not valid UTF-8 text");
    foundation::NSLog("Error %@", &error);
    return;
  }
  webView->evaluateJavaScript_completionHandler(
      *text, [completion = std::move(completion)](const foundation::Value& result, const foundation::NSError* error) {
        if (error) {
          foundation::NSLog("Error %@", error);
          return;
        }
        if (!completion) return;
        // Every kind of result reaches the caller as JSON text, as the web view host promises.
        const auto json = NSJSONSerialization::dataWithJSONObject(result, foundation::NSJSONWritingFragmentsAllowed);
        completion(json ? json->c_str() : "null");
      });
}

void WKWebViewSide::ShowPageFromText(const char* html) {
  if (!webView || !html) return;
  const auto text = NSString::stringWithUTF8String(html);
  if (!text) {
    const foundation::NSError error("NSCocoaErrorDomain", 261, "The page is not valid UTF-8 text");
    foundation::NSLog("Error %@", &error);
    return;
  }
  webView->loadHTMLString_baseURL(*text, nullptr);
}

void WKWebViewSide::SetWebViewBounds(float x, float y, float width, float height, float) {
  if (container) container->setFrame(Rect(x, y, width, height));
  if (webView) webView->setFrame(Rect(x, y, width, height));
}

}  // namespace vorlak::mac

std::unique_ptr<iplug::IWebViewImpl> iplug::CreateWebViewImpl(IWebView& owner) {
  return std::make_unique<vorlak::mac::WKWebViewSide>(owner);
}
