// Preparation of the chain: the oversampling factor for the rate and the choice, what a new rate or
// block size prepares again, and the tail a host is told.

#include <gtest/gtest.h>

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
