// The periodic update on the UI thread: automatic attack and release from the analyser's histories,
// and the flagged resend of values to the page.

#include <gtest/gtest.h>

#include <vector>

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
