#pragma once

// Microsoft WebView2 as this machine lacks it: the environment, the controller that puts a web view
// into a parent window, the web view with its settings, document-creation scripts, script
// execution, documents from strings, and the web-message and navigation-completed events. Only what
// the plug-in uses is declared; names and shapes follow the system's so that the code above reads
// as it would on Windows. A browser engine does the page's part (StandIn.h chooses which).
//
// Threads, as on Windows. The environment belongs to the thread that created it, and so do the
// controllers and web views made from it: calls from any other thread fail with
// RPC_E_WRONG_THREAD. Nothing completes inside the call that started it: every completion handler
// and every event handler runs later on that thread, from its message loop (platform/loop), while
// the thread pumps messages. A thread that never pumps never hears back.
//
// Objects and strings, as in COM. Interfaces are reference counted; a method that hands out an
// interface adds a reference for the caller, and one that keeps a handler adds its own. Text is
// UTF-16 (16-bit units whatever this machine's wchar_t is), zero-terminated; strings handed out are
// allocated with CoTaskMemAlloc and freed by the caller with CoTaskMemFree.
//
// After ICoreWebView2Controller::Close the web view is gone: its methods fail with
// HRESULT_FROM_WIN32(ERROR_INVALID_STATE) and no handler of it runs any more, not even for work
// that was under way.

#include <cstddef>
#include <cstdint>

#include "platform/loop/WinLoop.h"

#define VORLAK_WEBVIEW2_API __attribute__((visibility("default")))

namespace webview2 {

using HRESULT = std::int32_t;
using BOOL = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT64 = std::uint64_t;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using HWND = winloop::HWND;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// A call from a thread that does not own the object.
inline constexpr HRESULT RPC_E_WRONG_THREAD = static_cast<HRESULT>(0x8001010Eu);

inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_INVALID_STATE = 5023;
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t error) {
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  bool operator==(const RECT&) const = default;
};

struct EventRegistrationToken {
  std::int64_t value = 0;
};

// The reference-counted root of every interface here. No caller in this system asks an object for
// another interface, so the root carries only the counting.
class IUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class ICoreWebView2;
class ICoreWebView2Controller;
class ICoreWebView2Environment;

class ICoreWebView2Settings : public IUnknown {
 public:
  virtual HRESULT get_IsScriptEnabled(BOOL* enabled) = 0;
  virtual HRESULT put_IsScriptEnabled(BOOL enabled) = 0;
  virtual HRESULT get_IsWebMessageEnabled(BOOL* enabled) = 0;
  virtual HRESULT put_IsWebMessageEnabled(BOOL enabled) = 0;
  virtual HRESULT get_AreDefaultScriptDialogsEnabled(BOOL* enabled) = 0;
  virtual HRESULT put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;
  virtual HRESULT get_AreDefaultContextMenusEnabled(BOOL* enabled) = 0;
  virtual HRESULT put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
  virtual HRESULT get_AreDevToolsEnabled(BOOL* enabled) = 0;
  virtual HRESULT put_AreDevToolsEnabled(BOOL enabled) = 0;
};

class ICoreWebView2WebMessageReceivedEventArgs : public IUnknown {
 public:
  // The posted value as JSON text (what JSON.stringify makes of it).
  virtual HRESULT get_WebMessageAsJson(LPWSTR* json) = 0;
  // The posted value when it was a string; E_INVALIDARG otherwise.
  virtual HRESULT TryGetWebMessageAsString(LPWSTR* text) = 0;
};

class ICoreWebView2NavigationCompletedEventArgs : public IUnknown {
 public:
  virtual HRESULT get_IsSuccess(BOOL* success) = 0;
  virtual HRESULT get_NavigationId(UINT64* id) = 0;
};

class ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : public IUnknown {
 public:
  virtual HRESULT Invoke(HRESULT errorCode, ICoreWebView2Environment* environment) = 0;
};

class ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : public IUnknown {
 public:
  virtual HRESULT Invoke(HRESULT errorCode, ICoreWebView2Controller* controller) = 0;
};

class ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : public IUnknown {
 public:
  virtual HRESULT Invoke(HRESULT errorCode, LPCWSTR id) = 0;
};

class ICoreWebView2ExecuteScriptCompletedHandler : public IUnknown {
 public:
  // The script's completion value as JSON text ("null" for undefined and for a thrown exception).
  virtual HRESULT Invoke(HRESULT errorCode, LPCWSTR resultObjectAsJson) = 0;
};

class ICoreWebView2WebMessageReceivedEventHandler : public IUnknown {
 public:
  virtual HRESULT Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

class ICoreWebView2NavigationCompletedEventHandler : public IUnknown {
 public:
  virtual HRESULT Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

class ICoreWebView2 : public IUnknown {
 public:
  virtual HRESULT get_Settings(ICoreWebView2Settings** settings) = 0;
  // Shows `htmlContent` as a new document. At most 2 MiB of text (counted in UTF-8 bytes).
  virtual HRESULT NavigateToString(LPCWSTR htmlContent) = 0;
  // Runs `javaScript` in every document created from now on, before the document's own scripts.
  // The handler (may be null) receives the script's id.
  virtual HRESULT AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) = 0;
  // Runs `javaScript` in the current document; the handler (may be null) receives its result.
  virtual HRESULT ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;
  // What the page posts with window.chrome.webview.postMessage, while web messages are enabled.
  virtual HRESULT add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                         EventRegistrationToken* token) = 0;
  virtual HRESULT remove_WebMessageReceived(EventRegistrationToken token) = 0;
  // Each navigation's end, loaded or failed.
  virtual HRESULT add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                          EventRegistrationToken* token) = 0;
  virtual HRESULT remove_NavigationCompleted(EventRegistrationToken token) = 0;
};

class ICoreWebView2Controller : public IUnknown {
 public:
  virtual HRESULT get_Bounds(RECT* bounds) = 0;
  // The web view's rectangle inside its parent window.
  virtual HRESULT put_Bounds(RECT bounds) = 0;
  virtual HRESULT get_ParentWindow(HWND* parent) = 0;
  virtual HRESULT get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;
  // Ends the web view: its page goes away and nothing of it is reported any more.
  virtual HRESULT Close() = 0;
};

class ICoreWebView2Environment : public IUnknown {
 public:
  // Asks for a web view inside `parentWindow` (a window of the calling thread). The handler runs
  // once, later, with the controller or with the reason there is none.
  virtual HRESULT CreateCoreWebView2Controller(HWND parentWindow,
                                               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
};

// Environment options are not used by this system: callers pass null.
class ICoreWebView2EnvironmentOptions;

// Starts making an environment for the calling thread; the handler runs later on that thread with
// the environment. The folders are accepted and not used: every web view gets a fresh browser
// profile of its own, removed when the web view closes. Fails at once, without calling the handler,
// with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when no browser is installed, and with E_POINTER
// for a null handler.
VORLAK_WEBVIEW2_API HRESULT CreateCoreWebView2EnvironmentWithOptions(
    LPCWSTR browserExecutableFolder, LPCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

// The allocator of strings handed out by the web view.
VORLAK_WEBVIEW2_API void* CoTaskMemAlloc(std::size_t bytes);
VORLAK_WEBVIEW2_API void CoTaskMemFree(void* memory);

}  // namespace webview2
