/*
 * Finds the user's home folder and builds the Application Support path from it. HomeFolder tries
 * the test override first, read under the same mutex SetHomeDirectory writes under, then
 * CFFIXED_USER_HOME and HOME, skipping empty values, then the account's password entry.
 * NSSearchPathForDirectoriesInDomains and NSHomeDirectory both go through it.
 */
#include "platform/foundation/Foundation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace foundation {

namespace {

std::mutex overrideLock;
std::optional<std::string> homeOverride;

std::string HomeFolder() {
  {
    std::lock_guard<std::mutex> lock(overrideLock);
    if (homeOverride) return *homeOverride;
  }
  for (const char* variable : {"CFFIXED_USER_HOME", "HOME"})
    if (const char* home = std::getenv(variable); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

NSArray NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, NSSearchPathDomainMask domainMask,
                                            bool expandTilde) {
  if (directory != NSApplicationSupportDirectory || !(domainMask & NSUserDomainMask)) return NSArray();
  std::string home = "~";
  if (expandTilde) {
    home = HomeFolder();
    if (home.empty()) return NSArray();
    // Foundation's paths carry no trailing separator.
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // Trailing slashes are trimmed, so "/Users/tester/" becomes "/Users/tester"; the root "/" is
    // emptied so that the suffix gives "/Library/Application Support" rather than a doubled slash.
    if (home == "/") home.clear();
  }
  return NSArray({NSString(home + "/Library/Application Support")});
}

NSString NSHomeDirectory() { return NSString(HomeFolder()); }

void SetHomeDirectory(const char* pathUtf8) {
  std::lock_guard<std::mutex> lock(overrideLock);
  if (pathUtf8)
    homeOverride = pathUtf8;
  else
    homeOverride.reset();
}

}  // namespace foundation
