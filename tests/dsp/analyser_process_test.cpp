// Rising and falling runs of the crest factor.
#include "dsp/AttackReleaseAnalyzer.h"
#include "support/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

void FeedMono(AttackReleaseAnalyzer& a, const std::vector<double>& x) {
  std::vector<double> buf = x;
  double* ch = buf.data();
  a.Process(&ch, 1, static_cast<int>(buf.size()));
}

std::vector<double> Contents(const HistoryQueue& q) {
  std::vector<double> v;
  q.CopyTo(v);
  return v;
}

// Window 4, magnitudes 1 1 1 1 2 1 1, one frame at a time.
TEST(AnalyserProcess, WindowOfFourFrameByFrame) {
  const double t = 1.0 / 48000.0;
  struct Frame {
    double value;
    int historySize;
    double crest;  // NaN: not formed yet
    double rise, fall;
    std::vector<double> riseTimes;
  };
  const double none = std::nan("");
  const double loud = 2.0 / std::sqrt(7.0 / 4.0);  // about 1.512
  const double quiet = 1.0 / std::sqrt(7.0 / 4.0);
  const Frame frames[] = {
      {1, 1, none, 0, 0, {}},   {1, 2, none, 0, 0, {}}, {1, 3, none, 0, 0, {}},
      {1, 4, none, 0, 0, {}},   {2, 4, loud, t, 0, {}},  // first crest: above 0, a rise begins
      {1, 4, quiet, 0, t, {t}},                          // falls: the rising run is recorded
      {1, 4, quiet, 0, t, {t}},                          // equal: neither
  };
  AttackReleaseAnalyzer a(48000, 4);
  for (size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    const Frame& f = frames[i];
    FeedMono(a, {f.value});
    EXPECT_EQ(a.GetWindow().size(), f.historySize);
    if (std::isnan(f.crest))
      EXPECT_EQ(a.GetPreviousCrest(), 0.0);
    else
      EXPECT_NEAR(a.GetPreviousCrest(), f.crest, 1e-12);
    EXPECT_EQ(a.GetRiseAccumulator(), f.rise);
    EXPECT_EQ(a.GetFallAccumulator(), f.fall);
    EXPECT_EQ(Contents(a.GetRiseTimes()), f.riseTimes);
    EXPECT_TRUE(a.GetFallTimes().empty());
  }
  EXPECT_NEAR(loud, 1.512, 1e-3);
}

TEST(AnalyserProcess, BlockingDoesNotMatter) {
  std::mt19937 rng(9);
  std::normal_distribution<double> d(0.0, 0.3);
  std::vector<double> left(20000), right(20000);
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = d(rng);
    right[i] = d(rng);
  }
  AttackReleaseAnalyzer whole(48000, 256), pieces(48000, 256);
  double* ch[2] = {left.data(), right.data()};
  whole.Process(ch, 2, 20000);
  const int sizes[] = {1, 8192, 3, 511, 8192};
  int pos = 0;
  for (int i = 0; pos < 20000; ++i) {
    const int n = std::min(sizes[i % 5], 20000 - pos);
    double* p[2] = {left.data() + pos, right.data() + pos};
    pieces.Process(p, 2, n);
    pos += n;
  }
  EXPECT_EQ(Contents(whole.GetRiseTimes()), Contents(pieces.GetRiseTimes()));
  EXPECT_EQ(Contents(whole.GetFallTimes()), Contents(pieces.GetFallTimes()));
  EXPECT_EQ(whole.GetSumSquares(), pieces.GetSumSquares());
  EXPECT_FALSE(whole.GetRiseTimes().empty());
  EXPECT_FALSE(whole.GetFallTimes().empty());
  // Noise turns often: most runs last a frame or two.
  for (double v : Contents(whole.GetRiseTimes())) EXPECT_GE(v, 1.0 / 48000.0 - 1e-15);
}

// The analyser as a frame at a time with a branch per decision, to hold the block passes against.
struct PlainAnalyser {
  int rate, window;
  std::vector<double> magnitudes, rise, fall;
  double sumSquares = 0.0, previousCrest = 0.0, riseAccumulator = 0.0, fallAccumulator = 0.0;

  void Push(std::vector<double>& q, double v) const {
    q.push_back(v);
    if (static_cast<int>(q.size()) > window) q.erase(q.begin());
  }

  void Frame(double l, double r) {
    double mono = (0.0 + l + r) / 2.0;
    if (!std::isfinite(mono)) mono = 0.0;
    sumSquares += mono * mono;
    magnitudes.push_back(std::fabs(mono));
    if (static_cast<int>(magnitudes.size()) <= window) return;
    const double oldest = magnitudes.front();
    magnitudes.erase(magnitudes.begin());
    sumSquares -= oldest * oldest;
    const double crest = std::fabs(mono) / std::sqrt(sumSquares / static_cast<double>(window));
    const double frameTime = 1.0 / static_cast<double>(rate);
    if (crest > previousCrest) {
      riseAccumulator += frameTime;
      if (fallAccumulator != 0.0) {
        Push(fall, fallAccumulator);
        fallAccumulator = 0.0;
      }
    } else if (crest < previousCrest) {
      fallAccumulator += frameTime;
      if (riseAccumulator != 0.0) {
        Push(rise, riseAccumulator);
        riseAccumulator = 0.0;
      }
    }
    previousCrest = crest;
  }
};

// Bit for bit what the plain frame-by-frame analysis gives, over long and short runs, silence (a crest
// that is not a number), non-finite samples and full histories, cut into blocks of every kind.
TEST(AnalyserProcess, MatchesThePlainFrameByFrameAnalysis) {
  std::mt19937 rng(21);
  std::normal_distribution<double> d(0.0, 0.3);
  constexpr int kFrames = 30000;
  std::vector<double> left(kFrames), right(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // Slow swells (long runs) over noise (short ones), a stretch of silence, odd bad samples.
    const double swell = 1.0 + 0.9 * std::sin(i * 0.002);
    left[i] = (i / 3000) % 4 == 2 ? 0.0 : swell * d(rng);
    right[i] = (i / 3000) % 4 == 2 ? 0.0 : swell * (i % 5 == 0 ? 0.5 : d(rng));
  }
  left[12345] = NAN;
  right[23456] = INFINITY;
  PlainAnalyser plain{48000, 300, {}, {}, {}};
  for (int i = 0; i < kFrames; ++i) plain.Frame(left[i], right[i]);

  // Either build of the crest pass (the AVX2 one where the library carries it and the processor has it).
  for (const InstructionSet set : {InstructionSet::Baseline, InstructionSet::Avx2Fma}) {
    SCOPED_TRACE(InstructionSetName(set));
    if (!InstructionSetAvailable(set)) continue;
    AttackReleaseAnalyzer a(48000, 300);
    a.SetInstructionSet(set);
    const int sizes[] = {1, 700, 3, 129, 4096, 128, 127};
    for (int pos = 0, i = 0; pos < kFrames; ++i) {
      const int n = std::min(sizes[i % 7], kFrames - pos);
      double* p[2] = {left.data() + pos, right.data() + pos};
      a.Process(p, 2, n);
      pos += n;
    }
    EXPECT_EQ(Contents(a.GetRiseTimes()), plain.rise);
    EXPECT_EQ(Contents(a.GetFallTimes()), plain.fall);
    EXPECT_EQ(Contents(a.GetWindow()), plain.magnitudes);
    EXPECT_EQ(a.GetSumSquares(), plain.sumSquares);
    EXPECT_EQ(a.GetRiseAccumulator(), plain.riseAccumulator);
    EXPECT_EQ(a.GetFallAccumulator(), plain.fallAccumulator);
    EXPECT_EQ(std::isnan(a.GetPreviousCrest()), std::isnan(plain.previousCrest));
    if (!std::isnan(plain.previousCrest)) {
      EXPECT_EQ(a.GetPreviousCrest(), plain.previousCrest);
    }
  }
  EXPECT_EQ(static_cast<int>(plain.rise.size()), 300);  // the histories reached their cap
}

TEST(AnalyserProcess, MonoIsTheChannelMean) {
  AttackReleaseAnalyzer a(48000, 8);
  double l[] = {0.5, 0.4, -0.1};
  double r[] = {-0.5, 0.2, -0.3};
  double* ch[2] = {l, r};
  a.Process(ch, 2, 3);
  EXPECT_EQ(Contents(a.GetWindow()), (std::vector<double>{0.0, (0.4 + 0.2) / 2, std::fabs((-0.1 + -0.3) / 2)}));
  EXPECT_DOUBLE_EQ(a.GetSumSquares(), 0.09 + 0.04);
  EXPECT_EQ(a.GetPreviousCrest(), 0.0);
  // The samples are left as they were.
  EXPECT_EQ(l[0], 0.5);
  EXPECT_EQ(r[2], -0.3);
}

// Histories keep at most a window's worth, dropping the oldest.
TEST(AnalyserProcess, HistoriesAreCapped) {
  AttackReleaseAnalyzer a(1000, 16);
  const std::vector<double> x = vorlak::test::Noise(5000, 2);
  FeedMono(a, x);
  EXPECT_EQ(a.GetRiseTimes().size(), 16);
  EXPECT_EQ(a.GetFallTimes().size(), 16);
  EXPECT_EQ(a.GetWindow().size(), 16);
  for (int i = 0; i < a.GetWindow().size(); ++i) EXPECT_EQ(a.GetWindow()[i], std::fabs(x[5000 - 16 + i]));
}

TEST(AnalyserProcess, ResetEmptiesHistoriesButKeepsTheRunInProgress) {
  AttackReleaseAnalyzer a(48000, 4);
  FeedMono(a, {1, 1, 1, 1, 2, 1, 1, 3});
  ASSERT_FALSE(a.GetRiseTimes().empty());
  const double crest = a.GetPreviousCrest();
  const double rise = a.GetRiseAccumulator();
  const double fall = a.GetFallAccumulator();

  a.RequestHistoryReset();
  EXPECT_TRUE(a.IsHistoryResetPending());
  FeedMono(a, {});
  EXPECT_FALSE(a.IsHistoryResetPending());
  EXPECT_TRUE(a.GetWindow().empty());
  EXPECT_TRUE(a.GetRiseTimes().empty());
  EXPECT_TRUE(a.GetFallTimes().empty());
  EXPECT_EQ(a.GetSumSquares(), 0.0);
  EXPECT_EQ(a.GetPreviousCrest(), crest);
  EXPECT_EQ(a.GetRiseAccumulator(), rise);
  EXPECT_EQ(a.GetFallAccumulator(), fall);

  // The window refills before the next crest: window + 1 frames later.
  FeedMono(a, {1, 1, 1, 1});
  EXPECT_EQ(a.GetPreviousCrest(), crest);
}

// Reset forgets everything at once, the run in progress too: what follows is
// what a new analyser would record.
TEST(AnalyserProcess, ResetForgetsEverything) {
  AttackReleaseAnalyzer a(48000, 4);
  FeedMono(a, {1, 1, 1, 1, 2, 1, 1, 3});
  ASSERT_FALSE(a.GetRiseTimes().empty());
  ASSERT_NE(a.GetPreviousCrest(), 0.0);
  a.Reset();
  EXPECT_TRUE(a.GetWindow().empty());
  EXPECT_TRUE(a.GetRiseTimes().empty());
  EXPECT_TRUE(a.GetFallTimes().empty());
  EXPECT_EQ(a.GetSumSquares(), 0.0);
  EXPECT_EQ(a.GetPreviousCrest(), 0.0);
  EXPECT_EQ(a.GetRiseAccumulator(), 0.0);
  EXPECT_EQ(a.GetFallAccumulator(), 0.0);
  EXPECT_EQ(a.GetWindowLength(), 4);

  AttackReleaseAnalyzer fresh(48000, 4);
  const std::vector<double> x = {0.5, 0.25, 1, 0.75, 2, 0.5, 0.25, 3, 1, 0.5, 2};
  FeedMono(a, x);
  FeedMono(fresh, x);
  EXPECT_EQ(Contents(a.GetRiseTimes()), Contents(fresh.GetRiseTimes()));
  EXPECT_EQ(Contents(a.GetFallTimes()), Contents(fresh.GetFallTimes()));
  EXPECT_EQ(a.GetPreviousCrest(), fresh.GetPreviousCrest());
  EXPECT_EQ(a.GetRiseAccumulator(), fresh.GetRiseAccumulator());
}

// Silence: the crest is 0/0; nothing counts as rising or falling and nothing
// is recorded, however long it lasts.
TEST(AnalyserProcess, SilenceRecordsNothing) {
  AttackReleaseAnalyzer a(48000, 64);
  FeedMono(a, std::vector<double>(10000, 0.0));
  EXPECT_TRUE(a.GetRiseTimes().empty());
  EXPECT_TRUE(a.GetFallTimes().empty());
  EXPECT_EQ(a.GetRiseAccumulator(), 0.0);
  EXPECT_EQ(a.GetFallAccumulator(), 0.0);
  EXPECT_TRUE(std::isnan(a.GetPreviousCrest()));
  EXPECT_EQ(a.GetSumSquares(), 0.0);
}

// A NaN or infinite sample counts as silence instead of poisoning the running sum.
TEST(AnalyserProcess, NonFiniteSamplesCountAsSilence) {
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    AttackReleaseAnalyzer a(48000, 8);
    std::vector<double> x(200, 0.5);
    for (size_t i = 0; i < x.size(); i += 3) x[i] = 0.1 * static_cast<double>(i % 7);
    x[20] = bad;
    FeedMono(a, x);
    EXPECT_TRUE(std::isfinite(a.GetSumSquares()));
    EXPECT_EQ(a.GetWindow()[0] >= 0.0, true);
    EXPECT_FALSE(a.GetRiseTimes().empty());
  }
}

TEST(AnalyserProcess, DegenerateArgumentsAreHarmless) {
  AttackReleaseAnalyzer zero(0, 0);  // held at one frame
  EXPECT_EQ(zero.GetSamplingRate(), 1);
  EXPECT_EQ(zero.GetWindowLength(), 1);
  EXPECT_EQ(zero.windowLength, 1);  // as read outside the DSP code
  FeedMono(zero, {0.5, 1.0, 0.25});

  AttackReleaseAnalyzer a(48000, 4);
  double x = 1.0;
  double* ch = &x;
  a.Process(&ch, 0, 1);
  a.Process(&ch, 1, 0);
  a.Process(nullptr, 1, 1);
  EXPECT_TRUE(a.GetWindow().empty());
}

// Durations as the analyser adds them up: one frame time after another.
double Frames(int n, int rate) {
  double t = 0.0;
  for (int i = 0; i < n; ++i) t += 1.0 / static_cast<double>(rate);
  return t;
}

TEST(AnalyserProcess, CopyHistoriesGivesOldestFirst) {
  // The queue the histories are made of: full at its limit, it drops the oldest.
  HistoryQueue q(3);
  double dropped = 0.0;
  for (double v : {1.0, 2.0, 3.0}) EXPECT_FALSE(q.PushBack(v, dropped));
  EXPECT_TRUE(q.PushBack(4.0, dropped));
  EXPECT_EQ(dropped, 1.0);
  EXPECT_EQ(Contents(q), (std::vector<double>{2.0, 3.0, 4.0}));

  // Window 3: the crest rises for 1, 2, 3 and then 4 frames, falling for one
  // frame in between, so the rise history keeps the last three runs.
  AttackReleaseAnalyzer a(100, 3);
  FeedMono(a, {6, 2, 2, 6, 1, 5, 5, 4, 5, 6, 8, 2, 3, 2, 3, 8, 6});
  std::vector<double> rise{9, 9, 9, 9, 9}, fall;
  a.CopyHistories(rise, fall);
  EXPECT_EQ(rise, (std::vector<double>{Frames(2, 100), Frames(3, 100), Frames(4, 100)}));
  EXPECT_EQ(fall, (std::vector<double>{Frames(1, 100), Frames(1, 100), Frames(1, 100)}));
  EXPECT_EQ(rise, Contents(a.GetRiseTimes()));
  EXPECT_EQ(fall, Contents(a.GetFallTimes()));
}

// Order survives the storage growing while the ring has wrapped.
TEST(AnalyserProcess, HistoryQueueKeepsOrderAcrossGrowth) {
  HistoryQueue q(1000);
  std::vector<double> expected;
  double dropped;
  for (int i = 0; i < 2500; ++i) {
    q.PushBack(i, dropped);
    expected.push_back(i);
    if (expected.size() > 1000) {
      EXPECT_EQ(dropped, expected.front());
      expected.erase(expected.begin());
    }
    ASSERT_EQ(q.size(), static_cast<int>(expected.size()));
  }
  std::vector<double> got;
  q.CopyTo(got);
  EXPECT_EQ(got, expected);
  q.Clear();
  EXPECT_TRUE(q.empty());
  q.PushBack(5.0);
  q.CopyTo(got);
  EXPECT_EQ(got, std::vector<double>{5.0});
}

// Appending runs of any length, shorter or longer than the queue, while it grows, fills and wraps,
// leaves what pushing them one at a time leaves.
TEST(AnalyserProcess, HistoryQueueAppendsAsPushesDo) {
  for (const int limit : {1, 7, 100}) {
    SCOPED_TRACE(limit);
    HistoryQueue appended(limit), pushed(limit);
    std::vector<double> values;
    for (int i = 0; i < 300; ++i) values.push_back(i * 0.5);
    const int runs[] = {0, 3, 1, 64, 9, 128, 2, 30, 50, 13};
    for (int start = 0, i = 0; start + runs[i % 10] <= static_cast<int>(values.size()); ++i) {
      const int n = runs[i % 10];
      appended.Append(values.data() + start, n);
      for (int k = 0; k < n; ++k) pushed.PushBack(values[static_cast<size_t>(start + k)]);
      start += n;
      ASSERT_EQ(Contents(appended), Contents(pushed));
    }
    EXPECT_TRUE(appended.full());
  }
}

}  // namespace
