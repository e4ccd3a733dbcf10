// The VU meter's levels.
#include "dsp/AutoGain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr double kBoost = 1.566751070108135;

double ExpectedDb(double magnitude)
{
    return std::log(magnitude * kBoost) * 8.685889638065037 + 18.0;
}

// Feeds `frames` frames of a constant value on `channels` channels in blocks.
void Feed(AutoGainVU& meter, const std::vector<double>& frame, int frames, int block)
{
    const int channels = static_cast<int>(frame.size());
    std::vector<std::vector<double>> buffers(channels, std::vector<double>(block));
    std::vector<double*> ptrs(channels);
    for (int c = 0; c < channels; ++c)
    {
        std::fill(buffers[c].begin(), buffers[c].end(), frame[c]);
        ptrs[c] = buffers[c].data();
    }
    meter.numChannels = channels;
    for (int done = 0; done < frames; done += block)
        meter.Process(ptrs.data(), std::min(block, frames - done));
}

// With a rate of 0 the followers take each input at once, so one frame shows
// which sample the meter measures.
TEST(MeterLevel, MeasuresTheLargestMagnitudeOfTheFrame)
{
    struct Case
    {
        std::vector<double> frame;
        int numChannels;
        double measured;
    };
    const Case cases[] = {
        {{-0.5, 0.3}, 2, 0.5},
        {{0.2, -0.7}, 2, 0.7},
        {{-0.5, 0.9}, 1, 0.5}, // only the channels it is told about
        {{0.25}, 1, 0.25},
    };
    for (const Case& tc : cases)
    {
        AutoGainVU meter;
        meter.SetSamplingRate(0);
        std::vector<double> buf = tc.frame;
        std::vector<double*> ptrs;
        for (double& v : buf)
            ptrs.push_back(&v);
        meter.numChannels = tc.numChannels;
        const double level = meter.Measure(ptrs.data(), 1);
        EXPECT_NEAR(level, ExpectedDb(tc.measured), 1e-12);
        EXPECT_EQ(meter.GetLevel(), level);
        EXPECT_EQ(meter.levelDb.load(), level);
    }
}

TEST(MeterLevel, ConstantInputSettlesAtItsVuLevel)
{
    const double cases[] = {1.0, 0.5, 0.01};
    for (double m : cases)
    {
        SCOPED_TRACE(m);
        AutoGainVU meter;
        meter.SetSamplingRate(44100);
        Feed(meter, {m, -m}, 44100 * 3, 512);
        EXPECT_NEAR(meter.levelDb.load(), 20.0 * std::log10(m * kBoost) + 18.0, 1e-3);
    }
    AutoGainVU full;
    full.SetSamplingRate(44100);
    Feed(full, {1.0}, 44100 * 3, 512);
    EXPECT_NEAR(full.levelDb.load(), 21.9, 0.01);
}

TEST(MeterLevel, FollowersReachAThousandthIn300ms)
{
    AutoGainVU meter;
    meter.SetSamplingRate(44100);
    EXPECT_NEAR(meter.follower1.GetRiseCoefficient(), 5.22e-4, 0.005e-4);
    EXPECT_EQ(meter.follower1.GetFallCoefficient(), meter.follower1.GetRiseCoefficient());
    EXPECT_EQ(meter.follower2.GetRiseCoefficient(), meter.follower1.GetRiseCoefficient());
    EXPECT_EQ(meter.follower2.GetFallCoefficient(), meter.follower1.GetRiseCoefficient());
    EXPECT_EQ(meter.follower1.GetSamplingRate(), 44100);
    EXPECT_EQ(meter.follower2.GetSamplingRate(), 44100);

    // A step of 1 after the boost: 13230 samples is 0.3 s.
    Feed(meter, {1.0 / kBoost}, 13229, 13229);
    EXPECT_LT(meter.follower1.GetState(), 0.999);
    Feed(meter, {1.0 / kBoost}, 1, 1);
    EXPECT_NEAR(meter.follower1.GetState(), 0.999, 1e-9);

    // Rates that cannot smooth leave the followers following.
    for (int rate : {0, -48000})
    {
        AutoGainVU m;
        m.SetSamplingRate(rate);
        EXPECT_EQ(m.follower1.GetRiseCoefficient(), 1.0);
        EXPECT_EQ(m.follower2.GetFallCoefficient(), 1.0);
    }
}

TEST(MeterLevel, EmptyBlockGivesMinusInfinity)
{
    AutoGainVU meter;
    meter.SetSamplingRate(48000);
    Feed(meter, {0.5}, 4800, 480);
    double* none = nullptr;
    meter.Process(&none, 0);
    EXPECT_EQ(meter.levelDb.load(), -HUGE_VAL);
    // Nothing of it becomes the reference.
    EXPECT_GT(meter.referenceDb, -121.0);
}

TEST(MeterLevel, ResetClearsTheFollowersOnly)
{
    AutoGainVU meter;
    meter.SetSamplingRate(48000);
    Feed(meter, {0.5}, 4800, 480);
    const double level = meter.levelDb.load();
    meter.Reset();
    EXPECT_EQ(meter.follower1.GetState(), 0.0);
    EXPECT_EQ(meter.follower2.GetState(), 0.0);
    EXPECT_EQ(meter.levelDb.load(), level);
    EXPECT_EQ(meter.follower1.GetRiseCoefficient(), meter.follower2.GetRiseCoefficient());
}

// After sound, silence lets the level fall steadily; it never becomes NaN, and
// the followers reach exact zero rather than subnormal numbers.
TEST(MeterLevel, SilenceFallsWithoutNaNOrSubnormals)
{
    for (int block : {1, 64, 8192})
    {
        SCOPED_TRACE(block);
        AutoGainVU meter;
        meter.SetSamplingRate(8000); // the fastest decay the plug-in meets
        Feed(meter, {0.9, 0.9}, 16000, block);
        double previous = meter.levelDb.load();
        for (int second = 0; second < 10; ++second)
        {
            Feed(meter, {0.0, 0.0}, 8000, block);
            const double level = meter.levelDb.load();
            ASSERT_FALSE(std::isnan(level));
            ASSERT_TRUE(level < previous || level == -HUGE_VAL);
            for (double s : {meter.follower1.GetState(), meter.follower2.GetState()})
                ASSERT_FALSE(s != 0.0 && std::fabs(s) < DBL_MIN);
            previous = level;
        }
        EXPECT_EQ(previous, -HUGE_VAL);
    }

    AutoGainVU silent;
    silent.SetSamplingRate(48000);
    Feed(silent, {0.0, 0.0}, 48000, 512);
    EXPECT_EQ(silent.levelDb.load(), -HUGE_VAL);
}

} // namespace
