// Slicing of the block function, buffer limits and filter resets.
#include "dsp/PolyphaseOversampler.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One logged call of the block function: the channel pointers it was handed and its frame count,
// so that slice addresses can be compared from one call to the next.
struct Call {
  std::vector<double*> inputs;
  std::vector<double*> outputs;
  int nFrames;
};

// Copies every input channel to its output and logs the call.
struct RecordingCopy {
  // Points to a log owned by the test. Every copy of this functor that Process may make appends to
  // that same vector.
  std::vector<Call>* calls;
  int channels;
  void operator()(double** in, double** out, int n) const {
    // Only the first `channels` pointers are copied, so the arrays passed in must hold at least
    // that many.
    calls->push_back({std::vector<double*>(in, in + channels), std::vector<double*>(out, out + channels), n});
    for (int c = 0; c < channels; ++c)
      for (int k = 0; k < n; ++k) out[c][k] = in[c][k];
  }
};

// A block function that passes its input through unchanged. With it, the output shows only what
// the oversampler's own filters do to the signal.
auto Copy(int channels) {
  return [channels](double** in, double** out, int n) {
    for (int c = 0; c < channels; ++c)
      for (int k = 0; k < n; ++k) out[c][k] = in[c][k];
  };
}

using vorlak::test::Noise;

// Runs a mono signal through the oversampler in blocks of the given sizes (cycled).
std::vector<double> RunMono(PolyphaseOversampler& os, const std::vector<double>& x, const std::vector<int>& blocks) {
  // Output starts at zero and each block writes its own slice. The block sizes cycle, and the last
  // block is cut to what remains: 1000 samples with blocks {256} run as 256, 256, 256 and 232.
  std::vector<double> y(x.size(), 0.0);
  size_t pos = 0;
  for (size_t b = 0; pos < x.size(); ++b) {
    const int n = static_cast<int>(std::min<size_t>(blocks[b % blocks.size()], x.size() - pos));
    // The cast is needed because Process takes double** even for the input.
    double* in = const_cast<double*>(x.data()) + pos;
    double* out = y.data() + pos;
    os.Process(&in, &out, n, 1, 1, Copy(1));
    pos += static_cast<size_t>(n);
  }
  return y;
}

// Exponent 0 gives factor 1 (2^0). At that factor the block function receives the caller's own
// pointer arrays and is called exactly once with all 64 frames.
TEST(OversamplerProcess, FactorOneCallsOnceWithCallersArrays) {
  PolyphaseOversampler os(0, true, 2, 2);
  std::vector<double> a(64, 0.25), b(64, -0.5), outA(64, 9.0), outB(64, 9.0);
  double* in[2] = {a.data(), b.data()};
  double* out[2] = {outA.data(), outB.data()};

  int calls = 0;
  os.Process(in, out, 64, 2, 2, [&](double** i, double** o, int n) {
    ++calls;
    EXPECT_EQ(i, in);
    EXPECT_EQ(o, out);
    EXPECT_EQ(n, 64);
    for (int k = 0; k < n; ++k) {
      o[0][k] = 3.0 * i[0][k];
      o[1][k] = 7.0;
    }
  });
  EXPECT_EQ(calls, 1);
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(outA[k], 0.75);
    EXPECT_EQ(outB[k], 7.0);
  }
}

// The block function runs `factor` times per host block, on consecutive slices
// of nFrames high-rate frames, each channel in its own region.
TEST(OversamplerProcess, SlicesPerFactor) {
  struct Case {
    int exponent;
    int nFrames;
  };
  // Frame counts 100 and 7 are not powers of two, and 1 is the smallest possible. A count of 512
  // at exponent 3 needs 8 × 512 = 4096 high-rate frames per channel.
  const Case cases[] = {{1, 64}, {1, 1}, {2, 64}, {2, 100}, {3, 512}, {3, 7}, {4, 64}, {4, 1}};
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "exponent " << tc.exponent << " nFrames " << tc.nFrames);
    PolyphaseOversampler os(tc.exponent, true, 2, 2);
    os.Allocate(512);
    std::vector<double> a(tc.nFrames, 0.5), b(tc.nFrames, -0.5);
    double* io[2] = {a.data(), b.data()};
    std::vector<Call> calls;
    os.Process(io, io, tc.nFrames, 2, 2, RecordingCopy{&calls, 2});

    // The expected number of calls is 2^exponent, for example 8 at exponent 3.
    const int factor = 1 << tc.exponent;
    ASSERT_EQ(static_cast<int>(calls.size()), factor);
    for (int k = 0; k < factor; ++k) {
      EXPECT_EQ(calls[k].nFrames, tc.nFrames);
      for (int c = 0; c < 2; ++c) {
        // Call k starts k × nFrames after call 0. At exponent 2 with 100 frames, the slices begin
        // at offsets 0, 100, 200 and 300 of one 400-frame region.
        EXPECT_EQ(calls[k].inputs[c], calls[0].inputs[c] + k * tc.nFrames);
        EXPECT_EQ(calls[k].outputs[c], calls[0].outputs[c] + k * tc.nFrames);
        // Never the caller's buffers at a factor above 1.
        EXPECT_NE(calls[k].inputs[c], io[c]);
        EXPECT_NE(calls[k].outputs[c], io[c]);
      }
    }
    // Channel regions do not overlap: a whole block at the high rate each.
    const auto gap = calls[0].inputs[1] - calls[0].inputs[0];
    EXPECT_GE(std::abs(gap), static_cast<long>(factor) * tc.nFrames);
  }
}

// The oversampler is built for two channels but run with one. At factor 4 there are four calls,
// and the second buffer must keep its 0.25s.
TEST(OversamplerProcess, FewerChannelsThanBuiltLeavesTheRestAlone) {
  PolyphaseOversampler os(2, true, 2, 2);
  std::vector<double> a(32, 0.5), b(32, 0.25);
  double* io[2] = {a.data(), b.data()};
  int calls = 0;
  os.Process(io, io, 32, 1, 1, [&](double** in, double** out, int n) {
    ++calls;
    for (int k = 0; k < n; ++k) out[0][k] = in[0][k];
  });
  EXPECT_EQ(calls, 4);
  for (double v : b) EXPECT_EQ(v, 0.25);
}

// Frame counts of 0 and −3 must produce no call and leave the output untouched, both at factor 1
// and at factor 4.
TEST(OversamplerProcess, EmptyBlockDoesNothing) {
  for (int exponent : {0, 2}) {
    PolyphaseOversampler os(exponent, true, 1, 1);
    double x = 1.0, y = 5.0;
    double* in = &x;
    double* out = &y;
    int calls = 0;
    os.Process(&in, &out, 0, 1, 1, [&](double**, double**, int) { ++calls; });
    os.Process(&in, &out, -3, 1, 1, [&](double**, double**, int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(y, 5.0);
  }
}

// A constant passed up and down must come back as itself once the filters have settled over 4096
// samples; the check is within 1e-12.
TEST(OversamplerProcess, ConstantSettlesToItself) {
  for (int exponent = 1; exponent <= 4; ++exponent) {
    SCOPED_TRACE(exponent);
    PolyphaseOversampler os(exponent, true, 1, 1);
    const std::vector<double> x(4096, 1.0);
    const auto y = RunMono(os, x, {256});
    EXPECT_NEAR(y.back(), 1.0, 1e-12);
  }
}

// Allocate silences every filter: what follows equals a fresh oversampler.
TEST(OversamplerProcess, AllocateResetsToFreshState) {
  const auto first = Noise(300, 1);
  const auto second = Noise(300, 2);
  for (int exponent = 1; exponent <= 4; ++exponent) {
    SCOPED_TRACE(exponent);
    PolyphaseOversampler used(exponent, true, 1, 1);
    // Three blocks of 100 leave state inside the filters. Because the comparison that follows is
    // exact, any state left behind by Allocate would show.
    RunMono(used, first, {100});
    used.Allocate(128);
    PolyphaseOversampler fresh(exponent, true, 1, 1);
    fresh.Allocate(128);
    EXPECT_EQ(RunMono(used, second, {128}), RunMono(fresh, second, {128}));
  }
}

// Reset silences every filter as Allocate does, but keeps the buffers' size.
TEST(OversamplerProcess, ResetSilencesAndKeepsTheCapacity) {
  const auto first = Noise(300, 1);
  const auto second = Noise(300, 2);
  for (int exponent = 1; exponent <= 4; ++exponent) {
    SCOPED_TRACE(exponent);
    PolyphaseOversampler used(exponent, true, 1, 1);
    used.Allocate(128);
    RunMono(used, first, {100});
    used.Reset();
    // Reset must leave both the capacity of 128 and the exponent as they were.
    EXPECT_EQ(used.GetCapacity(), 128);
    EXPECT_EQ(used.GetFactorExponent(), exponent);
    PolyphaseOversampler fresh(exponent, true, 1, 1);
    fresh.Allocate(128);
    EXPECT_EQ(RunMono(used, second, {128}), RunMono(fresh, second, {128}));
  }
}

TEST(OversamplerProcess, ConstructionSettings) {
  // Exponent 2 gives factor 4, and before any Allocate the capacity reads 512. The oversampler
  // that is not block-sized reads capacity 1. Negative channel counts read as 0.
  const PolyphaseOversampler block(2, true, 2, 1), frame(0, false, 1, 2), negative(1, true, -1, -3);
  EXPECT_EQ(block.GetFactor(), 4);
  EXPECT_TRUE(block.IsBlockSized());
  EXPECT_EQ(block.GetNumInputs(), 2);
  EXPECT_EQ(block.GetNumOutputs(), 1);
  EXPECT_EQ(block.GetCapacity(), 512);
  EXPECT_FALSE(frame.IsBlockSized());
  EXPECT_EQ(frame.GetCapacity(), 1);
  EXPECT_EQ(frame.GetNumOutputs(), 2);
  EXPECT_EQ(negative.GetNumInputs(), 0) << "channel counts below 0 mean none";
  EXPECT_EQ(negative.GetNumOutputs(), 0);
}

TEST(OversamplerProcess, SetFactorWithCurrentExponentKeepsState) {
  const auto x = Noise(1000, 3);
  PolyphaseOversampler reference(2, true, 1, 1);
  const auto expected = RunMono(reference, x, {250});

  PolyphaseOversampler os(2, true, 1, 1);
  // The input is split at sample 500. Both halves run in blocks of 250 with SetFactor(2) between
  // them, and the joined result must equal the uninterrupted run bit for bit.
  const std::vector<double> head(x.begin(), x.begin() + 500), tail(x.begin() + 500, x.end());
  auto y1 = RunMono(os, head, {250});
  os.SetFactor(2);
  EXPECT_EQ(os.GetCapacity(), 512);
  auto y2 = RunMono(os, tail, {250});
  y1.insert(y1.end(), y2.begin(), y2.end());
  EXPECT_EQ(y1, expected);
}

TEST(OversamplerProcess, SetFactorChangesFactorAndResizes) {
  PolyphaseOversampler os(0, true, 2, 2);
  EXPECT_EQ(os.GetFactor(), 1);
  EXPECT_EQ(os.GetCapacity(), 512);
  // After SetFactor(3), the capacity reads 512 again rather than the 4096 just allocated.
  os.Allocate(4096);
  os.SetFactor(3);
  EXPECT_EQ(os.GetFactor(), 8);
  EXPECT_EQ(os.GetCapacity(), 512);
  // Out-of-range exponents are clamped: 99 gives exponent 4 (factor 16), and −1 gives exponent 0
  // (factor 1).
  os.SetFactor(99);  // no such factor: held at 16
  EXPECT_EQ(os.GetFactor(), 16);
  os.SetFactor(-1);
  EXPECT_EQ(os.GetFactor(), 1);
}

// The result does not depend on how the host cuts the signal into blocks, on
// whether the buffers are block-sized, nor on blocks larger than the buffers.
TEST(OversamplerProcess, BlockingDoesNotChangeTheResult) {
  const auto x = Noise(20000, 4);
  for (int exponent = 1; exponent <= 4; ++exponent) {
    SCOPED_TRACE(exponent);
    PolyphaseOversampler whole(exponent, true, 1, 1);
    whole.Allocate(20000);
    const auto expected = RunMono(whole, x, {20000});

    PolyphaseOversampler varied(exponent, true, 1, 1);
    varied.Allocate(8192);
    // The cycled block sizes include 1, the full capacity of 8192, and odd sizes such as 17, 8191
    // and 513. The result must match the single-block run exactly.
    EXPECT_EQ(RunMono(varied, x, {1, 8192, 17, 2, 8191, 513}), expected);

    // Blocks beyond the prepared size are served in pieces.
    PolyphaseOversampler small(exponent, true, 1, 1);
    small.Allocate(64);
    int calls = 0;
    std::vector<double> y(1000);
    double* in = const_cast<double*>(x.data());
    double* out = y.data();
    small.Process(&in, &out, 1000, 1, 1, [&](double** i, double** o, int n) {
      ++calls;
      EXPECT_LE(n, 64);
      Copy(1)(i, o, n);
    });
    // 1000 frames with capacity 64 make 16 pieces: fifteen of 64 and one of 40. Each piece is
    // sliced 2^exponent times, so exponent 3 gives 128 calls.
    EXPECT_EQ(calls, (1 << exponent) * 16);  // ceil(1000 / 64) pieces
    EXPECT_EQ(y, std::vector<double>(expected.begin(), expected.begin() + 1000));

    // Without block-sized buffers, Allocate leaves the capacity at 1, so every host block is
    // served one frame at a time. Mixing blocks of 1 and 300 must still match the reference
    // output.
    PolyphaseOversampler frameSized(exponent, false, 1, 1);
    frameSized.Allocate(8192);
    EXPECT_EQ(frameSized.GetCapacity(), 1);
    EXPECT_EQ(RunMono(frameSized, std::vector<double>(x.begin(), x.begin() + 3000), {1, 300}),
              std::vector<double>(expected.begin(), expected.begin() + 3000));
  }
}

// The same input is processed twice at factor 8 over 512 frames: once into separate output arrays
// and once in place. Both results must match exactly.
TEST(OversamplerProcess, InPlaceEqualsSeparateBuffers) {
  const auto a = Noise(512, 5), b = Noise(512, 6);
  PolyphaseOversampler sep(3, true, 2, 2), inPlace(3, true, 2, 2);

  std::vector<double> outA(512), outB(512);
  double* in[2] = {const_cast<double*>(a.data()), const_cast<double*>(b.data())};
  double* out[2] = {outA.data(), outB.data()};
  sep.Process(in, out, 512, 2, 2, Copy(2));

  auto ioA = a, ioB = b;
  double* io[2] = {ioA.data(), ioB.data()};
  inPlace.Process(io, io, 512, 2, 2, Copy(2));
  EXPECT_EQ(ioA, outA);
  EXPECT_EQ(ioB, outB);
}

}  // namespace
