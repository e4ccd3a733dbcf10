// The host's bypass switch as hosts show and store it, and the text lists behind it.

#include <gtest/gtest.h>

#include <limits>

#include "platform/aax/AAX.h"

namespace {

// The bypass starts off, at 0.0 as both default and current value, and is a two-step discrete
// parameter a host may automate.
TEST(MasterBypass, IdentityHostsStore) {
  const auto bypass = AAX_CreateMasterBypassParameter();
  EXPECT_EQ(bypass->Identifier(), "MasterBypassID");
  EXPECT_EQ(bypass->Name(), "Master Bypass");
  EXPECT_EQ(bypass->Type(), AAX_eParameterType_Discrete);
  EXPECT_EQ(bypass->NumberOfSteps(), 2);
  EXPECT_EQ(bypass->NormalizedDefaultValue(), 0.0);
  EXPECT_EQ(bypass->NormalizedValue(), 0.0);
  EXPECT_TRUE(bypass->IsAutomatable());
}

struct TextCase {
  double value;
  const char* text;
};

// Each TextCase pairs a normalized value with the text expected for it.
class MasterBypassTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(MasterBypassTextTest, OffReadsBypassOnReadsOn) {
  const auto bypass = AAX_CreateMasterBypassParameter();
  std::string text = "untouched";
  ASSERT_TRUE(bypass->ValueToText(GetParam().value, &text));
  EXPECT_EQ(text, GetParam().text);
}

// The texts split at 0.5: below it reads bypass, and 0.5 and above read on. Values out of range
// read as the nearer end, so -3.0 gives bypass and 3.0 gives on.
INSTANTIATE_TEST_SUITE_P(Values, MasterBypassTextTest,
                         testing::Values(TextCase{0.0, "bypass"}, TextCase{1.0, "on"}, TextCase{0.49, "bypass"},
                                         TextCase{0.5, "on"}, TextCase{-3.0, "bypass"}, TextCase{3.0, "on"}));

TEST(MasterBypass, CurrentValueText) {
  const auto bypass = AAX_CreateMasterBypassParameter();
  std::string text;
  ASSERT_TRUE(bypass->ValueToText(bypass->NormalizedValue(), &text));
  EXPECT_EQ(text, "bypass");
  bypass->SetNormalizedValue(0.7);
  ASSERT_TRUE(bypass->ValueToText(bypass->NormalizedValue(), &text));
  EXPECT_EQ(text, "on");
}

// NaN gets no text and leaves the out string as it was, so a caller must check the returned bool
// before using the text.
TEST(MasterBypass, NoTextForNaN) {
  const auto bypass = AAX_CreateMasterBypassParameter();
  std::string text = "untouched";
  EXPECT_FALSE(bypass->ValueToText(std::numeric_limits<double>::quiet_NaN(), &text));
  EXPECT_EQ(text, "untouched");
}

// The display is a text list holding the off text and then the on text, so step 0 is off and step
// 1 is on.
TEST(MasterBypass, TextsAreTheNamedConstants) {
  const auto bypass = AAX_CreateMasterBypassParameter();
  const auto* list = dynamic_cast<const AAX_CTextListDisplay*>(bypass->Display());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Texts(), (std::vector<std::string>{AAX_cMasterBypassOffText, AAX_cMasterBypassOnText}));
  EXPECT_STREQ(AAX_cMasterBypassOffText, "bypass");
  EXPECT_STREQ(AAX_cMasterBypassOnText, "on");
}

class TextListTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextListTest, NearestStepsText) {
  const AAX_CTextListDisplay display({"4", "8", "12", "20", "All"});
  std::string text;
  ASSERT_TRUE(display.ValueToText(GetParam().value, &text));
  EXPECT_EQ(text, GetParam().text);
}

// Five texts sit at steps 0, 0.25, 0.5, 0.75 and 1.0. A value picks the nearest step, and halfway
// goes up: 0.124 gives "4" but 0.125 gives "8", and 0.87 gives "20" but 0.875 gives "All". Values
// out of range go to the end texts.
INSTANTIATE_TEST_SUITE_P(FiveTexts, TextListTest,
                         testing::Values(TextCase{0.0, "4"}, TextCase{0.25, "8"}, TextCase{0.5, "12"},
                                         TextCase{0.75, "20"}, TextCase{1.0, "All"}, TextCase{0.124, "4"},
                                         TextCase{0.125, "8"}, TextCase{0.87, "20"}, TextCase{0.875, "All"},
                                         TextCase{-1.0, "4"}, TextCase{2.0, "All"}));

// An empty list or a null out pointer gives false, while a one-text list shows its text for any
// value.
TEST(TextList, NothingToShow) {
  std::string text = "untouched";
  EXPECT_FALSE(AAX_CTextListDisplay({}).ValueToText(0.5, &text));
  EXPECT_FALSE(AAX_CTextListDisplay({"a"}).ValueToText(0.5, nullptr));
  EXPECT_TRUE(AAX_CTextListDisplay({"only"}).ValueToText(0.9, &text));
  EXPECT_EQ(text, "only");
}

// A parameter built with a null display answers false and leaves the text alone.
TEST(ParameterText, NoDisplayNoText) {
  AAX_CParameter parameter("1", "input", 0.5, 128, AAX_eParameterType_Continuous, true, nullptr);
  std::string text = "untouched";
  EXPECT_FALSE(parameter.ValueToText(0.5, &text));
  EXPECT_EQ(text, "untouched");
}

// A discrete parameter hands its display the step the value goes to, not the raw value.
TEST(ParameterText, DisplaySeesTheConformedValue) {
  // Echo prints whatever value it is handed, so the text shows what the parameter passed on.
  struct Echo final : AAX_IParameterDisplay {
    bool ValueToText(double v, std::string* text) const override {
      *text = std::to_string(v);
      return true;
    }
  };
  // With 3 steps the values are 0, 0.5 and 1. So 0.8 goes to the nearer 1.0, and -2.0 clamps to
  // 0.0, before the display sees them.
  AAX_CParameter parameter("1", "x", 0.0, 3, AAX_eParameterType_Discrete, true, std::make_unique<Echo>());
  std::string text;
  ASSERT_TRUE(parameter.ValueToText(0.8, &text));
  EXPECT_EQ(text, std::to_string(1.0));
  ASSERT_TRUE(parameter.ValueToText(-2.0, &text));
  EXPECT_EQ(text, std::to_string(0.0));
}

}  // namespace
