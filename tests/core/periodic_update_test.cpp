// The periodic update on the UI thread: automatic attack and release from the analyser's histories,
// and the flagged resend of values to the page.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "bridge/RecordingWebView.h"
#include "support/PluginDriver.h"

using namespace ParamIndex;
using vorlak::test::PluginDriver;

namespace {

// The analyser's histories as the periodic update receives them, and a prepared instance.
class HistoryModel final : public vorlak::EditorModel {
 public:
  bool IsPrepared() const override { return true; }
  bool TakePageRefresh() override { return false; }
  Meters ReadMeters() const override { return {-120.0, -120.0, 1.0}; }
  bool CopyRiseTimes(std::vector<double>& out) override {
    out = rise;
    return true;
  }
  bool CopyFallTimes(std::vector<double>& out) override {
    out = fall;
    return true;
  }
  std::vector<double> rise, fall;
};

}  // namespace

TEST(PeriodicUpdate, AutomaticAttackAndReleaseFollowTheMeasuredDurations) {
  struct Case {
    const char* what;
    double rise;  // seconds; 0 leaves the history empty
    double fall;
    double attack;
    double release;
  };
  const Case cases[] = {
      {"empty histories: top of the range", 0.0, 0.0, 7.0, 7.0},
      {"50 us rises, 100 us falls", 50e-6, 100e-6, 4.0, 5.0},
      {"1 ms rises and falls clamp to the bottom", 1e-3, 1e-3, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    PluginDriver d;
    d.Set(AutoAttRel, 1.0);
    HistoryModel model;
    for (int i = 0; i < 40 && c.rise > 0.0; ++i) model.rise.push_back(c.rise);
    for (int i = 0; i < 40 && c.fall > 0.0; ++i) model.fall.push_back(c.fall);
    vorlak::EditorSync editor(*d.plugin, model);
    {
      iplug::UiThreadScope ui(d.plugin->UiMutex());
      editor.PeriodicUpdate();
    }
    EXPECT_NEAR(d.Get(Attack), c.attack, 1e-9) << c.what;
    EXPECT_NEAR(d.Get(Release), c.release, 1e-9) << c.what;
  }
}

TEST(PeriodicUpdate, NothingBeforeTheFirstPreparationAndNothingWithAutoOff) {
  VorlakK52* plugin = new VorlakK52(iplug::InstanceInfo{});
  plugin->GetParam(AutoAttRel)->Set(1.0);
  plugin->RequestPageRefresh();
  {
    iplug::UiThreadScope ui(plugin->UiMutex());
    plugin->PeriodicUpdate();
  }
  EXPECT_EQ(plugin->GetParam(Attack)->Value(), 3.0);
  EXPECT_TRUE(plugin->PageRefreshPending()) << "the flag waits for a prepared instance";
  plugin->release();

  PluginDriver d;
  d.Set(Attack, 2.5);
  {
    iplug::UiThreadScope ui(d.plugin->UiMutex());
    d.plugin->RequestPageRefresh();
    d.plugin->PeriodicUpdate();
    EXPECT_FALSE(d.plugin->PageRefreshPending()) << "taken by the resend";
  }
  EXPECT_EQ(d.Get(Attack), 2.5);
}

namespace {

// Meters and the refresh flag as a test sets them, and a prepared instance.
class MeterModel final : public vorlak::EditorModel {
 public:
  bool IsPrepared() const override { return true; }
  bool TakePageRefresh() override { return std::exchange(refresh, false); }
  Meters ReadMeters() const override { return meters; }
  bool CopyRiseTimes(std::vector<double>&) override { return false; }
  bool CopyFallTimes(std::vector<double>&) override { return false; }
  bool refresh = false;
  Meters meters{-120.0, -120.0, 1.0};
};

}  // namespace

TEST(PeriodicUpdate, ATicksScriptsInTheirOrderAndFormat) {
  PluginDriver d;
  auto log = bridgetest::AttachRecordingEditor(*d.plugin);
  // Values whose normalised forms tell the nine parameters apart.
  const std::pair<int, double> plain[] = {{InputTrim, -3.0}, {OutputTrim, 6.0}, {Output, -12.0}, {Input, -45.0},
                                          {Attack, 2.5},     {Release, 6.4},    {AutoGain, 1.0}, {AutoGR, 0.0},
                                          {AutoAttRel, 0.0}};
  for (const auto& [index, value] : plain) d.plugin->GetParam(index)->Set(value);
  MeterModel model;
  vorlak::EditorSync editor(*d.plugin, model);
  const auto tick = [&] {
    log->scripts.clear();
    iplug::UiThreadScope ui(d.plugin->UiMutex());
    editor.PeriodicUpdate();
    return log->scripts;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // The flagged resend in its order, then the meters: each level above -120 dB, the gain
  // reduction of a gain below 1, every number with six digits after the point.
  model.refresh = true;
  model.meters = {-119.9, -3.25, 0.5};
  EXPECT_EQ(tick(), (std::vector<std::string>{
                        "SPVFD(11, 0.600000)", "SPVFD(12, 0.800000)", "SPVFD(1, 0.800000)",
                        "SPVFD(0, 0.250000)", "SPVFD(3, 0.250000)", "SPVFD(4, 0.900000)",
                        "SPVFD(15, 1.000000)", "SPVFD(9, 0.000000)", "SPVFD(10, 0.000000)",
                        "SCVFD(1, -119.900000)", "SCVFD(2, -3.250000)", "SCVFD(3, -6.020600)",
                    }));

  // The flag was taken; levels at -120 dB or not a number, and a gain of 1 or not a number, send
  // nothing.
  model.meters = {-120.0, nan, 1.0};
  EXPECT_EQ(tick(), std::vector<std::string>{});
  model.meters = {nan, -120.0, nan};
  EXPECT_EQ(tick(), std::vector<std::string>{});

  // Just inside each threshold.
  model.meters = {-119.9999, 0.0, 0.9999999};
  EXPECT_EQ(tick(), (std::vector<std::string>{"SCVFD(1, -119.999900)", "SCVFD(2, 0.000000)", "SCVFD(3, -0.000001)"}));
}
