// Golden comparison of the whole audio chain: the plug-in, driven through its VST 3 interfaces,
// against the plain reference model, block by block and sample by sample, over a table of
// configurations and input levels. The two may round differently, nothing more.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/InstructionSet.h"
#include "tools/signal/DrumSignal.h"
#include "golden/HostHarness.h"
#include "golden/ReferenceChain.h"

namespace golden {
namespace {

using vorlak::signal::MakeDrumSignal;

// Rounding may differ (operations reordered or fused, channels run in pairs, kernels built for
// different instruction sets); anything above this, in units of full scale (1.0), is a real difference.
constexpr double kFullScaleTolerance = 1e-9;
// Meter levels are in decibels, so they get their own tolerance. It applies only when at least one
// side reads a finite level.
constexpr double kMeterToleranceDb = 1e-7;

// A parameter given in plain units. It is turned into a normalised value before either the plug-in
// or the reference sees it.
struct Setting {
  int param;
  double plain;
};

// Fires in the first block whose end passes frame seconds × rate. Example: 0.3 s at 48000 Hz is
// frame 14400; with blocks of 480 that is the block starting at 14400, at offset 0.
struct Automation {
  double seconds;  // when the host sends it
  int param;
  double plain;
};

// Filled with designated initialisers, so each case names only what differs from these defaults.
struct GoldenCase {
  const char* name;
  double rate = 48000.0;
  int channels = 2;
  std::vector<int> blocks = {512};  // cycled; the largest is the announced maximum
  std::vector<Setting> settings = {};
  std::vector<Automation> automation = {};
  double transportStopsAt = -1.0;  // seconds; negative: plays throughout
  // Input length; the frame count is seconds × rate, truncated. Example: 44100.5 × 2.0 gives 88201
  // frames.
  double seconds = 2.0;
  // Checks on the parameter values at the end, for cases whose point is that the chain moves them.
  void (*checkFinalParams)(const RefParamValue* params) = nullptr;
};

// Reads the range from a throwaway reference model, one built for each call, and maps it linearly.
// Nothing is clamped here, so a plain value outside the range gives a result outside 0 to 1.
double Normalised(int param, double plain) {
  ReferencePlugin model({0, 0, 0, 0});
  const RefParamValue& p = model.params[param];
  return (plain - p.min) / (p.max - p.min);
}

// Largest differences seen over one run.
struct RunReport {
  double maxAudioDiff = 0.0;
  // Peak of the reference output, not of the plug-in's output.
  double audioPeak = 0.0;
  // Stays -1 while every sample is within kFullScaleTolerance.
  long firstBadFrame = -1;
  int firstBadChannel = -1;
  double pluginAtFirstBad = 0.0, referenceAtFirstBad = 0.0;
  double maxBlockGainDiff = 0.0, maxPeakHoldDiff = 0.0, maxMeterDiffDb = 0.0, maxParamDiff = 0.0;
  std::string firstStateMismatch;
  int referencePreparations = 0;
  std::vector<RefParamValue> finalParams;
  // The plug-in's whole output, channel by channel.
  std::vector<std::vector<double>> output;
};

// Both sides get the same steps in the same order: mono arrangement, settings, then setup with the
// largest block. The reference takes the plug-in's stage tolerances, so both apply the same
// per-stage offsets.
RunReport RunCase(const GoldenCase& gc, double level) {
  RunReport report;
  PluginUnderTest put;
  VorlakK52& plugin = put.Plugin();
  ReferencePlugin ref(put.StageTolerances());
  ref.Initialise();

  // Only the plug-in has a bus arrangement. The reference is told the channel count on every
  // block.
  if (gc.channels == 1) {
    EXPECT_TRUE(put.SetMono());
  }
  for (const Setting& s : gc.settings) {
    const double n = Normalised(s.param, s.plain);
    EXPECT_TRUE(put.SetParamNormalised(s.param, n));
    ref.SetParamNormalised(s.param, n);
  }
  // gc.blocks must not be empty, or max_element returns end and dereferencing it is undefined.
  const int maxBlock = *std::max_element(gc.blocks.begin(), gc.blocks.end());
  EXPECT_TRUE(put.Start(gc.rate, maxBlock));
  ref.SetupProcessing(gc.rate, maxBlock);

  const int total = static_cast<int>(gc.seconds * gc.rate);
  const auto input = MakeDrumSignal(gc.channels, total, gc.rate, level);
  std::vector<bool> automationSent(gc.automation.size(), false);

  // in and out are the plug-in's buffers. io is the reference's, which it processes in place.
  std::vector<std::vector<double>> in(static_cast<size_t>(gc.channels)), out(static_cast<size_t>(gc.channels)),
      io(static_cast<size_t>(gc.channels));
  size_t blockIndex = 0;
  // pos advances at the bottom of the loop. blockIndex cycles through the block pattern, and the
  // last block is cut to the frames left.
  for (int pos = 0; pos < total; ++blockIndex) {
    const int n = std::min(gc.blocks[blockIndex % gc.blocks.size()], total - pos);
    for (int c = 0; c < gc.channels; ++c) {
      in[c].assign(input[c].begin() + pos, input[c].begin() + pos + n);
      out[c].assign(static_cast<size_t>(n), 0.0);
      // The reference overwrites its buffer, so it gets its own copy of the input.
      io[c] = in[c];
    }
    vorlak::test::ParameterChanges changes;
    for (size_t a = 0; a < gc.automation.size(); ++a) {
      const int at = static_cast<int>(gc.automation[a].seconds * gc.rate);
      // Each event is sent once. An event whose frame lies before this block, such as one at time
      // 0, gets its offset clamped to 0 below.
      if (automationSent[a] || at >= pos + n) continue;
      automationSent[a] = true;
      const double norm = Normalised(gc.automation[a].param, gc.automation[a].plain);
      changes.Add(gc.automation[a].param, std::max(0, at - pos), norm);
      // The reference takes the new value before the whole block, with no offset inside the block.
      ref.SetParamNormalised(gc.automation[a].param, norm);
    }
    // Decided once per block, at its start. Example: a stop at 1.5 s at 48000 Hz is frame 72000.
    // With 512-frame blocks, the block at 71680 still plays and the one at 72192 does not.
    const bool playing = gc.transportStopsAt < 0 || pos < static_cast<int>(gc.transportStopsAt * gc.rate);

    // The plug-in gets a null change list when no event falls in this block.
    EXPECT_TRUE(put.Process(in, out, gc.channels, n, playing, changes.Empty() ? nullptr : &changes));
    ref.ProcessBlock(io, gc.channels, n, playing);

    // Only the first block grows the vector; after that the resize does nothing.
    report.output.resize(static_cast<size_t>(gc.channels));
    for (int c = 0; c < gc.channels; ++c) {
      report.output[c].insert(report.output[c].end(), out[c].begin(), out[c].end());
      for (int k = 0; k < n; ++k) {
        const double d = std::fabs(out[c][k] - io[c][k]);
        report.audioPeak = std::max(report.audioPeak, std::fabs(io[c][k]));
        // The negated comparison is also true for NaN. NaN is stored as infinity, so a later
        // finite maximum cannot hide it.
        if (!(d <= report.maxAudioDiff)) report.maxAudioDiff = std::isnan(d) ? INFINITY : d;
        // Only the first sample beyond tolerance is recorded, and a NaN difference counts as
        // beyond it.
        if (report.firstBadFrame < 0 && !(d <= kFullScaleTolerance)) {
          report.firstBadFrame = pos + k;
          report.firstBadChannel = c;
          report.pluginAtFirstBad = out[c][k];
          report.referenceAtFirstBad = io[c][k];
        }
      }
    }

    // Block-level state: gain-reduction bookkeeping, meters and the parameters the chain writes.
    auto note = [&](double& worst, double diff, double tolerance, const char* what) {
      if (!(diff <= worst)) worst = std::isnan(diff) ? INFINITY : diff;
      // Only the first mismatch message is kept. snprintf cuts longer text to the 160-byte buffer.
      if (report.firstStateMismatch.empty() && !(diff <= tolerance)) {
        char text[160];
        std::snprintf(text, sizeof text, "%s differs by %.3g at block %zu (frame %d)", what, diff, blockIndex, pos);
        report.firstStateMismatch = text;
      }
    };
    // State is compared only at block boundaries, after both sides have finished the block.
    note(report.maxBlockGainDiff, std::fabs(plugin.BlockGain() - ref.blockGain), 1e-9, "blockGain");
    note(report.maxPeakHoldDiff, std::fabs(plugin.GainReductionHold() - ref.grPeakHold), 1e-9, "grPeakHold");
    const double inLevel = plugin.Chain().InputLevelDb(), outLevel = plugin.Chain().OutputLevelDb();
    // When both meters read minus infinity, as on silence, the check is skipped, since their
    // difference would be NaN. If only one side is infinite, the difference is infinite and is
    // reported.
    if (std::isfinite(ref.inputMeter.levelDb) || std::isfinite(inLevel))
      note(report.maxMeterDiffDb, std::fabs(inLevel - ref.inputMeter.levelDb), kMeterToleranceDb, "input meter");
    if (std::isfinite(ref.outputMeter.levelDb) || std::isfinite(outLevel))
      note(report.maxMeterDiffDb, std::fabs(outLevel - ref.outputMeter.levelDb), kMeterToleranceDb, "output meter");
    // The parameters the chain itself may write, such as trims moved by the automatic modes or the
    // output moved by the makeup rule.
    for (int p : {kInput, kOutput, kInputTrim, kOutputTrim, kAutoGR, kAutoGain, kAutoAttRel})
      note(report.maxParamDiff, std::fabs(plugin.GetParam(p)->Value() - ref.params[p].value), 1e-9,
           ("parameter " + std::to_string(p)).c_str());
    pos += n;
  }
  report.referencePreparations = ref.preparations;
  // Taken from the reference model. The per-block parameter check ties these values to the
  // plug-in's within 1e-9.
  report.finalParams.assign(std::begin(ref.params), std::end(ref.params));
  return report;
}

// Built once and indexed by position. Test names come from the name field, so names must stay
// unique.
const std::vector<GoldenCase>& Cases() {
  static const std::vector<GoldenCase> cases = {
      {.name = "Rate48kAuto4x"},
      {.name = "Rate48k2x", .settings = {{kOversampling, 1}}},
      {.name = "Rate48k4x", .settings = {{kOversampling, 2}}},
      {.name = "Rate48k8x", .settings = {{kOversampling, 3}}},
      {.name = "Rate44k1Auto4x", .rate = 44100},
      {.name = "Rate44k1FractionalHost", .rate = 44100.5},
      {.name = "Rate32kAuto8x", .rate = 32000},
      {.name = "Rate88k2Auto2x", .rate = 88200},
      {.name = "Rate96kAuto2x", .rate = 96000},
      {.name = "Rate192kFactor1", .rate = 192000},
      {.name = "Rate192kForced2x", .rate = 192000, .settings = {{kOversampling, 1}}},
      {.name = "Ratio4FastAttackSlowRelease", .settings = {{kRatio, 0}, {kAttack, 1}, {kRelease, 7}}},
      {.name = "Ratio8", .settings = {{kRatio, 1}}},
      {.name = "Ratio12SlowAttackFastRelease", .settings = {{kRatio, 2}, {kAttack, 7}, {kRelease, 1}}},
      {.name = "Ratio20", .settings = {{kRatio, 3}, {kAttack, 2.3}}},
      {.name = "RatioAll", .settings = {{kRatio, 4}, {kRelease, 6.1}}},
      {.name = "RatioAllAt8x", .settings = {{kRatio, 4}, {kOversampling, 3}}},
      {.name = "AnalogOff", .settings = {{kAnalog, 0}}},
      {.name = "HissOff", .settings = {{kHiss, 0}}},
      {.name = "DryWet55", .settings = {{kDryWet, 55}}},
      {.name = "DryWet0", .settings = {{kDryWet, 0}}},
      {.name = "CompOff", .settings = {{kCompOff, 1}}},
      {.name = "CompOffDryWet55At192k", .rate = 192000, .settings = {{kCompOff, 1}, {kDryWet, 55}}},
      {.name = "HotInputQuietOutput", .settings = {{kInput, -3}, {kOutput, -40}, {kRatio, 3}}},
      {.name = "TrimsLinked", .settings = {{kLinkIO, 1}, {kInputTrim, 7.5}}},
      {.name = "TrimsApart", .settings = {{kInputTrim, -6.3}, {kOutputTrim, 4.2}}},
      {.name = "Mono", .channels = 1},
      {.name = "Mono8xAnalogOff", .channels = 1, .settings = {{kOversampling, 3}, {kAnalog, 0}}},
      {.name = "Block1", .blocks = {1}, .seconds = 0.5},
      {.name = "Block64", .blocks = {64}},
      {.name = "Block1000", .blocks = {1000}},
      {.name = "BlocksOfVaryingSize", .blocks = {1000, 17, 333, 1, 512, 999}},
      {.name = "Block1000At192k", .rate = 192000, .blocks = {1000}},
      {.name = "BypassParameter", .settings = {{kBypass, 1}}},
      {.name = "HostAutomation",
       .blocks = {480},
       .automation = {{0.3, kRatio, 3},
                      {0.5, kInput, -12},
                      {0.7, kOversampling, 3},
                      {0.9, kDryWet, 30},
                      {1.1, kAnalog, 0},
                      {1.2, kBypass, 1},
                      {1.3, kBypass, 0},
                      {1.4, kOversampling, 1},
                      {1.5, kAttack, 6.5},
                      {1.6, kRelease, 1.5},
                      {1.7, kHiss, 0},
                      {1.8, kCompOff, 1}}},
      {.name = "MakeupGainFollowsInput",
       .settings = {{kMakeupGain, 1}, {kRatio, 1}},
       .automation = {{0.4, kInput, -36}, {0.8, kRatio, 4}, {1.2, kInput, -18}}},
      {.name = "AutomaticModesThenTransportStop",
       .settings =
           {{kMakeupGain, 1}, {kAutoGR, 1}, {kTargetGR, -8}, {kAutoGain, 1}, {kAutoGainTarget, 2}, {kLinkIO, 1}},
       .transportStopsAt = 1.5,
       .seconds = 2.5,
       .checkFinalParams =
           [](const RefParamValue* p) {
             // The automatic modes moved the trims and the input, then the stop switched them off.
             EXPECT_NE(p[kInputTrim].value, 0.0);
             // Exact equality: with the trims linked, the output trim mirrors the input trim.
             EXPECT_EQ(p[kOutputTrim].value, -p[kInputTrim].value);
             EXPECT_NE(p[kInput].value, -24.0);
             EXPECT_EQ(p[kAutoGR].value, 0.0);
             EXPECT_EQ(p[kAutoGain].value, 0.0);
           }},
      {.name = "AutoGainReductionAlone",
       .settings = {{kAutoGR, 1}, {kTargetGR, -2}, {kRatio, 2}},
       .seconds = 3.0,
       .checkFinalParams = [](const RefParamValue* p) { EXPECT_NE(p[kInput].value, -24.0); }},
  };
  return cases;
}

// How far a change to the chain moves its output, beside the comparison with the reference: with
// VORLAK_GOLDEN_SAVE naming a directory, every case writes the plug-in's output there (raw doubles,
// channel after channel); with VORLAK_GOLDEN_COMPARE naming a directory saved so, every case prints the
// largest difference between the output now and the output saved. Neither changes a verdict.
void SaveOrCompareOutput(const std::string& name, const RunReport& r) {
  // An unset or empty variable means no saving. The file holds raw native doubles with no header,
  // so a later comparison must use the same case shape.
  if (const char* dir = std::getenv("VORLAK_GOLDEN_SAVE"); dir && *dir) {
    std::ofstream file(std::string(dir) + "/" + name + ".f64", std::ios::binary);
    for (const auto& channel : r.output)
      file.write(reinterpret_cast<const char*>(channel.data()),
                 static_cast<std::streamsize>(channel.size() * sizeof(double)));
  }
  if (const char* dir = std::getenv("VORLAK_GOLDEN_COMPARE"); dir && *dir) {
    // When the file is missing, the first read fails, and the line reports 0 over 0 samples.
    std::ifstream file(std::string(dir) + "/" + name + ".f64", std::ios::binary);
    double largest = 0.0;
    size_t compared = 0;
    for (const auto& channel : r.output)
      for (double now : channel) {
        double saved = 0.0;
        // Stops at the end of the saved data, so a shorter file compares only a prefix.
        if (!file.read(reinterpret_cast<char*>(&saved), sizeof saved)) break;
        const double d = std::fabs(now - saved);
        // Once infinity is reached it stays, because max keeps it, and a NaN difference sets it
        // directly.
        largest = std::isnan(d) ? INFINITY : std::max(largest, d);
        ++compared;
      }
    std::printf("[golden-compare] %-48s largest |now - saved| %.3e over %zu samples\n", name.c_str(), largest,
                compared);
  }
}

// Each test gets a pair: the index into Cases() and the input level.
class GoldenChain : public testing::TestWithParam<std::tuple<size_t, double>> {};

TEST_P(GoldenChain, PluginMatchesReference) {
  const GoldenCase& gc = Cases()[std::get<0>(GetParam())];
  const double level = std::get<1>(GetParam());
  const RunReport r = RunCase(gc, level);

  std::printf(
      "[golden] %-34s level %-5g max |diff| %.3e of full scale (output peak %.3f)  blockGain %.1e  hold %.1e  meters "
      "%.1e dB  params %.1e\n",
      gc.name, level, r.maxAudioDiff, r.audioPeak, r.maxBlockGainDiff, r.maxPeakHoldDiff, r.maxMeterDiffDb,
      r.maxParamDiff);
  // The same naming as CaseName. Example: level 0.05 becomes "_Level50m" and level 2.0 becomes
  // "_Level2000m".
  SaveOrCompareOutput(std::string(gc.name) + "_Level" + std::to_string(std::lround(level * 1000)) + "m", r);
  EXPECT_EQ(r.firstBadFrame, -1) << "first difference beyond tolerance at frame " << r.firstBadFrame << ", channel "
                                 << r.firstBadChannel << ": plug-in " << r.pluginAtFirstBad << ", reference "
                                 << r.referenceAtFirstBad << "; largest " << r.maxAudioDiff;
  EXPECT_TRUE(r.firstStateMismatch.empty()) << r.firstStateMismatch;
  // audioPeak measures the reference output. A chain that output only zeros would fail here.
  EXPECT_GT(r.audioPeak, 0.0);  // something came out
  // Only the cases that carry a final check run one.
  if (gc.checkFinalParams) gc.checkFinalParams(r.finalParams.data());
}

std::string CaseName(const testing::TestParamInfo<std::tuple<size_t, double>>& info) {
  // Rounds to thousandths so the name holds only digits and letters. Example: 0.5 gives "500".
  std::string level = std::to_string(static_cast<int>(std::lround(std::get<1>(info.param) * 1000)));
  return std::string(Cases()[std::get<0>(info.param)].name) + "_Level" + level + "m";
}

// Crosses every case with four input levels, from quiet up to twice full scale.
INSTANTIATE_TEST_SUITE_P(Configurations, GoldenChain,
                         testing::Combine(testing::Range<size_t>(0, Cases().size()),
                                          testing::Values(0.05, 0.5, 1.0, 2.0)),
                         CaseName);

// Silence in, hiss and filter offsets out: the smallest signals the chain makes, compared on their
// own scale rather than against full scale.
TEST(GoldenChainSilence, HissAloneMatchesReference) {
  for (const GoldenCase& gc :
       {GoldenCase{.name = "Silence48k"}, GoldenCase{.name = "Silence96kMono", .rate = 96000, .channels = 1}}) {
    // Level 0 gives a silent drum signal, so all output comes from the chain itself.
    const RunReport r = RunCase(gc, 0.0);
    std::printf("[golden] %-34s level 0     max |diff| %.3e (output peak %.3e)\n", gc.name, r.maxAudioDiff,
                r.audioPeak);
    SaveOrCompareOutput(gc.name, r);
    EXPECT_GT(r.audioPeak, 1e-6) << gc.name << ": hiss should be audible in the output";
    // Relative to the output's own peak, since full-scale tolerance would pass almost anything
    // here. Example: a peak of 1e-5 allows a difference of 1e-14.
    EXPECT_LT(r.maxAudioDiff, 1e-9 * r.audioPeak) << gc.name;
    EXPECT_TRUE(r.firstStateMismatch.empty()) << gc.name << ": " << r.firstStateMismatch;
  }
}

// The kernels a preparation picks: the baseline when the environment forces it (the golden cases then
// cover the build that processors without AVX2 and FMA run), otherwise the best the processor has.
TEST(GoldenChainKernels, PreparationPicksTheKernelsTheEnvironmentAllows) {
  PluginUnderTest put;
  ASSERT_TRUE(put.Start(48000, 512));
  const char* force = std::getenv("VORLAK_FORCE_BASELINE");
  // Forced when the variable is set, non-empty and not "0".
  const bool forced = force != nullptr && *force != '\0' && std::string(force) != "0";
  // Read after Start, because the kernels are chosen during preparation.
  const InstructionSet set = put.Plugin().Chain().KernelSet();
  std::printf("[golden] kernels: %s\n", InstructionSetName(set));
  if (forced)
    EXPECT_EQ(set, InstructionSet::Baseline);
  else
    EXPECT_EQ(set,
              InstructionSetAvailable(InstructionSet::Avx2Fma) ? InstructionSet::Avx2Fma : InstructionSet::Baseline);
}

// The plug-in's own "Bypass" hands the input back bit for bit and leaves the chain's state alone.
TEST(GoldenChainBypass, OutputIsTheInputBitForBit) {
  PluginUnderTest put;
  EXPECT_TRUE(put.SetParamNormalised(kBypass, 1.0));
  ASSERT_TRUE(put.Start(48000, 256));
  // A level of 1.7 goes past full scale, so any processing or clipping would break bit-for-bit
  // equality. The 4096 frames make 16 blocks of 256.
  const auto input = MakeDrumSignal(2, 4096, 48000, 1.7);
  for (int pos = 0; pos < 4096; pos += 256) {
    std::vector<std::vector<double>> in(2), out(2, std::vector<double>(256, 0.0));
    for (int c = 0; c < 2; ++c) in[c].assign(input[c].begin() + pos, input[c].begin() + pos + 256);
    ASSERT_TRUE(put.Process(in, out, 2, 256, true, nullptr));
    EXPECT_EQ(out, in) << "block at " << pos;
  }
  // Exact 1.0 shows the gain bookkeeping was never touched while bypassed.
  EXPECT_EQ(put.Plugin().BlockGain(), 1.0);
}

}  // namespace
}  // namespace golden
