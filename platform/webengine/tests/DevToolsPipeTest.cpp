// The pipe against a browser played by the test: it reads the commands from the other end of the
// socket and writes replies and events into the pipe.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DevToolsPipe.h"

namespace webengine::detail {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Waits for a condition that other threads make true.
class Waiter {
 public:
  // The change runs under the mutex, so a Wait that checks its condition sees the whole change or
  // none of it. All waiters are woken after the lock is released. The pipe's handlers call this,
  // and the test body calls Wait.
  void Notify(const std::function<void()>& change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    cv_.notify_all();
  }
  // Generous: a loaded machine or a sanitizer build may be slow, and a passing test never waits long.
  bool Wait(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate rechecks done under the lock after every wakeup and returns done's
    // final value, so false means the timeout ran out with the condition still unmet.
    return cv_.wait_for(lock, timeout, done);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

// Commands go from the pipe to the browser over a socket pair: the pipe writes commandOurs and the
// browser reads commandTheirs. Replies and events go back over a one-way pipe: the browser writes
// eventTheirs and the pipe reads eventOurs.
class FakeBrowser {
 public:
  FakeBrowser() {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    int pipe[2];
    EXPECT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    commandOurs = pair[0];
    commandTheirs = pair[1];
    eventTheirs = pipe[1];
    eventOurs = pipe[0];
  }
  // The destructor closes only commandTheirs and eventTheirs; commandOurs and eventOurs are handed
  // to DevToolsPipe in SetUp and are not closed here.
  ~FakeBrowser() {
    CloseWriteEnd();
    if (commandTheirs >= 0) ::close(commandTheirs);
  }

  // The next command the pipe sent, parsed.
  Json ReadCommand() {
    for (;;) {
      // pending keeps the bytes after the first NUL, so one read that brings several commands
      // serves the later calls without reading again.
      const auto nul = pending.find('\0');
      if (nul != std::string::npos) {
        Json command = Json::parse(pending.substr(0, nul));
        pending.erase(0, nul + 1);
        return command;
      }
      char chunk[65536];
      const ssize_t n = ::read(commandTheirs, chunk, sizeof chunk);
      // End of file or a read error returns a null Json instead of throwing.
      if (n <= 0) return Json();
      pending.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void Write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // write may accept fewer bytes than asked, so the loop resumes from done. A failing
      // ASSERT_GT returns from Write only, not from the test.
      const ssize_t n = ::write(eventTheirs, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
  }
  // Frames a message as its JSON text followed by one NUL byte, the same framing ReadCommand
  // expects from the pipe.
  void WriteMessage(const Json& message) { Write(message.dump() + std::string(1, '\0')); }

  // eventTheirs is the only write end, so closing it gives the pipe's reader end of file, which
  // plays the browser exiting. Setting it to -1 makes a second call and the destructor no-ops.
  void CloseWriteEnd() {
    if (eventTheirs >= 0) ::close(eventTheirs);
    eventTheirs = -1;
  }

  int commandOurs = -1, commandTheirs = -1, eventOurs = -1, eventTheirs = -1;
  std::string pending;
};

struct Recorded {
  std::vector<std::string> replies;  // "result:<json>" or "error:<text>"
  std::vector<std::string> events;   // "<method> <sessionId> <params>"
  // Counts onClosed calls, so tests can check that the closing is reported exactly once.
  int closed = 0;
};

class DevToolsPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DevToolsPipe::Handlers handlers;
    // Records under the waiter's mutex. An empty sessionId leaves two spaces, as in "E.two  {}".
    handlers.onEvent = [this](const std::string& method, const Json& params, const std::string& sessionId) {
      waiter.Notify([&] { rec.events.push_back(method + " " + sessionId + " " + params.dump()); });
    };
    handlers.onClosed = [this] { waiter.Notify([&] { ++rec.closed; }); };
    pipe = std::make_unique<DevToolsPipe>(browser.commandOurs, browser.eventOurs, std::move(handlers));
  }

  DevToolsPipe::Reply Recorder() {
    // Each call gives a fresh callback. A non-empty error picks the error form; for example, error
    // "no such thing" is recorded as "error:no such thing".
    return [this](const Json& result, const std::string& error) {
      waiter.Notify([&] { rec.replies.push_back(error.empty() ? "result:" + result.dump() : "error:" + error); });
    };
  }

  FakeBrowser browser;
  Waiter waiter;
  Recorded rec;
  // Declared last so it is destroyed first, before rec and waiter, which its handlers touch, and
  // before browser closes its ends.
  std::unique_ptr<DevToolsPipe> pipe;
};

TEST_F(DevToolsPipeTest, CommandsAreNulTerminatedJsonWithIdsAndSessions) {
  ASSERT_TRUE(pipe->Send("Browser.getVersion"));
  ASSERT_TRUE(pipe->Send("Runtime.evaluate", {{"expression", "1+1"}}, "S1"));
  const Json first = browser.ReadCommand();
  const Json second = browser.ReadCommand();
  EXPECT_EQ(first["method"], "Browser.getVersion");
  EXPECT_EQ(first["params"], Json::object());
  EXPECT_FALSE(first.contains("sessionId"));
  EXPECT_EQ(second["method"], "Runtime.evaluate");
  EXPECT_EQ(second["params"]["expression"], "1+1");
  EXPECT_EQ(second["sessionId"], "S1");
  // Only distinctness of ids is required, not any particular numbering.
  EXPECT_NE(first["id"], second["id"]);
}

TEST_F(DevToolsPipeTest, RepliesFindTheirCommandsInAnyOrder) {
  ASSERT_TRUE(pipe->Send("A", Json::object(), {}, Recorder()));
  ASSERT_TRUE(pipe->Send("B", Json::object(), {}, Recorder()));
  const Json a = browser.ReadCommand();
  const Json b = browser.ReadCommand();
  // Replies are written in reverse order of sending, and rec.replies follows arrival order, so b's
  // result is recorded first.
  browser.WriteMessage({{"id", b["id"]}, {"result", {{"who", "b"}}}});
  // The recorded error text is the message field of the error object.
  browser.WriteMessage({{"id", a["id"]}, {"error", {{"code", -32000}, {"message", "no such thing"}}}});
  ASSERT_TRUE(waiter.Wait([&] { return rec.replies.size() == 2; }));
  EXPECT_EQ(rec.replies[0], R"(result:{"who":"b"})");
  EXPECT_EQ(rec.replies[1], "error:no such thing");
}

// The browser writes as it likes: one message over many reads, many messages in one read.
TEST_F(DevToolsPipeTest, MessagesAreFramedByNulWhateverTheReads) {
  ASSERT_TRUE(pipe->Send("A", Json::object(), {}, Recorder()));
  const Json a = browser.ReadCommand();
  const std::string reply = Json{{"id", a["id"]}, {"result", {{"text", "x\ny"}}}}.dump() + std::string(1, '\0');
  const std::string events = Json{{"method", "E.one"}, {"params", {{"n", 1}}}, {"sessionId", "S"}}.dump() +
                             std::string(1, '\0') + Json{{"method", "E.two"}}.dump() + std::string(1, '\0');
  // One byte per write forces the reader to assemble a single message over many reads.
  for (char c : reply) browser.Write(std::string(1, c));
  // Both events go in one write, so one read can carry two messages.
  browser.Write(events);
  ASSERT_TRUE(waiter.Wait([&] { return rec.replies.size() == 1 && rec.events.size() == 2; }));
  EXPECT_EQ(rec.replies[0], R"(result:{"text":"x\ny"})");
  EXPECT_EQ(rec.events[0], R"(E.one S {"n":1})");
  // A missing params is recorded as {}, and a missing sessionId as empty.
  EXPECT_EQ(rec.events[1], "E.two  {}");
}

TEST_F(DevToolsPipeTest, AMessageThatDoesNotParseIsDroppedAlone) {
  // The 18 bytes are an object cut off before its closing brace. The next frame parses but is an
  // array, not an object. Neither may produce an event.
  browser.Write(std::string("{\"method\":\"Broken\"", 18) + std::string(1, '\0'));
  browser.Write(std::string("[1,2]") + std::string(1, '\0'));
  browser.WriteMessage({{"method", "Good"}});
  ASSERT_TRUE(waiter.Wait([&] { return !rec.events.empty(); }));
  EXPECT_EQ(rec.events.size(), 1u);
  EXPECT_EQ(rec.events[0], "Good  {}");
}

TEST_F(DevToolsPipeTest, LargeMessagesTravelBothWays) {
  // 3 MiB is far beyond ReadCommand's 64 KiB chunk, so both directions need many reads and writes.
  const std::string big(3 * 1024 * 1024, 'q');
  ASSERT_TRUE(pipe->Send("Big", {{"data", big}}, {}, Recorder()));
  const Json command = browser.ReadCommand();
  EXPECT_EQ(command["params"]["data"].get<std::string>().size(), big.size());
  browser.WriteMessage({{"id", command["id"]}, {"result", {{"data", big}}}});
  ASSERT_TRUE(waiter.Wait([&] { return rec.replies.size() == 1; }));
  // The q's need no JSON escaping, so the recorded reply is the empty-data frame plus exactly
  // 3,145,728 bytes.
  EXPECT_EQ(rec.replies[0].size(), std::string("result:{\"data\":\"\"}").size() + big.size());
}

TEST_F(DevToolsPipeTest, BrowserGoingAwayFailsWaitingRepliesThenReportsOnce) {
  ASSERT_TRUE(pipe->Send("A", Json::object(), {}, Recorder()));
  ASSERT_TRUE(pipe->Send("B", Json::object(), {}, Recorder()));
  browser.ReadCommand();
  browser.ReadCommand();
  browser.CloseWriteEnd();
  ASSERT_TRUE(waiter.Wait([&] { return rec.closed == 1; }));
  // The replies were told before the closing was reported.
  EXPECT_EQ(rec.replies.size(), 2u);
  for (const auto& r : rec.replies) EXPECT_EQ(r, std::string("error:") + DevToolsPipe::kClosedError);
  EXPECT_TRUE(pipe->IsClosed());
  bool called = false;
  // On a closed pipe Send returns false, and its callback is never called, checked again after
  // Stop.
  EXPECT_FALSE(pipe->Send("C", Json::object(), {}, [&](const Json&, const std::string&) { called = true; }));
  pipe->Stop();
  EXPECT_FALSE(called);
  // Stop after the browser has gone does not report the closing a second time.
  EXPECT_EQ(rec.closed, 1);
}

TEST_F(DevToolsPipeTest, RefusedCommandLeavesItsReplyWithTheCaller) {
  browser.CloseWriteEnd();
  ASSERT_TRUE(waiter.Wait([&] { return rec.closed == 1; }));
  Json params = {{"keep", "me"}};
  int calls = 0;
  DevToolsPipe::Reply reply = [&](const Json&, const std::string&) { ++calls; };
  // After a refusal the caller's params and reply are still usable: params keeps its value, and
  // reply still holds its callable, uncalled.
  EXPECT_FALSE(pipe->TrySend("X", params, "S", reply));
  EXPECT_EQ(params["keep"], "me");
  ASSERT_TRUE(static_cast<bool>(reply));
  EXPECT_EQ(calls, 0);
}

TEST_F(DevToolsPipeTest, StopAnswersWaitingRepliesAndIsIdempotent) {
  ASSERT_TRUE(pipe->Send("A", Json::object(), {}, Recorder()));
  browser.ReadCommand();
  pipe->Stop();
  // The second Stop must not answer the reply again; the vector holds exactly one entry.
  pipe->Stop();
  EXPECT_EQ(rec.replies, std::vector<std::string>{std::string("error:") + DevToolsPipe::kClosedError});
  EXPECT_FALSE(pipe->Send("B"));
}

TEST_F(DevToolsPipeTest, ReaderThatStopsReadingMakesSendFailWithoutSignal) {
  // The browser's reading end closes: the writer fails quietly (no SIGPIPE kills the test) and the
  // connection counts as closed.
  ::close(browser.commandTheirs);
  browser.commandTheirs = -1;
  // Send still returns true here. The failed write shows up afterwards as the closed report and
  // the answered reply.
  ASSERT_TRUE(pipe->Send("A", {{"pad", std::string(1 << 20, 'p')}}, {}, Recorder()));
  ASSERT_TRUE(waiter.Wait([&] { return rec.closed == 1; }));
  EXPECT_EQ(rec.replies.size(), 1u);
}

}  // namespace
}  // namespace webengine::detail
