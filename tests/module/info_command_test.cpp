// `vorlak-host info` on the built bundle and on the Windows-profile module: what a user sees first.

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/InfoCommand.h"

namespace {

struct InfoCase {
  const char* module;
  const char* conventions;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.module; }

class InfoCommand : public ::testing::TestWithParam<InfoCase> {};

// Each module in its own conventions. The class ID's text is the same for both: each profile
// builds the ID's bytes in its platform's order, and the host reads them back in that order.
TEST_P(InfoCommand, ListsTheClassAndEveryParameterWithItsDefaultText) {
  std::ostringstream out, err;
  ASSERT_EQ(vorlak::host::RunInfo(GetParam().module, out, err), 0) << err.str();
  const std::string text = out.str();
  for (const char* expected :
       {"name: VorlakK52", "category: Audio Module Class", "sub-categories: Fx|Dynamics", "version: 1.1.0",
        "SDK version: VST 3.7.7", "vendor: Vorlak", "class id: F2AEE70D00DE4F4E56724C6B56756461", "Parameters (21)",
        "Instances: 2 created", GetParam().conventions})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

  struct Row {
    const char* id;
    const char* title;
    const char* units;
    const char* shown;
  } rows[] = {
      {"0", "input", "dB", "-24.0"}, {"2", "ratio", "", "4"},        {"6", "analog", "", "on"},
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
    const std::vector<std::string> expected = *r.units ? std::vector<std::string>{r.id, r.title, r.units, r.shown}
                                                       : std::vector<std::string>{r.id, r.title, r.shown};
    EXPECT_EQ(findRow(r.id), expected) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, InfoCommand,
                         ::testing::Values(InfoCase{VORLAK_MODULE_WIN, "conventions: COM"},
                                           InfoCase{VORLAK_BUNDLE_MAC, "conventions: non-COM"}),
                         [](const auto& info) { return std::string(info.index == 0 ? "win" : "mac"); });

TEST(InfoCommandErrors, ReportsWhatIsWrongWithABadPath) {
  std::ostringstream out, err;
  EXPECT_EQ(vorlak::host::RunInfo("/nonexistent/Nothing.vst3", out, err), 1);
  EXPECT_NE(err.str().find("cannot load"), std::string::npos) << err.str();
}

}  // namespace
