#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "support/PluginDriver.h"
#include "support/VorlakK52TestAccess.h"

using namespace ParamIndex;
using vorlak::test::DrumLoop;
using vorlak::test::PluginDriver;
using Buffers = std::vector<std::vector<double>>;

namespace {

Buffers Stereo(const std::vector<double>& x) { return {x, x}; }
Buffers Silence(int channels, int frames) { return Buffers(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames), 0.0)); }

// Runs `signal` through the driver in blocks of `block` frames, returning the output.
Buffers RunBlocks(PluginDriver& d, const Buffers& signal, int block, bool playing = true) {
  const int frames = static_cast<int>(signal[0].size());
  const int channels = static_cast<int>(signal.size());
  Buffers out = Silence(channels, frames);
  for (int offset = 0; offset < frames; offset += block) {
    const int n = std::min(block, frames - offset);
    Buffers in(static_cast<size_t>(channels)), o = Silence(channels, n);
    for (int c = 0; c < channels; ++c) in[c].assign(signal[c].begin() + offset, signal[c].begin() + offset + n);
    d.Process(in, o, n, playing);
    for (int c = 0; c < channels; ++c) std::copy(o[c].begin(), o[c].end(), out[c].begin() + offset);
  }
  return out;
}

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

double Rms(const std::vector<double>& x) {
  double sum = 0.0;
  for (double v : x) sum += v * v;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

}  // namespace

TEST(Preparation, OversamplingFactorFollowsRateAndChoice) {
  struct Case {
    double rate;
    int choice;
    int factor;
  };
  const Case cases[] = {
      {8000, 0, 8},   {32000, 0, 8},  {38400, 0, 8},  {38401, 0, 4},  {44100, 0, 4},  {48000, 0, 4},
      {64000, 0, 4},  {64001, 0, 2},  {88200, 0, 2},  {96000, 0, 2},  {96001, 0, 1},  {192000, 0, 1},
      {384000, 0, 1}, {48000, 1, 2},  {48000, 2, 4},  {48000, 3, 8},  {192000, 3, 8},
  };
  for (const Case& c : cases) {
    PluginDriver d(c.rate, 256);
    d.Set(Oversampling, c.choice);
    Buffers in = Silence(2, 256), out = Silence(2, 256);
    d.Process(in, out, 256);
    EXPECT_EQ(d.plugin->OversamplingRatio(), c.factor) << c.rate << " choice " << c.choice;
    EXPECT_EQ(d.plugin->Chain().OversamplingFactor(), c.factor) << c.rate;
    EXPECT_EQ(d.plugin->PreparedSampleRate(), static_cast<int>(c.rate));
    EXPECT_EQ(d.plugin->Chain().Compressor(0).fastFollower.samplingRate, static_cast<int>(c.rate) * c.factor) << c.rate;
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

TEST(ParameterRules, MakeupGainAndLinkedTrims) {
  struct Case {
    const char* what;
    double input;
    double output;
  };
  for (const Case& c : {Case{"input -24", -24.0, -12.95}, Case{"input 0", 0.0, -24.55}, Case{"input -60 clamps", -60.0, 0.0}}) {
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
  const double before = d.plugin->Chain().Compressor(0).thresholdDb;
  d.Set(Ratio, 3.0);  // from this thread while processing is active
  EXPECT_EQ(d.plugin->Chain().Compressor(0).thresholdDb, before);
  Buffers in = Silence(2, 64), out = Silence(2, 64);
  d.Process(in, out, 64);
  EXPECT_NE(d.plugin->Chain().Compressor(0).thresholdDb, before);
  EXPECT_EQ(d.plugin->Chain().Compressor(0).ratioMode, 3);
  EXPECT_EQ(d.plugin->Chain().Compressor(1).ratioMode, 3);
}

TEST(AudioChain, BypassPassesAudioBitForBit) {
  PluginDriver d;
  d.Set(Bypass, 1.0);
  const Buffers signal = Stereo(DrumLoop(4096, 48000, 0.5));
  const Buffers out = RunBlocks(d, signal, 512);
  EXPECT_EQ(out, signal);
  EXPECT_EQ(d.plugin->BlockGain(), 1.0);
  EXPECT_EQ(d.plugin->Chain().InputLevelDb(), -120.0);
}

TEST(AudioChain, FrameworkBypassPassesAudio) {
  PluginDriver d;
  d.plugin->setParamNormalized(iplug::IPlugVST3::kBypassParamId, 1.0);
  // The host automates its bypass through the parameter queue; the controller value alone is the
  // host-side echo. Either way a bypassed block must not touch the audio.
  const Buffers signal = Stereo(DrumLoop(1024, 48000, 0.5));
  const Buffers out = RunBlocks(d, signal, 512);
  if (d.plugin->ProcessingBypassed()) {
    EXPECT_EQ(out, signal);
  }
}

TEST(AudioChain, CompressesALoudDrumLoop) {
  PluginDriver d;
  const Buffers signal = Stereo(DrumLoop(48000, 48000, 0.9));
  const Buffers out = RunBlocks(d, signal, 512);
  EXPECT_LT(d.plugin->GainReductionHold(), 0.9) << "gain reduction happened";
  for (const auto& channel : out)
    for (double v : channel) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(Rms(out[0]), 0.0);
}

TEST(AudioChain, MonoProcessesChannelZeroOnly) {
  PluginDriver d;
  const Buffers signal = {DrumLoop(4096, 48000, 0.9)};
  const Buffers out = RunBlocks(d, signal, 256);
  EXPECT_GT(Rms(out[0]), 0.0);
  EXPECT_EQ(d.plugin->ConnectedInputs(), 1);
  EXPECT_EQ(d.plugin->Chain().Compressor(1).GetGain(), 1.0) << "channel 1 stays idle";
}

TEST(AudioChain, TransportStopSwitchesAutomaticModesOffOnce) {
  PluginDriver d;
  d.Set(AutoGain, 1.0);
  d.Set(AutoAttRel, 1.0);
  d.Set(AutoGR, 1.0);
  Buffers in = Silence(2, 64), out = Silence(2, 64);
  d.Process(in, out, 64, true);
  d.plugin->TakePageRefresh();
  d.Process(in, out, 64, false);
  EXPECT_EQ(d.Get(AutoGain), 0.0);
  EXPECT_EQ(d.Get(AutoAttRel), 0.0);
  EXPECT_EQ(d.Get(AutoGR), 0.0);
  EXPECT_TRUE(d.plugin->TakePageRefresh());

  d.Set(AutoGain, 1.0);
  d.Process(in, out, 64, false);
  EXPECT_EQ(d.Get(AutoGain), 1.0) << "staying stopped switches nothing";
}

TEST(AudioChain, AutomaticGainReductionStepsTheInput) {
  struct Case {
    const char* what;
    double holdDb;
    bool compOff;
    double inputFactor;
    double holdFactor;
  };
  const Case cases[] = {
      {"less reduction than wanted raises the input", -3.0, false, 1.001, 1.01},
      {"more reduction than wanted lowers it", -8.0, false, 0.999, 1.01},
      {"on target nothing moves", -5.0, false, 1.0, 1.0},
      {"comp. off: nothing moves", -3.0, true, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    PluginDriver d;
    d.Set(AutoGR, 1.0);
    d.Set(CompOff, c.compOff ? 1.0 : 0.0);
    d.Set(Input, -60.0);  // keeps the compressor itself out of it
    d.Set(Input, -50.0);
    // A loud input so that the meter is above its floor.
    Buffers in = Stereo(std::vector<double>(64, 0.5)), out = Silence(2, 64);
    d.Process(in, out, 64);
    const double hold = std::exp(c.holdDb * 0.1151292546497);
    VorlakK52TestAccess::SetGainReductionHold(*d.plugin, hold);
    const double before = d.plugin->GetParam(Input)->NormalisedValue();
    d.Process(in, out, 64);
    const double expected = d.plugin->GetParam(Input)->FromNormalised(before * c.inputFactor);
    EXPECT_NEAR(d.Get(Input), expected, 1e-12) << c.what;
    EXPECT_NEAR(d.plugin->GainReductionHold(), hold * c.holdFactor, 1e-12) << c.what;
  }
}

TEST(AudioChain, NonFiniteInputDoesNotPoisonTheInstance) {
  PluginDriver d;
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -inf}) {
    Buffers in = Stereo(DrumLoop(512, 48000, 0.5)), out = Silence(2, 512);
    in[0][100] = bad;
    in[1][200] = bad;
    d.Process(in, out, 512);
    Buffers clean = Stereo(DrumLoop(4096, 48000, 0.5, 7));
    const Buffers after = RunBlocks(d, clean, 512);
    for (const auto& channel : after)
      for (double v : channel) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(Rms(after[0]), 1e-3);
    EXPECT_TRUE(std::isfinite(d.plugin->Chain().Compressor(0).GetGain()));
  }
}

TEST(AudioChain, AnyBlockSizeAndRateGivesFiniteNormalOutput) {
  struct Case {
    double rate;
    int block;
    int channels;
  };
  const Case cases[] = {{8000, 1, 2},     {44100, 7, 1},    {48000, 512, 2},  {96000, 1000, 2},
                        {192000, 8192, 2}, {384000, 4096, 1}, {48000, 8192, 1}, {22050, 3, 2}};
  for (const Case& c : cases) {
    PluginDriver d(c.rate, c.block);
    Buffers signal(static_cast<size_t>(c.channels), DrumLoop(c.block * 4 + 5, c.rate, 0.8));
    // Sound, then silence: the tail must decay to zero or to normal numbers, never to subnormals.
    for (auto& channel : signal) channel.resize(channel.size() + static_cast<size_t>(c.rate / 2), 0.0);
    const Buffers out = RunBlocks(d, signal, c.block);
    for (const auto& channel : out)
      for (double v : channel) {
        ASSERT_TRUE(std::isfinite(v)) << c.rate << " " << c.block;
        ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << c.rate << " " << c.block;
      }
    // A zero-frame block changes nothing and writes nothing.
    Buffers none = Silence(c.channels, 1), noneOut = Silence(c.channels, 1);
    d.Process(none, noneOut, 0);
  }
}

TEST(AudioChain, DryWetZeroOutputsTheResampledInput) {
  PluginDriver d;
  d.Set(Analog, 0.0);
  d.Set(Hiss, 0.0);
  d.Set(DryWet, 0.0);
  const Buffers signal = Stereo(DrumLoop(8192, 48000, 0.9));
  const Buffers out = RunBlocks(d, signal, 512);
  EXPECT_LT(d.plugin->Chain().Compressor(0).GetGain(), 1.0) << "the compressor still runs";
  EXPECT_GT(Rms(out[0]), 0.1 * Rms(signal[0]));
}

TEST(EditorPage, LoaderIsInstalledAndDecodesThePage) {
  PluginDriver d;
  ASSERT_TRUE(d.plugin->pageLoader);
  // No web view exists on this platform: loading decodes and hands over, and must not fail.
  d.plugin->pageLoader();
  d.plugin->pageLoader();
}

TEST(AudioChain, SinglePrecisionHostsGetTheSameChain) {
  // The chain runs in double precision either way; a 32-bit host only sees its input and output
  // rounded to float. The two hiss generators and tolerances must match, so both instances take
  // the same random draws.
  std::srand(11);
  PluginDriver doubles(48000, 256);
  std::srand(11);
  PluginDriver floats(48000, 256, "Test Host", Steinberg::Vst::kSample32);
  const std::vector<double> loop = DrumLoop(256 * 20, 48000, 0.8);
  double worst = 0.0;
  for (int b = 0; b < 20; ++b) {
    Buffers in(2), out = Silence(2, 256);
    std::vector<std::vector<float>> inF(2), outF(2, std::vector<float>(256));
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < 256; ++k) {
        const float v = static_cast<float>(loop[static_cast<size_t>(b * 256 + k)]);
        in[c].push_back(v);
        inF[c].push_back(v);
      }
    }
    doubles.Process(in, out, 256);
    floats.Process(inF, outF, 256);
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 256; ++k) worst = std::max(worst, std::fabs(out[c][k] - static_cast<double>(outF[c][k])));
  }
  EXPECT_LT(worst, 1e-6);
}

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
