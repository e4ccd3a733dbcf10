#include "BrowserProcess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace webengine::detail {

namespace {

// Moves a descriptor above the ones the child's actions overwrite (0 to 4), so that dup2 onto 3 or 4
// never meets its own source and never clobbers the other one.
int MoveHigh(int fd) {
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  return high;
}

std::vector<std::string> Environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    const auto eq = entry.find('=');
    const std::string name = entry.substr(0, eq);
    bool replaced = false;
    for (const auto& [key, value] : overrides) replaced = replaced || key == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [key, value] : overrides) env.push_back(key + "=" + value);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::unique_ptr<BrowserProcess> BrowserProcess::Start(const Launch& launch, int commandFd, int eventFd,
                                                      std::string& error) {
  const int command = MoveHigh(commandFd);
  const int event = MoveHigh(eventFd);
  if (command < 0 || event < 0) {
    error = std::string("cannot prepare the pipe: ") + std::strerror(errno);
    if (command >= 0) ::close(command);
    if (event >= 0) ::close(event);
    return nullptr;
  }

  std::vector<std::string> argvText{launch.path};
  argvText.insert(argvText.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<std::string> envText = Environment(launch.environment);
  std::vector<char*> argv = Pointers(argvText);
  std::vector<char*> envp = Pointers(envText);
  const std::string log = launch.logPath.empty() ? "/dev/null" : launch.logPath;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, command, 3);
  posix_spawn_file_actions_adddup2(&actions, event, 4);
  posix_spawn_file_actions_addclosefrom_np(&actions, 5);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that the browser's helpers can be ended together with it.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // A host may ignore some signals; the browser should not inherit that.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) {
    sigaddset(&defaults, sig);
  }
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, launch.path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(command);
  ::close(event);
  if (rc != 0) {
    error = "cannot start " + launch.path + ": " + std::strerror(rc);
    return nullptr;
  }
  return std::unique_ptr<BrowserProcess>(new BrowserProcess(pid));
}

BrowserProcess::~BrowserProcess() { Terminate(std::chrono::milliseconds(0)); }

bool BrowserProcess::ExitedLocked() {
  if (exited_) return true;
  siginfo_t info{};
  // WNOWAIT: the exited browser stays a zombie, so its pid, and with it the process group id, cannot
  // be handed to another process before the group is cleaned up.
  const int rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  if (rc == 0 && info.si_pid == pid_) {
    exited_ = true;
  } else if (rc < 0 && errno == ECHILD) {
    // Reaped behind our back (a host that ignores SIGCHLD or reaps every child): nothing to reap, and
    // the group id may belong to someone else by now.
    exited_ = true;
    reaped_ = true;
  }
  return exited_;
}

bool BrowserProcess::HasExited() {
  std::lock_guard lock(mutex_);
  return ExitedLocked();
}

void BrowserProcess::Terminate(std::chrono::milliseconds grace) {
  std::lock_guard lock(mutex_);
  if (reaped_) return;
  using Clock = std::chrono::steady_clock;
  const auto waitFor = [this](Clock::time_point deadline) {
    while (!ExitedLocked()) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  };
  if (!waitFor(Clock::now() + grace)) {
    ::kill(-pid_, SIGKILL);
    waitFor(Clock::now() + std::chrono::seconds(10));
  }
  if (reaped_) return;
  // Helpers that outlive the browser would go on their own; no reason to leave them to chance.
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, exited_ ? 0 : WNOHANG) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

std::string ReadProcessFile(int pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      content.clear();
      break;
    }
  }
  ::close(fd);
  return content;
}

namespace {

std::vector<int> LiveProcessesNaming(const std::string& text) {
  std::vector<int> pids;
  std::error_code ec;
  const int self = ::getpid();
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::atoi(name.c_str());
    if (pid == self) continue;
    if (ReadProcessFile(pid, "cmdline").find(text) == std::string::npos) continue;
    const std::string stat = ReadProcessFile(pid, "stat");
    const auto close = stat.rfind(')');
    const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    if (state != 'Z' && state != 'X') pids.push_back(pid);
  }
  return pids;
}

}  // namespace

void EndProcessesNaming(const std::string& text, std::chrono::milliseconds grace) {
  if (text.empty()) return;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  std::vector<int> left = LiveProcessesNaming(text);
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = LiveProcessesNaming(text);
  }
  for (int pid : left) ::kill(pid, SIGKILL);
}

TempDirectory::TempDirectory(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDirectory::~TempDirectory() { Remove(); }

void TempDirectory::Remove() {
  if (path_.empty() || removed_) return;
  removed_ = true;
  // A helper still finishing a write can put a file back while the tree is removed; try again shortly.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (!std::filesystem::exists(path_, ec)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace webengine::detail
