// The AAX module's chunk against the Windows VST 3 module's state for the same settings: the same
// parameter values, the AAX state carrying "version" "1.0.0" where the VST 3 one carries "1.1.0",
// and no bypass word behind it. The same bytes restore, or are refused, alike in both formats.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "AaxModuleSupport.h"
#include "host/Session.h"
#include "tests/support/DamagedCopies.h"
#include "tests/support/MemoryStream.h"

namespace {

using vorlak::aaxtest::AaxModuleTest;
using vorlak::aaxtest::ChunkText;
using vorlak::aaxtest::kVuda;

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

// The same bytes as the VST 3 module's state (a state written without the word after it) and as the
// AAX chunk's data get the same verdict: both restore them, or both refuse them (kResultFalse, and
// the AAX malformed-chunk error) with the state in force as it was.
struct VerdictCase {
  const char* what;
  // From the bytes of a good state chunk.
  std::function<std::string(const std::string&)> make;
  bool restores;
};

void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.what; }

using vorlak::test::WithLittleEndian32;

const VerdictCase kVerdictCases[] = {
    {"WholeChunk", [](const std::string& good) { return good; }, true},
    {"RawBlock",
     [](const std::string&) {
       std::string block;
       for (int i = 0; i < 20; ++i) {
         const double v = i == 0 ? -40.0 : i == 19 ? 35.0 : 0.0;
         block.append(reinterpret_cast<const char*>(&v), sizeof v);
       }
       return block;
     },
     true},
    {"Empty", [](const std::string&) { return std::string(); }, false},
    {"ThreeBytes", [](const std::string&) { return std::string("abc"); }, false},
    {"CutShort", [](const std::string& good) { return good.substr(0, good.size() - 10); }, false},
    {"LengthMinusOne", [](const std::string& good) { return WithLittleEndian32(good, 0, -1); }, false},
    {"LengthOneShort",
     [](const std::string& good) { return WithLittleEndian32(good, 0, static_cast<std::int32_t>(good.size()) - 5); },
     false},
    {"LengthLargest", [](const std::string& good) { return WithLittleEndian32(good, 0, INT32_MAX); }, false},
    // A chunk whose text (the state and white space after it) is more than 1 MiB long.
    {"OverOneMebibyte",
     [](const std::string& good) {
       std::string big = good + std::string((1 << 20) + 16, ' ');
       return WithLittleEndian32(big, 0, static_cast<std::int32_t>(big.size() - 4));
     },
     false},
};

class ChunkVerdictTest : public AaxModuleTest, public testing::WithParamInterface<VerdictCase> {
 protected:
  void SetUp() override {
    AaxModuleTest::SetUp();
    ASSERT_TRUE(vst3.Ok()) << vst3.Error();
  }
  std::string Vst3State() {
    vorlak::test::MemoryStream out;
    EXPECT_EQ(vst3.Plugin().Component()->getState(&out), Steinberg::kResultOk);
    return out.Content();
  }
  vorlak::host::Session vst3{VORLAK_MODULE_WIN, "vorlak-aax-test"};
};

TEST_P(ChunkVerdictTest, BothFormatsGiveTheSameVerdict) {
  // A good chunk away from the defaults, from the VST 3 module's state without its word.
  Steinberg::Vst::IEditController& controller = *vst3.Plugin().Controller();
  ASSERT_EQ(controller.setParamNormalized(0, 0.3), Steinberg::kResultOk);
  ASSERT_EQ(controller.setParamNormalized(3, 0.9), Steinberg::kResultOk);
  std::string good = Vst3State();
  good.resize(good.size() - 4);
  ASSERT_EQ(controller.setParamNormalized(0, 0.8), Steinberg::kResultOk);
  ASSERT_EQ(controller.setParamNormalized(3, 0.1), Steinberg::kResultOk);
  const std::string bytes = GetParam().make(good);

  const std::string vst3Before = Vst3State();
  vorlak::test::MemoryStream stream(bytes);
  const Steinberg::tresult vst3Result = vst3.Plugin().Component()->setState(&stream);

  auto& aax = Create();
  const auto aaxBefore = aax.SaveChunk();
  const std::int32_t syncsBefore = static_cast<std::int32_t>(ControllerOf(0).ParameterSets().size());
  const AAX_Result aaxResult = aax.RestoreChunk(kVuda, std::vector<unsigned char>(bytes.begin(), bytes.end()));

  if (GetParam().restores) {
    EXPECT_EQ(vst3Result, Steinberg::kResultOk);
    EXPECT_EQ(aaxResult, AAX_SUCCESS);
    const std::string vst3After = Vst3State();
    const std::string aaxText = ChunkText(aax.SaveChunk().data);
    const std::string vst3Text = ChunkText(std::vector<unsigned char>(vst3After.begin(), vst3After.end()));
    EXPECT_EQ(nlohmann::json::parse(aaxText).at("params"), nlohmann::json::parse(vst3Text).at("params"));
  } else {
    EXPECT_EQ(vst3Result, Steinberg::kResultFalse);
    EXPECT_EQ(aaxResult, AAX_ERROR_MALFORMED_CHUNK);
    EXPECT_EQ(Vst3State(), vst3Before);
    EXPECT_EQ(aax.SaveChunk().data, aaxBefore.data);
    EXPECT_EQ(static_cast<std::int32_t>(ControllerOf(0).ParameterSets().size()), syncsBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, ChunkVerdictTest, testing::ValuesIn(kVerdictCases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
