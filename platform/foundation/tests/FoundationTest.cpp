// Foundation's Application Support lookup: the home folder from the test override, the macOS
// environment override or HOME; the tilde; folders the stand-in does not know.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/Foundation.h"

using namespace foundation;

namespace {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) previous = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (previous)
      setenv(name, previous->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  const char* name;
  std::optional<std::string> previous;
};

std::string First(bool expandTilde = true) {
  const NSArray folders = NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, expandTilde);
  return folders.count() > 0 ? folders.objectAtIndex(0)->UTF8String() : "<none>";
}

TEST(FoundationFolders, ApplicationSupportInTheHomeFolder) {
  struct Case {
    const char* what;
    const char* fixedHome;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"HOME", nullptr, "/Users/tester", "/Users/tester/Library/Application Support"},
      {"the macOS override comes first", "/tmp/fixed", "/Users/tester", "/tmp/fixed/Library/Application Support"},
      {"an empty override is passed over", "", "/Users/tester", "/Users/tester/Library/Application Support"},
      {"a trailing slash is dropped", nullptr, "/Users/tester/", "/Users/tester/Library/Application Support"},
      {"non-ASCII", nullptr, "/Users/J\xC3\xB6rg", "/Users/J\xC3\xB6rg/Library/Application Support"},
      {"the root", nullptr, "/", "/Library/Application Support"},
  };
  for (const Case& c : cases) {
    ScopedVariable fixed("CFFIXED_USER_HOME", c.fixedHome);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(First(), c.expected) << c.what;
  }
}

TEST(FoundationFolders, TestOverrideTildeAndUnknownFolders) {
  ScopedVariable home("HOME", "/Users/tester");
  SetHomeDirectory("/tmp/test-home");
  EXPECT_EQ(First(), "/tmp/test-home/Library/Application Support");
  EXPECT_EQ(std::string(NSHomeDirectory().UTF8String()), "/tmp/test-home");
  EXPECT_EQ(First(false), "~/Library/Application Support");
  SetHomeDirectory(nullptr);
  EXPECT_EQ(First(), "/Users/tester/Library/Application Support");

  const NSArray other = NSSearchPathForDirectoriesInDomains(static_cast<NSSearchPathDirectory>(9), NSUserDomainMask, true);
  EXPECT_EQ(other.count(), 0u);
  EXPECT_EQ(other.objectAtIndex(0), nullptr);
  const NSArray system = NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory,
                                                             static_cast<NSSearchPathDomainMask>(8), true);
  EXPECT_EQ(system.count(), 0u);
}

}  // namespace
