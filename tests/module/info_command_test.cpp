// `vorlak-host info` on the built bundle: what a user sees first.

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/InfoCommand.h"

namespace {

TEST(InfoCommand, ListsTheClassAndEveryParameterWithItsDefaultText) {
  std::ostringstream out, err;
  ASSERT_EQ(vorlak::host::RunInfo(VORLAK_BUNDLE_MAC, out, err), 0) << err.str();
  const std::string text = out.str();
  for (const char* expected : {"name: VorlakK52", "category: Audio Module Class", "sub-categories: Fx|Dynamics",
                               "version: 1.1.0", "SDK version: VST 3.7.7", "vendor: Vorlak",
                               "class id: F2AEE70D00DE4F4E56724C6B56756461", "Parameters (21)",
                               "Instances: 2 created"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  struct Row {
    const char* id;
    const char* title;
    const char* units;
    const char* shown;
  } rows[] = {
      {"0", "input", "dB", "-24.0"}, {"2", "ratio", "", "4"},          {"6", "analog", "", "on"},
      {"19", "Dry/Wet", "%", "100"}, {"65536", "Bypass", "", "off"},
  };
  // One line per parameter: id, title, units (when there are any) and the default text.
  auto findRow = [&](const std::string& id) -> std::vector<std::string> {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
      if (!tokens.empty() && tokens.front() == id) return tokens;
    }
    return {};
  };
  for (const auto& r : rows) {
    const std::vector<std::string> expected =
        *r.units ? std::vector<std::string>{r.id, r.title, r.units, r.shown} : std::vector<std::string>{r.id, r.title, r.shown};
    EXPECT_EQ(findRow(r.id), expected) << text;
  }
}

TEST(InfoCommand, ReportsWhatIsWrongWithABadPath) {
  std::ostringstream out, err;
  EXPECT_EQ(vorlak::host::RunInfo("/nonexistent/Nothing.vst3", out, err), 1);
  EXPECT_NE(err.str().find("cannot load"), std::string::npos) << err.str();
}

}  // namespace
