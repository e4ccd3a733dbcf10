// Checks of the peer benchmark's parts that do not depend on timing: the LADSPA host against the SDK's
// example plug-ins (their behaviour is known exactly), the test signal, the harness's bookkeeping, and
// that the peer's installed version still behaves as the oversampling mapping assumes. No assertion here
// is about speed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/peer/Harness.h"
#include "bench/peer/LadspaContender.h"
#include "bench/peer/LadspaPlugin.h"
#include "bench/peer/LspLimiter.h"
#include "bench/peer/TestSignal.h"
#include "tools/signal/DrumSignal.h"

using namespace vorlak::peer;

namespace {

// ladspa-sdk's example library: amp_mono and amp_stereo ("Mono Amplifier", "Stereo Amplifier").
const std::string kAmp = "amp.so";

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const LadspaError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(LadspaPlugin, RunsTheStereoAmplifierWithItsGain) {
  LadspaPlugin amp(kAmp, LadspaSelector::ByLabel("amp_stereo"), 48000);
  EXPECT_EQ(amp.Name(), "Stereo Amplifier");
  EXPECT_EQ(amp.UniqueId(), 1049u);
  EXPECT_EQ(amp.LibraryPath(), "/usr/lib/ladspa/amp.so");
  ASSERT_EQ(amp.AudioInputs().size(), 2u);
  ASSERT_EQ(amp.AudioOutputs().size(), 2u);
  EXPECT_FLOAT_EQ(amp.Get("Gain"), 1.0f);  // declared default
  amp.Set("Gain", 2.0f);

  std::vector<float> inL(64), inR(64), outL(64), outR(64);
  for (size_t i = 0; i < 64; ++i) {
    inL[i] = 0.01f * static_cast<float>(i);
    inR[i] = -0.02f * static_cast<float>(i);
  }
  amp.ConnectPort(amp.AudioInputs()[0], inL.data());
  amp.ConnectPort(amp.AudioInputs()[1], inR.data());
  amp.ConnectPort(amp.AudioOutputs()[0], outL.data());
  amp.ConnectPort(amp.AudioOutputs()[1], outR.data());
  amp.Activate();
  amp.Run(64);
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_FLOAT_EQ(outL[i], 2.0f * inL[i]);
    EXPECT_FLOAT_EQ(outR[i], 2.0f * inR[i]);
  }
  amp.Deactivate();
  EXPECT_FALSE(amp.Active());
}

TEST(LadspaPlugin, RunsBeforeAudioIsConnected) {
  LadspaPlugin amp(kAmp, LadspaSelector::ByLabel("amp_mono"), 44100, 256);
  amp.Activate();
  amp.Run(256);  // placeholders take the block without touching anything of ours
}

TEST(LadspaPlugin, SelectsByExactNameOrUniqueSubstring) {
  EXPECT_EQ(LadspaPlugin(kAmp, LadspaSelector::ByName("Mono Amplifier"), 48000).Label(), "amp_mono");
  EXPECT_EQ(LadspaPlugin(kAmp, LadspaSelector::ByName("stereo"), 48000).Label(), "amp_stereo");
}

TEST(LadspaPlugin, AmbiguousNameListsTheCandidates) {
  const std::string e = ErrorOf([] { LadspaPlugin(kAmp, LadspaSelector::ByName("Amplifier"), 48000); });
  EXPECT_NE(e.find("several plug-ins"), std::string::npos) << e;
  EXPECT_NE(e.find("amp_mono"), std::string::npos) << e;
  EXPECT_NE(e.find("amp_stereo"), std::string::npos) << e;
}

TEST(LadspaPlugin, UnknownLabelNamesTheLibrary) {
  const std::string e = ErrorOf([] { LadspaPlugin(kAmp, LadspaSelector::ByLabel("amp_quad"), 48000); });
  EXPECT_NE(e.find("no plug-in labelled \"amp_quad\""), std::string::npos) << e;
  EXPECT_NE(e.find("/usr/lib/ladspa/amp.so"), std::string::npos) << e;
}

TEST(LadspaPlugin, MissingLibraryNamesWhereItLooked) {
  const std::string e = ErrorOf([] { LadspaPlugin("no-such-plugins.so", LadspaSelector::ByLabel("x"), 48000); });
  EXPECT_NE(e.find("no-such-plugins.so not found"), std::string::npos) << e;
  EXPECT_NE(e.find("/usr/lib/ladspa"), std::string::npos) << e;
  const std::string byPath = ErrorOf([] { LadspaPlugin("/nonexistent/x.so", LadspaSelector::ByLabel("x"), 48000); });
  EXPECT_NE(byPath.find("cannot load LADSPA library /nonexistent/x.so"), std::string::npos) << byPath;
  const std::string prefix = ErrorOf([] { FindLadspaLibrary("no-such-prefix"); });
  EXPECT_NE(prefix.find("no LADSPA library named no-such-prefix*.so"), std::string::npos) << prefix;
}

TEST(LadspaPlugin, NotALadspaLibrary) {
  const std::string e =
      ErrorOf([] { LadspaPlugin("/lib/x86_64-linux-gnu/libm.so.6", LadspaSelector::ByLabel("x"), 48000); });
  EXPECT_NE(e.find("no ladspa_descriptor symbol"), std::string::npos) << e;
}

TEST(LadspaPlugin, RejectsBadControlSettings) {
  LadspaPlugin amp(kAmp, LadspaSelector::ByLabel("amp_stereo"), 48000);
  const std::string unknown = ErrorOf([&] { amp.Set("Volume", 1.0f); });
  EXPECT_NE(unknown.find("no port \"Volume\""), std::string::npos) << unknown;
  EXPECT_NE(unknown.find("\"Gain\""), std::string::npos) << unknown;  // lists what there is
  EXPECT_NE(ErrorOf([&] { amp.Set("Gain", -1.0f); }).find("outside [0, -]"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { amp.Set("Input (Left)", 1.0f); }).find("not an input control"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { amp.Get("Output (Left)"); }).find("audio port"), std::string::npos);
  EXPECT_FLOAT_EQ(amp.Get("Gain"), 1.0f);  // unchanged by the rejected settings
}

TEST(LadspaPlugin, DefaultsFollowTheHints) {
  LadspaPlugin delay("delay.so", LadspaSelector::ByLabel("delay_5s"), 48000);
  EXPECT_FLOAT_EQ(delay.Get("Delay (Seconds)"), 1.0f);
  EXPECT_FLOAT_EQ(delay.Get("Dry/Wet Balance"), 0.5f);  // middle of [0, 1]
  const std::string listing = delay.DescribeControls();
  EXPECT_NE(listing.find("\"Dry/Wet Balance\"  [0, 1] default 0.5"), std::string::npos) << listing;
}

TEST(LadspaPlugin, MovedInstanceKeepsItsControls) {
  LadspaPlugin a(kAmp, LadspaSelector::ByLabel("amp_mono"), 48000);
  a.Set("Gain", 3.0f);
  LadspaPlugin b = std::move(a);
  std::vector<float> in(8, 0.25f), out(8);
  b.ConnectPort(b.AudioInputs()[0], in.data());
  b.ConnectPort(b.AudioOutputs()[0], out.data());
  b.Activate();
  b.Run(8);
  EXPECT_FLOAT_EQ(out[7], 0.75f);
}

TEST(TestSignal, DrumSignalIsDeterministicAndScaled) {
  const StereoSignal a = DrumSignal(48000.0, 4.0, -6.0);
  const StereoSignal b = DrumSignal(48000.0, 4.0, -6.0);
  ASSERT_EQ(a.Frames(), 192000u);
  EXPECT_EQ(a.Frames() % 512, 0u);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
  EXPECT_NEAR(PeakDb(a.left, a.right), -6.0, 1e-9);
  EXPECT_NE(a.left, a.right);  // different noise on each side
}

TEST(TestSignal, IsTheProjectsDrumSignal) {
  const StereoSignal s = DrumSignal(48000.0, 4.0, -6.0);
  const auto shared = vorlak::signal::MakeDrumSignal(2, 192000, 48000.0, std::pow(10.0, -6.0 / 20.0));
  EXPECT_EQ(s.left, shared[0]);
  EXPECT_EQ(s.right, shared[1]);
}

TEST(TestSignal, HitsThroughoutThenASilentTail) {
  const StereoSignal s = DrumSignal(48000.0, 4.0, -6.0);
  // Energy of the first difference over 10 ms: the noise of a hit has plenty, the steady sine under it
  // almost none. Hits come every 180 to 320 ms, so every 330 ms of the playing part holds one.
  auto energy = [&](size_t from) {
    double e = 0;
    for (size_t i = from; i < from + 480; ++i) e += (s.left[i] - s.left[i - 1]) * (s.left[i] - s.left[i - 1]);
    return e;
  };
  const size_t playing = 192000 - 14400;
  for (size_t window = 1; window + 15840 <= playing; window += 15840) {
    double loudest = 0.0, quietest = INFINITY;
    for (size_t at = window; at + 480 <= window + 15840; at += 480) {
      loudest = std::max(loudest, energy(at));
      quietest = std::min(quietest, energy(at));
    }
    EXPECT_GT(loudest, 10.0 * quietest) << "window at frame " << window;
  }
  for (size_t i = playing; i < s.Frames(); ++i) ASSERT_EQ(s.left[i], 0.0) << i;
}

TEST(Harness, DrivesEachContenderWithTheWholeSignalInItsOwnType) {
  const StereoSignal signal = DrumSignal(48000.0, 4.0, -6.0);
  TimingOptions options;
  options.passes = 3;
  options.initialWarmupBlocks = 5;
  options.passWarmupBlocks = 2;
  options.timedBlocks = 0;  // the whole signal

  int doubleCalls = 0;
  std::vector<double> firstBlockSeen;
  Contender copy;
  copy.name = "copy";
  copy.group = "g";
  copy.process = ProcessFn<double>([&](const double* const* in, double* const* out, int frames) {
    if (doubleCalls++ == 0) firstBlockSeen.assign(in[0], in[0] + frames);
    for (int i = 0; i < frames; ++i) {
      out[0][i] = in[0][i];
      out[1][i] = in[1][i];
    }
  });

  auto amp = std::make_shared<LadspaPlugin>(kAmp, LadspaSelector::ByLabel("amp_stereo"), 48000);
  amp->Set("Gain", 0.5f);
  const Contender halved = StereoLadspaContender(amp, "amp", "g", true);

  const auto results = Measure({halved, copy}, signal, options);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(doubleCalls, 5 + 3 * (2 + 375));
  EXPECT_EQ(firstBlockSeen, std::vector<double>(signal.left.begin(), signal.left.begin() + 512));
  for (const auto& r : results) {
    EXPECT_EQ(r.nsPerFrame.size(), 3u);
    EXPECT_GT(r.Min(), 0.0);
  }
  EXPECT_NEAR(results[0].outputPeakDb, -6.0 + 20 * std::log10(0.5), 1e-3);  // float path, halved
  EXPECT_NEAR(results[1].outputPeakDb, -6.0, 1e-9);                         // double path, untouched
  const std::string table = FormatResults(results, 48000.0);
  EXPECT_NE(table.find("copy / amp"), std::string::npos) << table;
}

TEST(Harness, RejectsASignalThatIsNotWholeBlocks) {
  StereoSignal s;
  s.left.assign(1000, 0.0);
  s.right.assign(1000, 0.0);
  Contender c;
  c.name = "none";
  c.process = ProcessFn<double>([](const double* const*, double* const*, int) {});
  EXPECT_THROW(Measure({c}, s, TimingOptions{}), std::invalid_argument);
}

TEST(LspLimiter, ModeNamesFollowTheListOrder) {
  EXPECT_EQ(LspOversamplingName(0), "None");
  EXPECT_EQ(LspOversamplingName(1), "Half x2/16 bit");
  EXPECT_EQ(LspOversamplingName(10), "Half x8/24 bit");
  EXPECT_EQ(LspOversamplingName(11), "Full x2/16 bit");
  EXPECT_EQ(LspOversamplingName(kLspFullX4Bit24), "Full x4/24 bit");
  EXPECT_EQ(LspOversamplingName(kLspFullX8Bit24), "Full x8/24 bit");
  EXPECT_EQ(LspOversamplingName(21), "?");
}

// If a newer lsp-plugins-ladspa renamed ports or reordered the oversampling list, these fail, and the
// mapping has to be checked again with peer_bench --probe.
TEST(LspLimiter, InstalledPeerMatchesTheAssumedPortsAndModes) {
  LspLimiterSetup setup;
  for (int mode : {kLspFullX4Bit24, kLspFullX8Bit24}) {
    setup.oversampling = mode;
    auto p = MakeLspLimiter(setup, 48000.0, 512);  // throws if any configured port is missing or out of range
    EXPECT_EQ(p->Port(kLspOversamplingPort).upper.value_or(-1), kLspOversamplingModes - 1);
    EXPECT_FLOAT_EQ(p->Get(kLspOversamplingPort), static_cast<float>(mode));
    // Full modes resample the audio itself, so a tone near Nyquist comes out strongly attenuated.
    EXPECT_LT(LspSineGainDb(setup, 48000.0, 23000.0), -20.0) << LspOversamplingName(mode);
    EXPECT_NEAR(LspSineGainDb(setup, 48000.0, 1000.0), 0.0, 0.5) << LspOversamplingName(mode);
  }
  setup.oversampling = 0;
  EXPECT_NEAR(LspSineGainDb(setup, 48000.0, 23000.0), 0.0, 0.5);
  setup.oversampling = 10;  // Half x8/24 bit: the audio path is not resampled
  EXPECT_GT(LspSineGainDb(setup, 48000.0, 23000.0), -6.0);
}

TEST(LspLimiter, LimitsTheTestSignal) {
  const StereoSignal signal = DrumSignal(48000.0, 4.0, -6.0);
  LspLimiterSetup setup;
  setup.overrides = {{"Gain boost", 0.0f}};  // so the output peak shows the ceiling directly
  TimingOptions options;
  options.passes = 1;
  for (int mode : {kLspFullX4Bit24, kLspFullX8Bit24}) {
    setup.oversampling = mode;
    const auto results = Measure({LspLimiterContender(setup, 48000.0, 512, "g")}, signal, options);
    // Peaks at -6 dBFS in, threshold -12: well below the input, near the threshold (the resampling
    // filter lets through a little overshoot on the noise bursts).
    EXPECT_LT(results[0].outputPeakDb, -9.0) << LspOversamplingName(mode);
    EXPECT_GT(results[0].outputPeakDb, -13.0) << LspOversamplingName(mode);
  }
}
