#pragma once

// WebKit and the bit of AppKit around it as this machine lacks them: views, the web view with its
// configuration, preferences, user content controller, user scripts, script message handlers, the
// navigation delegate, documents from strings and script evaluation. Only what the plug-in uses is
// declared; selectors become methods whose names join the selector's parts with "_"
// (userContentController:didReceiveScriptMessage: is userContentController_didReceiveScriptMessage).
// A browser engine does the page's part (StandIn.h chooses which).
//
// Threads, as on macOS. Views and web views belong to the main thread (the process's initial thread,
// cfloop::CFRunLoopGetMain): a web view made on another thread has no engine and does nothing.
// Nothing completes inside the call that started it: script completions, script messages and
// navigation reports come later on the main thread, from its run loop (platform/loop), while the
// host runs that loop. A host that never runs it never hears back.
//
// Objects. Web views, views, configurations and their parts are shared (std::shared_ptr) where
// Objective-C retains them: a configuration keeps its preferences and content controller, a content
// controller keeps its script message handlers. A view keeps its subviews only by address, and the
// navigation delegate is not kept (it is weak in WebKit): whoever sets one clears it before the
// delegate goes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Foundation.h"

#define VORLAK_WEBKIT_API __attribute__((visibility("default")))

namespace webengine {
class WebEngine;
}

namespace webkit {

using foundation::NSError;
using foundation::NSString;
using foundation::Value;

struct VORLAK_WEBKIT_API CGRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const CGRect&) const = default;
};
using NSRect = CGRect;

inline CGRect NSMakeRect(double x, double y, double width, double height) { return CGRect{x, y, width, height}; }

// AppKit's view: a rectangle in its superview, with subviews in front-to-back order of adding.
class VORLAK_WEBKIT_API NSView {
 public:
  // initWithFrame:
  explicit NSView(CGRect frame = {});
  // A view that goes leaves its superview, and its subviews are left without one.
  virtual ~NSView();
  NSView(const NSView&) = delete;
  NSView& operator=(const NSView&) = delete;

  // Takes `view` out of its current superview first.
  void addSubview(NSView* view);
  void removeFromSuperview();
  NSView* superview() const { return parent; }
  const std::vector<NSView*>& subviews() const { return children; }
  // The outermost view above this one (itself without a superview).
  NSView* rootView();

  CGRect frame() const { return rect; }
  virtual void setFrame(CGRect frame);

 private:
  NSView* parent = nullptr;
  std::vector<NSView*> children;
  CGRect rect;
};

// Whether `pointer` is a view of this process that is still there. AppKit has no such question; the
// stand-in answers it so that code handed an untyped parent can refuse one that is no view.
VORLAK_WEBKIT_API bool IsLiveView(const void* pointer);

class WKWebView;
class WKUserContentController;

// WebKit's preferences; only key-value access is offered, as the plug-in uses it. Unknown keys are
// kept and read back; no key changes what the engine does.
class VORLAK_WEBKIT_API WKPreferences {
 public:
  // setValue:forKey:
  void setValue_forKey(const Value& value, const std::string& key) { values[key] = value; }
  // valueForKey: (nil when never set)
  Value valueForKey(const std::string& key) const;

 private:
  std::map<std::string, Value> values;
};

enum WKUserScriptInjectionTime : long {
  WKUserScriptInjectionTimeAtDocumentStart = 0,
  WKUserScriptInjectionTimeAtDocumentEnd = 1,
};

class VORLAK_WEBKIT_API WKUserScript {
 public:
  // initWithSource:injectionTime:forMainFrameOnly:
  WKUserScript(NSString source, WKUserScriptInjectionTime injectionTime, bool forMainFrameOnly)
      : text(std::move(source)), time(injectionTime), mainFrameOnly(forMainFrameOnly) {}
  const NSString& source() const { return text; }
  WKUserScriptInjectionTime injectionTime() const { return time; }
  bool isForMainFrameOnly() const { return mainFrameOnly; }

 private:
  NSString text;
  WKUserScriptInjectionTime time;
  bool mainFrameOnly;
};

// What the page posted to a handler: the handler's name and the posted value as Foundation objects.
class VORLAK_WEBKIT_API WKScriptMessage {
 public:
  WKScriptMessage(NSString name, Value body, WKWebView* webView)
      : handlerName(std::move(name)), value(std::move(body)), view(webView) {}
  const NSString& name() const { return handlerName; }
  const Value& body() const { return value; }
  WKWebView* webView() const { return view; }

 private:
  NSString handlerName;
  Value value;
  WKWebView* view;
};

class VORLAK_WEBKIT_API WKScriptMessageHandler {
 public:
  virtual ~WKScriptMessageHandler() = default;
  virtual void userContentController_didReceiveScriptMessage(WKUserContentController* controller,
                                                             const WKScriptMessage& message) = 0;
};

// The user scripts and script message handlers of the web views made with it.
class VORLAK_WEBKIT_API WKUserContentController {
 public:
  // Makes webkit.messageHandlers.<name>.postMessage reach `handler` in the pages of web views made
  // from now on. WebKit raises an exception for a name already taken; the stand-in refuses it (false).
  // The stand-in's engines carry one channel: a web view serves the first name added before it was
  // made; names added later, or beyond the first, are kept but no page reaches them.
  bool addScriptMessageHandler_name(std::shared_ptr<WKScriptMessageHandler> handler, const std::string& name);
  void removeScriptMessageHandlerForName(const std::string& name);
  // Runs in every document of the web views made from now on, in the order added.
  void addUserScript(const WKUserScript& script) { scripts.push_back(script); }
  const std::vector<WKUserScript>& userScripts() const { return scripts; }

  // The handlers by name, in the order added.
  std::vector<std::string> handlerNames() const;
  std::shared_ptr<WKScriptMessageHandler> handlerForName(const std::string& name) const;

 private:
  std::vector<std::pair<std::string, std::shared_ptr<WKScriptMessageHandler>>> handlers;
  std::vector<WKUserScript> scripts;
};

class VORLAK_WEBKIT_API WKWebViewConfiguration {
 public:
  WKWebViewConfiguration();
  std::shared_ptr<WKPreferences> preferences() const { return prefs; }
  void setPreferences(std::shared_ptr<WKPreferences> preferences) { prefs = std::move(preferences); }
  std::shared_ptr<WKUserContentController> userContentController() const { return content; }
  void setUserContentController(std::shared_ptr<WKUserContentController> controller) {
    content = std::move(controller);
  }

 private:
  std::shared_ptr<WKPreferences> prefs;
  std::shared_ptr<WKUserContentController> content;
};

// One navigation, as loadHTMLString:baseURL: hands it out and the delegate hears of it.
class VORLAK_WEBKIT_API WKNavigation {
 public:
  explicit WKNavigation(std::uint64_t id) : number(id) {}
  std::uint64_t navigationId() const { return number; }

 private:
  std::uint64_t number;
};

class VORLAK_WEBKIT_API WKNavigationDelegate {
 public:
  virtual ~WKNavigationDelegate() = default;
  // Each is optional in WebKit; the defaults do nothing.
  virtual void webView_didFinishNavigation(WKWebView* webView, const WKNavigation* navigation);
  virtual void webView_didFailNavigation_withError(WKWebView* webView, const WKNavigation* navigation,
                                                   const NSError& error);
};

// WebKit's domain and the code of a script that threw or did not compile.
inline constexpr const char* WKErrorDomain = "WKErrorDomain";
inline constexpr long WKErrorJavaScriptExceptionOccurred = 4;
inline constexpr long WKErrorWebViewInvalidated = 3;

class VORLAK_WEBKIT_API WKWebView : public NSView {
 public:
  // The result (nil for undefined and on error) and, on failure, the error.
  using EvaluationHandler = std::function<void(const Value& result, const NSError* error)>;

  // initWithFrame:configuration: on the main thread. The web view takes the configuration's user
  // scripts and its first script message handler as they are now.
  WKWebView(CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration);
  ~WKWebView() override;

  std::shared_ptr<WKWebViewConfiguration> configuration() const { return config; }

  // Not kept: the delegate must outlive its setting or be cleared first.
  void setNavigationDelegate(WKNavigationDelegate* delegate) { navigation = delegate; }
  WKNavigationDelegate* navigationDelegate() const { return navigation; }

  // Shows `html` as a new document; the navigation ends later (the delegate hears of it). A
  // navigation under way is replaced and ends failed. Null when the web view cannot navigate.
  const WKNavigation* loadHTMLString_baseURL(const NSString& html, const NSString* baseURL);
  // True from a load until its end is reported.
  bool isLoading() const;
  // Runs `script` in the current document; `completionHandler` (may be empty) hears the result later
  // on the main thread: the completion value (strings as strings, numbers and booleans as numbers,
  // arrays and objects as such, nil for undefined) or an error in WKErrorDomain.
  void evaluateJavaScript_completionHandler(const NSString& script, EvaluationHandler completionHandler);

  void setAllowsMagnification(bool allows) { magnification = allows; }
  bool allowsMagnification() const { return magnification; }
  void setPageZoom(double zoom) { zoom_ = zoom; }
  double pageZoom() const { return zoom_; }
  // Key-value access, for the keys AppKit's web view has no method for ("drawsBackground").
  void setValue_forKey(const Value& value, const std::string& key) { values[key] = value; }
  Value valueForKey(const std::string& key) const;

  // The page's size follows the frame.
  void setFrame(CGRect frame) override;

  // The stand-in's number for this web view (StandIn.h), 0 for one without an engine.
  std::uint64_t standInId() const { return id; }

 private:
  class Listener;
  friend class Listener;
  webengine::WebEngine* EngineForStandIn() const;

  std::shared_ptr<WKWebViewConfiguration> config;
  WKNavigationDelegate* navigation = nullptr;
  std::unique_ptr<Listener> listener;
  std::unique_ptr<webengine::WebEngine> engine;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // The completion handlers of evaluations under way, each under a number of its own. The engine's
  // reports hold this, never a handler, and the web view lets go of them all when it goes: nothing of
  // its owner's waits in a queued task for a web view that is gone.
  using Evaluations = std::map<std::uint64_t, EvaluationHandler>;
  std::shared_ptr<Evaluations> evaluations = std::make_shared<Evaluations>();
  std::uint64_t nextEvaluation = 1;
  std::vector<std::unique_ptr<WKNavigation>> navigations;
  std::string channelName;
  bool magnification = true;
  double zoom_ = 1.0;
  std::map<std::string, Value> values;
  std::uint64_t id = 0;
};

}  // namespace webkit
