// Preparation of the chain: the oversampling factor for the rate and the choice, what a new rate or
// block size prepares again, and the tail a host is told.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CoreTestSupport.h"

using namespace ParamIndex;
using vorlak::test::Buffers;
using vorlak::test::PluginDriver;
using vorlak::test::Silence;

TEST(Preparation, OversamplingFactorFollowsRateAndChoice) {
  struct Case {
    double rate;
    int choice;
    int factor;
  };
  const Case cases[] = {
      {8000, 0, 8},   {32000, 0, 8}, {38400, 0, 8}, {38401, 0, 4}, {44100, 0, 4},  {48000, 0, 4},
      {64000, 0, 4},  {64001, 0, 2}, {88200, 0, 2}, {96000, 0, 2}, {96001, 0, 1},  {192000, 0, 1},
      {384000, 0, 1}, {48000, 1, 2}, {48000, 2, 4}, {48000, 3, 8}, {192000, 3, 8},
  };
  for (const Case& c : cases) {
    PluginDriver d(c.rate, 256);
    d.Set(Oversampling, c.choice);
    Buffers in = Silence(2, 256), out = Silence(2, 256);
    d.Process(in, out, 256);
    EXPECT_EQ(d.plugin->OversamplingRatio(), c.factor) << c.rate << " choice " << c.choice;
    EXPECT_EQ(d.plugin->Chain().OversamplingFactor(), c.factor) << c.rate;
    EXPECT_EQ(d.plugin->PreparedSampleRate(), static_cast<int>(c.rate));
    EXPECT_EQ(d.plugin->Chain().Compressor(0).GetSamplingRate(), static_cast<int>(c.rate) * c.factor) << c.rate;
  }
}

// Every rate a host may run at from 1 Hz is prepared for, in whole hertz; a rate beyond what the
// compressors' integer rate carries at 8x (none comes near) is prepared as the highest it carries.
// Below 1 Hz there is nothing to prepare and no block runs the chain.
TEST(Preparation, EveryRateFromOneHertzIsPrepared) {
  constexpr int kHighest = 268435455;  // the largest int over 8
  struct Case {
    double rate;
    int choice;
    int prepared;
    int factor;
  };
  const Case cases[] = {
      {1, 0, 1, 8},           {1.5, 3, 1, 8},          {300, 0, 300, 8},         {1000, 1, 1000, 2},
      {7999, 0, 7999, 8},     {768001, 0, 768001, 1},  {3072000, 3, 3072000, 8}, {1e9, 0, kHighest, 1},
      {1e9, 3, kHighest, 8},  {1e300, 2, kHighest, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, choice " << c.choice);
    PluginDriver d(c.rate, 256);
    d.Set(Oversampling, c.choice);
    Buffers in = vorlak::test::Stereo(std::vector<double>(256, 0.25)), out = Silence(2, 256);
    for (int i = 0; i < 4; ++i) d.Process(in, out, 256);
    EXPECT_EQ(d.plugin->PreparedSampleRate(), c.prepared);
    EXPECT_EQ(d.plugin->OversamplingRatio(), c.factor);
    EXPECT_EQ(d.plugin->Chain().Compressor(0).GetSamplingRate(), c.prepared * c.factor);
    for (const auto& channel : out)
      for (double v : channel) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0) << v;
  }
  // Below 1 Hz: refused by the set-up; nothing is prepared and the chain writes nothing.
  PluginDriver low(0.5, 64);
  EXPECT_EQ(low.plugin->PreparedSampleRate(), 0);
  Buffers in = vorlak::test::Stereo(std::vector<double>(64, 0.25)), out = Silence(2, 64);
  low.Process(in, out, 64);
  EXPECT_EQ(low.plugin->PreparedSampleRate(), 0);
}

TEST(Preparation, FractionalRatePreparesOnceAndBlockSizeChangePreparesAgain) {
  PluginDriver d(44100.5, 128);
  EXPECT_EQ(d.plugin->PreparedSampleRate(), 44100);
  const AttackReleaseAnalyzer* analyser = d.plugin->Chain().Analyzer();
  Buffers in = Silence(2, 128), out = Silence(2, 128);
  for (int i = 0; i < 4; ++i) d.Process(in, out, 128);
  EXPECT_EQ(d.plugin->Chain().Analyzer(), analyser) << "no change, no preparation";
  EXPECT_EQ(analyser->windowLength, 44100);

  d.Setup(44100.5, 256);
  EXPECT_NE(d.plugin->Chain().Analyzer(), analyser);
  EXPECT_EQ(d.plugin->PreparedBlockSize(), 256);
}

TEST(Preparation, TailInHostKind21) {
  PluginDriver logic(48000, 64, "Logic Pro");
  EXPECT_EQ(logic.plugin->getTailSamples(), 0xFFFFFFu);
  PluginDriver other(48000, 64, "Studio One");
  EXPECT_EQ(other.plugin->getTailSamples(), 0u);
}
