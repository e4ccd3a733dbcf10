#pragma once
// The real-browser engine: Debian's Chromium, driven over the DevTools protocol on
// --remote-debugging-pipe (the browser reads commands from descriptor 3 and writes replies and events
// to descriptor 4, each message ended by a NUL byte).
//
// Each engine runs its own browser with a fresh profile in a temporary folder, headless unless a
// window was asked for and DISPLAY is set. Construction starts the browser and returns at once; calls
// made before the browser is ready are queued and sent in order once it is. A reader thread parses
// what the browser writes and hands events to the owner through the dispatcher; a writer thread sends
// commands, so the owner's thread never waits on the browser, except in Close (bounded by
// closeTimeout) and in DevToolsWebSocketUrl (bounded by its argument).
//
// Documents shown with NavigateToString are real navigations: the engine navigates the page to
// https://<documentHost>/document-<id>.html and answers that request itself from memory (the
// DevTools Fetch domain intercepts it before any network is involved), so document-creation scripts,
// DOMContentLoaded and the load event behave as for any page, and the document's size is not bound by
// a URL limit. A navigation completes at the document's load event. Navigations the page makes itself
// (a reload) are reported when their document's load event comes, as the real web views report them.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/webengine/WebEngine.h"

namespace webengine {

struct ChromiumOptions {
  std::string browserPath = "/usr/bin/chromium";
  // A real window (no --headless) when DISPLAY is set; otherwise the engine runs headless anyway.
  bool windowed = false;
  // Also listen for DevTools clients on 127.0.0.1, on a port the browser picks, so that end-to-end
  // tools (Playwright's connectOverCDP) can drive the same browser: see DevToolsWebSocketUrl().
  bool remoteDebuggingPort = false;
  PageChannel channel;
  // The host part of the documents' URL. ".invalid" never resolves, so nothing leaks to a network.
  std::string documentHost = "vorlak.invalid";
  // Where the browser's own stdout and stderr go; empty discards them.
  std::string logPath;
  std::vector<std::string> extraArguments;
  // How long Close waits for the browser to quit before it kills it.
  std::chrono::milliseconds closeTimeout{5000};
};

class ChromiumEngine final : public WebEngine {
 public:
  explicit ChromiumEngine(Dispatcher post, ChromiumOptions options = {});
  ~ChromiumEngine() override;

  // True once the browser process was started and until it is known to be gone.
  bool IsRunning() const;
  // True when the engine shows a real window.
  bool IsWindowed() const;
  // The browser's process id (its process group has the same id), or -1 when it never started.
  int BrowserPid() const;
  // The browser's profile folder; removed by Close.
  std::string ProfileDirectory() const;

  // ws://127.0.0.1:<port>/devtools/browser/<id>, read from the profile's DevToolsActivePort once the
  // browser wrote it; waits up to `wait` for that. Empty without remoteDebuggingPort, after Close, or
  // when the browser did not write it in time.
  std::string DevToolsWebSocketUrl(std::chrono::milliseconds wait = std::chrono::seconds(10)) const;
  // The port alone, 0 when unknown.
  int DevToolsPort(std::chrono::milliseconds wait = std::chrono::seconds(10)) const;

  // Whether Debian's Chromium is installed at `path`.
  static bool BrowserAvailable(const std::string& path = "/usr/bin/chromium");

 protected:
  void DoAddDocumentScript(DocumentScript script) override;
  void DoExecuteScript(std::string script, ScriptCallback done) override;
  bool DoNavigate(NavigationId id, std::string html) override;
  void DoSetBounds(int x, int y, int width, int height) override;
  void DoCaptureScreenshot(std::string path, DoneCallback done) override;
  void DoClose() override;

 private:
  class Session;
  friend class Session;
  std::unique_ptr<Session> session_;
};

}  // namespace webengine
