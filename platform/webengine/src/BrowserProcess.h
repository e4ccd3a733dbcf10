#pragma once
// The browser as a child process: started in a process group of its own with the DevTools pipe on
// descriptors 3 and 4, and ended without leaving a process or a zombie behind.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace webengine::detail {

class BrowserProcess {
 public:
  struct Launch {
    std::string path;
    std::vector<std::string> arguments;                            // after argv[0]
    std::vector<std::pair<std::string, std::string>> environment;  // set or replaced in the child
    std::string logPath;                                           // the child's stdout and stderr; empty: /dev/null
  };

  // Starts the browser with `commandFd` as its descriptor 3 and `eventFd` as its descriptor 4. The
  // child inherits no other descriptor of ours (a host's open files, other engines' pipes). Returns
  // null and sets `error` when it could not be started.
  static std::unique_ptr<BrowserProcess> Start(const Launch& launch, int commandFd, int eventFd, std::string& error);

  ~BrowserProcess();
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;

  int Pid() const { return pid_; }

  // True once the browser has exited (it may not be reaped yet).
  bool HasExited();

  // Waits up to `grace` for the browser to exit, kills its process group when it has not, kills what
  // is left of the group (helpers that outlived it), and reaps it. Thread-safe; later calls return at
  // once.
  void Terminate(std::chrono::milliseconds grace);

 private:
  explicit BrowserProcess(int pid) : pid_(pid) {}
  bool ExitedLocked();

  const int pid_;
  std::mutex mutex_;
  bool exited_ = false;
  bool reaped_ = false;
};

// The whole of /proc/<pid>/<name>, or nothing when it cannot be read. A process that ends while it
// is read fails the read itself (ESRCH), which counts as gone, not as an error.
std::string ReadProcessFile(int pid, const char* name);

// Waits up to `grace` for every process whose command line names `text` to end, then kills those
// left. The browser's crash reporter runs in a session of its own, out of reach of the process group,
// keeps its database in our temporary folder and may outlive the browser for a moment; its command
// line names that folder, as do those of all the browser's helpers. Removing the folder only after
// they are gone means nothing can write it back.
void EndProcessesNaming(const std::string& text, std::chrono::milliseconds grace);

// A fresh folder (mkdtemp) removed with everything in it by Remove() or the destructor.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& prefix);
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& Path() const { return path_; }
  bool Valid() const { return !path_.empty(); }
  void Remove();

 private:
  std::string path_;
  bool removed_ = false;
};

}  // namespace webengine::detail
