// The page reads the plug-in's numbers as JavaScript and JSON do: with a decimal point. A host that
// runs in its user's locale (setlocale(LC_ALL, "") in a German or French session) must not change a
// single byte of what the page gets.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/PluginPtr.h"
#include "bridge/RecordingWebView.h"
#include "core/ParamIndex.h"
#include "core/VorlakK52.h"
#include "support/DecimalCommaLocale.h"

using namespace ParamIndex;
using bridgetest::AttachRecordingEditor;
using bridgetest::CallsOf;
using bridgetest::DecodeBase64;
using bridgetest::MakePlugin;
using bridgetest::PluginPtr;

namespace {

class DecimalCommaHost : public ::testing::Test {
 protected:
  void SetUp() override {
    name = vorlak::test::DecimalCommaLocale(VORLAK_TEST_LOCALES);
    ASSERT_FALSE(name.empty()) << "no decimal-comma locale could be had (localedef and its sources missing?)";
    locale = std::make_unique<vorlak::test::ProcessLocale>(name);
    ASSERT_TRUE(locale->Ok());
    // The process really writes a decimal comma now.
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    ASSERT_STREQ(text, "0,5");
  }
  void TearDown() override { locale.reset(); }

  std::string name;
  std::unique_ptr<vorlak::test::ProcessLocale> locale;
};

TEST_F(DecimalCommaHost, ValuesAndMetersAreWrittenWithAPoint) {
  PluginPtr plugin = MakePlugin();
  auto log = AttachRecordingEditor(*plugin);
  plugin->SendParameterValueToPage(3, 0.5, true);
  plugin->SendParameterValueToPage(Ratio, 2.5, false);
  plugin->SendControlValueToPage(1, -119.9);
  plugin->SendControlValueToPage(3, -6.0205999132796242);
  const std::vector<std::string> expected = {"SPVFD(3, 0.500000)", "SPVFD(2, 0.750000)", "SCVFD(1, -119.900000)",
                                             "SCVFD(3, -6.020600)"};
  EXPECT_EQ(log->scripts, expected);
}

TEST_F(DecimalCommaHost, DescriptionsAreTheSameJsonAsEverywhere) {
  PluginPtr plugin = MakePlugin();
  std::string input;
  plugin->GetParam(Input)->AppendDescriptionJson(input, Input);
  EXPECT_EQ(input,
            R"({"id":0, "name":"input", "type":"float", "min":-60.000000, "max":0.000000, "default":-24.000000, )"
            R"("step":0.100000, "rate":"control","displayType":0,"label":"dB"})");

  // What a page load sends: every description parses as JSON and carries the parameter's numbers,
  // and every value that follows is a number JavaScript reads.
  auto log = AttachRecordingEditor(*plugin);
  plugin->HandleNavigationCompleted(true);
  const auto descriptions = CallsOf(*log, "SCMFD");
  ASSERT_EQ(descriptions.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    const auto d = nlohmann::json::parse(DecodeBase64(descriptions[static_cast<size_t>(i)].args[3]), nullptr, false);
    ASSERT_TRUE(d.is_object()) << "parameter " << i;
    EXPECT_EQ(d["min"].get<double>(), plugin->GetParam(i)->min) << "parameter " << i;
    EXPECT_EQ(d["max"].get<double>(), plugin->GetParam(i)->max) << "parameter " << i;
    EXPECT_NEAR(d["step"].get<double>(), plugin->GetParam(i)->step, 1e-6) << "parameter " << i;
  }
  const auto values = CallsOf(*log, "SPVFD");
  ASSERT_EQ(values.size(), 20u);
  for (const auto& v : values) EXPECT_EQ(v.args[1].find(','), std::string::npos) << v.args[1];
  EXPECT_EQ(values[Input].args[1], "0.600000");
}

}  // namespace
