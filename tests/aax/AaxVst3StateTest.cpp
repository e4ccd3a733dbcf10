// The AAX module's chunk against the Windows VST 3 module's state for the same settings: the same
// parameter values, the AAX state carrying "version" "1.0.0" where the VST 3 one carries "1.1.0",
// and no bypass word behind it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "AaxModuleSupport.h"
#include "host/Session.h"
#include "tests/support/MemoryStream.h"

namespace {

using vorlak::aaxtest::AaxModuleTest;
using vorlak::aaxtest::ChunkText;

struct SettingsCase {
  const char* what;
  // Parameter index and normalised value, set in this order through each format's host route.
  std::vector<std::pair<int, double>> settings;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.what; }

class AaxVst3StateTest : public AaxModuleTest, public testing::WithParamInterface<SettingsCase> {
 protected:
  void SetUp() override {
    AaxModuleTest::SetUp();
    ASSERT_TRUE(vst3.Ok()) << vst3.Error();
  }
  vorlak::host::Session vst3{VORLAK_MODULE_WIN, "vorlak-aax-test"};
};

TEST_P(AaxVst3StateTest, SameValuesOtherVersion) {
  auto& aax = Create();
  Steinberg::Vst::IEditController& controller = *vst3.Plugin().Controller();
  for (const auto& [index, value] : GetParam().settings) {
    ASSERT_EQ(aax.SetParameter(std::to_string(index + 1).c_str(), value), AAX_SUCCESS);
    ASSERT_EQ(controller.setParamNormalized(static_cast<Steinberg::Vst::ParamID>(index), value), Steinberg::kResultOk);
  }

  const auto saved = aax.SaveChunk();
  ASSERT_EQ(saved.result, AAX_SUCCESS);
  vorlak::test::MemoryStream stream;
  ASSERT_EQ(vst3.Plugin().Component()->getState(&stream), Steinberg::kResultOk);
  const std::string vst3Bytes = stream.Content();
  const std::vector<unsigned char> vst3Data(vst3Bytes.begin(), vst3Bytes.end());

  const std::string aaxText = ChunkText(saved.data);
  const std::string vst3Text = ChunkText(vst3Data);
  ASSERT_FALSE(aaxText.empty());
  ASSERT_FALSE(vst3Text.empty());
  // The VST 3 state adds its 32-bit bypass word; the AAX chunk ends with the state.
  EXPECT_EQ(saved.data.size(), 4 + aaxText.size());
  EXPECT_EQ(vst3Data.size(), 4 + vst3Text.size() + 4);

  const auto aaxJson = nlohmann::json::parse(aaxText);
  const auto vst3Json = nlohmann::json::parse(vst3Text);
  EXPECT_EQ(aaxJson.at("params"), vst3Json.at("params"));
  EXPECT_EQ(aaxJson.at("params").size(), 20u);
  EXPECT_EQ(aaxJson.at("version"), "1.0.0");
  EXPECT_EQ(vst3Json.at("version"), "1.1.0");
  // Byte for byte, apart from the version text.
  std::string expected = vst3Text;
  expected.replace(expected.rfind("\"1.1.0\""), 7, "\"1.0.0\"");
  EXPECT_EQ(aaxText, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AaxVst3StateTest,
    testing::Values(SettingsCase{"Defaults", {}},
                    SettingsCase{"EveryKind",
                                 {{0, 0.3},
                                  {2, 0.75},
                                  {3, 0.123456789},
                                  {4, 0.9},
                                  {5, 1.0},
                                  {6, 0.0},
                                  {8, 0.4},
                                  {11, 0.71},
                                  {16, 1.0},
                                  {18, 2.0 / 3.0},
                                  {19, 0.55}}},
                    // Rules that move other parameters run alike in both formats.
                    SettingsCase{"DependentRules", {{13, 1.0}, {14, 1.0}, {0, 0.8}, {12, 1.0}, {11, 0.2}}},
                    SettingsCase{"Extremes", {{0, 0.0}, {1, 1.0}, {7, 0.0}, {9, 1.0}, {10, 1.0}, {17, 1.0}}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
