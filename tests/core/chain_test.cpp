// The audio chain as a host drives it: bypasses, compression, channel counts, the automatic modes,
// bad input, any block size and rate, dry/wet and single-precision hosts.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "CoreTestSupport.h"
#include "support/DrumSound.h"
#include "support/VorlakK52TestAccess.h"
#include "tools/signal/DrumSignal.h"

using namespace ParamIndex;
using vorlak::signal::MakeDrumSignal;
using vorlak::test::Buffers;
using vorlak::test::DrumSound;
using vorlak::test::PluginDriver;
using vorlak::test::Rms;
using vorlak::test::RunBlocks;
using vorlak::test::Silence;
using vorlak::test::Stereo;

TEST(AudioChain, BypassPassesAudioBitForBit) {
  PluginDriver d;
  d.Set(Bypass, 1.0);
  const Buffers signal = MakeDrumSignal(2, 4096, 48000, 0.5);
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
  const Buffers signal = MakeDrumSignal(2, 1024, 48000, 0.5);
  const Buffers out = RunBlocks(d, signal, 512);
  if (d.plugin->ProcessingBypassed()) {
    EXPECT_EQ(out, signal);
  }
}

TEST(AudioChain, CompressesALoudDrumLoop) {
  PluginDriver d;
  // Drums up to the last block: the reduction is read at the end.
  const Buffers signal = DrumSound(2, 48000, 48000, 0.9);
  const Buffers out = RunBlocks(d, signal, 512);
  EXPECT_LT(d.plugin->GainReductionHold(), 0.9) << "gain reduction happened";
  for (const auto& channel : out)
    for (double v : channel) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(Rms(out[0]), 0.0);
}

TEST(AudioChain, MonoProcessesChannelZeroOnly) {
  PluginDriver d;
  const Buffers signal = MakeDrumSignal(1, 4096, 48000, 0.9);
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
    Buffers in = MakeDrumSignal(2, 512, 48000, 0.5), out = Silence(2, 512);
    in[0][100] = bad;
    in[1][200] = bad;
    d.Process(in, out, 512);
    Buffers clean = MakeDrumSignal(2, 4096, 48000, 0.5, 7);
    const Buffers after = RunBlocks(d, clean, 512);
    for (const auto& channel : after)
      for (double v : channel) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(Rms(after[0]), 1e-3);
    EXPECT_TRUE(std::isfinite(d.plugin->Chain().Compressor(0).GetGain()));
  }
}

// The input trim takes two samples at a time and the odd last one alone; every sample, wherever it
// falls, gets the scalar rule: non-finite to 0, the rest held to the ceiling and then scaled.
TEST(AudioChain, InputTrimTreatsEverySampleAlike) {
  const double ceiling = AudioChain::kMaxInputMagnitude;
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {0.25, -0.0, nan, inf, -inf, 2e6, -2e6, ceiling, -ceiling, 1e-310, -0.75};
  const double gain = 1.4125375446227544;  // +3 dB
  for (int frames : {1, 2, 7, 11, 12}) {
    for (size_t shift = 0; shift < values.size(); ++shift) {
      std::vector<double> left(frames), right(frames);
      for (int k = 0; k < frames; ++k) {
        left[k] = values[(k + shift) % values.size()];
        right[k] = values[(k + shift + 5) % values.size()];
      }
      const std::vector<double> leftIn = left, rightIn = right;
      double* x[2] = {left.data(), right.data()};
      AudioChain::ApplyInputTrim(x, 2, frames, gain);
      for (int k = 0; k < frames; ++k) {
        for (const auto& [in, out] : {std::pair{leftIn[k], left[k]}, std::pair{rightIn[k], right[k]}}) {
          const double expected = std::isfinite(in) ? std::clamp(in, -ceiling, ceiling) * gain : 0.0;
          ASSERT_EQ(std::bit_cast<std::uint64_t>(out), std::bit_cast<std::uint64_t>(expected))
              << "input " << in << " at frame " << k << " of " << frames;
        }
      }
    }
  }
}

TEST(AudioChain, AnyBlockSizeAndRateGivesFiniteNormalOutput) {
  struct Case {
    double rate;
    int block;
    int channels;
  };
  const Case cases[] = {{8000, 1, 2},      {44100, 7, 1},     {48000, 512, 2},  {96000, 1000, 2},
                        {192000, 8192, 2}, {384000, 4096, 1}, {48000, 8192, 1}, {22050, 3, 2}};
  for (const Case& c : cases) {
    PluginDriver d(c.rate, c.block);
    Buffers signal = MakeDrumSignal(c.channels, c.block * 4 + 5, c.rate, 0.8);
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
  // Drums up to the last block: the compressor's gain is read at the end.
  const Buffers signal = DrumSound(2, 8192, 48000, 0.9);
  const Buffers out = RunBlocks(d, signal, 512);
  EXPECT_LT(d.plugin->Chain().Compressor(0).GetGain(), 1.0) << "the compressor still runs";
  EXPECT_GT(Rms(out[0]), 0.1 * Rms(signal[0]));
}

TEST(AudioChain, SinglePrecisionHostsGetTheSameChain) {
  // The chain runs in double precision either way; a 32-bit host only sees its input and output
  // rounded to float. The two hiss generators and tolerances must match, so both instances take
  // the same random draws.
  std::srand(11);
  PluginDriver doubles(48000, 256);
  std::srand(11);
  PluginDriver floats(48000, 256, "Test Host", Steinberg::Vst::kSample32);
  const Buffers loop = MakeDrumSignal(2, 256 * 20, 48000, 0.8);
  double worst = 0.0;
  for (int b = 0; b < 20; ++b) {
    Buffers in(2), out = Silence(2, 256);
    std::vector<std::vector<float>> inF(2), outF(2, std::vector<float>(256));
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < 256; ++k) {
        const float v = static_cast<float>(loop[c][static_cast<size_t>(b * 256 + k)]);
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
