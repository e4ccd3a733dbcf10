// The processing callback: contexts laid out as the describer declared them, float buffers through
// the chain in double precision, the master bypass, buffers longer than the chain's block, missing
// buffers, the transport, and instances that cannot process.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "AaxTestPlugin.h"
#include "aax/AaxDescriber.h"
#include "platform/aax/RecordingServices.h"

namespace {

using vorlak::aaxhost::RecordingController;
using vorlak::aaxtest::TestPlugin;

// Answers only IsTransportPlaying, with a state fixed at construction.
class Transport final : public AAX_ITransport {
 public:
  explicit Transport(bool playing) : playing(playing) {}
  AAX_Result IsTransportPlaying(bool* isPlaying) const override {
    *isPlaying = playing;
    return AAX_SUCCESS;
  }
  bool playing;
};

// Buffers for `channels` channels of `frames` samples: the input a ramp per channel, the output a
// value no processing writes.
struct Audio {
  // No processing writes this value, so any output sample that still holds it was left alone by
  // the callback.
  static constexpr float kUntouched = 12345.0f;
  Audio(int channels, int frames) : in(static_cast<size_t>(channels)), out(static_cast<size_t>(channels)) {
    for (int c = 0; c < channels; ++c) {
      auto& x = in[static_cast<size_t>(c)];
      for (int k = 0; k < frames; ++k)
        x.push_back(static_cast<float>(c + 1) * 0.001f * static_cast<float>(k % 200 - 100));
      out[static_cast<size_t>(c)].assign(static_cast<size_t>(frames), kUntouched);
      inPointers.push_back(x.data());
      outPointers.push_back(out[static_cast<size_t>(c)].data());
    }
  }
  std::vector<std::vector<float>> in, out;
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
};

// One context with the slots the describer declared.
struct Context {
  // Only the slots the describer declares are filled, indexed by iplug::aaxfield; the
  // value-initialised array leaves every other slot null.
  Context(AAX_IEffectParameters* effect, const float* const* inputs, float* const* outputs, std::int32_t n,
          AAX_ITransport* transport = nullptr)
      : frames(n) {
    // The slots hold untyped pointers, so const is cast away to store the input table.
    slots[iplug::aaxfield::AudioIn] = const_cast<float**>(inputs);
    slots[iplug::aaxfield::AudioOut] = const_cast<float**>(outputs);
    // The BufferLength slot points at the member frames, so the Context must stay alive until Run
    // returns.
    slots[iplug::aaxfield::BufferLength] = &frames;
    slots[iplug::aaxfield::Transport] = transport;
    slots[iplug::aaxfield::EffectInstance] = effect;
  }
  void Run() {
    // The callback takes an array of context pointers; this context's slot array is passed as an
    // array of one.
    const AAX_CContext one = slots.data();
    iplug::AaxProcessProc(&one, 1);
  }
  std::array<void*, iplug::aaxfield::Count> slots{};
  std::int32_t frames;
};

class ProcessTest : public testing::Test {
 protected:
  // Init must come before Run: Initialize reads the rate and stems from the controller made here.
  void Init(double rate = 48000.0, AAX_EStemFormat stem = AAX_eStemFormat_Stereo) {
    controller = std::make_unique<RecordingController>(rate, stem, stem);
    ASSERT_EQ(plugin.Initialize(controller.get()), AAX_SUCCESS);
  }
  void Run(Audio& audio, std::int32_t frames, AAX_ITransport* transport = nullptr) {
    Context(&plugin, audio.inPointers.data(), audio.outPointers.data(), frames, transport).Run();
  }
  // Uses exact float equality with factor times the input: 0.5 for the chain and 1.0 for a
  // pass-through in these tests, so results must match to the bit.
  static void ExpectScaled(const Audio& audio, int channel, float factor, int frames) {
    for (int k = 0; k < frames; ++k) {
      ASSERT_EQ(audio.out[static_cast<size_t>(channel)][static_cast<size_t>(k)],
                factor * audio.in[static_cast<size_t>(channel)][static_cast<size_t>(k)])
          << "channel " << channel << " frame " << k;
    }
  }
  static void ExpectAll(const Audio& audio, int channel, float value) {
    for (float y : audio.out[static_cast<size_t>(channel)]) ASSERT_EQ(y, value) << "channel " << channel;
  }

  std::unique_ptr<RecordingController> controller;
  TestPlugin plugin;
};

TEST_F(ProcessTest, StereoRunsTheChainOnBothChannels) {
  Init();
  Audio audio(2, 256);
  Run(audio, 256);
  ExpectScaled(audio, 0, 0.5f, 256);
  ExpectScaled(audio, 1, 0.5f, 256);
  EXPECT_EQ(plugin.blocks, 1);
  EXPECT_EQ(plugin.lastChannels, 2);
  EXPECT_EQ(plugin.lastFrames, 256);
  EXPECT_EQ(plugin.CountConnectedChannels(1), 2);
}

TEST_F(ProcessTest, MasterBypassPassesAudioThroughUntouched) {
  Init();
  // With the master bypass on, the chain is never called (blocks stays 0) and the input is copied;
  // switching it off brings back the halving.
  ASSERT_EQ(plugin.UpdateParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
  Audio audio(2, 300);
  Run(audio, 300);
  ExpectScaled(audio, 0, 1.0f, 300);
  ExpectScaled(audio, 1, 1.0f, 300);
  EXPECT_EQ(plugin.blocks, 0);
  ASSERT_EQ(plugin.UpdateParameterNormalizedValue("MasterBypassID", 0.0), AAX_SUCCESS);
  Run(audio, 300);
  ExpectScaled(audio, 0, 0.5f, 300);
}

TEST_F(ProcessTest, MonoStemsRunOneChannel) {
  Init(44100.0, AAX_eStemFormat_Mono);
  EXPECT_EQ(plugin.InputChannels(), 1);
  EXPECT_EQ(plugin.ProcessorSampleRate(), 44100.0);
  // Buffers for two channels are passed, but the mono stems give the plug-in only one.
  Audio audio(2, 64);
  Run(audio, 64);
  ExpectScaled(audio, 0, 0.5f, 64);
  // The host gave one channel: the second is none of the plug-in's business.
  ExpectAll(audio, 1, Audio::kUntouched);
  EXPECT_EQ(plugin.lastChannels, 1);
}

TEST_F(ProcessTest, BuffersLongerThanTheChainsBlockAreServedInPieces) {
  Init();
  // Two full chain blocks plus 452 frames, so the chain runs three times and the last run gets 452
  // frames.
  const int frames = 2 * TestPlugin::kChainBlockFrames + 452;
  Audio audio(2, frames);
  Run(audio, frames);
  ExpectScaled(audio, 0, 0.5f, frames);
  ExpectScaled(audio, 1, 0.5f, frames);
  EXPECT_EQ(plugin.blocks, 3);
  EXPECT_EQ(plugin.lastFrames, 452);
  // Splitting a long buffer never prepares the chain again.
  EXPECT_EQ(plugin.preparations, 1);  // prepared once, at initialisation
}

TEST_F(ProcessTest, InPlaceBuffers) {
  Init();
  Audio audio(2, 128);
  const std::vector<std::vector<float>> original = audio.in;
  // The host hands the same buffers as input and output.
  std::vector<float*> same = {audio.in[0].data(), audio.in[1].data()};
  // The same pointer table is passed as both input and output.
  Context(&plugin, same.data(), same.data(), 128).Run();
  for (size_t c = 0; c < 2; ++c)
    for (size_t k = 0; k < 128; ++k) ASSERT_EQ(audio.in[c][k], 0.5f * original[c][k]);
  // Bypassed in place: left as it is.
  plugin.UpdateParameterNormalizedValue("MasterBypassID", 1.0);
  Context(&plugin, same.data(), same.data(), 128).Run();
  for (size_t c = 0; c < 2; ++c)
    for (size_t k = 0; k < 128; ++k) ASSERT_EQ(audio.in[c][k], 0.5f * original[c][k]);
}

TEST_F(ProcessTest, NoInputsGiveSilence) {
  Init();
  Audio audio(2, 32);
  // A null input table zeroes every output channel and never runs the chain.
  Context(&plugin, nullptr, audio.outPointers.data(), 32).Run();
  ExpectAll(audio, 0, 0.0f);
  ExpectAll(audio, 1, 0.0f);
  EXPECT_EQ(plugin.blocks, 0);
}

TEST_F(ProcessTest, AMissingInputChannelIsSilence) {
  Init();
  Audio audio(2, 32);
  // A null input channel counts as silence: the chain writes 0 for it, and so does the bypass
  // below.
  audio.inPointers[1] = nullptr;
  Run(audio, 32);
  ExpectScaled(audio, 0, 0.5f, 32);
  ExpectAll(audio, 1, 0.0f);
  // Bypassed, the missing channel is silence too.
  plugin.UpdateParameterNormalizedValue("MasterBypassID", 1.0);
  Audio bypassed(2, 32);
  bypassed.inPointers[1] = nullptr;
  Run(bypassed, 32);
  ExpectScaled(bypassed, 0, 1.0f, 32);
  ExpectAll(bypassed, 1, 0.0f);
}

TEST_F(ProcessTest, AMissingOutputChannelIsPassedOver) {
  Init();
  Audio audio(2, 32);
  // A null output channel is skipped and keeps kUntouched, while the other channel is processed as
  // usual.
  audio.outPointers[0] = nullptr;
  Run(audio, 32);
  ExpectAll(audio, 0, Audio::kUntouched);
  ExpectScaled(audio, 1, 0.5f, 32);
  // A null output table must simply return; nothing is checked after it.
  Context(&plugin, audio.inPointers.data(), nullptr, 32).Run();  // no outputs at all
}

TEST_F(ProcessTest, NoSamplesNothingHappens) {
  Init();
  // Zero and negative frame counts write nothing to any channel.
  for (std::int32_t frames : {0, -1, -4096}) {
    Audio audio(2, 16);
    Run(audio, frames);
    ExpectAll(audio, 0, Audio::kUntouched);
    ExpectAll(audio, 1, Audio::kUntouched);
  }
  Audio audio(2, 16);
  Context context(&plugin, audio.inPointers.data(), audio.outPointers.data(), 16);
  // A null buffer-length slot also leaves the outputs untouched and runs no block.
  context.slots[iplug::aaxfield::BufferLength] = nullptr;
  context.Run();
  ExpectAll(audio, 0, Audio::kUntouched);
  EXPECT_EQ(plugin.blocks, 0);
}

TEST_F(ProcessTest, TransportStateFollowsTheHost) {
  Init();
  Audio audio(2, 16);
  Transport playing(true);
  Run(audio, 16, &playing);
  EXPECT_TRUE(plugin.TransportPlaying());
  // Without a transport in the context the last state stands.
  Run(audio, 16, nullptr);
  EXPECT_TRUE(plugin.TransportPlaying());
  Transport stopped(false);
  Run(audio, 16, &stopped);
  EXPECT_FALSE(plugin.TransportPlaying());
}

struct RateCase {
  const char* what;
  double rate;
};

class UnusableRateTest : public ProcessTest, public testing::WithParamInterface<RateCase> {};

// Zero, sub-1 Hz, negative, NaN and infinite rates leave the instance inactive and unprepared, and
// the callback copies input to output without running the chain.
TEST_P(UnusableRateTest, InstanceStaysInactiveAndPassesAudioThrough) {
  Init(GetParam().rate);
  EXPECT_FALSE(plugin.IsActive());
  EXPECT_EQ(plugin.preparations, 0);
  Audio audio(2, 64);
  Run(audio, 64);
  ExpectScaled(audio, 0, 1.0f, 64);
  ExpectScaled(audio, 1, 1.0f, 64);
  EXPECT_EQ(plugin.blocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, UnusableRateTest,
                         testing::Values(RateCase{"Zero", 0.0}, RateCase{"BelowOneHertz", 0.999},
                                         RateCase{"Negative", -48000.0},
                                         RateCase{"NaN", std::numeric_limits<double>::quiet_NaN()},
                                         RateCase{"Infinite", std::numeric_limits<double>::infinity()}),
                         [](const auto& info) { return std::string(info.param.what); });

// Every finite rate from 1 Hz is prepared for and processed, however far from the rates of practice.
class UsableRateTest : public ProcessTest, public testing::WithParamInterface<RateCase> {};

// Every finite rate from 1 Hz up is prepared exactly once, kept as the processor rate, and run
// through the chain.
TEST_P(UsableRateTest, InstanceIsPreparedAndRunsTheChain) {
  Init(GetParam().rate);
  EXPECT_TRUE(plugin.IsActive());
  EXPECT_EQ(plugin.preparations, 1);
  EXPECT_EQ(plugin.ProcessorSampleRate(), GetParam().rate);
  Audio audio(2, 64);
  Run(audio, 64);
  ExpectScaled(audio, 0, 0.5f, 64);
  EXPECT_EQ(plugin.blocks, 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, UsableRateTest,
                         testing::Values(RateCase{"OneHertz", 1.0}, RateCase{"ThreeHundredHertz", 300.0},
                                         RateCase{"OneKilohertz", 1000.0}, RateCase{"JustBelow8kHz", 7999.0},
                                         RateCase{"JustAbove768kHz", 768001.0},
                                         RateCase{"ThreeMegahertz", 3072000.0}, RateCase{"OneGigahertz", 1.0e9}),
                         [](const auto& info) { return std::string(info.param.what); });

// Without a controller no stem formats are known, so both channel counts are 0 and the callback
// writes nothing.
TEST(ProcessWithoutController, NoStemsKnownNothingIsWritten) {
  TestPlugin plugin;
  ASSERT_EQ(plugin.Initialize(nullptr), AAX_SUCCESS);
  EXPECT_EQ(plugin.InputChannels(), 0);
  EXPECT_EQ(plugin.OutputChannels(), 0);
  Audio audio(2, 16);
  Context(&plugin, audio.inPointers.data(), audio.outPointers.data(), 16).Run();
  for (const auto& out : audio.out)
    for (float y : out) EXPECT_EQ(y, Audio::kUntouched);
}

// Each context is handled on its own: a null entry, an effect that is not the plug-in's type and a
// null effect instance are all skipped.
TEST(ProcessProc, EachContextRunsItsOwnInstanceAndOthersArePassedOver) {
  RecordingController controller;
  TestPlugin first;
  TestPlugin second;
  ASSERT_EQ(first.Initialize(&controller), AAX_SUCCESS);
  ASSERT_EQ(second.Initialize(&controller), AAX_SUCCESS);
  second.UpdateParameterNormalizedValue("MasterBypassID", 1.0);
  // A plain SDK effect and not a TestPlugin, so its context must be passed over.
  AAX_CEffectParameters foreign;

  Audio a(2, 64), b(2, 64), c(2, 64), d(2, 64);
  Context ca(&first, a.inPointers.data(), a.outPointers.data(), 64);
  Context cb(&second, b.inPointers.data(), b.outPointers.data(), 64);
  Context cc(&foreign, c.inPointers.data(), c.outPointers.data(), 64);
  Context cd(nullptr, d.inPointers.data(), d.outPointers.data(), 64);
  // The null entry in second place checks that the loop carries on past it to the later contexts.
  const AAX_CContext contexts[] = {ca.slots.data(), nullptr, cb.slots.data(), cc.slots.data(), cd.slots.data()};
  iplug::AaxProcessProc(contexts, 5);
  for (int ch = 0; ch < 2; ++ch) {
    for (size_t k = 0; k < 64; ++k) {
      ASSERT_EQ(a.out[static_cast<size_t>(ch)][k], 0.5f * a.in[static_cast<size_t>(ch)][k]);
      ASSERT_EQ(b.out[static_cast<size_t>(ch)][k], b.in[static_cast<size_t>(ch)][k]);
      ASSERT_EQ(c.out[static_cast<size_t>(ch)][k], Audio::kUntouched);
      ASSERT_EQ(d.out[static_cast<size_t>(ch)][k], Audio::kUntouched);
    }
  }
  // A null context array and a zero count must both return without touching anything.
  iplug::AaxProcessProc(nullptr, 3);
  iplug::AaxProcessProc(contexts, 0);
}

}  // namespace
