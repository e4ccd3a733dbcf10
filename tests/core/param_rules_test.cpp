// The rules that tie parameters together, and when a parameter change reaches the DSP objects.

#include <gtest/gtest.h>

#include <vector>

#include "CoreTestSupport.h"

using namespace ParamIndex;
using vorlak::test::Buffers;
using vorlak::test::PluginDriver;
using vorlak::test::Silence;

// Each case sets Input first and then switches makeup gain on, which writes Output from the input
// and must flag the page for a refresh. For example, input -24 gives output -12.95, input 0 gives
// -24.55, and input -60 leaves output at 0.
TEST(ParameterRules, MakeupGainAndLinkedTrims) {
  struct Case {
    const char* what;
    double input;
    double output;
  };
  for (const Case& c :
       {Case{"input -24", -24.0, -12.95}, Case{"input 0", 0.0, -24.55}, Case{"input -60 clamps", -60.0, 0.0}}) {
    PluginDriver d;
    d.Set(Input, c.input);
    d.Set(MakeupGain, 1.0);
    EXPECT_NEAR(d.Get(Output), c.output, 1e-9) << c.what;
    EXPECT_TRUE(d.plugin->PageRefreshPending());
  }

  struct TrimCase {
    double inputTrim;
    double outputTrim;
  };
  // With the link on, an input trim change moves the output trim the opposite way: +6 gives -6,
  // but -30 gives only +15.
  for (const TrimCase& c : {TrimCase{6.0, -6.0}, TrimCase{-30.0, 15.0}, TrimCase{15.0, -15.0}}) {
    PluginDriver d;
    d.Set(LinkIO, 1.0);
    EXPECT_EQ(d.Get(OutputTrim), 0.0) << "the link alone changes nothing";
    d.Set(InputTrim, c.inputTrim);
    EXPECT_NEAR(d.Get(OutputTrim), c.outputTrim, 1e-9);
  }
}

TEST(ParameterRules, DspChangesFromAnotherThreadWaitForTheNextBlock) {
  PluginDriver d;
  const double before = d.plugin->Chain().Compressor(0).GetThresholdDb();
  d.Set(Ratio, 3.0);  // from this thread while processing is active
  EXPECT_EQ(d.plugin->Chain().Compressor(0).GetThresholdDb(), before);
  Buffers in = Silence(2, 64), out = Silence(2, 64);
  // This first block takes up the waiting change: the threshold moves along with the ratio, and
  // both channels' compressors get ratio mode 3.
  d.Process(in, out, 64);
  EXPECT_NE(d.plugin->Chain().Compressor(0).GetThresholdDb(), before);
  EXPECT_EQ(d.plugin->Chain().Compressor(0).GetRatioMode(), 3);
  EXPECT_EQ(d.plugin->Chain().Compressor(1).GetRatioMode(), 3);
}
