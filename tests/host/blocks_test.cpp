// Process calls of every shape a host makes: block sizes that vary from call to call, blocks larger
// than announced, calls with no samples or no buffers, null channel pointers, and the silence flags
// both ways. Each in both sample sizes where the shape allows.

#include <gtest/gtest.h>

#include <functional>

#include "StrictHost.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

class Blocks : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }

  // An instance whose output depends on its input alone: the same drawn tolerances as every other
  // made here, and no hiss, so two instances fed alike give the same samples.
  std::unique_ptr<Plug> Deterministic(double rate, int32 maxBlock, int32 sampleSize) {
    SameTolerancesForTheNextInstance();
    auto plug = std::make_unique<Plug>(module);
    EXPECT_TRUE(plug->Ok()) << plug->Error();
    plug->Controller().setParamNormalized(Id::Hiss, 0.0);
    std::string why;
    EXPECT_TRUE(plug->Start(rate, maxBlock, sampleSize, &why)) << why;
    return plug;
  }

  template <typename Sample>
  void VariableAndOversizedBlocks();

  LoadedModule module{GetParam()};
};

// The same drums through blocks of many sizes, some beyond the announced maximum, and through
// blocks of the announced size: the samples agree, so a block is neither dropped, repeated nor
// cut, whatever its size.
template <typename Sample>
void Blocks::VariableAndOversizedBlocks() {
  constexpr int32 kMax = 512;
  const std::vector<int> sizes = {1, 2, 3, 17, 64, 511, 512, 100, 513, 1024, 4096, 1, 7, 2049, 512, 333};
  int total = 0;
  for (int n : sizes) total += n;
  const auto drums = Drums(48000, 0.5);

  auto varying = Deterministic(48000, kMax, AudioIO<Sample>::kSampleSize);
  auto steady = Deterministic(48000, kMax, AudioIO<Sample>::kSampleSize);
  AudioIO<Sample> a(2, 4096), b(2, kMax);
  std::vector<std::vector<double>> outA(2), outB(2);
  size_t position = 0;
  for (int n : sizes) {
    SCOPED_TRACE(n);
    a.Fill(drums, position, n);
    ProcessData data = a.Data(n);
    ASSERT_EQ(varying->Processor().process(&data), kResultOk);
    ASSERT_TRUE(a.OutputFinite(n));
    for (size_t c = 0; c < 2; ++c) outA[c].insert(outA[c].end(), a.out[c].begin(), a.out[c].begin() + n);
    position += static_cast<size_t>(n);
  }
  for (position = 0; static_cast<int>(position) < total; position += kMax) {
    const int n = std::min<int>(kMax, total - static_cast<int>(position));
    b.Fill(drums, position, n);
    ProcessData data = b.Data(n);
    ASSERT_EQ(steady->Processor().process(&data), kResultOk);
    for (size_t c = 0; c < 2; ++c) outB[c].insert(outB[c].end(), b.out[c].begin(), b.out[c].begin() + n);
  }
  double peak = 0.0;
  for (size_t c = 0; c < 2; ++c) {
    ASSERT_EQ(outA[c].size(), outB[c].size());
    for (size_t k = 0; k < outA[c].size(); ++k) {
      // The chain runs per sample: how the host cut the blocks leaves no trace beyond rounding.
      ASSERT_NEAR(outA[c][k], outB[c][k], 1e-9) << "channel " << c << " frame " << k;
      peak = std::max(peak, std::fabs(outA[c][k]));
    }
  }
  EXPECT_GT(peak, 1e-3) << "the drums came out";
}

TEST_P(Blocks, VariableAndOversizedBlocks32) { VariableAndOversizedBlocks<float>(); }
TEST_P(Blocks, VariableAndOversizedBlocks64) { VariableAndOversizedBlocks<double>(); }

// Calls that carry no audio, or audio in shapes a careless plug-in dereferences: each returns
// kResultOk (or refuses with the module's code), writes nothing it should not, and leaves the
// instance able to process.
TEST_P(Blocks, CallsWithoutSamplesOrBuffers) {
  struct Case {
    const char* what;
    std::function<void(ProcessData&, AudioIO<float>&)> shape;
    bool outputUntouched;  // the output buffers keep what the host left there
    bool outputSilent;     // every output channel present is zero
  };
  const Case cases[] = {
      {"no samples", [](ProcessData& d, AudioIO<float>&) { d.numSamples = 0; }, true, false},
      {"negative sample count", [](ProcessData& d, AudioIO<float>&) { d.numSamples = -5; }, true, false},
      {"no samples, no buses, null bus pointers",
       [](ProcessData& d, AudioIO<float>&) {
         d.numSamples = 0;
         d.numInputs = d.numOutputs = 0;
         d.inputs = d.outputs = nullptr;
       },
       true, false},
      {"samples, no buses, null bus pointers",
       [](ProcessData& d, AudioIO<float>&) {
         d.numInputs = d.numOutputs = 0;
         d.inputs = d.outputs = nullptr;
       },
       true, false},
      {"buses with no channels",
       [](ProcessData&, AudioIO<float>& io) { io.inBus.numChannels = io.outBus.numChannels = 0; }, true, false},
      {"no input bus",
       [](ProcessData& d, AudioIO<float>&) {
         d.numInputs = 0;
         d.inputs = nullptr;
       },
       false, true},
      {"input bus without channel pointers (inactive bus)",
       [](ProcessData&, AudioIO<float>& io) { io.inBus.channelBuffers32 = nullptr; }, false, true},
      {"output bus without channel pointers",
       [](ProcessData&, AudioIO<float>& io) { io.outBus.channelBuffers32 = nullptr; }, true, false},
      {"one null input channel", [](ProcessData&, AudioIO<float>& io) { io.inPtrs[1] = nullptr; }, false, false},
      {"one null output channel", [](ProcessData&, AudioIO<float>& io) { io.outPtrs[0] = nullptr; }, false, false},
      {"in place", [](ProcessData& d, AudioIO<float>& io) { d.outputs = &io.inBus; }, false, false},
      {"no process context", [](ProcessData& d, AudioIO<float>&) { d.processContext = nullptr; }, false, false},
  };
  const auto drums = Drums(44100, 0.1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plug plug(module);
    ASSERT_TRUE(plug.Ok());
    ASSERT_TRUE(plug.Start(44100, 256));
    AudioIO<float> io(2, 256);
    io.Fill(drums, 0, 256);
    for (auto& ch : io.out) std::fill(ch.begin(), ch.end(), 0.25f);
    // A flush still carries automation: it must be applied.
    FixedChanges changes(plug.Codes());
    changes.Add(Id::DryWet, 0, 0.5);
    ProcessData data = io.Data(256, &changes);
    c.shape(data, io);
    ASSERT_EQ(plug.Processor().process(&data), kResultOk);
    EXPECT_DOUBLE_EQ(plug.Controller().getParamNormalized(Id::DryWet), 0.5);
    for (size_t ch = 0; ch < 2; ++ch) {
      if (!io.outPtrs[ch] || !io.outBus.channelBuffers32) continue;
      for (float v : io.out[ch]) {
        ASSERT_TRUE(std::isfinite(v));
        if (c.outputUntouched) {
          ASSERT_EQ(v, 0.25f);
        }
        if (c.outputSilent) {
          ASSERT_EQ(v, 0.f);
        }
      }
    }
    // The instance processes normally afterwards.
    AudioIO<float> fresh(2, 256);
    fresh.Fill(drums, 256, 256);
    data = fresh.Data(256);
    ASSERT_EQ(plug.Processor().process(&data), kResultOk);
    EXPECT_TRUE(fresh.OutputFinite(256));
    EXPECT_GT(fresh.OutputPeak(256), 0.0);
  }
}

// Silence flags: the host may mark silent inputs; the plug-in marks exactly the output channels it
// wrote as zeros, whatever stale flags the host left in the output bus.
TEST_P(Blocks, SilenceFlagsDescribeTheOutput) {
  struct Case {
    const char* what;
    bool drums;         // the input carries drums, or zeros
    uint64 inputFlags;  // what the host says of its input
    bool noInputBus;
    bool hissOff;
    bool bypass;
  };
  const Case cases[] = {
      {"drums", true, 0, false, false, false},
      {"silence, flagged", false, 3, false, true, false},
      {"silence, flagged, with hiss", false, 3, false, false, false},
      {"silence, not flagged", false, 0, false, true, false},
      {"drums wrongly flagged silent", true, 3, false, false, false},
      {"no input bus", false, 0, true, true, false},
      {"bypassed silence", false, 3, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plug plug(module);
    ASSERT_TRUE(plug.Ok());
    if (c.hissOff) plug.Controller().setParamNormalized(Id::Hiss, 0.0);
    ASSERT_TRUE(plug.Start(48000, 128));
    AudioIO<float> io(2, 128);
    const auto drums = Drums(48000, 0.2);
    FixedChanges changes(plug.Codes());
    if (c.bypass) changes.Add(Id::Bypass, 0, 1.0);
    for (int block = 0; block < 40; ++block) {
      if (c.drums)
        io.Fill(drums, static_cast<size_t>(block) * 128, 128);
      else
        io.FillConstant(0.f);
      io.inBus.silenceFlags = c.inputFlags;
      io.outBus.silenceFlags = 0xFF;  // stale flags of an earlier call
      ProcessData data = io.Data(128, block == 0 ? &changes : nullptr);
      if (c.noInputBus) {
        data.numInputs = 0;
        data.inputs = nullptr;
      }
      ASSERT_EQ(plug.Processor().process(&data), kResultOk);
      for (int ch = 0; ch < 2; ++ch) {
        bool allZero = true;
        for (float v : io.out[static_cast<size_t>(ch)]) allZero = allZero && v == 0.f;
        const bool flagged = (io.outBus.silenceFlags >> ch) & 1u;
        if (flagged) {
          ASSERT_TRUE(allZero) << "block " << block << " channel " << ch << " flagged silent but is not";
        }
        EXPECT_EQ(io.outBus.silenceFlags >> 2, 0u) << "flags for channels that do not exist";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, Blocks, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
