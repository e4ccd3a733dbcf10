/*
 * Carries DevTools commands and replies between this process and a browser over two descriptors,
 * with a writer thread sending queued NUL-terminated JSON and a reader thread splitting incoming
 * bytes at each NUL. TrySend gives each command an id, stores its reply under mutex_ and queues
 * the text for WriteLoop. ReadLoop hands each complete message to Dispatch, which runs the
 * matching reply or forwards an event. A failed send signals wakeFd_ so the reader ends, and
 * however the reader ends it calls CloseConnection to fail every waiting reply. Stop wakes both
 * threads and joins them before closing the descriptors.
 */
#include "DevToolsPipe.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "RemoteValues.h"

namespace webengine::detail {

DevToolsPipe::DevToolsPipe(int commandFd, int eventFd, Handlers handlers)
    : commandFd_(commandFd),
      eventFd_(eventFd),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      handlers_(std::move(handlers)) {
  // Both threads start here and use the members initialised above, so handlers_ is already set
  // before the reader can dispatch anything.
  reader_ = std::thread([this] { ReadLoop(); });
  writer_ = std::thread([this] { WriteLoop(); });
}

DevToolsPipe::~DevToolsPipe() { Stop(); }

bool DevToolsPipe::Send(const std::string& method, Json params, const std::string& sessionId, Reply reply) {
  return TrySend(method, params, sessionId, reply);
}

bool DevToolsPipe::TrySend(const std::string& method, Json& params, const std::string& sessionId, Reply& reply) {
  if (IsClosed()) return false;
  const std::int64_t id = nextId_.fetch_add(1, std::memory_order_relaxed);
  Json message = {{"id", id}, {"method", method}, {"params", nullptr}};
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  // Params go in by swap and come back out the same way: written, not copied, and left to the caller.
  message["params"].swap(params);
  std::string text = DumpJson(message);
  message["params"].swap(params);
  text.push_back('\0');
  {
    std::lock_guard lock(mutex_);
    if (IsClosed()) return false;
    // The reply is stored in the same critical section that queues the text, so the browser cannot
    // answer before the id is in replies_.
    if (reply) replies_.emplace(id, std::move(reply));
    outbox_.push_back(std::move(text));
  }
  outboxChanged_.notify_one();
  return true;
}

void DevToolsPipe::WriteLoop() {
  for (;;) {
    std::string text;
    {
      std::unique_lock lock(mutex_);
      // Once closing or stopping starts, the writer exits and anything still queued is not sent.
      outboxChanged_.wait(lock, [this] { return !outbox_.empty() || IsClosed() || stopping_.load(); });
      if (IsClosed() || stopping_.load()) return;
      text = std::move(outbox_.front());
      outbox_.pop_front();
    }
    std::size_t sent = 0;
    // send may write only part of the text, so the loop resumes from `sent` until the whole
    // message, NUL included, is out.
    while (sent < text.size()) {
      const ssize_t n = ::send(commandFd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // The browser no longer reads: the reader sees its end close too, or is woken here.
        const std::uint64_t one = 1;
        (void)!::write(wakeFd_, &one, sizeof one);
        return;
      }
    }
  }
}

void DevToolsPipe::ReadLoop() {
  std::vector<char> buffer;
  std::size_t scanned = 0;  // bytes of buffer already known to hold no NUL
  std::vector<char> chunk(1 << 16);
  for (;;) {
    pollfd fds[2] = {{eventFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;  // Stop, or the writer lost the browser
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(eventFd_, chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    buffer.insert(buffer.end(), chunk.data(), chunk.data() + n);
    std::size_t start = 0;
    // Scanning resumes at `scanned`, so leftover bytes are not searched twice. For example, with a
    // 3-byte leftover and a 4-byte read ending in NUL, i starts at 3 and finds the NUL at 6.
    // Dispatch then gets bytes 0 to 5, and the erase empties the buffer.
    for (std::size_t i = scanned; i < buffer.size(); ++i) {
      if (buffer[i] != '\0') continue;
      Dispatch(buffer.data() + start, buffer.data() + i);
      start = i + 1;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
    scanned = buffer.size();
  }
  CloseConnection();
}

void DevToolsPipe::Dispatch(const char* begin, const char* end) {
  // A message that does not parse (a lone surrogate the browser escaped, say) is dropped alone.
  Json message = Json::parse(begin, end, nullptr, false);
  if (!message.is_object()) return;
  const std::string sessionId = message.value("sessionId", std::string());
  if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      auto it = replies_.find(id->get<std::int64_t>());
      if (it == replies_.end()) return;
      // The callback is moved out and run after the lock is released, so it may call Send, which
      // takes mutex_.
      reply = std::move(it->second);
      replies_.erase(it);
    }
    if (auto error = message.find("error"); error != message.end()) {
      std::string text = error->is_object() ? error->value("message", std::string()) : std::string();
      // An error with no usable message still arrives as a non-empty error, so an empty error
      // string always means success.
      reply(Json::object(), text.empty() ? std::string("protocol error") : text);
      return;
    }
    auto result = message.find("result");
    reply(result != message.end() ? *result : Json::object(), std::string());
    return;
  }
  if (auto method = message.find("method"); method != message.end() && method->is_string()) {
    static const Json kNoParams = Json::object();
    auto params = message.find("params");
    if (handlers_.onEvent) handlers_.onEvent(*method, params != message.end() ? *params : kNoParams, sessionId);
  }
}

void DevToolsPipe::CloseConnection() {
  std::map<std::int64_t, Reply> waiting;
  {
    std::lock_guard lock(mutex_);
    closed_.store(true, std::memory_order_release);
    waiting.swap(replies_);
    outbox_.clear();
  }
  outboxChanged_.notify_all();
  // Replies are failed outside the lock on the reader thread, and onClosed runs only after all of
  // them.
  for (auto& [id, reply] : waiting) reply(Json::object(), kClosedError);
  if (handlers_.onClosed) handlers_.onClosed();
}

void DevToolsPipe::Stop() {
  std::call_once(stopOnce_, [this] {
    {
      std::lock_guard lock(mutex_);  // so that the writer cannot miss the change between check and wait
      stopping_.store(true);
    }
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    outboxChanged_.notify_all();
    if (reader_.joinable()) reader_.join();
    // Both threads are joined before the descriptors are closed, so neither can use a closed or
    // reused descriptor number.
    if (writer_.joinable()) writer_.join();
    ::close(commandFd_);
    ::close(eventFd_);
    ::close(wakeFd_);
  });
}

}  // namespace webengine::detail
