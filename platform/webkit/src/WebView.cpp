// The web view, its configuration and content controller: calls turned into engine calls, engine
// reports turned into WebKit's messages and delegate calls, everything on the main thread.
#include <algorithm>
#include <climits>

#include "Internal.h"
#include "platform/webkit/WebKit.h"

namespace webkit {

using detail::Observers;
using detail::OnMainThread;
using detail::PostToMain;
using detail::Registry;
using Event = standin::WebViewEvent;

namespace {

Value ValueFromMap(const std::map<std::string, Value>& values, const std::string& key) {
  auto it = values.find(key);
  return it == values.end() ? Value() : it->second;
}

// An event about `view`; its parent is the outermost view the web view sits in, if any.
Event EventOf(WKWebView& view, Event::Kind kind) {
  Event event;
  event.kind = kind;
  event.id = view.standInId();
  NSView* root = view.rootView();
  event.parent = root == &view ? nullptr : root;
  return event;
}

// A frame's coordinate in the engine's whole pixels: cut toward zero and held at the ends of the int
// range (NaN gives 0), since a frame may be anything a CGFloat holds and converting a double beyond
// the int range is undefined. A size the browser cannot show it refuses, and the page keeps the size
// it had.
int EnginePixels(double v) {
  return v == v ? static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX))) : 0;
}

void SetEngineBounds(webengine::WebEngine& engine, const CGRect& frame) {
  engine.SetBounds(EnginePixels(frame.x), EnginePixels(frame.y), EnginePixels(frame.width), EnginePixels(frame.height));
}

}  // namespace

Value WKPreferences::valueForKey(const std::string& key) const { return ValueFromMap(values, key); }

Value WKWebView::valueForKey(const std::string& key) const { return ValueFromMap(values, key); }

bool WKUserContentController::addScriptMessageHandler_name(std::shared_ptr<WKScriptMessageHandler> handler,
                                                           const std::string& name) {
  if (!handler || handlerForName(name)) return false;
  handlers.emplace_back(name, std::move(handler));
  return true;
}

void WKUserContentController::removeScriptMessageHandlerForName(const std::string& name) {
  std::erase_if(handlers, [&](const auto& entry) { return entry.first == name; });
}

std::vector<std::string> WKUserContentController::handlerNames() const {
  std::vector<std::string> names;
  for (const auto& entry : handlers) names.push_back(entry.first);
  return names;
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::handlerForName(const std::string& name) const {
  for (const auto& entry : handlers)
    if (entry.first == name) return entry.second;
  return nullptr;
}

WKWebViewConfiguration::WKWebViewConfiguration()
    : prefs(std::make_shared<WKPreferences>()), content(std::make_shared<WKUserContentController>()) {}

void WKNavigationDelegate::webView_didFinishNavigation(WKWebView*, const WKNavigation*) {}
void WKNavigationDelegate::webView_didFailNavigation_withError(WKWebView*, const WKNavigation*, const NSError&) {}

// What the engine reports, on the main thread through the run loop; nothing after the web view went.
class WKWebView::Listener final : public webengine::WebEngineListener {
 public:
  explicit Listener(WKWebView& view) : view(view) {}

  void OnMessage(const std::string& json) override {
    const auto content = view.config->userContentController();
    // A handler removed since the web view was made hears nothing.
    const auto handler = content ? content->handlerForName(view.channelName) : nullptr;
    if (!handler) return;
    const WKScriptMessage message(NSString(view.channelName), Value::FromJSONText(json), &view);
    handler->userContentController_didReceiveScriptMessage(content.get(), message);
  }

  void OnNavigationCompleted(webengine::NavigationId navigation, bool success) override {
    const std::shared_ptr<bool> alive = view.alive;
    const WKNavigation* done = nullptr;
    for (const auto& n : view.navigations)
      if (n->navigationId() == navigation) done = n.get();
    // One the page made itself (a reload) has a navigation object too, as in WebKit, though nobody
    // asked for it; it lives for the delegate's call.
    const WKNavigation pageNavigation(navigation);
    const bool pageMade = done == nullptr;
    if (pageMade) done = &pageNavigation;
    if (WKNavigationDelegate* delegate = view.navigation) {
      if (success)
        delegate->webView_didFinishNavigation(&view, done);
      else
        delegate->webView_didFailNavigation_withError(
            &view, done,
            pageMade ? NSError("NSURLErrorDomain", -1100, "The requested URL was not found on this server")
                     : NSError("NSURLErrorDomain", -999, "The navigation was replaced"));
    }
    if (!*alive) return;
    // Navigations that ended are forgotten, this one included; a page's own ends no load of ours.
    if (!pageMade) std::erase_if(view.navigations, [&](const auto& n) { return n->navigationId() <= navigation; });
    Event event = EventOf(view, Event::Kind::NavigationCompleted);
    event.navigationId = navigation;
    event.success = success;
    Observers().Notify(event);
  }

  void OnProcessFailed(const std::string& reason) override {
    Event event = EventOf(view, Event::Kind::ProcessFailed);
    event.text = reason;
    Observers().Notify(event);
  }

  void OnConsoleMessage(const std::string& level, const std::string& text) override {
    Event event = EventOf(view, Event::Kind::ConsoleMessage);
    event.text = text;
    event.detail = level;
    Observers().Notify(event);
  }

 private:
  WKWebView& view;
};

WKWebView::WKWebView(CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
    : NSView(frame), config(configuration ? std::move(configuration) : std::make_shared<WKWebViewConfiguration>()) {
  if (!OnMainThread()) return;
  const auto content = config->userContentController();
  const auto names = content ? content->handlerNames() : std::vector<std::string>();
  // Without a handler the page still finds the usual channel; nothing it posts is heard.
  channelName = names.empty() ? std::string("callback") : names.front();
  engine = webengine::standin::MakeEngine(Registry().Configuration(), &PostToMain,
                                          webengine::PageChannel::WebKit(channelName));
  if (!engine) return;
  listener = std::make_unique<Listener>(*this);
  engine->SetListener(listener.get());
  if (content) {
    for (const WKUserScript& script : content->userScripts())
      engine->AddScriptOnDocumentCreated(script.source().UTF8String(),
                                         script.injectionTime() == WKUserScriptInjectionTimeAtDocumentEnd
                                             ? webengine::InjectionTime::DocumentEnd
                                             : webengine::InjectionTime::DocumentStart,
                                         script.isForMainFrameOnly());
  }
  SetEngineBounds(*engine, frame);
  id = Registry().NextId();
  Registry().Register(id, [this] { return EngineForStandIn(); });
  // Told once the making call has returned, when the web view has found its place.
  PostToMain([this, alive = alive] {
    if (!*alive) return;
    Observers().Notify(EventOf(*this, Event::Kind::Created));
  });
}

WKWebView::~WKWebView() {
  *alive = false;
  evaluations->clear();
  if (!engine) return;
  Registry().Unregister(id);
  engine->Close();
  engine->SetListener(nullptr);
  Observers().Notify(EventOf(*this, Event::Kind::Closed));
}

webengine::WebEngine* WKWebView::EngineForStandIn() const { return OnMainThread() && *alive ? engine.get() : nullptr; }

const WKNavigation* WKWebView::loadHTMLString_baseURL(const NSString& html, const NSString*) {
  if (!engine || !OnMainThread()) return nullptr;
  const webengine::NavigationId started = engine->NavigateToString(html.UTF8String());
  if (started == 0) return nullptr;
  navigations.push_back(std::make_unique<WKNavigation>(started));
  return navigations.back().get();
}

bool WKWebView::isLoading() const { return engine && engine->IsLoading(); }

void WKWebView::evaluateJavaScript_completionHandler(const NSString& script, EvaluationHandler completionHandler) {
  if (!OnMainThread()) return;
  if (!engine) {
    if (completionHandler)
      PostToMain([completionHandler] {
        const NSError error(WKErrorDomain, WKErrorWebViewInvalidated, "The WKWebView was invalidated");
        completionHandler(Value(), &error);
      });
    return;
  }
  std::string beginning = std::string(script.UTF8String()).substr(0, webengine::standin::kObservedScriptBytes);
  const std::uint64_t key = completionHandler ? nextEvaluation++ : 0;
  if (key) evaluations->emplace(key, std::move(completionHandler));
  engine->ExecuteScript(script.UTF8String(), [this, alive = alive, held = evaluations, key,
                                              beginning = std::move(beginning)](const webengine::ScriptResult& result) {
    if (!*alive) return;
    EvaluationHandler completionHandler;
    if (const auto found = held->find(key); found != held->end()) {
      completionHandler = std::move(found->second);
      held->erase(found);
    }
    if (completionHandler) {
      if (result.succeeded) {
        completionHandler(Value::FromJSONText(result.json), nullptr);
      } else {
        const NSError error(WKErrorDomain, WKErrorJavaScriptExceptionOccurred,
                            "A JavaScript exception occurred: " + result.error);
        completionHandler(Value(), &error);
      }
    }
    if (!*alive) return;
    Event event = EventOf(*this, Event::Kind::ScriptCompleted);
    event.success = result.succeeded;
    event.text = beginning;
    event.detail = result.succeeded ? result.json : result.error;
    Observers().Notify(event);
  });
}

void WKWebView::setFrame(CGRect frame) {
  NSView::setFrame(frame);
  if (engine && OnMainThread()) SetEngineBounds(*engine, frame);
}

}  // namespace webkit
