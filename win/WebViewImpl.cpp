// The Windows profile's web view side: WebView2 in the editor's window.
#include "framework/IWebView.h"
#include "framework/Pixels.h"
#include "win/WebView2Side.h"
#include "win/WideText.h"

namespace vorlak::win {

using namespace webview2;

namespace {

// The framework opens its editor asking for the default context menus (its open call's last
// argument, which the editor always passes as true); the page's own script blocks the menu anyway.
constexpr bool kDefaultContextMenus = true;

// Installed in every document before the page's own scripts: the page's way to the plug-in, and
// the context-menu blocker (the statement is there twice, as the editor has always had it).
constexpr char16_t kSendMessageShim[] = u"function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};";
constexpr char16_t kContextMenuBlocker[] =
    u"document.addEventListener('contextmenu', event => event.preventDefault());"
    u"document.addEventListener('contextmenu', event => event.preventDefault());";

// Whole pixels, held at the ends of LONG's range: an editor may be as wide as an int, which as a
// float (and scaled) lies beyond it.
LONG Cut(float v) { return iplug::SaturatedInt(v); }

RECT BoundsOf(float x, float y, float width, float height, float scale) {
  const float left = x * scale, top = y * scale;
  return RECT{Cut(left), Cut(top), Cut(left + width * scale), Cut(top + height * scale)};
}

}  // namespace

WebView2Side::WebView2Side(iplug::IWebView& owner) : owner(owner) {}

WebView2Side::~WebView2Side() { CloseWebView(); }

void* WebView2Side::OpenWebView(void* parent, float x, float y, float width, float height, float scale) {
  // Each attach gets a fresh web view.
  CloseWebView();
  bounds = BoundsOf(x, y, width, height, scale);
  auto thisRequest = std::make_shared<Request>();
  request = thisRequest;
  auto window = static_cast<HWND>(parent);

  const HRESULT hr = CreateCoreWebView2EnvironmentWithOptions(
      nullptr, nullptr, nullptr,
      Callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
          [this, thisRequest, window](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
            if (!thisRequest->current) return S_OK;
            if (FAILED(result) || !environment) return result;
            return environment->CreateCoreWebView2Controller(
                window, Callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                            [this, thisRequest](HRESULT result, ICoreWebView2Controller* made) -> HRESULT {
                              if (!thisRequest->current) {
                                // The editor closed or reopened meanwhile: this web view is nobody's.
                                if (made) made->Close();
                                return S_OK;
                              }
                              return ConfigureController(result, made);
                            })
                            .Get());
          })
          .Get());
  if (FAILED(hr)) {
    request.reset();
    return nullptr;
  }
  return parent;
}

HRESULT WebView2Side::ConfigureController(HRESULT result, ICoreWebView2Controller* made) {
  // Without a controller, or one without a web view, there is nothing: every later script is a
  // no-op.
  if (FAILED(result) || !made) return S_OK;
  ComPtr<ICoreWebView2> made2;
  if (FAILED(made->get_CoreWebView2(made2.ReleaseAndGetAddressOf())) || !made2) return S_OK;
  controller = made;
  webView = made2;

  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(webView->get_Settings(settings.ReleaseAndGetAddressOf())) && settings) {
    settings->put_IsScriptEnabled(TRUE);
    settings->put_AreDefaultScriptDialogsEnabled(TRUE);
    settings->put_IsWebMessageEnabled(TRUE);
    settings->put_AreDefaultContextMenusEnabled(kDefaultContextMenus ? TRUE : FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
  }

  // Nobody needs to hear that they were added: no handler, so none of ours waits in the web view.
  webView->AddScriptToExecuteOnDocumentCreated(kSendMessageShim, nullptr);
  webView->AddScriptToExecuteOnDocumentCreated(kContextMenuBlocker, nullptr);

  // The registrations stay with the web view for its life.
  webView->add_WebMessageReceived(
      Callback<ICoreWebView2WebMessageReceivedEventHandler>([this](ICoreWebView2* sender,
                                                                   ICoreWebView2WebMessageReceivedEventArgs* args) {
        return ForwardWebMessage(sender, args);
      }).Get(),
      &messageToken);
  webView->add_NavigationCompleted(
      Callback<ICoreWebView2NavigationCompletedEventHandler>([this](ICoreWebView2* sender,
                                                                    ICoreWebView2NavigationCompletedEventArgs* args) {
        return ForwardNavigationCompleted(sender, args);
      }).Get(),
      &navigationToken);

  controller->put_Bounds(bounds);
  owner.StartEditorPage();
  return S_OK;
}

HRESULT WebView2Side::ForwardWebMessage(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR json = nullptr;
  if (!args || FAILED(args->get_WebMessageAsJson(&json)) || !json) return S_OK;  // dropped
  const std::string text = ToUtf8(json, Invalid::Fails).value_or(std::string());
  CoTaskMemFree(json);
  owner.OnMessageFromWebView(text.c_str());
  return S_OK;
}

HRESULT WebView2Side::ForwardNavigationCompleted(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
  BOOL success = FALSE;
  if (args) args->get_IsSuccess(&success);
  owner.HandleNavigationCompleted(success != FALSE);
  return S_OK;
}

void WebView2Side::CloseWebView() {
  if (request) request->current = false;
  request.reset();
  if (controller) controller->Close();
  webView.Reset();
  controller.Reset();
}

void WebView2Side::EvaluateJavaScript(const char* script, std::function<void(const char*)> completion) {
  if (!webView || !script) return;
  std::u16string text = ToWide(script, Invalid::Fails).value_or(std::u16string());
  if (text.size() + 1 > kMaxScriptUnits) text.clear();
  // The result code and any error in the page go unexamined: scripts are fire and forget, and
  // without a caller who wants the result no handler goes with them (nothing of ours is then left
  // with work under way when the editor closes).
  if (!completion) {
    webView->ExecuteScript(text.c_str(), nullptr);
    return;
  }
  webView->ExecuteScript(text.c_str(),
                         Callback<ICoreWebView2ExecuteScriptCompletedHandler>([completion = std::move(completion)](
                                                                                  HRESULT, LPCWSTR result) {
                           if (result) {
                             const auto utf8 = ToUtf8(result, Invalid::Fails);
                             completion(utf8 ? utf8->c_str() : "");
                           }
                           return S_OK;
                         }).Get());
}

void WebView2Side::ShowPageFromText(const char* html) {
  if (!webView || !html) return;
  // A document that does not convert shows empty: the editor stays blank.
  const std::u16string text = ToWide(html, Invalid::Fails).value_or(std::u16string());
  webView->NavigateToString(text.c_str());
}

void WebView2Side::SetWebViewBounds(float x, float y, float width, float height, float scale) {
  bounds = BoundsOf(x, y, width, height, scale);
  if (controller) controller->put_Bounds(bounds);
}

}  // namespace vorlak::win

std::unique_ptr<iplug::IWebViewImpl> iplug::CreateWebViewImpl(IWebView& owner) {
  return std::make_unique<vorlak::win::WebView2Side>(owner);
}
