#include "platform/webengine/ChromiumEngine.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Base64.h"
#include "BrowserProcess.h"
#include "DevToolsPipe.h"
#include "PageScripts.h"
#include "RemoteValues.h"

namespace webengine {

using detail::DevToolsPipe;
using Json = nlohmann::json;

namespace {

constexpr const char* kLostBrowser = "the browser is gone";

std::string RandomHex() {
  std::random_device device;
  std::ostringstream out;
  out << std::hex << device() << device();
  return out.str();
}

bool DisplayAvailable() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

}  // namespace

// Everything that talks to the browser. The owner's thread enqueues commands; the reader thread of
// the pipe runs replies and events. `mutex_` guards the state both touch; nothing calls out of the
// engine (dispatcher included) while holding it, except the pipe's Send, which only queues.
class ChromiumEngine::Session {
 public:
  Session(ChromiumEngine& engine, ChromiumOptions options);
  ~Session() { Shutdown(); }

  void AddDocumentScript(DocumentScript script);
  void ExecuteScript(std::string script, ScriptCallback done);
  bool Navigate(NavigationId id, std::string html);
  void SetBounds(int x, int y, int width, int height);
  void CaptureScreenshot(std::string path, DoneCallback done);
  void Shutdown();

  bool IsRunning() const;
  bool IsWindowed() const { return windowed_; }
  int Pid() const { return process_ ? process_->Pid() : -1; }
  std::string Folder() const { return folder_ && folder_->Valid() ? folder_->Path() : std::string(); }
  std::string ActivePortFile(std::chrono::milliseconds wait) const;

 private:
  enum class Phase { Starting, Ready, Lost, Closed };

  // A command for the page (or, browserLevel, for the browser) that waits its turn: commands go out in
  // the order they were made, none before the page is attached, and none past a barrier whose reply
  // has not come. Document scripts and the binding are barriers, so that a navigation made after
  // them is never started before the browser has them.
  struct Outgoing {
    Outgoing(std::string m, Json p = Json::object()) : method(std::move(m)), params(std::move(p)) {}
    std::string method;
    Json params;
    DevToolsPipe::Reply reply;
    bool barrier = false;
    bool browserLevel = false;
    std::function<void(Json&)> complete;  // fills in what is only known at send time
  };

  void Start();
  void Enqueue(Outgoing command, std::unique_lock<std::mutex>& lock);
  bool EnqueueOrFail(Outgoing command);
  void PumpLocked();
  void OnTargets(const Json& result, const std::string& error);
  void OnAttached(const Json& result, const std::string& error);
  void OnEvent(const std::string& method, const Json& params, const std::string& sessionId);
  void OnRequestPaused(const Json& params, const std::string& sessionId);
  void OnNavigateReply(NavigationId id, const Json& result, const std::string& error);
  void OnFrameNavigated(const Json& frame);
  void OnLoad(const std::string& frameId, const std::string& loaderId);
  void Complete(NavigationId id, bool success);
  void Lose(const std::string& reason, bool browserGone);
  std::string DocumentPath(NavigationId id) const { return "/document-" + std::to_string(id) + ".html"; }

  ChromiumEngine& engine_;
  const ChromiumOptions options_;
  const bool windowed_;
  const std::string bindingName_;
  const std::string origin_;
  std::unique_ptr<detail::TempDirectory> folder_;
  std::unique_ptr<detail::BrowserProcess> process_;
  std::unique_ptr<DevToolsPipe> pipe_;

  mutable std::mutex mutex_;
  Phase phase_ = Phase::Starting;
  std::string sessionId_;
  std::string targetId_;
  int windowId_ = 0;
  std::deque<Outgoing> outbox_;
  bool awaitingBarrier_ = false;
  // The document the browser asks for when it requests the current navigation's URL.
  NavigationId documentId_ = 0;
  std::shared_ptr<const std::string> documentHtml_;
  NavigationId runningNavigation_ = 0;  // started and not yet reported
  // The main frame and the document it holds now (its loader and URL), from its last commit.
  std::string mainFrameId_;
  std::string committedLoader_;
  std::string committedUrl_;
};

ChromiumEngine::Session::Session(ChromiumEngine& engine, ChromiumOptions options)
    : engine_(engine),
      options_(std::move(options)),
      windowed_(options_.windowed && DisplayAvailable()),
      bindingName_("__vorlakPost" + RandomHex()),
      origin_("https://" + (options_.documentHost.empty() ? std::string("vorlak.invalid") : options_.documentHost)) {
  Start();
}

void ChromiumEngine::Session::Start() {
  folder_ = std::make_unique<detail::TempDirectory>("vorlak-chromium-");
  if (!folder_->Valid()) {
    Lose("cannot create a profile folder", false);
    return;
  }
  const std::string root = folder_->Path();

  // Commands travel on a socket, so that a browser that went away makes send fail instead of raising
  // SIGPIPE in the host; events come back on a plain pipe.
  int commandPair[2];
  int eventPipe[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commandPair) != 0) {
    Lose("cannot create the DevTools pipe", false);
    return;
  }
  if (::pipe2(eventPipe, O_CLOEXEC) != 0) {
    ::close(commandPair[0]);
    ::close(commandPair[1]);
    Lose("cannot create the DevTools pipe", false);
    return;
  }

  detail::BrowserProcess::Launch launch;
  launch.path = options_.browserPath;
  if (!windowed_) launch.arguments.push_back("--headless");
  for (const char* flag : {"--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                           "--disable-background-networking", "--disable-component-update", "--disable-sync",
                           "--no-default-browser-check", "--mute-audio", "--password-store=basic"}) {
    launch.arguments.emplace_back(flag);
  }
  launch.arguments.push_back("--user-data-dir=" + root + "/profile");
  launch.arguments.emplace_back("--remote-debugging-pipe");
  if (options_.remoteDebuggingPort) launch.arguments.emplace_back("--remote-debugging-port=0");
  launch.arguments.insert(launch.arguments.end(), options_.extraArguments.begin(), options_.extraArguments.end());
  launch.arguments.emplace_back("about:blank");
  // The browser's configuration and cache folders (its crash reporter's database among them) go to
  // the temporary folder too: nothing is left in the user's home, and all of it goes at Close.
  launch.environment = {{"XDG_CONFIG_HOME", root + "/config"}, {"XDG_CACHE_HOME", root + "/cache"}};
  launch.logPath = options_.logPath;

  std::string error;
  process_ = detail::BrowserProcess::Start(launch, commandPair[1], eventPipe[1], error);
  ::close(commandPair[1]);
  ::close(eventPipe[1]);
  if (!process_) {
    ::close(commandPair[0]);
    ::close(eventPipe[0]);
    Lose(error, false);
    return;
  }

  DevToolsPipe::Handlers handlers;
  handlers.onEvent = [this](const std::string& method, const Json& params, const std::string& sessionId) {
    OnEvent(method, params, sessionId);
  };
  handlers.onClosed = [this] { Lose("the browser exited", true); };
  pipe_ = std::make_unique<DevToolsPipe>(commandPair[0], eventPipe[0], std::move(handlers));

  // Attach to the tab the browser opened with about:blank; create one if there is none.
  pipe_->Send("Target.getTargets", Json::object(), {},
              [this](const Json& result, const std::string& error) { OnTargets(result, error); });
}

void ChromiumEngine::Session::OnTargets(const Json& result, const std::string& error) {
  if (!error.empty()) return Lose("cannot list the browser's pages: " + error, false);
  std::string targetId;
  if (auto infos = result.find("targetInfos"); infos != result.end() && infos->is_array()) {
    for (const auto& info : *infos) {
      if (info.value("type", std::string()) == "page") {
        targetId = info.value("targetId", std::string());
        break;
      }
    }
  }
  const auto attach = [this](const std::string& id) {
    {
      std::lock_guard lock(mutex_);
      targetId_ = id;
    }
    pipe_->Send("Target.attachToTarget", {{"targetId", id}, {"flatten", true}}, {},
                [this](const Json& r, const std::string& e) { OnAttached(r, e); });
  };
  if (!targetId.empty()) return attach(targetId);
  pipe_->Send("Target.createTarget", {{"url", "about:blank"}}, {}, [this, attach](const Json& r, const std::string& e) {
    if (!e.empty() || !r.contains("targetId")) return Lose("cannot open a page: " + e, false);
    attach(r["targetId"].get<std::string>());
  });
}

void ChromiumEngine::Session::OnAttached(const Json& result, const std::string& error) {
  if (!error.empty() || !result.contains("sessionId")) return Lose("cannot attach to the page: " + error, false);
  std::unique_lock lock(mutex_);
  if (phase_ != Phase::Starting) return;
  sessionId_ = result["sessionId"].get<std::string>();

  // The page's set-up goes before anything the owner queued meanwhile.
  std::vector<Outgoing> setup;
  setup.push_back({"Page.enable"});
  setup.push_back({"Runtime.enable"});
  setup.push_back({"Page.setLifecycleEventsEnabled", {{"enabled", true}}});
  setup.push_back(
      {"Fetch.enable", {{"patterns", Json::array({{{"urlPattern", origin_ + "/*"}, {"requestStage", "Request"}}})}}});
  setup.push_back({"Runtime.addBinding", {{"name", bindingName_}}});
  setup.push_back(
      {"Page.addScriptToEvaluateOnNewDocument", {{"source", detail::ChannelScript(options_.channel, bindingName_)}}});
  for (auto& command : setup) command.barrier = true;
  if (windowed_) {
    Outgoing window{"Browser.getWindowForTarget", {{"targetId", targetId_}}};
    window.browserLevel = true;
    window.barrier = true;
    window.reply = [this](const Json& r, const std::string& e) {
      if (!e.empty()) return;
      std::lock_guard relock(mutex_);
      windowId_ = r.value("windowId", 0);
    };
    setup.push_back(std::move(window));
  }
  for (auto it = setup.rbegin(); it != setup.rend(); ++it) outbox_.push_front(std::move(*it));
  phase_ = Phase::Ready;
  PumpLocked();
}

void ChromiumEngine::Session::Enqueue(Outgoing command, std::unique_lock<std::mutex>& lock) {
  (void)lock;
  outbox_.push_back(std::move(command));
  PumpLocked();
}

bool ChromiumEngine::Session::EnqueueOrFail(Outgoing command) {
  std::unique_lock lock(mutex_);
  if (phase_ == Phase::Lost || phase_ == Phase::Closed) return false;
  Enqueue(std::move(command), lock);
  return true;
}

void ChromiumEngine::Session::PumpLocked() {
  while (phase_ == Phase::Ready && !awaitingBarrier_ && !outbox_.empty()) {
    Outgoing& command = outbox_.front();
    if (command.complete) {
      command.complete(command.params);
      command.complete = nullptr;
    }
    if (command.barrier) {
      command.barrier = false;  // wrapped once; a command put back below keeps its wrapper
      command.reply = [this, inner = std::move(command.reply)](const Json& result, const std::string& error) {
        if (inner) inner(result, error);
        std::lock_guard lock(mutex_);
        awaitingBarrier_ = false;
        PumpLocked();
      };
      awaitingBarrier_ = true;
    }
    const std::string session = command.browserLevel ? std::string() : sessionId_;
    if (!pipe_->TrySend(command.method, command.params, session, command.reply)) {
      // The pipe closed under us. The command stays queued: Lose, already on its way, answers it.
      awaitingBarrier_ = false;
      return;
    }
    outbox_.pop_front();
  }
}

void ChromiumEngine::Session::AddDocumentScript(DocumentScript script) {
  Outgoing command{"Page.addScriptToEvaluateOnNewDocument",
                   {{"source", detail::RegisteredDocumentScript(script.source, script.time, script.mainFrameOnly)}}};
  command.barrier = true;
  EnqueueOrFail(std::move(command));
}

void ChromiumEngine::Session::ExecuteScript(std::string script, ScriptCallback done) {
  Outgoing command{"Runtime.evaluate",
                   {{"expression", std::move(script)}, {"returnByValue", true}, {"awaitPromise", false}}};
  command.reply = [this, done](const Json& result, const std::string& error) {
    if (!error.empty()) return engine_.DeliverScriptResult(done, ScriptResult{false, {}, error});
    engine_.DeliverScriptResult(done, detail::EvaluationResult(result));
  };
  if (!EnqueueOrFail(std::move(command)))
    engine_.DeliverScriptResult(std::move(done), ScriptResult{false, {}, kLostBrowser});
}

bool ChromiumEngine::Session::Navigate(NavigationId id, std::string html) {
  std::unique_lock lock(mutex_);
  if (phase_ == Phase::Lost || phase_ == Phase::Closed) return false;
  documentId_ = id;
  documentHtml_ = std::make_shared<const std::string>(std::move(html));
  runningNavigation_ = id;
  Outgoing command{"Page.navigate", {{"url", origin_ + DocumentPath(id)}}};
  command.reply = [this, id](const Json& result, const std::string& error) { OnNavigateReply(id, result, error); };
  Enqueue(std::move(command), lock);
  return true;
}

void ChromiumEngine::Session::OnNavigateReply(NavigationId id, const Json& result, const std::string& error) {
  // A navigation that started ends at its document's load (OnLoad); one that did not ends here.
  const std::string errorText = result.value("errorText", std::string());
  const std::string loaderId = result.value("loaderId", std::string());
  if (!error.empty() || !errorText.empty() || loaderId.empty()) Complete(id, false);
}

void ChromiumEngine::Session::OnFrameNavigated(const Json& frame) {
  // Frames inside the document have a parent; only the main frame's documents are navigations.
  if (!frame.is_object() || frame.contains("parentId")) return;
  std::lock_guard lock(mutex_);
  mainFrameId_ = frame.value("id", std::string());
  committedLoader_ = frame.value("loaderId", std::string());
  committedUrl_ = frame.value("url", std::string());
}

void ChromiumEngine::Session::OnLoad(const std::string& frameId, const std::string& loaderId) {
  NavigationId ours = 0;
  bool pageLoaded = false;
  {
    std::lock_guard lock(mutex_);
    // A frame inside the document, or a document the main frame no longer holds.
    if (frameId.empty() || frameId != mainFrameId_ || loaderId != committedLoader_) return;
    if (documentId_ != 0 && committedUrl_ == origin_ + DocumentPath(documentId_)) {
      // The document shown from memory: loaded by its own navigation, or again by the page's
      // (location.reload()).
      if (runningNavigation_ == documentId_)
        ours = runningNavigation_;
      else
        pageLoaded = true;
    } else if (committedUrl_.rfind(origin_ + "/document-", 0) == 0) {
      // A document that a later one replaced: its end has been reported already.
      return;
    }
    // Otherwise the page went somewhere with nothing to show: nothing else lives at our origin, and
    // there is no network.
  }
  if (ours != 0)
    Complete(ours, true);
  else
    engine_.DeliverPageNavigationCompleted(pageLoaded);
}

void ChromiumEngine::Session::Complete(NavigationId id, bool success) {
  {
    std::lock_guard lock(mutex_);
    if (runningNavigation_ == id) runningNavigation_ = 0;
  }
  engine_.DeliverNavigationCompleted(id, success);
}

void ChromiumEngine::Session::OnEvent(const std::string& method, const Json& params, const std::string& sessionId) {
  {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Closed) return;
    // Only our page's events; browser-level ones carry no session.
    if (!sessionId.empty() && sessionId != sessionId_) return;
  }
  if (method == "Fetch.requestPaused") {
    OnRequestPaused(params, sessionId);
  } else if (method == "Page.frameNavigated") {
    OnFrameNavigated(params.value("frame", Json::object()));
  } else if (method == "Page.lifecycleEvent") {
    if (params.value("name", std::string()) == "load")
      OnLoad(params.value("frameId", std::string()), params.value("loaderId", std::string()));
  } else if (method == "Runtime.bindingCalled") {
    if (params.value("name", std::string()) == bindingName_)
      engine_.DeliverMessage(params.value("payload", std::string()));
  } else if (method == "Runtime.consoleAPICalled") {
    engine_.DeliverConsoleMessage(params.value("type", std::string("log")),
                                  detail::ConsoleText(params.value("args", Json::array())));
  } else if (method == "Runtime.exceptionThrown") {
    engine_.DeliverConsoleMessage("error", detail::ExceptionText(params.value("exceptionDetails", Json::object())));
  } else if (method == "Page.javascriptDialogOpening") {
    // Nobody is there to answer a dialog, and an open one stops the page: accept it, as a user would
    // who clicks OK, and say so on the console.
    engine_.DeliverConsoleMessage("dialog",
                                  params.value("type", std::string()) + ": " + params.value("message", std::string()));
    pipe_->Send("Page.handleJavaScriptDialog",
                {{"accept", true}, {"promptText", params.value("defaultPrompt", std::string())}}, sessionId);
  } else if (method == "Inspector.targetCrashed") {
    NavigationId running = 0;
    {
      std::lock_guard lock(mutex_);
      running = runningNavigation_;
    }
    if (running != 0) Complete(running, false);
    engine_.DeliverProcessFailed("the page's renderer crashed");
  } else if (method == "Target.detachedFromTarget") {
    bool ours = false;
    {
      std::lock_guard lock(mutex_);
      ours = params.value("sessionId", std::string()) == sessionId_;
    }
    if (ours) Lose("the page was closed", false);
  }
}

void ChromiumEngine::Session::OnRequestPaused(const Json& params, const std::string& sessionId) {
  const std::string requestId = params.value("requestId", std::string());
  const std::string url = params.value("request", Json::object()).value("url", std::string());
  std::shared_ptr<const std::string> html;
  bool stale = false;
  {
    std::lock_guard lock(mutex_);
    if (documentHtml_ && url == origin_ + DocumentPath(documentId_)) {
      html = documentHtml_;
    } else {
      stale = url.rfind(origin_ + "/document-", 0) == 0;
    }
  }
  if (html) {
    Json headers = Json::array({{{"name", "Content-Type"}, {"value", "text/html; charset=utf-8"}},
                                {{"name", "Cache-Control"}, {"value", "no-store"}}});
    pipe_->Send("Fetch.fulfillRequest",
                {{"requestId", requestId},
                 {"responseCode", 200},
                 {"responseHeaders", std::move(headers)},
                 {"body", detail::Base64Encode(*html)}},
                sessionId);
  } else if (stale) {
    // A replaced document: its navigation is over, do not let it commit.
    pipe_->Send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}}, sessionId);
  } else {
    // Nothing else lives at our origin (favicon.ico and the like).
    pipe_->Send("Fetch.fulfillRequest", {{"requestId", requestId}, {"responseCode", 404}, {"body", ""}}, sessionId);
  }
}

void ChromiumEngine::Session::SetBounds(int x, int y, int width, int height) {
  width = std::max(width, 1);  // 0 would mean "no override" to the browser
  height = std::max(height, 1);
  if (!windowed_) {
    EnqueueOrFail({"Emulation.setDeviceMetricsOverride",
                   {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}});
    return;
  }
  Outgoing command{"Browser.setWindowBounds",
                   {{"bounds", {{"left", x}, {"top", y}, {"width", width}, {"height", height}}}}};
  command.browserLevel = true;
  command.complete = [this](Json& params) { params["windowId"] = windowId_; };  // runs under mutex_
  EnqueueOrFail(std::move(command));
}

void ChromiumEngine::Session::CaptureScreenshot(std::string path, DoneCallback done) {
  Outgoing command{"Page.captureScreenshot", {{"format", "png"}}};
  command.reply = [this, path, done](const Json& result, const std::string& error) {
    if (!error.empty()) return engine_.DeliverDone(done, false, error);
    std::string png;
    if (!detail::Base64Decode(result.value("data", std::string()), png) || png.empty()) {
      return engine_.DeliverDone(done, false, "the browser sent no picture");
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(png.data(), static_cast<std::streamsize>(png.size()));
    file.close();
    if (!file) return engine_.DeliverDone(done, false, "cannot write " + path);
    engine_.DeliverDone(done, true, {});
  };
  if (!EnqueueOrFail(std::move(command))) engine_.DeliverDone(std::move(done), false, kLostBrowser);
}

void ChromiumEngine::Session::Lose(const std::string& reason, bool browserGone) {
  std::deque<Outgoing> unsent;
  NavigationId running = 0;
  bool first = false;
  {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Starting || phase_ == Phase::Ready) {
      first = true;
      phase_ = Phase::Lost;
      unsent.swap(outbox_);
      running = runningNavigation_;
      runningNavigation_ = 0;
      documentHtml_.reset();
    }
  }
  if (first) {
    // Whoever waits for an answer gets one: queued scripts and screenshots fail, the running
    // navigation ends unsuccessfully. Then the owner hears why, and nothing more.
    for (auto& command : unsent) {
      if (command.reply) command.reply(Json::object(), kLostBrowser);
    }
    if (running != 0) engine_.DeliverNavigationCompleted(running, false);
    engine_.DeliverProcessFailed(reason);
  }
  // A browser that went away is reaped now rather than at Close, so that no zombie waits for the owner.
  if (browserGone && process_) process_->Terminate(std::chrono::seconds(2));
}

void ChromiumEngine::Session::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Closed) return;
    phase_ = Phase::Closed;
    outbox_.clear();
    documentHtml_.reset();
  }
  if (pipe_ && !pipe_->IsClosed()) pipe_->Send("Browser.close");
  if (process_) process_->Terminate(options_.closeTimeout);
  if (pipe_) pipe_->Stop();
  if (folder_ && folder_->Valid()) {
    detail::EndProcessesNaming(folder_->Path(), std::chrono::seconds(3));
    folder_->Remove();
  }
}

bool ChromiumEngine::Session::IsRunning() const {
  std::lock_guard lock(mutex_);
  return process_ && (phase_ == Phase::Starting || phase_ == Phase::Ready);
}

std::string ChromiumEngine::Session::ActivePortFile(std::chrono::milliseconds wait) const {
  {
    std::lock_guard lock(mutex_);
    if (!options_.remoteDebuggingPort || phase_ == Phase::Closed || !folder_ || !folder_->Valid()) return {};
  }
  const std::string file = folder_->Path() + "/profile/DevToolsActivePort";
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // The browser writes the port and the browser endpoint's path on two lines.
    std::ifstream in(file);
    std::string port, path;
    if (in && std::getline(in, port) && std::getline(in, path) && !port.empty() && !path.empty()) {
      return port + "\n" + path;
    }
    if (std::chrono::steady_clock::now() >= deadline || !IsRunning()) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ChromiumEngine::ChromiumEngine(Dispatcher post, ChromiumOptions options)
    : WebEngine(std::move(post)), session_(std::make_unique<Session>(*this, std::move(options))) {}

ChromiumEngine::~ChromiumEngine() { Close(); }

bool ChromiumEngine::IsRunning() const { return !IsClosed() && session_->IsRunning(); }

bool ChromiumEngine::IsWindowed() const { return session_->IsWindowed(); }

int ChromiumEngine::BrowserPid() const { return session_->Pid(); }

std::string ChromiumEngine::ProfileDirectory() const { return session_->Folder(); }

std::string ChromiumEngine::DevToolsWebSocketUrl(std::chrono::milliseconds wait) const {
  const std::string active = session_->ActivePortFile(wait);
  const auto newline = active.find('\n');
  if (newline == std::string::npos) return {};
  return "ws://127.0.0.1:" + active.substr(0, newline) + active.substr(newline + 1);
}

int ChromiumEngine::DevToolsPort(std::chrono::milliseconds wait) const {
  const std::string active = session_->ActivePortFile(wait);
  const auto newline = active.find('\n');
  if (newline == std::string::npos) return 0;
  return std::atoi(active.substr(0, newline).c_str());
}

bool ChromiumEngine::BrowserAvailable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

void ChromiumEngine::DoAddDocumentScript(DocumentScript script) { session_->AddDocumentScript(std::move(script)); }

void ChromiumEngine::DoExecuteScript(std::string script, ScriptCallback done) {
  session_->ExecuteScript(std::move(script), std::move(done));
}

bool ChromiumEngine::DoNavigate(NavigationId id, std::string html) { return session_->Navigate(id, std::move(html)); }

void ChromiumEngine::DoSetBounds(int x, int y, int width, int height) { session_->SetBounds(x, y, width, height); }

void ChromiumEngine::DoCaptureScreenshot(std::string path, DoneCallback done) {
  session_->CaptureScreenshot(std::move(path), std::move(done));
}

void ChromiumEngine::DoClose() { session_->Shutdown(); }

}  // namespace webengine
