#pragma once
// The DevTools protocol over a pair of descriptors: JSON messages, each ended by a NUL byte. Commands
// carry an id; the browser's reply carries the same id; everything else it writes is an event. With
// flattened sessions, commands and events for a page carry that page's sessionId.
//
// Two threads: a writer that sends queued commands (so a caller never waits on the browser reading),
// and a reader that parses what comes back and runs replies and event handlers. Replies and handlers
// run on the reader thread; they may Send but must not Stop.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace webengine::detail {

class DevToolsPipe {
 public:
  using Json = nlohmann::json;
  // `error` is empty on success; then `result` is the reply's result object.
  using Reply = std::function<void(const Json& result, const std::string& error)>;
  struct Handlers {
    std::function<void(const std::string& method, const Json& params, const std::string& sessionId)> onEvent;
    // The browser's end is gone (end of file, a read or write error). Once, on the reader thread,
    // after every waiting reply has been told.
    std::function<void()> onClosed;
  };

  // Takes both descriptors: `commandFd` must be a stream socket (sends never raise SIGPIPE), `eventFd`
  // anything readable.
  DevToolsPipe(int commandFd, int eventFd, Handlers handlers);
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Queues a command; thread-safe. `reply` (may be empty) runs on the reader thread, with an error
  // when the pipe closes before the reply came. False when the pipe is closed already; `reply` is then
  // not called.
  bool Send(const std::string& method, Json params = Json::object(), const std::string& sessionId = {},
            Reply reply = {});

  // As Send, but leaves `params` as it was (it is only read) and takes `reply` only on success, so a
  // caller whose command was refused still holds both.
  bool TrySend(const std::string& method, Json& params, const std::string& sessionId, Reply& reply);

  bool IsClosed() const { return closed_.load(std::memory_order_acquire); }

  // Stops both threads and closes the descriptors; waiting replies get an error. Idempotent; never from
  // a reply or handler.
  void Stop();

  static constexpr const char* kClosedError = "the browser connection is closed";

 private:
  void ReadLoop();
  void WriteLoop();
  void Dispatch(const char* begin, const char* end);
  void CloseConnection();

  int commandFd_;
  int eventFd_;
  int wakeFd_;
  Handlers handlers_;

  std::atomic<bool> closed_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<std::int64_t> nextId_{1};

  std::mutex mutex_;  // guards outbox_ and replies_
  std::condition_variable outboxChanged_;
  std::deque<std::string> outbox_;
  std::map<std::int64_t, Reply> replies_;

  std::thread reader_;
  std::thread writer_;
  std::once_flag stopOnce_;
};

}  // namespace webengine::detail
