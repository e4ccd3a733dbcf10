// Input no signal should carry but hosts do pass on (a broken plug-in earlier in the chain, a
// corrupt file, a denormal tail): NaN, infinities, values near the largest doubles and floats,
// denormals. The output stays finite whatever comes in, the values the plug-in reports stay in
// 0..1, and afterwards ordinary input is processed as by an instance that never saw it.

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

#include "StrictHost.h"

namespace vorlak::stricthost {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

struct Signal {
  const char* what;
  double (*sample)(int channel, int frame);
};

const Signal kSignals[] = {
    {"NaN", [](int, int) { return std::numeric_limits<double>::quiet_NaN(); }},
    {"+inf", [](int, int) { return std::numeric_limits<double>::infinity(); }},
    {"-inf", [](int, int) { return -std::numeric_limits<double>::infinity(); }},
    {"NaN now and then in drums", [](int c, int k) { return k % 37 == c ? std::nan("") : 0.5 * std::sin(0.05 * k); }},
    {"inf in one channel",
     [](int c, int k) { return c == 0 ? std::numeric_limits<double>::infinity() : 0.3 * std::sin(0.01 * k); }},
    {"1e20", [](int, int k) { return k % 2 ? 1e20 : -1e20; }},
    {"1e100", [](int, int k) { return k % 2 ? 1e100 : -1e100; }},
    {"1e160", [](int, int k) { return k % 2 ? 1e160 : -1e160; }},
    {"1e300", [](int, int) { return 1e300; }},
    {"alternating +-1e300", [](int, int k) { return k % 2 ? 1e300 : -1e300; }},
    {"largest double", [](int, int) { return DBL_MAX; }},
    {"largest float", [](int, int k) { return k % 2 ? static_cast<double>(FLT_MAX) : -static_cast<double>(FLT_MAX); }},
    {"denormals", [](int, int k) { return (k % 2 ? 1 : -1) * 4.9e-320; }},
    {"float denormals", [](int, int k) { return (k % 2 ? 1 : -1) * 1.0e-40; }},
    {"full-scale square", [](int, int k) { return (k / 50) % 2 ? 1.0 : -1.0; }},
    {"DC 1000", [](int, int) { return 1000.0; }},
};

struct Setting {
  const char* what;
  double oversampling;  // normalised: Auto, 2x, 4x, 8x
  bool automatic;       // auto gain, auto GR and auto Att/Rel on
};

const Setting kSettings[] = {
    {"Auto", 0.0, false},
    {"2x", 1.0 / 3.0, false},
    {"4x", 2.0 / 3.0, false},
    {"8x", 1.0, false},
    {"Auto, automatic modes", 0.0, true},
    {"8x, automatic modes", 1.0, true},
};

class ExtremeInput : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Ok()) << module.Error(); }

  template <typename Sample>
  void Run();

  LoadedModule module{GetParam()};
};

template <typename Sample>
void ExtremeInput::Run() {
  constexpr double kRate = 48000;
  constexpr int kBlock = 256;
  const auto drums = Drums(kRate, 1.0);
  const int recoveryBlocks = static_cast<int>(kRate) / kBlock;  // a second of drums
  for (const Setting& setting : kSettings) {
    // What an instance that never saw bad input makes of the same second of drums.
    auto configure = [&](Plug& p) {
      p.Controller().setParamNormalized(Id::Oversampling, setting.oversampling);
      if (setting.automatic)
        for (ParamID id : {Id::AutoGain, Id::AutoGR, Id::AutoAttRel}) p.Controller().setParamNormalized(id, 1.0);
    };
    double referencePeak = 0.0;
    {
      SameTolerancesForTheNextInstance();
      Plug reference(module);
      configure(reference);
      ASSERT_TRUE(reference.Start(kRate, kBlock, AudioIO<Sample>::kSampleSize));
      AudioIO<Sample> io(2, kBlock);
      for (int b = 0; b < recoveryBlocks; ++b) {
        io.Fill(drums, static_cast<size_t>(b) * kBlock, kBlock);
        ProcessData data = io.Data(kBlock);
        ASSERT_EQ(reference.Processor().process(&data), kResultOk);
        if (b >= recoveryBlocks / 2) referencePeak = std::max(referencePeak, io.OutputPeak(kBlock));
      }
    }
    ASSERT_GT(referencePeak, 0.0);

    for (const Signal& signal : kSignals) {
      SCOPED_TRACE(std::string(setting.what) + ", " + signal.what);
      SameTolerancesForTheNextInstance();
      Plug plug(module);
      configure(plug);
      ASSERT_TRUE(plug.Start(kRate, kBlock, AudioIO<Sample>::kSampleSize));
      AudioIO<Sample> io(2, kBlock);
      FixedChanges out(plug.Codes());
      int nonFiniteBlocks = 0;
      // Half a second of the bad signal after a little ordinary sound.
      for (int b = 0; b < 100; ++b) {
        if (b < 10) {
          io.Fill(drums, static_cast<size_t>(b) * kBlock, kBlock);
        } else {
          for (int c = 0; c < 2; ++c)
            for (int k = 0; k < kBlock; ++k)
              io.in[static_cast<size_t>(c)][static_cast<size_t>(k)] =
                  static_cast<Sample>(signal.sample(c, b * kBlock + k));
        }
        out.Clear();
        ProcessData data = io.Data(kBlock, nullptr, &out);
        ASSERT_EQ(plug.Processor().process(&data), kResultOk);
        if (!io.OutputFinite(kBlock)) ++nonFiniteBlocks;
        for (int32 q = 0; q < out.getParameterCount(); ++q) {
          IParamValueQueue* queue = out.getParameterData(q);
          for (int32 p = 0; p < queue->getPointCount(); ++p) {
            int32 offset = 0;
            double value = -1;
            queue->getPoint(p, &offset, &value);
            EXPECT_TRUE(value >= 0.0 && value <= 1.0)
                << "output change of " << queue->getParameterId() << ": " << value;
          }
        }
      }
      EXPECT_EQ(nonFiniteBlocks, 0) << "blocks with a non-finite output sample while the bad input came";
      for (ParamID id : AllParamIds()) {
        const double v = plug.Controller().getParamNormalized(id);
        EXPECT_TRUE(v >= 0.0 && v <= 1.0) << "parameter " << id << " reports " << v;
      }
      // Then ordinary drums again, half a second at a time, until the instance sounds as the
      // reference did (within 6 dB), for at most ten seconds: a feedback compressor driven hundreds
      // of dB over may take a few release times to come back, but it must come back, and with
      // finite samples all the way.
      int nonFiniteAfter = 0;
      bool recovered = false;
      double peak = 0.0;
      const int half = recoveryBlocks / 2;
      for (int b = 0; b < 20 * half && !recovered; ++b) {
        io.Fill(drums, static_cast<size_t>(b % recoveryBlocks) * kBlock, kBlock);
        ProcessData data = io.Data(kBlock);
        ASSERT_EQ(plug.Processor().process(&data), kResultOk);
        if (!io.OutputFinite(kBlock)) ++nonFiniteAfter;
        peak = std::max(peak, io.OutputPeak(kBlock));
        if (b % half == half - 1) {
          // The automatic modes legitimately adapt their gains to whatever came in (a trim driven
          // down by 1e300 climbs back at its own pace), so with them only life is asked for.
          recovered = setting.automatic ? peak > 0.0 && nonFiniteAfter == 0
                                        : peak > referencePeak * 0.5 && peak < referencePeak * 2.0;
          peak = 0.0;
        }
      }
      EXPECT_EQ(nonFiniteAfter, 0) << "blocks with a non-finite output sample after the bad input ended";
      EXPECT_TRUE(recovered) << "ten seconds of drums later the instance still does not sound as a fresh one";
    }
  }
}

TEST_P(ExtremeInput, OutputFiniteAndInstanceRecovers64) { Run<double>(); }
TEST_P(ExtremeInput, OutputFiniteAndInstanceRecovers32) { Run<float>(); }

INSTANTIATE_TEST_SUITE_P(BothProfiles, ExtremeInput, ::testing::ValuesIn(Modules()), ProfileName);

}  // namespace
}  // namespace vorlak::stricthost
