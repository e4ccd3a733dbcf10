/*
 * Checks IParam on its own: how each Define call sets kind, unit, label, step and display
 * precision, how plain and normalised values convert and snap, and how values turn into text and
 * back. Most cases share three shapes: a decibel range from -60 to 0, a five-item choice list and
 * a percent from 0 to 100.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/IParam.h"

using iplug::IParam;
using iplug::ParamFlag::InvertDisplay;
using iplug::ParamFlag::ShowSign;
using iplug::ParamFlag::SnapToStep;

namespace {

// Defines the shared decibel parameter with a default of -24, a range of -60 to 0 and a step of
// 0.1, without SnapToStep, so its values are never rounded to the step.
IParam& Decibels(IParam& p) {
  p.DefineDecibels("input", -24.0, -60.0, 0.0, 0.1, iplug::ParamFlag::Reserved16);
  return p;
}

}  // namespace

TEST(ParamModel, DefineOperationsSetKindRangeAndPrecision) {
  struct Case {
    const char* what;
    double step;
    int precision;
  };
  for (const Case& c : {Case{"0.1", 0.1, 1}, Case{"0.5", 0.5, 1}, Case{"1", 1.0, 0}, Case{"0.25", 0.25, 2},
                        Case{"0.001", 0.001, 3}, Case{"1e-7", 1e-7, 6}}) {
    IParam p;
    p.DefineNumber("x", 0.0, 0.0, 10.0, c.step);
    // Precision is the number of decimals the step needs: 0.25 needs 2 and 1 needs 0, but a step
    // of 1e-7 still gives only 6.
    EXPECT_EQ(p.displayPrecision, c.precision) << c.what;
  }

  IParam toggle;
  toggle.DefineToggle("analog", true);
  EXPECT_EQ(toggle.type, iplug::ParamKind::Toggle);
  // A toggle is defined with SnapToStep set, and its two value texts are off and on, with index 1
  // being on.
  EXPECT_EQ(toggle.flags & SnapToStep, SnapToStep);
  EXPECT_EQ(toggle.Value(), 1.0);
  ASSERT_EQ(toggle.NValueTexts(), 2);
  EXPECT_STREQ(toggle.GetValueText(1).text, "on");

  IParam list;
  list.DefineChoice("ratio", 0, {"4", "8", "12", "20", "All"});
  EXPECT_EQ(list.type, iplug::ParamKind::Choice);
  // A choice's range is the item count minus one, so five items give a max of 4.
  EXPECT_EQ(list.max, 4.0);
  EXPECT_EQ(list.unit, iplug::ParamUnit::Custom);

  // A single-item list still spans two steps so that its normalised range is meaningful.
  IParam single;
  single.DefineChoice("one", 0, {"only"});
  EXPECT_EQ(single.max, 1.0);

  IParam percent;
  percent.DefinePercent("Dry/Wet", 100.0, 0.0, 100.0);
  EXPECT_EQ(percent.unit, iplug::ParamUnit::Percent);
  EXPECT_STREQ(percent.label, "%");
  EXPECT_EQ(percent.step, 1.0);

  IParam db;
  Decibels(db);
  EXPECT_EQ(db.type, iplug::ParamKind::Number);
  EXPECT_EQ(db.unit, iplug::ParamUnit::Decibels);
  EXPECT_STREQ(db.label, "dB");
}

// Defining again keeps the kind that the first define set.
TEST(ParamModel, FirstDefineKeepsTheKind) {
  IParam p;
  p.DefineToggle("t", false);
  p.DefineNumber("t", 0.0, 0.0, 1.0, 1.0);
  EXPECT_EQ(p.type, iplug::ParamKind::Toggle);
}

TEST(ParamModel, ValueConversions) {
  IParam db;
  Decibels(db);
  IParam list;
  list.DefineChoice("ratio", 0, {"4", "8", "12", "20", "All"});
  IParam percent;
  percent.DefinePercent("Dry/Wet", 100.0, 0.0, 100.0);

  struct Case {
    const char* what;
    IParam* param;
    double normalised;
    double plain;
  };
  // Decibels map linearly, so 0.5 gives -60 + 0.5 × 60 = -30. The list's 0.5 gives 2, and 0.625
  // gives 2.5, which rounds up to 3.
  const Case cases[] = {
      {"dB low end", &db, 0.0, -60.0},
      {"dB high end", &db, 1.0, 0.0},
      {"dB half, no snapping", &db, 0.5, -30.0},
      {"list half snaps to item 2", &list, 0.5, 2.0},
      {"list rounds halves away from zero", &list, 0.625, 3.0},
      {"above 1 clamps", &percent, 1.2, 100.0},
      {"below 0 clamps", &percent, -0.1, 0.0},
  };
  for (const Case& c : cases) {
    c.param->SetFromNormalised(c.normalised);
    EXPECT_DOUBLE_EQ(c.param->Value(), c.plain) << c.what;
  }

  db.Set(-24.0);
  // -24 sits 36 of the 60 dB above the low end, and 36 / 60 = 0.6.
  EXPECT_DOUBLE_EQ(db.NormalisedValue(), 0.6);
  db.Set(12.0);  // an out-of-range store still reads back as a normalised value within [0, 1]
  EXPECT_DOUBLE_EQ(db.NormalisedValue(), 1.0);

  struct SnapCase {
    double in;
    double out;
  };
  // The list snaps before clamping: 2.5 rounds to 3, -0.5 rounds to -1 and clamps to 0, 7 clamps
  // to 4, and 1.49 rounds down to 1.
  for (const SnapCase& c : {SnapCase{2.5, 3.0}, SnapCase{-0.5, 0.0}, SnapCase{7.0, 4.0}, SnapCase{1.49, 1.0}}) {
    EXPECT_DOUBLE_EQ(list.SnapAndClamp(c.in), c.out) << c.in;
  }
  // Without SnapToStep only the range applies.
  EXPECT_DOUBLE_EQ(db.SnapAndClamp(-12.34), -12.34);
  EXPECT_DOUBLE_EQ(db.SnapAndClamp(-100.0), -60.0);
}

TEST(ParamModel, DisplayTexts) {
  IParam db;
  Decibels(db);
  IParam toggle;
  toggle.DefineToggle("analog", true);
  IParam list;
  list.DefineChoice("ratio", 0, {"4", "8", "12", "20", "All"});
  IParam signedParam;
  signedParam.DefineNumber("gain", 0.0, -10.0, 10.0, 0.01, "", ShowSign);
  IParam inverted;
  inverted.DefineNumber("depth", 0.0, 0.0, 10.0, 0.1, "", InvertDisplay);

  struct Case {
    const char* what;
    const IParam* param;
    double value;
    bool normalised;
    bool useTexts;
    const char* text;
  };
  // ShowSign puts a plus on positive values only, and a step of 0.01 gives two decimals.
  // InvertDisplay shows the value negated but prints zero without a minus.
  const Case cases[] = {
      {"dB default", &db, -24.0, false, true, "-24.0"},
      {"dB from normalised", &db, 0.6, true, true, "-24.0"},
      {"toggle on", &toggle, 1.0, false, true, "on"},
      {"toggle off", &toggle, 0.0, false, true, "off"},
      {"toggle as digit", &toggle, 1.0, false, false, "1"},
      {"list item from normalised half", &list, 0.5, true, true, "12"},
      {"list item without texts", &list, 4.0, false, false, "4"},
      {"no text for a value between items", &list, 2.5, false, true, "2"},
      {"sign shown", &signedParam, 1.5, false, true, "+1.50"},
      {"no sign on zero", &signedParam, 0.0, false, true, "0.00"},
      {"inverted", &inverted, 2.5, false, true, "-2.5"},
      {"inverted zero is not negative", &inverted, 0.0, false, true, "0.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.param->ValueToText(c.value, c.normalised, c.useTexts), c.text) << c.what;
  }

  IParam custom;
  // A custom formatter replaces the built-in text; it receives the plain value and writes into the
  // text buffer.
  custom.DefineNumber("f", 0.0, 0.0, 1.0, 0.5, "", 0, "", IParam::ShapeLinear(), iplug::ParamUnit::Custom,
                      [](double v, char* text) { std::snprintf(text, 32, "<%g>", v); });
  EXPECT_EQ(custom.ValueToText(0.5, false), "<0.5>");
}

TEST(ParamModel, TextEntry) {
  IParam db;
  Decibels(db);
  IParam toggle;
  toggle.DefineToggle("analog", true);
  IParam list;
  list.DefineChoice("ratio", 0, {"4", "8", "12", "20", "All"});
  IParam inverted;
  inverted.DefineNumber("depth", 0.0, 0.0, 10.0, 0.1, "", InvertDisplay);

  struct Case {
    const char* what;
    const IParam* param;
    const char* text;
    double value;
  };
  // A toggle or list reads only its exact value texts, so an unmatched text or a digit gives 0.
  // Numbers are parsed from their leading digits and clamped, so 5 becomes the top of 0, and loud
  // gives 0. An inverted parameter undoes its negation, so -2.5 enters 2.5.
  const Case cases[] = {
      {"toggle on text", &toggle, "on", 1.0},
      {"toggle unknown text", &toggle, "yes", 0.0},
      {"toggle number is no value text", &toggle, "1", 0.0},
      {"list item text", &list, "All", 4.0},
      {"list item text is exact", &list, "all", 0.0},
      {"number, range only", &db, "-12.34", -12.34},
      {"number above range", &db, "5", 0.0},
      {"number below range", &db, "-100", -60.0},
      {"leading number", &db, "-6 dB", -6.0},
      {"no number", &db, "loud", 0.0},
      {"inverted entry", &inverted, "-2.5", 2.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.param->TextToValue(c.text), c.value) << c.what;
  }
  // The host path rounds a typed value to the step through SnapAndClamp only where the parameter
  // snaps; "input" keeps -12.34 and shows -12.3.
  EXPECT_EQ(db.ValueToText(db.TextToValue("-12.34"), false), "-12.3");
}

TEST(ParamModel, LabelIsHiddenWhereAValueTextShows) {
  IParam db;
  Decibels(db);
  EXPECT_STREQ(db.LabelText(), "dB");
  IParam toggle;
  toggle.DefineToggle("analog", true, "x");
  // A toggle shows its value text, so its label x is hidden, while the dB and % labels stay.
  EXPECT_STREQ(toggle.LabelText(), "");
  IParam percent;
  percent.DefinePercent("Dry/Wet", 100.0, 0.0, 100.0);
  EXPECT_STREQ(percent.LabelText(), "%");
}

TEST(ParamModel, LongTextsAreCutToTheirFields) {
  const std::string longName(40, 'n');
  IParam p;
  p.DefineToggle(longName.c_str(), false, "", 0, "", std::string(40, 'o').c_str(), "on");
  // The 40-character name keeps 31 characters, and the value text keeps at most 32.
  EXPECT_EQ(std::string(p.NameText()).size(), 31u);
  EXPECT_LE(p.ValueToText(0.0, false).size(), 32u);
}

TEST(ParamModel, DestroyParamListEmptiesTheList) {
  std::vector<IParam*> list{new IParam(), new IParam(), new IParam()};
  // Both calls empty the vector. The second passes false with a parameter that the caller owns on
  // the stack.
  iplug::DestroyParamList(list, true);
  EXPECT_TRUE(list.empty());
  IParam kept;
  std::vector<IParam*> borrowed{&kept};
  iplug::DestroyParamList(borrowed, false);
  EXPECT_TRUE(borrowed.empty());
}
