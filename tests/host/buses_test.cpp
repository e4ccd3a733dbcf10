// Bus arrangements as hosts propose them: what a plug-in with one mono or stereo main bus each way
// accepts and refuses, what it reports afterwards, and that it then processes the channels it
// accepted. Ardour and Mixbus build their own arrangements and never renegotiate, so those hosts
// get whatever they ask for and the plug-in must still process it.

#include <gtest/gtest.h>

#include "StrictHost.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr SpeakerArrangement kLeftOnly = SpeakerArr::kSpeakerL;  // mono as Ardour writes it
constexpr SpeakerArrangement k51 = 0x3F;
constexpr SpeakerArrangement kNone = 0;

struct BusCase {
  const char* what;
  const char* host;
  std::vector<SpeakerArrangement> inputs, outputs;
  bool accepted;
};

const BusCase kBusCases[] = {
    {"mono", "vorlak strict host", {SpeakerArr::kMono}, {SpeakerArr::kMono}, true},
    {"mono written as the left speaker", "vorlak strict host", {kLeftOnly}, {kLeftOnly}, true},
    {"stereo", "vorlak strict host", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, true},
    {"mono in, stereo out", "vorlak strict host", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, false},
    {"stereo in, mono out", "vorlak strict host", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, false},
    {"5.1", "vorlak strict host", {k51}, {k51}, false},
    {"no speakers", "vorlak strict host", {kNone}, {kNone}, false},
    {"two input buses", "vorlak strict host", {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, false},
    {"no buses at all", "vorlak strict host", {}, {}, false},
    {"no output bus", "vorlak strict host", {SpeakerArr::kStereo}, {}, false},
    {"Ardour: mono in, stereo out", "Ardour 8.4", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, true},
    {"Ardour: stereo in, mono out", "Ardour", {SpeakerArr::kStereo}, {kLeftOnly}, true},
    {"Ardour: 5.1", "Ardour 7.3", {k51}, {k51}, true},
    {"Mixbus: mono in, stereo out", "Mixbus 10", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, true},
    {"Mixbus: no speakers", "Mixbus", {kNone}, {kNone}, true},
    {"Mixbus: 5.1 in, stereo out", "Harrison Mixbus32C", {k51}, {SpeakerArr::kStereo}, true},
};

class BusArrangements : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }
  LoadedModule module{GetParam()};
};

TEST_P(BusArrangements, AcceptedOrRefusedAndThenProcessed) {
  for (const BusCase& c : kBusCases) {
    SCOPED_TRACE(c.what);
    Plug plug(module, c.host);
    ASSERT_TRUE(plug.Ok()) << plug.Error();
    std::vector<SpeakerArrangement> in = c.inputs, out = c.outputs;
    const tresult result =
        plug.Processor().setBusArrangements(in.empty() ? nullptr : in.data(), static_cast<int32>(in.size()),
                                            out.empty() ? nullptr : out.data(), static_cast<int32>(out.size()));
    EXPECT_EQ(result == kResultOk, c.accepted) << "result " << result;
    // A refusal leaves the default stereo buses; an acceptance is reported back as given.
    const SpeakerArrangement expectIn = c.accepted && !c.inputs.empty() ? c.inputs[0] : SpeakerArr::kStereo;
    const SpeakerArrangement expectOut = c.accepted && !c.outputs.empty() ? c.outputs[0] : SpeakerArr::kStereo;
    SpeakerArrangement reported = -1;
    ASSERT_EQ(plug.Processor().getBusArrangement(kInput, 0, &reported), kResultOk);
    EXPECT_EQ(reported, expectIn);
    ASSERT_EQ(plug.Processor().getBusArrangement(kOutput, 0, &reported), kResultOk);
    EXPECT_EQ(reported, expectOut);
    BusInfo bus{};
    ASSERT_EQ(plug.Component().getBusInfo(kAudio, kOutput, 0, &bus), kResultTrue);
    EXPECT_EQ(bus.channelCount, SpeakerArr::getChannelCount(expectOut));

    // Then it processes the channels of the arrangement in force.
    ASSERT_EQ(plug.Setup(48000, 256), kResultOk);
    ASSERT_EQ(plug.Component().setActive(1), kResultOk);
    ASSERT_EQ(plug.Processor().setProcessing(1), kResultOk);
    const int inChannels = SpeakerArr::getChannelCount(expectIn), outChannels = SpeakerArr::getChannelCount(expectOut);
    AudioIO<float> inIO(std::max(inChannels, 1), 256), outIO(std::max(outChannels, 1), 256);
    const auto drums = Drums(48000, 0.1);
    for (int block = 0; block < 8; ++block) {
      inIO.Fill(drums, static_cast<size_t>(block) * 256, 256);
      for (auto& ch : outIO.out) std::fill(ch.begin(), ch.end(), 7.f);
      inIO.inBus.numChannels = inChannels;
      outIO.outBus.numChannels = outChannels;
      ProcessData data = inIO.Data(256);
      data.outputs = &outIO.outBus;
      ASSERT_EQ(plug.Processor().process(&data), kResultOk);
      for (int ch = 0; ch < outChannels; ++ch)
        for (float v : outIO.out[static_cast<size_t>(ch)]) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.f) << v;
    }
    plug.Stop();
  }
}

// Ardour re-issues arrangements from its process callback when a track's connections change: the
// plug-in takes them while active and goes on processing.
TEST_P(BusArrangements, ArdourChangesTheArrangementWhileProcessing) {
  Plug plug(module, "Ardour 8.4");
  ASSERT_TRUE(plug.Ok()) << plug.Error();
  ASSERT_TRUE(plug.Start(44100, 128));
  const auto drums = Drums(44100, 0.2);
  AudioIO<float> io(2, 128);
  const SpeakerArrangement sequence[] = {SpeakerArr::kMono, SpeakerArr::kStereo, kLeftOnly, SpeakerArr::kStereo};
  size_t position = 0;
  for (SpeakerArrangement arr : sequence) {
    SpeakerArrangement in = arr, out = arr;
    EXPECT_EQ(plug.Processor().setBusArrangements(&in, 1, &out, 1), kResultOk);
    const int channels = SpeakerArr::getChannelCount(arr);
    for (int block = 0; block < 16; ++block, position += 128) {
      io.Fill(drums, position, 128);
      io.inBus.numChannels = io.outBus.numChannels = channels;
      ProcessData data = io.Data(128);
      ASSERT_EQ(plug.Processor().process(&data), kResultOk);
      ASSERT_TRUE(io.OutputFinite(128));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, BusArrangements, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
