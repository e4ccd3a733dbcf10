// Times the peer plug-in, LSP Limiter Stereo, at Full x4/24 bit and Full x8/24 bit oversampling, and our
// plug-in, VorlakK52, at Auto (4x) and 8x, on the project's drum signal (48 kHz stereo, 512-frame blocks),
// in thread CPU time of their process calls only, and prints nanoseconds per stereo frame and our time as
// a ratio to the peer's, measured in the same run. Then the time of each stage of our chain.
//
// Which statistic: thread CPU time already leaves out time spent descheduled, and what noise remains on
// a busy machine (caches shared with other work, a busy sibling core, clock changes) only ever adds time.
// So a contender's own cost is its minimum over the passes, the figure that moves least from run to run
// under load. The ratio to the peer is the median over passes of (our pass / the peer's pass next to it):
// both ran back to back under the same load, so a slow stretch cancels, and the median ignores the odd
// pair where only one side was disturbed. Medians and the ratio of minima are printed as cross-checks.

#include <sched.h>
#include <sys/utsname.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/peer/Harness.h"
#include "bench/peer/LadspaPlugin.h"
#include "bench/peer/LspLimiter.h"
#include "bench/peer/OwnChain.h"
#include "bench/peer/TestSignal.h"

using namespace vorlak::peer;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Our chain: one contender per group, "4x" (the "Auto" choice, which is 4x at 48 kHz) and "8x", and with
// `analyser` a third in the 4x group with "auto Att/Rel" on, which shows the attack/release analyser's
// share. Each is the whole plug-in driven through its VST 3 process call (see OwnChain.h).
std::vector<OwnChainSetup> OwnSetups(bool analyser) {
  std::vector<OwnChainSetup> setups = {{0, false}, {3, false}};
  if (analyser) setups.push_back({0, true});
  return setups;
}

std::string OwnGroup(const OwnChainSetup& setup) { return setup.oversampling == 3 ? "8x" : "4x"; }

void AddOwnChain(std::vector<Contender>& contenders, double sampleRate, int block, bool analyser) {
  for (const OwnChainSetup& setup : OwnSetups(analyser))
    contenders.push_back(
        OwnChainContender(setup, sampleRate, block, "VorlakK52 " + OwnChainLabel(setup), OwnGroup(setup)));
}

std::string GroupFor(int oversampling) {
  if (oversampling == kLspFullX4Bit24) return "4x";
  if (oversampling == kLspFullX8Bit24) return "8x";
  return "os" + std::to_string(oversampling);
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  return "unknown CPU";
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

void Usage(const char* argv0) {
  std::printf(
      "usage: %s [options]\n"
      "  --passes N          timed passes per contender, interleaved (default 21)\n"
      "  --blocks N          timed %d-frame blocks per pass (default: the whole 4 s signal, 375)\n"
      "  --warmup N          untimed blocks before the first pass (default 94, about 1 s)\n"
      "  --modes A,B,...     LSP oversampling values to time (default %d,%d = Full x4/24 bit, Full x8/24 bit)\n"
      "  --threshold-db X    LSP threshold (default -12; the signal peaks at -6 dBFS)\n"
      "  --set 'PORT=VALUE'  set any LSP input control port as well (repeatable)\n"
      "  --library PATH      LSP LADSPA library (default: lsp-plugins-ladspa*.so in the LADSPA path)\n"
      "  --cpu N             pin this thread to CPU N\n"
      "  --peer-only         time the peer alone (no VorlakK52 contenders, no stage times)\n"
      "  --no-stages         leave out the stage times of our chain\n"
      "  --no-analyser       leave out the contender with \"auto Att/Rel\" on\n"
      "  --no-ftz            leave denormals on (a DAW's audio thread flushes them; default flushes)\n"
      "  --list-ports        print the LSP limiter's ports, ranges, hints and the values used, and exit\n"
      "  --probe             time and characterise every oversampling value (the mode mapping evidence)\n",
      argv0, kBlock, kLspFullX4Bit24, kLspFullX8Bit24);
}

int ParseInt(const char* s, const char* what) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (!end || *end || end == s) throw std::invalid_argument(std::string("bad number for ") + what + ": " + s);
  return static_cast<int>(v);
}

double ParseDouble(const char* s, const char* what) {
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  if (!end || *end || end == s) throw std::invalid_argument(std::string("bad number for ") + what + ": " + s);
  return v;
}

int Run(int argc, char** argv) {
  TimingOptions options;
  options.blockFrames = kBlock;
  LspLimiterSetup base;
  std::vector<int> modes = {kLspFullX4Bit24, kLspFullX8Bit24};
  bool listPorts = false, probe = false, own = true, stages = true, analyser = true;
  int cpu = -1;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(what) + " needs a value");
      return argv[++i];
    };
    if (arg == "--passes")
      options.passes = ParseInt(value("--passes"), "--passes");
    else if (arg == "--blocks")
      options.timedBlocks = ParseInt(value("--blocks"), "--blocks");
    else if (arg == "--warmup")
      options.initialWarmupBlocks = ParseInt(value("--warmup"), "--warmup");
    else if (arg == "--threshold-db")
      base.thresholdDb = ParseDouble(value("--threshold-db"), "--threshold-db");
    else if (arg == "--library")
      base.library = value("--library");
    else if (arg == "--cpu")
      cpu = ParseInt(value("--cpu"), "--cpu");
    else if (arg == "--no-ftz")
      options.flushDenormals = false;
    else if (arg == "--peer-only")
      own = false;
    else if (arg == "--no-stages")
      stages = false;
    else if (arg == "--no-analyser")
      analyser = false;
    else if (arg == "--list-ports")
      listPorts = true;
    else if (arg == "--probe")
      probe = true;
    else if (arg == "--modes") {
      modes.clear();
      std::stringstream list(value("--modes"));
      for (std::string item; std::getline(list, item, ',');) modes.push_back(ParseInt(item.c_str(), "--modes"));
    } else if (arg == "--set") {
      const std::string setting = value("--set");
      const size_t eq = setting.rfind('=');
      if (eq == std::string::npos) throw std::invalid_argument("--set wants PORT=VALUE, got " + setting);
      base.overrides.emplace_back(setting.substr(0, eq),
                                  static_cast<float>(ParseDouble(setting.c_str() + eq + 1, "--set")));
    } else if (arg == "--help" || arg == "-h") {
      Usage(argv[0]);
      return 0;
    } else {
      Usage(argv[0]);
      return 2;
    }
  }
  if (options.passes < 1) throw std::invalid_argument("--passes must be at least 1");

  if (cpu >= 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
      std::perror("sched_setaffinity");
      return 1;
    }
  }

  if (listPorts) {
    for (int mode : modes) {
      LspLimiterSetup setup = base;
      setup.oversampling = mode;
      std::cout << MakeLspLimiter(setup, kRate, kBlock)->DescribeControls();
    }
    std::cout << "\nsettings applied:\n";
    for (const LspSetting& s : LspLimiterSettings(base))
      std::cout << "  \"" << s.port << "\" = " << s.value << "  (" << s.why << ")\n";
    return 0;
  }

  // Contenders first: a configuration mistake is reported before anything is printed or timed.
  std::vector<Contender> contenders;
  if (!probe) {
    for (int mode : modes) {
      LspLimiterSetup setup = base;
      setup.oversampling = mode;
      contenders.push_back(LspLimiterContender(setup, kRate, kBlock, GroupFor(mode)));
    }
    if (own) AddOwnChain(contenders, kRate, kBlock, analyser);
  }

  const StereoSignal signal = DrumSignal(kRate, 4.0, -6.0);
  utsname uts{};
  uname(&uts);
  std::printf("machine: %s, %s %s, load average %s\n", CpuModel().c_str(), uts.sysname, uts.release,
              LoadAverage().c_str());
  std::printf(
      "signal: the project's drum signal, %.0f Hz stereo, %zu frames (%.2f s), peak %.2f dBFS; %d-frame blocks\n",
      signal.sampleRate, signal.Frames(), static_cast<double>(signal.Frames()) / signal.sampleRate,
      PeakDb(signal.left, signal.right), kBlock);
  std::printf(
      "timing: thread CPU time of the process calls only, %d interleaved passes of %d blocks, %d+%d warm-up "
      "blocks, denormals %s%s\n",
      options.passes, options.timedBlocks > 0 ? options.timedBlocks : static_cast<int>(signal.Frames() / kBlock),
      options.initialWarmupBlocks, options.passWarmupBlocks, options.flushDenormals ? "flushed" : "not flushed",
      cpu >= 0 ? (", pinned to CPU " + std::to_string(cpu)).c_str() : "");
  std::printf("peer: %s [%s], threshold %.1f dBFS\n\n", "LSP Limiter Stereo",
              std::string(kLspLimiterStereoLabel).c_str(), base.thresholdDb);
  std::fflush(stdout);

  if (probe) {
    std::cout << ProbeOversampling(base, signal, options);
    return 0;
  }

  const std::vector<ContenderResult> results = Measure(contenders, signal, options);
  std::cout << FormatResults(results, kRate);
  if (own && stages) {
    std::cout << '\n';
    for (const OwnChainSetup& setup : OwnSetups(analyser))
      std::cout << MeasureOwnStages(setup, signal, options) << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peer_bench: %s\n", e.what());
    return 1;
  }
}
