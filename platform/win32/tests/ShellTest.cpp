// The local application-data folder lookup: the test override, the environment, the home folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/win32/Shell.h"
#include "platform/win32/Strings.h"

using namespace win32;

namespace {

// Sets an environment variable for the scope's life.
class ScopedVariable {
 public:
  // Keeps `name` as a pointer, so it must outlive the object. The old value is copied into a
  // string so the destructor can restore it after setenv or unsetenv have changed the environment.
  ScopedVariable(const char* name, const char* value) : name(name) {
    if (const char* old = std::getenv(name)) previous = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    // Puts the old value back, or removes the variable if it was unset before.
    if (previous)
      setenv(name, previous->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  const char* name;
  std::optional<std::string> previous;
};

std::string Lookup(HRESULT* result = nullptr) {
  WCHAR path[MAX_PATH];
  path[0] = u'?';
  const HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path);
  if (result) *result = hr;
  // Any result other than S_OK comes back as "<failed>", with the code returned through `result`
  // when one is given.
  if (hr != S_OK) return "<failed>";
  char utf8[4 * MAX_PATH];
  WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

TEST(Win32Shell, LocalAppDataFromOverrideEnvironmentOrHome) {
  // HOME is fixed for the whole test so that the fallback path is known:
  // /home/tester/AppData/Local.
  ScopedVariable home("HOME", "/home/tester");
  {
    ScopedVariable local("LOCALAPPDATA", nullptr);
    EXPECT_EQ(Lookup(), "/home/tester/AppData/Local");
  }
  {
    // A non-ASCII value checks that the UTF-8 variable survives the trip to UTF-16 and back.
    ScopedVariable local("LOCALAPPDATA", "/data/Local \xC3\x85");
    EXPECT_EQ(Lookup(), "/data/Local \xC3\x85");
    SetLocalAppDataFolder("/tests/AppData/Local");
    EXPECT_EQ(Lookup(), "/tests/AppData/Local") << "the test's folder comes first";
    SetLocalAppDataFolder(nullptr);
    EXPECT_EQ(Lookup(), "/data/Local \xC3\x85");
  }
}

TEST(Win32Shell, FailuresAreReported) {
  WCHAR path[MAX_PATH];
  // Any folder id other than CSIDL_LOCAL_APPDATA is refused, as is a null buffer.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x001a /* roaming application data */, nullptr, 0, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);

  // A path that does not fit MAX_PATH units.
  SetLocalAppDataFolder(("/" + std::string(300, 'x')).c_str());
  HRESULT hr = S_OK;
  Lookup(&hr);
  EXPECT_EQ(hr, E_FAIL);
  // 1 + (MAX_PATH - 2) = MAX_PATH - 1 units, the longest path that fits with its terminator.
  SetLocalAppDataFolder(("/" + std::string(MAX_PATH - 2, 'x')).c_str());
  EXPECT_EQ(Lookup(&hr).size(), MAX_PATH - 1);
  EXPECT_EQ(hr, S_OK);
  SetLocalAppDataFolder("");
  Lookup(&hr);
  EXPECT_EQ(hr, E_FAIL) << "an empty folder is no folder";
  // Cleared at the end so that later tests see the environment and not this override.
  SetLocalAppDataFolder(nullptr);
}

}  // namespace
