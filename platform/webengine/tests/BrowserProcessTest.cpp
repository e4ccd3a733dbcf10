// Reading a process's /proc files, which fail to read once the process is gone.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "BrowserProcess.h"

namespace webengine::detail {
namespace {

TEST(ReadProcessFile, ReadsALiveProcessAndGivesNothingForOneThatIsGone) {
  const std::string own = ReadProcessFile(::getpid(), "stat");
  EXPECT_EQ(own.rfind(std::to_string(::getpid()) + " (", 0), 0u) << own;
  EXPECT_FALSE(ReadProcessFile(::getpid(), "cmdline").empty());

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(ReadProcessFile(child, "cmdline"), "");
  EXPECT_EQ(ReadProcessFile(child, "stat"), "");
  EXPECT_EQ(ReadProcessFile(::getpid(), "no-such-file"), "");
}

}  // namespace
}  // namespace webengine::detail
