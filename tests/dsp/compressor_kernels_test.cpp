// The compressor's two kernel builds (baseline and AVX2/FMA) against each other, and the pass that runs
// the oversampler's steps around the compressors against the oversampler running them itself. Each
// case runs on every build this library carries and this processor can run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/CompressorChannel.h"
#include "dsp/InstructionSet.h"
#include "dsp/PolyphaseOversampler.h"
#include "tools/signal/DrumSignal.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

CompressorChannel MakeChannel(InstructionSet set, int rate, int mode, double attack, double release) {
  CompressorChannel c;
  c.SetInstructionSet(set);
  c.SetSamplingRate(rate);
  c.SetRatioMode(mode);
  c.SetAttack(attack);
  c.SetRelease(release);
  return c;
}

// Peaks from far below the knee to far above the threshold.
std::vector<double> Signal(int frames, double peak, std::uint64_t seed) {
  return vorlak::signal::MakeDrumSignal(1, frames, 48000, peak, seed)[0];
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double worst = 0.0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

std::vector<InstructionSet> AvailableSets() {
  std::vector<InstructionSet> sets = {InstructionSet::Baseline};
  if (InstructionSetAvailable(InstructionSet::Avx2Fma)) sets.push_back(InstructionSet::Avx2Fma);
  return sets;
}

class CompressorKernels : public testing::TestWithParam<InstructionSet> {};

std::string SetName(const testing::TestParamInfo<InstructionSet>& info) {
  return info.param == InstructionSet::Avx2Fma ? "Avx2Fma" : "Baseline";
}

TEST_P(CompressorKernels, TheChannelRunsTheSetItWasGiven) {
  CompressorChannel c;
  c.SetInstructionSet(GetParam());
  EXPECT_EQ(c.GetInstructionSet(), GetParam());
}

// A channel alone runs through the very kernel a pair does, so a pair gives each channel's result bit
// for bit, whatever the build.
TEST_P(CompressorKernels, PairEqualsEachChannelAloneBitForBit) {
  for (int mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    CompressorChannel a = MakeChannel(GetParam(), 192000, mode, 0.2, 0.9);
    CompressorChannel b = MakeChannel(GetParam(), 192000, 4 - mode, 0.8, 0.1);
    CompressorChannel a2 = a, b2 = b;
    std::vector<double> l = Signal(20000, 2.0, 1), r = Signal(20000, 0.4, 2);
    std::vector<double> l2 = l, r2 = r;
    CompressorChannel::ProcessPair(a, l.data(), b, r.data(), static_cast<int>(l.size()));
    a2.Process(l2.data(), static_cast<int>(l2.size()));
    b2.Process(r2.data(), static_cast<int>(r2.size()));
    EXPECT_EQ(l, l2);
    EXPECT_EQ(r, r2);
    EXPECT_EQ(a.GetGain(), a2.GetGain());
    EXPECT_EQ(b.GetFastFollower().GetState(), b2.GetFastFollower().GetState());
  }
}

// The result does not depend on how the signal is cut into blocks.
TEST_P(CompressorKernels, BlockCutsChangeNothing) {
  CompressorChannel whole = MakeChannel(GetParam(), 96000, 2, 0.5, 0.5), cut = whole;
  const std::vector<double> x = Signal(30000, 1.5, 3);
  std::vector<double> a = x, b = x;
  whole.Process(a.data(), static_cast<int>(a.size()));
  size_t pos = 0;
  for (int block = 1; pos < b.size(); block = block * 5 % 997 + 1) {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), b.size() - pos));
    cut.Process(b.data() + pos, n);
    pos += static_cast<size_t>(n);
  }
  EXPECT_EQ(a, b);
}

// The oversampler's steps run inside the compressor pass give what the oversampler gives running them
// around the compressors: bit for bit on the baseline build, which does the same arithmetic; within
// rounding on the AVX2 build, whose filter sections fuse their multiply-add.
TEST_P(CompressorKernels, OversampledPassMatchesTheOversampler) {
  for (int exponent = 1; exponent <= 3; ++exponent)
    for (const int channels : {1, 2})
      for (const double mix : {1.0, 0.55}) {
        SCOPED_TRACE(testing::Message() << "exponent " << exponent << ", channels " << channels << ", mix " << mix);
        const int rate = 48000 << exponent;
        CompressorChannel a = MakeChannel(GetParam(), rate, 3, 0.3, 0.6);
        CompressorChannel b = MakeChannel(GetParam(), rate, 1, 0.7, 0.2);
        CompressorChannel a2 = a, b2 = b;
        PolyphaseOversampler fused(exponent, true, 2, 2), plain(exponent, true, 2, 2);
        fused.Allocate(512);
        plain.Allocate(512);
        std::vector<double> l = Signal(6000, 1.8, 4), r = Signal(6000, 0.6, 5);
        std::vector<double> l2 = l, r2 = r;
        for (int pos = 0; pos < static_cast<int>(l.size()); pos += 500) {
          const int n = std::min(500, static_cast<int>(l.size()) - pos);
          double* io[2] = {l.data() + pos, r.data() + pos};
          CompressorChannel::ProcessOversampled(fused, channels, a, b, io, n, mix);
          double* io2[2] = {l2.data() + pos, r2.data() + pos};
          plain.Process(io2, io2, n, channels, channels, [&](double** in, double** out, int frames) {
            if (channels == 2)
              CompressorChannel::ProcessPairMixed(a2, in[0], out[0], b2, in[1], out[1], frames, mix);
            else
              a2.ProcessMixed(in[0], out[0], frames, mix);
          });
        }
        if (GetParam() == InstructionSet::Baseline) {
          EXPECT_EQ(l, l2);
          EXPECT_EQ(r, r2);
          EXPECT_EQ(a.GetGain(), a2.GetGain());
        } else {
          EXPECT_LT(LargestDifference(l, l2), 1e-12);
          EXPECT_LT(LargestDifference(r, r2), 1e-12);
          EXPECT_NEAR(a.GetGain(), a2.GetGain(), 1e-12);
        }
      }
}

// The fused pass takes each host frame's way up a frame ahead of its compressors; where a block ends
// it must neither reach past it nor lose a frame: cut into blocks of every size, bit for bit the
// result of one long block.
TEST_P(CompressorKernels, OversampledPassBlockCutsChangeNothing) {
  for (int exponent = 1; exponent <= 3; ++exponent)
    for (const int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "exponent " << exponent << ", channels " << channels);
      const int rate = 48000 << exponent;
      CompressorChannel a = MakeChannel(GetParam(), rate, 2, 0.4, 0.5);
      CompressorChannel b = MakeChannel(GetParam(), rate, 4, 0.6, 0.3);
      CompressorChannel a2 = a, b2 = b;
      PolyphaseOversampler whole(exponent, true, 2, 2), cut(exponent, true, 2, 2);
      std::vector<double> l = Signal(5000, 1.6, 7), r = Signal(5000, 0.7, 8);
      std::vector<double> l2 = l, r2 = r;
      double* io[2] = {l.data(), r.data()};
      CompressorChannel::ProcessOversampled(whole, channels, a, b, io, static_cast<int>(l.size()), 1.0);
      const int sizes[] = {1, 2, 3, 7, 1, 64, 333, 1, 512, 5};
      for (int pos = 0, i = 0; pos < static_cast<int>(l2.size()); ++i) {
        const int n = std::min(sizes[i % 10], static_cast<int>(l2.size()) - pos);
        double* io2[2] = {l2.data() + pos, r2.data() + pos};
        CompressorChannel::ProcessOversampled(cut, channels, a2, b2, io2, n, 1.0);
        pos += n;
      }
      EXPECT_EQ(l, l2);
      if (channels == 2) {
        EXPECT_EQ(r, r2);
      }
      EXPECT_EQ(a.GetGain(), a2.GetGain());
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, CompressorKernels, testing::ValuesIn(AvailableSets()), SetName);

// The AVX2/FMA build rounds differently (fused multiply-adds, its own power of two), nothing more.
TEST(CompressorKernelBuilds, Avx2FmaAgreesWithTheBaselineWithinRounding) {
  if (!InstructionSetAvailable(InstructionSet::Avx2Fma))
    GTEST_SKIP() << "this build or processor has no AVX2/FMA kernels";
  for (int mode = 0; mode <= 4; ++mode)
    for (const double timing : {0.0, 0.5, 1.0}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << ", timing " << timing);
      CompressorChannel base = MakeChannel(InstructionSet::Baseline, 192000, mode, timing, timing);
      CompressorChannel fast = MakeChannel(InstructionSet::Avx2Fma, 192000, mode, timing, timing);
      const std::vector<double> x = Signal(40000, mode == 4 ? 3.0 : 1.0, 6);
      std::vector<double> a = x, b = x;
      base.Process(a.data(), static_cast<int>(a.size()));
      fast.Process(b.data(), static_cast<int>(b.size()));
      EXPECT_LT(LargestDifference(a, b), 1e-12);
      EXPECT_NEAR(base.GetGain(), fast.GetGain(), 1e-12);
    }
}

}  // namespace

#if defined(__SSE2__)
// Hosts run their threads with subnormal numbers taken as zero: working out the loop's constants (at
// construction and on every setting) still ends, with the same loop results.
TEST(CompressorKernelBuilds, ConstantsAreWorkedOutWithSubnormalsTakenAsZero) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | 0x8040u);  // flush to zero, denormals are zero
  CompressorChannel fresh;
  CompressorChannel c = MakeChannel(InstructionSet::Baseline, 48000, 2, 0.5, 0.5);
  _mm_setcsr(saved);
  CompressorChannel plain = MakeChannel(InstructionSet::Baseline, 48000, 2, 0.5, 0.5);
  std::vector<double> a = Signal(5000, 1.0, 8), b = a;
  c.Process(a.data(), static_cast<int>(a.size()));
  plain.Process(b.data(), static_cast<int>(b.size()));
  EXPECT_EQ(a, b);
  EXPECT_EQ(fresh.GetGain(), 1.0);
}
#endif
