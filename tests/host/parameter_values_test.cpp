// Values from outside the normalised range, and values that are no numbers, through every route a
// host has into the parameters: setParamNormalized, the display conversions both ways and the
// plain-value conversions. Whatever goes in, what comes back lies in 0..1 (or is a plain value of
// the parameter's range), or the call refuses. And the framework bypass at exactly 0.5 is off
// everywhere: in its display, its conversions and the processing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "StrictHost.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr double kInf = std::numeric_limits<double>::infinity();

class ParameterValues : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Ok()) << module.Error();
    ASSERT_TRUE(plug.Ok()) << plug.Error();
  }
  LoadedModule module{GetParam()};
  Plug plug{module};
};

bool InUnitRange(double v) { return v >= 0.0 && v <= 1.0; }

TEST_P(ParameterValues, SetParamNormalizedOutOfRangeIsClampedNaNIsRefused) {
  struct Case {
    double value;
    double expected;  // -1: refused, the value stays
  } cases[] = {
      {-1.0, 0.0},   {-1e-12, 0.0}, {1.0 + 1e-12, 1.0}, {2.0, 1.0},           {1e300, 1.0},
      {-1e300, 0.0}, {kInf, 1.0},   {-kInf, 0.0},       {std::nan(""), -1.0}, {-std::nan(""), -1.0},
  };
  Vst::IEditController& c = plug.Controller();
  for (ParamID id : AllParamIds()) {
    for (const Case& k : cases) {
      const double before = c.getParamNormalized(id);
      const tresult result = c.setParamNormalized(id, k.value);
      const double after = c.getParamNormalized(id);
      EXPECT_TRUE(InUnitRange(after)) << "id " << id << " set to " << k.value << " reports " << after;
      if (k.expected < 0.0) {
        EXPECT_NE(result, kResultOk) << "id " << id << ": NaN accepted";
        EXPECT_EQ(after, before) << "id " << id << ": a refused value changed the parameter";
      } else {
        EXPECT_EQ(result, kResultOk) << "id " << id << " " << k.value;
        // Lists and toggles snap: the clamped end is one of their values.
        EXPECT_DOUBLE_EQ(after, k.expected) << "id " << id << " " << k.value;
      }
    }
  }
  EXPECT_TRUE(plug.handler.Records().empty()) << "host-set values are not reported back";
}

TEST_P(ParameterValues, DisplayTextOfOutOfRangeValuesIsThatOfTheClampedValue) {
  struct Case {
    double value;
    double clampedTo;  // -1: may be refused; a text given must still name a value in range
  } cases[] = {{-1.0, 0.0},  {-1e-9, 0.0}, {1.0 + 1e-9, 1.0},    {2.0, 1.0},           {1e300, 1.0},
               {-kInf, 0.0}, {kInf, 1.0},  {std::nan(""), -1.0}, {-std::nan(""), -1.0}};
  Vst::IEditController& c = plug.Controller();
  for (ParamID id : AllParamIds()) {
    for (const Case& k : cases) {
      String128 text{};
      const tresult result = c.getParamStringByValue(id, k.value, text);
      const std::string shown = Steinberg::Text::Utf16ToUtf8(text, 128);
      if (k.clampedTo >= 0.0) {
        ASSERT_EQ(result, kResultOk) << "id " << id << " " << k.value;
        EXPECT_EQ(shown, plug.Text(id, k.clampedTo)) << "id " << id << " " << k.value;
      }
      if (result == kResultOk) {
        EXPECT_FALSE(shown.empty()) << "id " << id;
        for (const char* bad : {"nan", "inf", "NaN", "INF"})
          EXPECT_EQ(shown.find(bad), std::string::npos)
              << "id " << id << " " << k.value << " shows \"" << shown << "\"";
        // The text reads back as a value in range.
        double back = -1.0;
        if (c.getParamValueByString(id, text, &back) == kResultOk) {
          EXPECT_TRUE(InUnitRange(back)) << "id " << id << " \"" << shown << "\" reads back as " << back;
        }
      }
    }
  }
}

TEST_P(ParameterValues, TextThatIsNoNumberIsRefusedOrReadInRange) {
  // The first group are not numbers at all: a numeric parameter must refuse them or give a value
  // in range, never NaN. The rest are numbers a C library reads beyond any range.
  const char* texts[] = {
      "nan",   "NaN",      "-nan",      " nan",  "+nan",   "NAN",    "nan(0x1)", "-NaN ", "inf", "-inf",
      "+inf",  "Infinity", "-Infinity", "1e999", "-1e999", "1e-400", "",         "   ",   "abc", "0x7ff8000000000000",
      "1e308", "-1e308",   "9"};
  Vst::IEditController& c = plug.Controller();
  for (ParamID id : AllParamIds()) {
    for (const char* t : texts) {
      String128 text{};
      ToTChar(t, text);
      double value = 0.25;
      const tresult result = c.getParamValueByString(id, text, &value);
      if (result == kResultOk)
        EXPECT_TRUE(InUnitRange(value)) << "id " << id << " \"" << t << "\" gives " << value;
      else
        EXPECT_TRUE(result == kResultFalse || result == plug.Codes().invalidArgument) << "id " << id << " " << result;
      // Whatever the answer, the parameter itself is untouched by a conversion.
    }
  }
  // A long run of digits, filling the whole field without a terminator where the host forgot one.
  String128 digits;
  for (auto& ch : digits) ch = u'9';
  double value = 0.0;
  for (ParamID id : AllParamIds())
    if (c.getParamValueByString(id, digits, &value) == kResultOk) {
      EXPECT_TRUE(InUnitRange(value)) << id;
    }
}

TEST_P(ParameterValues, PlainConversionsStayInRange) {
  Vst::IEditController& c = plug.Controller();
  const double odd[] = {-1.0, 2.0, 1e300, -1e300, kInf, -kInf, std::nan(""), -std::nan("")};
  for (ParamID id : AllParamIds()) {
    const double low = c.normalizedParamToPlain(id, 0.0), high = c.normalizedParamToPlain(id, 1.0);
    for (double v : odd) {
      const double plain = c.normalizedParamToPlain(id, v);
      EXPECT_TRUE(std::isfinite(plain) && plain >= std::min(low, high) && plain <= std::max(low, high))
          << "id " << id << " normalised " << v << " gives plain " << plain;
      const double normalised = c.plainParamToNormalized(id, v);
      EXPECT_TRUE(InUnitRange(normalised)) << "id " << id << " plain " << v << " gives " << normalised;
    }
  }
}

// The framework bypass is on above the middle: at exactly 0.5 it is off in its display text, in
// both conversions, in what a text reads as, and in the processing; just above, on everywhere.
TEST_P(ParameterValues, BypassAtExactlyHalfIsOffEverywhere) {
  struct Case {
    double value;
    bool on;
  } cases[] = {{0.0, false},      {0.25, false}, {0.4999999, false}, {0.5, false}, {std::nextafter(0.5, 1.0), true},
               {0.5000001, true}, {0.75, true},  {1.0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    Vst::IEditController& c = p.Controller();
    EXPECT_EQ(p.Text(Id::Bypass, k.value), k.on ? "on" : "off");
    EXPECT_EQ(c.normalizedParamToPlain(Id::Bypass, k.value), k.on ? 1.0 : 0.0);
    EXPECT_EQ(c.plainParamToNormalized(Id::Bypass, k.value), k.on ? 1.0 : 0.0);
    String128 text{};
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", k.value);
    ToTChar(number, text);
    double read = -1.0;
    if (c.getParamValueByString(Id::Bypass, text, &read) == kResultOk) {
      EXPECT_EQ(read, k.on ? 1.0 : 0.0);
    }

    // Processing: bypassed audio comes out unchanged; processed audio does not.
    ASSERT_TRUE(p.Start(48000, 256));
    AudioIO<float> io(2, 256);
    const auto drums = Drums(48000, 0.1);
    FixedChanges changes(p.Codes());
    changes.Add(Id::Bypass, 0, k.value);
    bool passedThrough = true;
    for (int block = 0; block < 8; ++block) {
      io.Fill(drums, static_cast<size_t>(block) * 256, 256);
      ProcessData data = io.Data(256, block == 0 ? &changes : nullptr);
      ASSERT_EQ(p.Processor().process(&data), kResultOk);
      passedThrough = passedThrough && io.out == io.in;
    }
    EXPECT_EQ(passedThrough, k.on) << "processing disagrees with the display";
    EXPECT_EQ(p.Text(Id::Bypass, c.getParamNormalized(Id::Bypass)), k.on ? "on" : "off");
  }
}

// The plug-in's own "Bypass" parameter is a toggle like the others: whatever value a host sends,
// the display and the processing agree on whether it is on.
TEST_P(ParameterValues, PluginBypassDisplayAgreesWithProcessing) {
  for (double value : {0.0, 0.4999999, 0.5, 0.5000001, 1.0}) {
    SCOPED_TRACE(value);
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    ASSERT_TRUE(p.Start(48000, 256));
    AudioIO<float> io(2, 256);
    const auto drums = Drums(48000, 0.1);
    FixedChanges changes(p.Codes());
    changes.Add(Id::PluginBypass, 0, value);
    bool passedThrough = true;
    for (int block = 0; block < 8; ++block) {
      io.Fill(drums, static_cast<size_t>(block) * 256, 256);
      ProcessData data = io.Data(256, block == 0 ? &changes : nullptr);
      ASSERT_EQ(p.Processor().process(&data), kResultOk);
      passedThrough = passedThrough && io.out == io.in;
    }
    const std::string shown = p.Text(Id::PluginBypass, value);
    EXPECT_EQ(passedThrough, shown == "on") << "shown \"" << shown << "\"";
    EXPECT_EQ(p.Text(Id::PluginBypass, p.Controller().getParamNormalized(Id::PluginBypass)), shown);
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, ParameterValues, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
