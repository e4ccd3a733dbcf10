// The web view and its controller: calls turned into engine calls, engine reports turned into
// WebView2 events, everything on the thread that owns the web view.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "Objects.h"
#include "Text.h"

namespace webview2::detail {

namespace {

constexpr HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
// WebView2 takes documents from strings up to 2 MiB.
constexpr std::size_t kMaxDocumentBytes = 2u * 1024u * 1024u;
using webengine::standin::kObservedScriptBytes;

class WebMessageArgs final : public RefCounted<WebMessageArgs, ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  WebMessageArgs(std::u16string json, std::optional<std::u16string> text)
      : json(std::move(json)), text(std::move(text)) {}

  HRESULT get_WebMessageAsJson(LPWSTR* out) override {
    if (!out) return E_POINTER;
    *out = CoTaskMemString(json);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT TryGetWebMessageAsString(LPWSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!text) return E_INVALIDARG;
    *out = CoTaskMemString(*text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  friend class RefCounted<WebMessageArgs, ICoreWebView2WebMessageReceivedEventArgs>;
  ~WebMessageArgs() = default;
  std::u16string json;
  std::optional<std::u16string> text;
};

class NavigationArgs final : public RefCounted<NavigationArgs, ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationArgs(UINT64 id, bool success) : id(id), success(success) {}

  HRESULT get_IsSuccess(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = success ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT get_NavigationId(UINT64* out) override {
    if (!out) return E_POINTER;
    *out = id;
    return S_OK;
  }

 private:
  friend class RefCounted<NavigationArgs, ICoreWebView2NavigationCompletedEventArgs>;
  ~NavigationArgs() = default;
  UINT64 id;
  bool success;
};

// The string a JSON text stands for, when it is a JSON string literal.
std::optional<std::u16string> StringOfJson(const std::string& json) {
  if (json.empty() || json.front() != '"') return std::nullopt;
  const auto value = nlohmann::json::parse(json, nullptr, false);
  if (value.is_discarded() || !value.is_string()) return std::nullopt;
  return Utf8ToUtf16(value.get_ref<const std::string&>());
}

// Event handlers: each kept with its token until removed.
template <class List, class Handler>
HRESULT AddHandler(List& list, std::int64_t& nextToken, Handler* handler, EventRegistrationToken* token) {
  if (!handler || !token) return E_POINTER;
  token->value = nextToken++;
  list.emplace_back(token->value, ComPtr(handler));
  return S_OK;
}

template <class List>
HRESULT RemoveHandler(List& list, EventRegistrationToken token) {
  std::erase_if(list, [&](const auto& entry) { return entry.first == token.value; });
  return S_OK;
}

// Keeps `handler` (none is fine) for work under way; the number to take it back with, 0 for none.
template <class Map, class Handler>
std::uint64_t Hold(Map& held, std::uint64_t& next, Handler* handler) {
  if (!handler) return 0;
  held.emplace(next, ComPtr(handler));
  return next++;
}

// The handler kept under `key`, out of `held`: none when there was none, or the web view let go of it.
template <class Map>
typename Map::mapped_type Take(Map& held, std::uint64_t key) {
  const auto found = held.find(key);
  if (found == held.end()) return {};
  auto handler = std::move(found->second);
  held.erase(found);
  return handler;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CoreWebView

CoreWebView::CoreWebView(standin::WebViewId id, HWND parent, std::shared_ptr<UiQueue> queue)
    : id(id), parent(parent), queue(std::move(queue)), settings(Adopt(new SettingsObject())) {}

CoreWebView::~CoreWebView() { Close(); }

webengine::Dispatcher CoreWebView::MakeDispatcher() const {
  return [q = queue](webengine::Task task) { q->Post(std::move(task)); };
}

void CoreWebView::Start(std::unique_ptr<webengine::WebEngine> made) {
  engine = std::move(made);
  engine->SetListener(this);
  RegisterWebView(this);
}

HRESULT CoreWebView::Usable() const {
  if (!queue->OnOwnerThread()) return RPC_E_WRONG_THREAD;
  if (closed.load()) return kInvalidState;
  return S_OK;
}

void CoreWebView::Close() {
  if (closed.exchange(true)) return;
  pending->open = false;
  if (engine) {
    engine->Close();
    engine->SetListener(nullptr);
  }
  // Every handler goes now, those of work under way too: nothing of the owner's stays behind in
  // tasks still queued, which may run (and find nothing) long after the owner has gone.
  const auto scripts = std::move(pending->scripts);
  const auto documentScripts = std::move(pending->documentScripts);
  pending->scripts.clear();
  pending->documentScripts.clear();
  const auto messages = std::move(messageHandlers);
  const auto navigations = std::move(navigationHandlers);
  messageHandlers.clear();
  navigationHandlers.clear();
  UnregisterWebView(id);
  standin::WebViewEvent event;
  event.kind = standin::WebViewEvent::Kind::Closed;
  event.id = id;
  event.parent = parent;
  Notify(event);
}

HRESULT CoreWebView::get_Settings(ICoreWebView2Settings** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  settings->AddRef();
  *out = settings.Get();
  return S_OK;
}

HRESULT CoreWebView::NavigateToString(LPCWSTR htmlContent) {
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  if (!htmlContent) return E_INVALIDARG;
  std::string html = Utf16ToUtf8(htmlContent);
  if (html.size() > kMaxDocumentBytes) return E_INVALIDARG;
  return engine->NavigateToString(std::move(html)) != 0 ? S_OK : E_FAIL;
}

HRESULT CoreWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  if (!javaScript) return E_INVALIDARG;
  engine->AddScriptOnDocumentCreated(Utf16ToUtf8(javaScript));
  const std::u16string scriptId = Utf8ToUtf16(std::to_string(nextScriptId++));
  if (const std::uint64_t key = Hold(pending->documentScripts, pending->next, handler)) {
    queue->Post([held = pending, key, scriptId] {
      if (const auto h = Take(held->documentScripts, key)) h->Invoke(S_OK, scriptId.c_str());
    });
  }
  return S_OK;
}

HRESULT CoreWebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) {
  // The engines keep their document scripts for good; nothing here removes one.
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  return E_FAIL;
}

HRESULT CoreWebView::ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  if (!javaScript) return E_INVALIDARG;
  std::string script = Utf16ToUtf8(javaScript);
  std::string beginning = script.substr(0, kObservedScriptBytes);
  const std::uint64_t key = Hold(pending->scripts, pending->next, handler);
  // The engine reports through this web view's queue, and not at all once the engine is closed.
  engine->ExecuteScript(std::move(script), [held = pending, key, id = id, parent = parent,
                                            beginning = std::move(beginning)](const webengine::ScriptResult& result) {
    if (!held->open) return;
    const auto h = Take(held->scripts, key);
    // A script that threw, did not compile or could not run completes with JSON null, as WebView2's
    // ExecuteScript reports it; the reason goes to the observers.
    const std::u16string json = Utf8ToUtf16(result.succeeded ? result.json : std::string("null"));
    if (h) h->Invoke(S_OK, json.c_str());
    if (!held->open) return;
    standin::WebViewEvent event;
    event.kind = standin::WebViewEvent::Kind::ScriptCompleted;
    event.id = id;
    event.parent = parent;
    event.success = result.succeeded;
    event.text = beginning;
    event.detail = result.succeeded ? result.json : result.error;
    Notify(event);
  });
  return S_OK;
}

HRESULT CoreWebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                            EventRegistrationToken* token) {
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  return AddHandler(messageHandlers, nextToken, handler, token);
}

HRESULT CoreWebView::remove_WebMessageReceived(EventRegistrationToken token) {
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  return RemoveHandler(messageHandlers, token);
}

HRESULT CoreWebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                             EventRegistrationToken* token) {
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  return AddHandler(navigationHandlers, nextToken, handler, token);
}

HRESULT CoreWebView::remove_NavigationCompleted(EventRegistrationToken token) {
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  return RemoveHandler(navigationHandlers, token);
}

HRESULT CoreWebView::SetBounds(const RECT& bounds) {
  if (const HRESULT hr = Usable(); FAILED(hr)) return hr;
  // The extent of a rectangle the controller takes (right at or after left) is up to 2^32 - 1, more
  // than an int holds: the engine gets it held at INT_MAX.
  const auto extent = [](LONG from, LONG to) {
    return static_cast<int>(std::min<std::int64_t>(std::int64_t{to} - from, INT_MAX));
  };
  engine->SetBounds(bounds.left, bounds.top, extent(bounds.left, bounds.right), extent(bounds.top, bounds.bottom));
  return S_OK;
}

void CoreWebView::OnMessage(const std::string& json) {
  // With web messages off the page's posts go nowhere.
  if (closed.load() || !settings->WebMessagesEnabled()) return;
  auto args = Adopt(new WebMessageArgs(Utf8ToUtf16(json), StringOfJson(json)));
  ComPtr<ICoreWebView2> self(this);  // a handler may close and release the web view
  const auto handlers = messageHandlers;
  for (const auto& [token, handler] : handlers) {
    if (closed.load()) return;
    handler->Invoke(this, args.Get());
  }
}

void CoreWebView::OnNavigationCompleted(webengine::NavigationId navigation, bool success) {
  if (closed.load()) return;
  auto args = Adopt(new NavigationArgs(navigation, success));
  ComPtr<ICoreWebView2> self(this);
  const auto handlers = navigationHandlers;
  for (const auto& [token, handler] : handlers) {
    if (closed.load()) return;
    handler->Invoke(this, args.Get());
  }
  if (closed.load()) return;
  standin::WebViewEvent event;
  event.kind = standin::WebViewEvent::Kind::NavigationCompleted;
  event.id = id;
  event.parent = parent;
  event.navigationId = navigation;
  event.success = success;
  Notify(event);
}

void CoreWebView::OnProcessFailed(const std::string& reason) {
  if (closed.load()) return;
  standin::WebViewEvent event;
  event.kind = standin::WebViewEvent::Kind::ProcessFailed;
  event.id = id;
  event.parent = parent;
  event.text = reason;
  Notify(event);
}

void CoreWebView::OnConsoleMessage(const std::string& level, const std::string& text) {
  if (closed.load()) return;
  standin::WebViewEvent event;
  event.kind = standin::WebViewEvent::Kind::ConsoleMessage;
  event.id = id;
  event.parent = parent;
  event.text = text;
  event.detail = level;
  Notify(event);
}

// ---------------------------------------------------------------------------------------------
// Controller

Controller::~Controller() {
  if (!webView) return;
  if (webView->Queue()->OnOwnerThread()) {
    webView->Close();
  } else {
    // Released on a foreign thread: the web view is ended on its own.
    webView->Queue()->Post([w = webView] { w->Close(); });
  }
}

HRESULT Controller::get_Bounds(RECT* out) {
  if (!out) return E_POINTER;
  if (const HRESULT hr = webView->Usable(); FAILED(hr)) return hr;
  *out = bounds;
  return S_OK;
}

HRESULT Controller::put_Bounds(RECT in) {
  if (const HRESULT hr = webView->Usable(); FAILED(hr)) return hr;
  if (in.right < in.left || in.bottom < in.top) return E_INVALIDARG;
  bounds = in;
  return webView->SetBounds(bounds);
}

HRESULT Controller::get_ParentWindow(HWND* out) {
  if (!out) return E_POINTER;
  if (const HRESULT hr = webView->Usable(); FAILED(hr)) return hr;
  *out = webView->Parent();
  return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (const HRESULT hr = webView->Usable(); FAILED(hr)) return hr;
  webView->AddRef();
  *out = webView.Get();
  return S_OK;
}

HRESULT Controller::Close() {
  if (!webView->Queue()->OnOwnerThread()) return RPC_E_WRONG_THREAD;
  webView->Close();
  return S_OK;
}

}  // namespace webview2::detail
