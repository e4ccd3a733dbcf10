// The peer plug-in: LSP Limiter Stereo from Debian's lsp-plugins-ladspa, used as a black box.
//
// Its "Oversampling" control port is an integer 0..20 and LADSPA carries no names for the values. The
// limiter's user documentation lists 21 modes in this order: None, then Half x2, x3, x4, x6, x8, then
// Full x2, x3, x4, x6, x8, each as a 16-bit and a 24-bit variant (16 before 24). Counting that list from 0
// gives Full x4/24 bit = 16 and Full x8/24 bit = 20, and the port's range 0..20 has exactly 21 values.
// ProbeOversampling() checks that order on the plug-in itself (see README.md beside this file):
//   - values 11..20 cut a 23 kHz tone by about 40-53 dB, the anti-aliasing filter of resampling the audio
//     itself ("Full"); values 1..10 pass it within 3 dB, so they do not resample the audio ("Half");
//   - within each pair the even value has the flatter passband and 2 samples more latency (a longer
//     filter: 24 bit), the odd one the shorter filter (16 bit);
//   - CPU time grows along x2, x3, x4, x6, x8 inside each half, and Full costs more than Half.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/peer/Harness.h"
#include "bench/peer/LadspaPlugin.h"

namespace vorlak::peer {

inline constexpr std::string_view kLspLibraryPrefix = "lsp-plugins-ladspa";
inline constexpr std::string_view kLspLimiterStereoLabel = "http://lsp-plug.in/plugins/ladspa/limiter_stereo";
inline constexpr std::string_view kLspOversamplingPort = "Oversampling";
inline constexpr int kLspOversamplingModes = 21;
inline constexpr int kLspFullX4Bit24 = 16;
inline constexpr int kLspFullX8Bit24 = 20;

// "Full x4/24 bit" for 16 and so on; "?" outside 0..20.
std::string LspOversamplingName(int value);

struct LspLimiterSetup {
  int oversampling = kLspFullX4Bit24;
  // -12 dBFS: the drum-like test signal peaks at -6 dBFS, so its hits are limited by several dB while
  // the bass under them stays below the threshold, as on a drum bus.
  double thresholdDb = -12.0;
  // Extra "port name" = value settings applied last (from the command line), for experiments.
  std::vector<std::pair<std::string, float>> overrides;
  // Library path or file name; empty finds lsp-plugins-ladspa*.so in the LADSPA search path.
  std::string library;
};

// The control settings used for the comparison, with the reason for each; applied in this order.
struct LspSetting {
  std::string port;
  float value;
  const char* why;
};
std::vector<LspSetting> LspLimiterSettings(const LspLimiterSetup& setup);

// An instance configured with LspLimiterSettings, not yet activated.
std::shared_ptr<LadspaPlugin> MakeLspLimiter(const LspLimiterSetup& setup, double sampleRate, int maxBlock);

// The peer contender for one oversampling mode, named after the mode, in `group`.
Contender LspLimiterContender(const LspLimiterSetup& setup, double sampleRate, int maxBlock, std::string group);

// Gain in dB of a -20 dBFS sine at `hz` through the limiter set up as `setup` but with threshold 0 dB (so
// nothing is limited), measured on the second of two seconds: shows whether the audio path is resampled.
double LspSineGainDb(const LspLimiterSetup& setup, double sampleRate, double hz);

// Runs every value of the oversampling port and prints, for each, the reported latency, the gain at a
// few frequencies (audio path filtering) and the CPU time on `signal`: the evidence for the value-to-name
// mapping above.
std::string ProbeOversampling(const LspLimiterSetup& setup, const StereoSignal& signal, const TimingOptions& options);

}  // namespace vorlak::peer
