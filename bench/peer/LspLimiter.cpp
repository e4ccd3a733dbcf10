/*
 * Builds the peer limiter. It locates the library, applies a fixed list of control settings to a
 * stereo instance and wraps that instance as a contender. The oversampling probe times one
 * contender per port value, then measures sine gains on fresh instances. It reads latency from the
 * timed contenders, because those are the instances that have run and written their latency port.
 */
#include "bench/peer/LspLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>

#include "bench/peer/LadspaContender.h"

namespace vorlak::peer {

// Decodes the assumed order: value v gives i = v - 1, the upper ten values are Full, each factor
// spans two consecutive values, and odd i is 24 bit. For example, 16 gives i = 15, which is Full,
// factor index 2 (x4) and 24 bit.
std::string LspOversamplingName(int value) {
  if (value == 0) return "None";
  if (value < 1 || value >= kLspOversamplingModes) return "?";
  static constexpr int kFactors[] = {2, 3, 4, 6, 8};
  const int i = value - 1;  // 0..19
  const bool full = i >= 10;
  const int factor = kFactors[(i % 10) / 2];
  const int bits = i % 2 ? 24 : 16;
  return std::string(full ? "Full" : "Half") + " x" + std::to_string(factor) + "/" + std::to_string(bits) + " bit";
}

// The threshold goes from dB to linear gain, so -12 dB becomes 10^(-0.6) ≈ 0.251.
std::vector<LspSetting> LspLimiterSettings(const LspLimiterSetup& setup) {
  // Everything is set explicitly, at the plug-in's own defaults where there is no reason to differ, so
  // that another package version with other defaults still runs the same configuration.
  std::vector<LspSetting> s = {
      {"Bypass", 0.0f, "processing, not bypassed"},
      {"Input gain (G)", 1.0f, "unity: the signal level is set by the test signal"},
      {"Output gain (G)", 1.0f, "unity"},
      {"Sidechain preamp (G)", 1.0f, "unity"},
      {"Operating mode", 0.0f, "plug-in default (first mode of the list)"},
      {"Threshold (G)", static_cast<float>(std::pow(10.0, setup.thresholdDb / 20.0)), "limits the test signal's hits"},
      {"Knee (G)", 1.0f, "plug-in default, 0 dB"},
      {"Gain boost", 1.0f, "plug-in default: output brought back up by the threshold"},
      {"Lookahead (ms)", 5.3183f, "plug-in default"},
      {"Attack time (ms)", 6.6874f, "plug-in default"},
      {"Release time (ms)", 6.6874f, "plug-in default"},
      {"Automatic level regulation", 1.0f, "plug-in default, on"},
      {"Automatic level regulation attack time (ms)", 4.47214f, "plug-in default"},
      {"Automatic level regulation release time (ms)", 100.0f, "plug-in default"},
      {"Stereo linking (%)", 100.0f, "plug-in default: one gain for both channels, as a bus limiter"},
      {"Dithering", 0.0f, "plug-in default, off: dither belongs to the final output stage, not to limiting"},
      {"Pause graph analysis", 0.0f, "plug-in default"},
      {std::string(kLspOversamplingPort), static_cast<float>(setup.oversampling), "the mode under test"},
  };
  // Overrides come last, so when the list is applied in order they replace earlier values for the
  // same port.
  for (const auto& [port, value] : setup.overrides) s.push_back({port, value, "command-line override"});
  return s;
}

std::shared_ptr<LadspaPlugin> MakeLspLimiter(const LspLimiterSetup& setup, double sampleRate, int maxBlock) {
  // An empty library setting picks the matching file from the search path; otherwise the given
  // path or file name goes straight to the constructor.
  const std::string library = setup.library.empty() ? FindLadspaLibrary(kLspLibraryPrefix) : setup.library;
  auto plugin = std::make_shared<LadspaPlugin>(library, LadspaSelector::ByLabel(std::string(kLspLimiterStereoLabel)),
                                               static_cast<unsigned long>(std::lround(sampleRate)),
                                               static_cast<unsigned long>(maxBlock));
  // Each value passes Set's range and integer checks, so a setting the installed plug-in does not
  // accept throws here instead of silently running another configuration.
  for (const LspSetting& s : LspLimiterSettings(setup)) plugin->Set(s.port, s.value);
  return plugin;
}

namespace {

std::string DescribeLimiter(const LadspaPlugin& p) {
  // The gain reduction meters show the state at the end of the last block; latency confirms the mode.
  std::ostringstream s;
  // The meter reports linear gain; clamping it at 1e-9 floors the dB figure at -180 instead of
  // minus infinity.
  s << "oversampling " << p.Get(kLspOversamplingPort) << " ("
    << LspOversamplingName(static_cast<int>(p.Get(kLspOversamplingPort))) << "), latency " << p.Get("latency")
    << " frames, gain reduction meter L "
    << 20.0 * std::log10(std::max(1e-9f, p.Get("Gain reduction level meter Left (G)"))) << " dB";
  return s.str();
}

}  // namespace

Contender LspLimiterContender(const LspLimiterSetup& setup, double sampleRate, int maxBlock, std::string group) {
  // Marks the contender as a peer and names it after the oversampling mode.
  return StereoLadspaContender(MakeLspLimiter(setup, sampleRate, maxBlock),
                               "LSP Limiter Stereo " + LspOversamplingName(setup.oversampling), std::move(group), true,
                               DescribeLimiter);
}

double LspSineGainDb(const LspLimiterSetup& base, double sampleRate, double hz) {
  LspLimiterSetup setup = base;
  setup.thresholdDb = 0.0;
  // Threshold 0 dB with a sine of amplitude 0.1 keeps the limiter from acting, so the measured
  // ratio reflects only the audio path.
  auto p = MakeLspLimiter(setup, sampleRate, 512);
  constexpr int kBlock = 512;
  std::vector<float> in(kBlock), outL(kBlock), outR(kBlock);
  const auto ins = p->AudioInputs();
  const auto outs = p->AudioOutputs();
  p->ConnectPort(ins[0], in.data());
  // Both inputs read the same buffer, so the channels carry identical signals and only the left
  // output is measured.
  p->ConnectPort(ins[1], in.data());
  p->ConnectPort(outs[0], outL.data());
  p->ConnectPort(outs[1], outR.data());
  p->Activate();
  double inEnergy = 0, outEnergy = 0;
  // Two seconds of blocks, e.g. 187 at 48000 Hz; the first half (93 blocks) lets latency and
  // filters settle and is not measured.
  const int blocks = static_cast<int>(2 * sampleRate / kBlock);
  for (int b = 0; b < blocks; ++b) {
    // The phase uses the absolute frame index, so the sine stays continuous across blocks.
    for (int i = 0; i < kBlock; ++i)
      in[static_cast<size_t>(i)] = static_cast<float>(
          0.1 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(b * kBlock + i) / sampleRate));
    p->Run(kBlock);
    if (b < blocks / 2) continue;
    for (int i = 0; i < kBlock; ++i) {
      inEnergy += in[static_cast<size_t>(i)] * in[static_cast<size_t>(i)];
      outEnergy += outL[static_cast<size_t>(i)] * outL[static_cast<size_t>(i)];
    }
  }
  // Ratio of energies over the same frames, in dB; output delay is not compensated, which for a
  // steady sine shifts only its phase.
  return 10 * std::log10(outEnergy / inEnergy);
}

std::string ProbeOversampling(const LspLimiterSetup& base, const StereoSignal& signal, const TimingOptions& options) {
  std::vector<Contender> contenders;
  for (int v = 0; v < kLspOversamplingModes; ++v) {
    LspLimiterSetup setup = base;
    setup.oversampling = v;
    contenders.push_back(LspLimiterContender(setup, signal.sampleRate, options.blockFrames, "probe"));
  }
  // All modes are timed first, and the gain probes below build separate instances so the timed
  // ones are not disturbed.
  const std::vector<ContenderResult> results = Measure(contenders, signal, options);

  static constexpr double kFrequencies[] = {1000.0, 16000.0, 21000.0, 23000.0};
  std::ostringstream s;
  char line[256];
  std::snprintf(line, sizeof line, "%5s  %-16s %7s  %8s %8s %8s %8s  %10s\n", "value", "name (assumed)", "latency",
                "1 kHz", "16 kHz", "21 kHz", "23 kHz", "ns/frame");
  s << line;
  for (int v = 0; v < kLspOversamplingModes; ++v) {
    LspLimiterSetup setup = base;
    setup.oversampling = v;
    double gains[4];
    for (int f = 0; f < 4; ++f) gains[f] = LspSineGainDb(setup, signal.sampleRate, kFrequencies[f]);
    // The plug-in reports its latency once it has run, so it is read from the measured instance.
    const auto& plugin = *std::static_pointer_cast<LadspaPlugin>(contenders[static_cast<size_t>(v)].state);
    // The last column is the minimum over passes from the result with the same index as this
    // value's contender.
    std::snprintf(line, sizeof line, "%5d  %-16s %7.0f  %8.2f %8.2f %8.2f %8.2f  %10.2f\n", v,
                  LspOversamplingName(v).c_str(), plugin.Get("latency"), gains[0], gains[1], gains[2], gains[3],
                  results[static_cast<size_t>(v)].Min());
    s << line;
  }
  s << "gains in dB of a -20 dBFS sine at threshold 0 dB; ns/frame is the minimum of " << options.passes
    << " passes at the benchmark's settings\n";
  return s.str();
}

}  // namespace vorlak::peer
