#pragma once

// The objects behind the WebView2 interfaces: an environment per creating thread, and per web view a
// controller, the web view itself (which owns its engine) and its settings.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UiQueue.h"
#include "platform/webengine/WebEngine.h"
#include "platform/webview2/Com.h"
#include "platform/webview2/StandIn.h"

namespace webview2::detail {

// Reference counting for the objects here: one reference at birth, deleted at zero.
template <class Derived, class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return refs.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  RefCounted() = default;
  ~RefCounted() = default;

 private:
  std::atomic<ULONG> refs{1};
};

// Adopts the first reference of a new object.
template <class T>
ComPtr<T> Adopt(T* object) {
  return ComPtr<T>::Attach(object);
}

class SettingsObject final : public RefCounted<SettingsObject, ICoreWebView2Settings> {
 public:
  HRESULT get_IsScriptEnabled(BOOL* enabled) override { return Get(scriptEnabled, enabled); }
  HRESULT put_IsScriptEnabled(BOOL enabled) override { return Put(scriptEnabled, enabled); }
  HRESULT get_IsWebMessageEnabled(BOOL* enabled) override { return Get(webMessageEnabled, enabled); }
  HRESULT put_IsWebMessageEnabled(BOOL enabled) override { return Put(webMessageEnabled, enabled); }
  HRESULT get_AreDefaultScriptDialogsEnabled(BOOL* enabled) override { return Get(scriptDialogsEnabled, enabled); }
  HRESULT put_AreDefaultScriptDialogsEnabled(BOOL enabled) override { return Put(scriptDialogsEnabled, enabled); }
  HRESULT get_AreDefaultContextMenusEnabled(BOOL* enabled) override { return Get(contextMenusEnabled, enabled); }
  HRESULT put_AreDefaultContextMenusEnabled(BOOL enabled) override { return Put(contextMenusEnabled, enabled); }
  HRESULT get_AreDevToolsEnabled(BOOL* enabled) override { return Get(devToolsEnabled, enabled); }
  HRESULT put_AreDevToolsEnabled(BOOL enabled) override { return Put(devToolsEnabled, enabled); }

  bool WebMessagesEnabled() const { return webMessageEnabled.load(); }

 private:
  static HRESULT Get(const std::atomic<bool>& value, BOOL* out) {
    if (!out) return E_POINTER;
    *out = value.load() ? TRUE : FALSE;
    return S_OK;
  }
  static HRESULT Put(std::atomic<bool>& value, BOOL in) {
    value.store(in != FALSE);
    return S_OK;
  }

  // WebView2's defaults: everything on.
  std::atomic<bool> scriptEnabled{true};
  std::atomic<bool> webMessageEnabled{true};
  std::atomic<bool> scriptDialogsEnabled{true};
  std::atomic<bool> contextMenusEnabled{true};
  std::atomic<bool> devToolsEnabled{true};
};

class CoreWebView final : public RefCounted<CoreWebView, ICoreWebView2>, private webengine::WebEngineListener {
 public:
  CoreWebView(standin::WebViewId id, HWND parent, std::shared_ptr<UiQueue> queue);

  // Owner's thread: the engine, made with this web view's dispatcher, starts serving it.
  void Start(std::unique_ptr<webengine::WebEngine> engine);
  webengine::Dispatcher MakeDispatcher() const;

  HRESULT get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT NavigateToString(LPCWSTR htmlContent) override;
  HRESULT AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                 EventRegistrationToken* token) override;
  HRESULT remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                  EventRegistrationToken* token) override;
  HRESULT remove_NavigationCompleted(EventRegistrationToken token) override;

  // For the controller, on the owner's thread.
  HRESULT SetBounds(const RECT& bounds);
  // Stops the engine; nothing is reported afterwards. Idempotent.
  void Close();
  // Whether the calling thread may act on the web view now: S_OK, RPC_E_WRONG_THREAD, or the
  // invalid-state error after Close.
  HRESULT Usable() const;

  standin::WebViewId Id() const { return id; }
  HWND Parent() const { return parent; }
  const std::shared_ptr<UiQueue>& Queue() const { return queue; }
  webengine::WebEngine* Engine() const { return engine.get(); }

 private:
  friend class RefCounted<CoreWebView, ICoreWebView2>;
  ~CoreWebView();

  void OnMessage(const std::string& json) override;
  void OnNavigationCompleted(webengine::NavigationId navigation, bool success) override;
  void OnProcessFailed(const std::string& reason) override;
  void OnConsoleMessage(const std::string& level, const std::string& text) override;

  template <class Handler>
  using HandlerList = std::vector<std::pair<std::int64_t, ComPtr<Handler>>>;

  // The completion handlers of work under way (scripts, document scripts), each under a number of
  // its own. The tasks that complete the work hold this, never a handler: each takes its handler
  // out when it runs, and finds none once the web view has closed, since Close lets go of every
  // handler at once, as WebView2 does when its controller closes. Owner's thread only.
  struct Pending {
    bool open = true;
    std::uint64_t next = 1;
    std::map<std::uint64_t, ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>> scripts;
    std::map<std::uint64_t, ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>> documentScripts;
  };

  standin::WebViewId id;
  HWND parent;
  std::shared_ptr<UiQueue> queue;
  std::unique_ptr<webengine::WebEngine> engine;
  ComPtr<SettingsObject> settings;
  HandlerList<ICoreWebView2WebMessageReceivedEventHandler> messageHandlers;
  HandlerList<ICoreWebView2NavigationCompletedEventHandler> navigationHandlers;
  std::int64_t nextToken = 1;
  std::uint64_t nextScriptId = 1;
  std::shared_ptr<Pending> pending = std::make_shared<Pending>();
  std::atomic<bool> closed{false};
};

class Controller final : public RefCounted<Controller, ICoreWebView2Controller> {
 public:
  explicit Controller(ComPtr<CoreWebView> webView) : webView(std::move(webView)) {}

  HRESULT get_Bounds(RECT* bounds) override;
  HRESULT put_Bounds(RECT bounds) override;
  HRESULT get_ParentWindow(HWND* parent) override;
  HRESULT get_CoreWebView2(ICoreWebView2** coreWebView2) override;
  HRESULT Close() override;

 private:
  friend class RefCounted<Controller, ICoreWebView2Controller>;
  ~Controller();

  ComPtr<CoreWebView> webView;
  RECT bounds{};
};

class Environment final : public RefCounted<Environment, ICoreWebView2Environment> {
 public:
  Environment(std::shared_ptr<UiQueue> queue, standin::EngineSettings settings)
      : queue(std::move(queue)), settings(std::move(settings)) {}

  HRESULT CreateCoreWebView2Controller(HWND parentWindow,
                                       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

 private:
  friend class RefCounted<Environment, ICoreWebView2Environment>;
  ~Environment() = default;

  std::unique_ptr<webengine::WebEngine> MakeEngine(const webengine::Dispatcher& post) const;

  std::shared_ptr<UiQueue> queue;
  standin::EngineSettings settings;
};

// The process-wide side (StandIn.cpp).
standin::WebViewId NextWebViewId();
void RegisterWebView(CoreWebView* webView);
void UnregisterWebView(standin::WebViewId id);
void Notify(const standin::WebViewEvent& event);
bool HasObservers();

}  // namespace webview2::detail
