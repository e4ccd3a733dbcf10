#include "host/EditorCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "host/EditorTarget.h"
#include "platform/loop/CFRunLoop.h"
#include "platform/loop/WinLoop.h"
#include "platform/webkit/StandIn.h"
#include "platform/webview2/StandIn.h"

namespace vorlak::host {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace standin = webview2::standin;
namespace wkstandin = webkit::standin;

namespace {

// The last message of the editor-open sequence: the user preset list reaching the page.
constexpr const char kUserPresetListScript[] = "SAMFD(200,";
constexpr winloop::UINT kControlLine = winloop::WM_APP + 0x43;

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

struct Options {
  std::string module;
  std::string audio;
  std::string preset;
  std::string screenshot;
  std::string theme;  // "", "light", "dark": the colour scheme the page sees as the system's
  std::string track;
  std::string hostName = "vorlak-host";
  std::string browserLog;
  bool headless = false;
  bool devtools = false;
  bool control = false;
  double timeoutSeconds = 60.0;
};

const char* kUsage =
    "usage: vorlak-host editor MODULE [--audio FILE] [--preset NAME] [--screenshot FILE] [--theme light|dark]\n"
    "                              [--track NAME] [--headless] [--devtools] [--control] [--host NAME]\n"
    "                              [--timeout SECONDS] [--browser-log FILE]\n";

bool Parse(int argc, char** argv, Options& o, std::ostream& err) {
  if (argc < 3 || argv[2][0] == '-') {
    err << kUsage;
    return false;
  }
  o.module = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--audio" && hasValue) {
      o.audio = argv[++i];
    } else if (arg == "--preset" && hasValue) {
      o.preset = argv[++i];
    } else if (arg == "--screenshot" && hasValue) {
      o.screenshot = argv[++i];
    } else if (arg == "--theme" && hasValue) {
      o.theme = argv[++i];
      if (o.theme != "light" && o.theme != "dark") {
        err << "--theme takes light or dark\n";
        return false;
      }
    } else if (arg == "--track" && hasValue) {
      o.track = argv[++i];
    } else if (arg == "--host" && hasValue) {
      o.hostName = argv[++i];
    } else if (arg == "--browser-log" && hasValue) {
      o.browserLog = argv[++i];
    } else if (arg == "--timeout" && hasValue) {
      o.timeoutSeconds = std::atof(argv[++i]);
      if (!(o.timeoutSeconds > 0)) {
        err << "--timeout takes a number of seconds above 0\n";
        return false;
      }
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--devtools") {
      o.devtools = true;
    } else if (arg == "--control") {
      o.control = true;
    } else {
      err << "unknown or incomplete option: " << arg << "\n" << kUsage;
      return false;
    }
  }
  return true;
}

// Durations of one kind of work on the UI thread.
class Durations {
 public:
  void Add(Clock::duration d) { samples.push_back(std::chrono::duration<double, std::micro>(d).count()); }
  std::size_t Count() const { return samples.size(); }
  json Summary() const {
    if (samples.empty()) return json{{"count", 0}};
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted) sum += v;
    auto at = [&](double q) {
      return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
    };
    return json{{"count", sorted.size()},
                {"meanUs", sum / sorted.size()},
                {"medianUs", at(0.5)},
                {"p99Us", at(0.99)},
                {"maxUs", sorted.back()}};
  }

 private:
  std::vector<double> samples;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The control channel's own stream: the process's standard output as it was at the start, while
// descriptor 1 itself goes to standard error. Whatever the plug-in prints (printf, std::cout, a
// library's messages) and whatever the browser it starts writes then stays off the reader's JSON
// lines. Lines go out whole at each flush.
class ControlChannel final : public std::streambuf {
 public:
  ControlChannel() {
    std::cout.flush();
    std::fflush(stdout);
    // Kept from the processes the host starts, so that the reader sees the end when the host ends.
    fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
      close(fd);
      fd = -1;
    }
  }
  ~ControlChannel() override {
    sync();
    if (fd >= 0) close(fd);
  }
  bool Ok() const { return fd >= 0; }

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) pending.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending.append(s, static_cast<size_t>(n));
    return n;
  }
  int sync() override {
    size_t done = 0;
    while (done < pending.size()) {
      const ssize_t wrote = write(fd, pending.data() + done, pending.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += static_cast<size_t>(wrote);
    }
    const bool all = done == pending.size();
    pending.clear();
    return all ? 0 : -1;
  }

 private:
  int fd = -1;
  std::string pending;
};

class EditorRun {
 public:
  EditorRun(const Options& options, EditorTarget& target, AudioLoop& audio, std::ostream& out, std::ostream& err)
      : options(options), target(target), audio(audio), out(out), err(err), uiThread(std::this_thread::get_id()) {}

  int Run() {
    std::string why;
    if (!target.StartAudio(why)) return Fail(why);

    // The module's profile decides which runtime its web view comes from: WebView2 or WebKit.
    observer = standin::AddObserver([this](const standin::WebViewEvent& e) { OnWebViewEvent(e, false); });
    webKitObserver = wkstandin::AddObserver([this](const wkstandin::WebViewEvent& e) { OnWebViewEvent(e, true); });
    if (options.control) StartControl();
    if (!target.OpenEditor(why)) {
      // The control side is closed as at any end: no line queued now may reach a run that is gone.
      const int failed = Fail(why);
      Shutdown();
      return failed;
    }
    Tell({{"event", "attached"}, {"width", target.WindowWidth()}, {"height", target.WindowHeight()}},
         std::string(target.Format()) + " editor attached at " + std::to_string(target.WindowWidth()) + " x " +
             std::to_string(target.WindowHeight()) +
             (Windowed() ? ", in a browser window" : ", headless"));

    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(options.timeoutSeconds));
    while (!quit && !stopRequested) {
      PumpOnce();
      if (!options.screenshot.empty() && !quit && Clock::now() > deadline) {
        exitCode = Fail("the editor did not finish opening within " + std::to_string(options.timeoutSeconds) + " s");
        break;
      }
    }
    Shutdown();
    return exitCode;
  }

 private:
  bool Windowed() const { return !options.headless && std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

  int Fail(const std::string& why) {
    if (options.control) Emit({{"event", "error"}, {"message", why}});
    err << why << "\n";
    quit = true;
    return 1;
  }

  // One line for the reader: JSON in control mode, text otherwise (when there is text).
  void Tell(json event, const std::string& text) {
    if (options.control)
      Emit(std::move(event));
    else if (!text.empty())
      out << text << std::endl;
  }

  // Control lines and the paths and names they carry are bytes from outside: what is not UTF-8 in
  // them goes out as U+FFFD, so that every line stays JSON in UTF-8.
  void Emit(const json& j) { out << j.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl; }

  void PumpOnce() {
    winloop::MSG msg;
    while (winloop::PeekMessage(&msg, nullptr, winloop::PM_REMOVE)) {
      if (msg.message == winloop::WM_QUIT) {
        quit = true;
        return;
      }
      // The only timer of this thread is the plug-in's UI timer: each WM_TIMER is one periodic update.
      const bool tick = msg.message == winloop::WM_TIMER;
      const auto start = Clock::now();
      winloop::DispatchMessage(&msg);
      if (tick) timerTicks.Add(Clock::now() - start);
      if (quit) return;
    }
    // A macOS-profile plug-in's timer runs on the run loop.
    const auto start = Clock::now();
    if (cfloop::CFRunLoopRunInMode(0, true) == cfloop::kCFRunLoopRunHandledSource)
      runLoopPasses.Add(Clock::now() - start);
    winloop::WaitMessage(2);
  }

  void Shutdown() {
    standin::RemoveObserver(observer);
    wkstandin::RemoveObserver(webKitObserver);
    target.CloseEditor();
    target.StopAudio();
    if (controlLines) controlLines->Close();
    if (controlWindow) winloop::DestroyWindow(controlWindow);
    controlWindow = nullptr;
    const json stats = Stats();
    if (options.control) {
      Emit({{"event", "stats"}, {"stats", stats}});
    } else if (timerTicks.Count()) {
      const json t = stats["uiTimer"];
      char line[200];
      std::snprintf(line, sizeof line, "UI timer: %zu ticks, mean %.1f us, median %.1f us, p99 %.1f us, max %.1f us",
                    timerTicks.Count(), t["meanUs"].get<double>(), t["medianUs"].get<double>(),
                    t["p99Us"].get<double>(), t["maxUs"].get<double>());
      out << line << std::endl;
    }
  }

  json Stats() const {
    json j{{"uiTimer", timerTicks.Summary()}, {"audioBlocks", audio.Blocks()}};
    if (openedMs >= 0) j["openSequenceMs"] = openedMs;
    if (runLoopPasses.Count()) j["runLoop"] = runLoopPasses.Summary();
    return j;
  }

  // ---- What the web view reports ------------------------------------------------------------------

  bool OurParent(const standin::WebViewEvent& e) const { return e.parent && e.parent == target.Window(); }
  bool OurParent(const wkstandin::WebViewEvent& e) const { return e.parent && e.parent == target.HostView(); }

  // A browser starting on a busy machine may take longer than the stand-ins' usual ten seconds to
  // publish its port; a client that gets no address cannot drive the page at all.
  std::string DevToolsUrl() const {
    constexpr auto wait = std::chrono::seconds(30);
    return webKitView ? wkstandin::DevToolsWebSocketUrl(webView, wait) : standin::DevToolsWebSocketUrl(webView, wait);
  }
  bool CaptureScreenshot(const std::string& path, std::function<void(bool, const std::string&)> done) {
    return webKitView ? wkstandin::CaptureScreenshot(webView, path, std::move(done))
                      : standin::CaptureScreenshot(webView, path, std::move(done));
  }

  template <class Event>
  void OnWebViewEvent(const Event& e, bool fromWebKit) {
    using Kind = typename Event::Kind;
    if (e.kind == Kind::Created) {
      if (!OurParent(e)) return;
      webView = e.id;
      webKitView = fromWebKit;
      navigated = false;
      opened = false;
      if (options.devtools || options.control) {
        const std::string url = DevToolsUrl();
        Tell({{"event", "devtools"}, {"url", url}}, options.devtools ? "DevTools: " + url : "");
      }
      return;
    }
    if (e.id != webView || fromWebKit != webKitView) return;
    switch (e.kind) {
      case Kind::NavigationCompleted:
        navigated = e.success;
        Tell({{"event", "navigation"}, {"success", e.success}},
             e.success ? "" : "A load of the editor page did not finish (failed, or replaced by a later one)");
        break;
      case Kind::ScriptCompleted:
        if (navigated && !opened && e.text.rfind(kUserPresetListScript, 0) == 0) Opened();
        break;
      case Kind::ConsoleMessage:
        if (options.control)
          Emit({{"event", "console"}, {"level", e.detail}, {"text", e.text}});
        else if (e.detail == "error")
          err << "page: " << e.text << "\n";
        break;
      case Kind::ProcessFailed:
        Tell({{"event", "browserLost"}, {"reason", e.text}}, "The browser went away: " + e.text);
        if (!options.screenshot.empty()) exitCode = Fail("the browser went away before the screenshot");
        // A person who closes the browser window has closed the editor.
        if (!options.control) quit = true;
        break;
      case Kind::Closed:
        Tell({{"event", "closed"}}, "");
        break;
      default:
        break;
    }
  }

  void Opened() {
    opened = true;
    openedMs = Ms(Clock::now() - target.AttachTime());
    char text[160];
    std::snprintf(text, sizeof text, "Editor open: %.1f ms from attach to the user preset list reaching the page",
                  openedMs);
    Tell({{"event", "opened"}, {"ms", openedMs}}, text);
    if (!options.screenshot.empty()) {
      const bool started = CaptureScreenshot(options.screenshot, [this](bool ok, const std::string& e) {
        if (ok) {
          Tell({{"event", "screenshot"}, {"path", options.screenshot}}, "Screenshot written to " + options.screenshot);
        } else {
          exitCode = Fail("screenshot failed: " + e);
        }
        quit = true;
      });
      if (!started) exitCode = Fail("no web view to take a screenshot of");
    }
  }

  // ---- Control: commands on standard input, answers on standard output -----------------------------

  // The lines read and not yet run. The reader outlives the run (it blocks in reading and is left
  // behind at exit), so both hold the queue; a message to the control window only says that a line
  // is waiting, so that what the loop still holds when it ends owns nothing.
  struct ControlLines {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool closed = false;

    // False once the run has ended: the line is dropped and the reader stops.
    bool Push(std::string line) {
      std::lock_guard lock(mutex);
      if (closed) return false;
      lines.push_back(std::move(line));
      return true;
    }
    std::optional<std::string> Pop() {
      std::lock_guard lock(mutex);
      if (lines.empty()) return std::nullopt;
      std::string line = std::move(lines.front());
      lines.pop_front();
      return line;
    }
    // The lines that came after the quit are dropped, and nothing more is taken.
    void Close() {
      std::lock_guard lock(mutex);
      closed = true;
      lines.clear();
    }
  };

  static winloop::LRESULT ControlProc(winloop::HWND hwnd, winloop::UINT message, winloop::WPARAM, winloop::LPARAM) {
    if (message != kControlLine) return 0;
    auto* self = static_cast<EditorRun*>(winloop::GetWindowUserData(hwnd));
    // Nothing runs after a quit, nor while the host closes down after a signal.
    if (!self || self->quit || stopRequested) return 0;
    if (auto line = self->controlLines->Pop()) self->RunLine(*line);
    return 0;
  }

  void StartControl() {
    controlWindow = winloop::CreateMessageWindow(&ControlProc, this);
    controlLines = std::make_shared<ControlLines>();
    // The reader only hands lines to the UI thread, one message for each.
    std::thread([window = controlWindow, lines = controlLines] {
      const auto hand = [&](std::string line) {
        return lines->Push(std::move(line)) && winloop::PostMessage(window, kControlLine, 0, 0);
      };
      std::string line;
      while (std::getline(std::cin, line))
        if (!hand(line)) return;
      hand("quit");
    }).detach();
  }

  void Reply(const std::string& command, json body) {
    body["reply"] = command;
    Emit(body);
  }

  // One line's command. What it throws is its answer, and the host goes on.
  void RunLine(const std::string& line) {
    const std::string command = line.substr(0, line.find(' '));
    try {
      Command(command, line.size() > command.size() ? line.substr(command.size() + 1) : std::string());
    } catch (const std::exception& e) {
      Reply(command, {{"ok", false}, {"error", e.what()}});
    }
  }

  void Command(const std::string& command, const std::string& argument) {
    std::string why;
    if (command == "quit") {
      quit = true;
      Reply(command, json::object());
    } else if (command == "params") {
      Reply(command, {{"params", target.Parameters()}});
    } else if (command == "handler") {
      Reply(command, {{"calls", target.HostCalls(uiThread)}});
    } else if (command == "frame") {
      Reply(command, target.Frame(uiThread));
    } else if (command == "outputs") {
      json outputs = target.Outputs();
      outputs["blocks"] = audio.Blocks();
      Reply(command, std::move(outputs));
    } else if (command == "stats") {
      Reply(command, {{"stats", Stats()}});
    } else if (command == "set") {
      const bool ok = target.SetParameter(argument, why);
      Reply(command, {{"ok", ok}, {"error", why}});
    } else if (command == "setnormalized") {
      Reply(command, SetNormalized(argument));
    } else if (command == "preset") {
      const bool ok = target.RecallPreset(argument, why);
      Reply(command, {{"ok", ok}, {"error", why}});
    } else if (command == "track") {
      const bool ok = target.SetTrackName(argument, why);
      Reply(command, {{"ok", ok}, {"error", why}});
    } else if (command == "detach") {
      Reply(command, {{"ok", target.DetachEditor()}});
    } else if (command == "attach") {
      Reply(command, {{"ok", target.AttachEditor()}});
    } else if (command == "resize") {
      int w = 0, h = 0;
      const bool parsed = std::sscanf(argument.c_str(), "%d %d", &w, &h) == 2;
      Reply(command, {{"ok", parsed && target.HostResize(w, h)}});
    } else if (command == "screenshot") {
      const bool started = CaptureScreenshot(argument, [this, argument](bool ok, const std::string& e) {
        Reply("screenshot", {{"ok", ok}, {"path", argument}, {"error", e}});
      });
      if (!started) Reply(command, {{"ok", false}, {"error", "no web view is open"}});
    } else {
      Reply(command, {{"error", "unknown command"}});
    }
  }

  // "[--thread] ID VALUE [ID VALUE ...]": the host's own value changes for each pair in turn, as a host
  // automating the plug-in makes them: from this (the UI) thread, or with --thread from another thread
  // of the host's, as hosts may. ID is the format's own (the VST 3 parameter ID, the AAX identifier);
  // the numbers are read as in the C locale.
  json SetNormalized(const std::string& argument) {
    std::vector<std::string> words;
    for (size_t at = 0; at < argument.size();) {
      const size_t end = std::min(argument.find(' ', at), argument.size());
      if (end > at) words.push_back(argument.substr(at, end - at));
      at = end + 1;
    }
    const bool otherThread = !words.empty() && words.front() == "--thread";
    if (otherThread) words.erase(words.begin());
    std::vector<std::pair<std::string, double>> values;
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
      double value = 0;
      const std::string& valueText = words[i + 1];
      if (std::from_chars(valueText.data(), valueText.data() + valueText.size(), value).ec != std::errc{})
        return {{"ok", false}, {"error", "expected [--thread] ID VALUE [ID VALUE ...]"}};
      values.emplace_back(words[i], value);
    }
    if (values.empty() || words.size() % 2 != 0)
      return {{"ok", false}, {"error", "expected [--thread] ID VALUE [ID VALUE ...]"}};
    std::string why;
    const bool ok = target.SetNormalized(values, otherThread, why);
    return {{"ok", ok}, {"thread", otherThread ? "other" : "ui"}, {"error", why}};
  }

  const Options& options;
  EditorTarget& target;
  AudioLoop& audio;
  std::ostream& out;
  std::ostream& err;
  std::thread::id uiThread;
  int observer = 0;
  int webKitObserver = 0;
  bool webKitView = false;
  winloop::HWND controlWindow = nullptr;
  std::shared_ptr<ControlLines> controlLines;
  standin::WebViewId webView = 0;
  bool navigated = false;
  bool opened = false;
  double openedMs = -1;
  bool quit = false;
  int exitCode = 0;
  Durations timerTicks;
  Durations runLoopPasses;
};

}  // namespace

int RunEditor(int argc, char** argv, std::ostream& out, std::ostream& err) {
  Options options;
  if (!Parse(argc, argv, options, err)) return 2;
  // As a host application with a user interface does: the process runs in its user's locale (a
  // decimal comma in a German or French session), and its plug-ins with it. The control channel's
  // JSON does not depend on it.
  std::setlocale(LC_ALL, "");

  // In control mode the JSON lines have standard output to themselves from before the module is
  // loaded: anything else written there would break the reader's lines.
  std::unique_ptr<ControlChannel> channel;
  std::unique_ptr<std::ostream> channelStream;
  if (options.control) {
    channel = std::make_unique<ControlChannel>();
    if (!channel->Ok()) {
      err << "no control channel: standard output cannot be kept apart\n";
      return 1;
    }
    channelStream = std::make_unique<std::ostream>(channel.get());
  }
  std::ostream& replies = channelStream ? *channelStream : out;

  // The host chooses the engine behind its plug-ins' web views before any editor opens.
  standin::EngineSettings engine;
  engine.kind = standin::EngineKind::Chromium;
  engine.windowed = !options.headless;
  engine.remoteDebuggingPort = options.devtools || options.control;
  engine.browserLogPath = options.browserLog;
  if (options.theme == "dark") engine.browserArguments.push_back("--blink-settings=preferredColorScheme=0");
  if (options.theme == "light") engine.browserArguments.push_back("--blink-settings=preferredColorScheme=1");
  standin::Configure(engine);
  wkstandin::Configure(engine);

  // The sound first: an AAX host makes its instances for the session's rate and channels.
  AudioLoop audio;
  std::string why;
  if (!options.audio.empty() && !audio.Load(options.audio, why)) {
    err << why << "\n";
    return 1;
  }
  // This thread makes the instance and opens its editor: it is the UI thread, and it pumps.
  std::unique_ptr<EditorTarget> target = MakeEditorTarget(options.module, options.hostName, audio);
  if (!target->Ok()) {
    err << options.module << ": " << target->Error() << "\n";
    return 1;
  }
  if (!options.preset.empty() && !target->RecallPreset(options.preset, why)) {
    err << why << "\n";
    return 1;
  }
  if (!options.track.empty() && !target->SetTrackName(options.track, why))
    err << why << "; --track has no effect\n";

  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  EditorRun run(options, *target, audio, replies, err);
  return run.Run();
}

}  // namespace vorlak::host
