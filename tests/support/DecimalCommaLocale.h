#pragma once
// A locale whose decimal separator is a comma, as a German or French user's host runs in. An installed
// one is used when the machine has it; otherwise one is compiled once with localedef into a folder of
// the build tree and found through LOCPATH. Header only.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace vorlak::test {

namespace detail {

// Asked through setlocale and put back: glibc's newlocale keeps the search path it builds from
// LOCPATH, which LeakSanitizer reports.
inline bool HasDecimalComma(const char* name) {
  if (!std::setlocale(LC_NUMERIC, name)) return false;
  const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
  std::setlocale(LC_NUMERIC, "C");
  return comma;
}

}  // namespace detail

// The name of a decimal-comma locale that setlocale accepts in this process, or "" when none can be
// had (no installed one, and localedef or its sources missing). `folder` is where a compiled one is
// kept between runs.
inline std::string DecimalCommaLocale(const std::string& folder) {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (detail::HasDecimalComma(name)) return name;

  const std::string name = "de_DE.UTF-8";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  // Test programs run side by side: one compiles, the others wait for it and then find it.
  const int lock = ::open((folder + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  const std::string target = folder + "/" + name;
  if (!std::filesystem::exists(target + "/LC_NUMERIC")) {
    const std::string building = target + ".building";
    std::filesystem::remove_all(building, ignored);
    const std::string command = "localedef -i de_DE -f UTF-8 '" + building + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      std::filesystem::remove_all(target, ignored);
      std::filesystem::rename(building, target, ignored);
    }
  }
  if (lock >= 0) ::close(lock);
  ::setenv("LOCPATH", folder.c_str(), 1);
  return detail::HasDecimalComma(name.c_str()) ? name : std::string();
}

// The whole process runs in `name` for the scope's life (as a host that called setlocale(LC_ALL, "")
// in such a user's session), then in the C locale again.
class ProcessLocale {
 public:
  explicit ProcessLocale(const std::string& name) { ok = std::setlocale(LC_ALL, name.c_str()) != nullptr; }
  ~ProcessLocale() { std::setlocale(LC_ALL, "C"); }
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;
  bool Ok() const { return ok; }

 private:
  bool ok = false;
};

}  // namespace vorlak::test
