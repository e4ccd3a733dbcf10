// Sample rates from 1 Hz to 3.072 MHz at every oversampling choice: each is set up and prepared,
// on a fresh instance and on one instance led through them all, and the output is finite and
// bounded. Rates where a filter of the chain could not be designed as voiced (an emphasis shelf's
// corner at or above half the rate) are served by the stage limiting its corner, never refused.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StrictHost.h"
#include "support/DrumSound.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// From 1 Hz past the emphasis shelves' corners (120 and 850 Hz) and the rates of practice, to 64 times
// 48 kHz; fractional rates among them.
const double kSweep[] = {1,     1.5,   2,      3,      5,      7,      10,      22,      50,      100,    220,
                         240,   250,   300,    500,    1000,   1700,   1889,    2000,    4000,    7999,   8000,
                         11025, 22050, 44100,  44100.5, 48000, 96000,  192000,  384000,  768000,  768001,
                         1536000, 3072000};

// "Auto", "2x", "4x", "8x".
const double kChoices[] = {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0};
const char* const kChoiceNames[] = {"Auto", "2x", "4x", "8x"};

constexpr int kBlock = 256;
constexpr int kBlocks = 12;
// The last stage clips at full scale and the output trim is at 0 dB.
constexpr double kBound = 1.0;

class SampleRates : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }

  // Processes kBlocks blocks of drums at `rate`, with the oversampling choice sent as host
  // automation in the first block when `choice` is given. Empty when every block was taken and
  // every sample finite and within the bound, else what went wrong.
  static std::string ProcessSome(Plug& p, double rate, const double* choice = nullptr) {
    AudioIO<float> io(2, kBlock);
    const auto drums = test::DrumSound(2, kBlock * kBlocks, rate, 0.8);
    FixedChanges changes(p.Codes());
    double peak = 0.0;
    for (int b = 0; b < kBlocks; ++b) {
      io.Fill(drums, static_cast<size_t>(b) * kBlock, kBlock);
      changes.Clear();
      if (choice && b == 0) changes.Add(Id::Oversampling, 0, *choice);
      ProcessData data = io.Data(kBlock, &changes);
      if (p.Processor().process(&data) != kResultOk) return "block " + std::to_string(b) + " refused";
      if (!io.OutputFinite(kBlock)) return "block " + std::to_string(b) + " not finite";
      peak = std::max(peak, io.OutputPeak(kBlock));
    }
    if (peak > kBound) return "peak " + std::to_string(peak);
    if (!(peak > 0.0)) return "silent";
    return "";
  }

  LoadedModule module{GetParam()};
};

TEST_P(SampleRates, EveryRateFromOneHertzOnAFreshInstanceAtEveryChoice) {
  std::string failures;
  for (size_t c = 0; c < std::size(kChoices); ++c) {
    for (double rate : kSweep) {
      Plug p(module);
      ASSERT_TRUE(p.Ok());
      ASSERT_EQ(p.Controller().setParamNormalized(Id::Oversampling, kChoices[c]), kResultOk);
      std::string why;
      std::string failure = p.Start(rate, kBlock, kSample32, &why) ? ProcessSome(p, rate) : why + " refused";
      if (!failure.empty()) failures += "\n  " + std::to_string(rate) + " Hz, " + kChoiceNames[c] + ": " + failure;
      p.Stop();
    }
  }
  EXPECT_EQ(failures, "");
}

// One instance led through every rate, up and back down, as hosts change rates between
// activations; at each rate the choice goes round all four while it processes.
TEST_P(SampleRates, EveryRateFromOneHertzOnOneInstanceSwitchedThroughThem) {
  std::vector<double> rates(std::begin(kSweep), std::end(kSweep));
  rates.insert(rates.end(), std::rbegin(kSweep), std::rend(kSweep));
  for (size_t c = 0; c < std::size(kChoices); ++c) {
    SCOPED_TRACE(kChoiceNames[c]);
    Plug p(module);
    ASSERT_TRUE(p.Ok());
    ASSERT_EQ(p.Controller().setParamNormalized(Id::Oversampling, kChoices[c]), kResultOk);
    std::string failures;
    for (double rate : rates) {
      std::string why;
      if (!p.Start(rate, kBlock, kSample32, &why)) {
        failures += "\n  " + std::to_string(rate) + " Hz: " + why + " refused";
        continue;
      }
      for (size_t next = 0; next <= std::size(kChoices); ++next) {
        const double choice = kChoices[(c + next) % std::size(kChoices)];
        const std::string failure = ProcessSome(p, rate, &choice);
        if (!failure.empty())
          failures += "\n  " + std::to_string(rate) + " Hz, then " +
                      kChoiceNames[(c + next) % std::size(kChoices)] + ": " + failure;
      }
      p.Stop();
    }
    EXPECT_EQ(failures, "");
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, SampleRates, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
