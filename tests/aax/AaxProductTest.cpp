// The product compiled for AAX: its 21 host parameters, identity, processing through the callback,
// and the changes its own rules make reaching the host on the UI thread.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "aax/AaxDescriber.h"
#include "bridge/RecordingWebView.h"
#include "core/VorlakK52.h"
#include "platform/aax/RecordingServices.h"
#include "platform/loop/LoopPump.h"

namespace {

using vorlak::aaxhost::RecordingController;

class ProductTest : public testing::Test {
 protected:
  // ASSERT_EQ in SetUp stops the test body when initialisation fails. Initialising against the
  // recording controller also lets later checks read every value the plug-in reports to the host
  // from that controller.
  void SetUp() override { ASSERT_EQ(plugin->Initialize(&controller), AAX_SUCCESS); }

  const AAX_CParameter& HostParameter(const char* id) const {
    // The wrapper's parameter manager looks the parameter up by the identifier the host uses.
    // EXPECT_NE names the identifier in the failure message.
    const AAX_CParameter* p = plugin->ParameterManager().GetParameter(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
  }
  // Stereo noise at about -20 dBFS through the processing callback, in host blocks of 512.
  std::vector<std::vector<float>> Process(int frames, bool playing = true) {
    // A fixed seed gives the same noise on every run and on every call, so sample-by-sample
    // comparisons and thresholds are repeatable.
    std::mt19937 random(7);
    // A standard deviation of 0.1 is an RMS of 0.1, and 20·log10(0.1) = -20 dBFS.
    std::normal_distribution<float> noise(0.0f, 0.1f);
    std::vector<std::vector<float>> in(2, std::vector<float>(static_cast<size_t>(frames)));
    for (auto& channel : in)
      for (float& x : channel) x = noise(random);
    // Output starts at zero, so a sample the callback does not write reads as 0.0.
    std::vector<std::vector<float>> out(2, std::vector<float>(static_cast<size_t>(frames), 0.0f));
    Transport transport(playing);
    // The signal goes in host-sized blocks. With 4096 frames that is 8 calls of 512. With 1000
    // frames it would be 512 and then min(512, 488) = 488.
    for (int offset = 0; offset < frames; offset += 512) {
      std::int32_t n = std::min(512, frames - offset);
      // Pointers offset into the whole buffers, so each block's output lands in place and `out`
      // ends up holding the full signal.
      const float* inputs[2] = {in[0].data() + offset, in[1].data() + offset};
      float* outputs[2] = {out[0].data() + offset, out[1].data() + offset};
      // The slots are zero-initialised and sized by the field count, so every field not set below
      // is null.
      void* slots[iplug::aaxfield::Count] = {};
      slots[iplug::aaxfield::AudioIn] = inputs;
      slots[iplug::aaxfield::AudioOut] = outputs;
      slots[iplug::aaxfield::BufferLength] = &n;
      slots[iplug::aaxfield::Transport] = static_cast<AAX_ITransport*>(&transport);
      // Casting to the interface type before storing as void* stores the address of that base
      // subobject, which is the type a reader would cast back to. The same goes for the transport
      // slot.
      slots[iplug::aaxfield::EffectInstance] = static_cast<AAX_IEffectParameters*>(plugin.get());
      const AAX_CContext context = slots;
      iplug::AaxProcessProc(&context, 1);
    }
    // This keeps the input of the latest call, so tests compare the returned output against
    // exactly the noise it came from. Each call overwrites it.
    lastInput = in;
    return out;
  }
  // This runs the UI thread's loop until the controller has recorded a value for `id`. It gives up
  // after two seconds and returns false, which the callers' ASSERT_TRUE turns into a failure.
  bool PumpUntilHostHeard(const std::string& id) {
    return vorlak::loop::PumpUntil(
        [&] {
          // Each recorded set is an identifier and value pair. Any set for the identifier ends the
          // wait, whatever its value.
          for (const auto& set : controller.ParameterSets())
            if (set.first == id) return true;
          return false;
        },
        std::chrono::milliseconds(2000));
  }

  // Only IsTransportPlaying is overridden. Its answer stays fixed for the whole of one Process
  // call.
  class Transport final : public AAX_ITransport {
   public:
    explicit Transport(bool playing) : playing(playing) {}
    AAX_Result IsTransportPlaying(bool* isPlaying) const override {
      *isPlaying = playing;
      return AAX_SUCCESS;
    }
    bool playing;
  };

  RecordingController controller;
  // A fresh plug-in for each test, so every test starts from default values.
  std::unique_ptr<VorlakK52> plugin = std::make_unique<VorlakK52>(iplug::InstanceInfo{});
  std::vector<std::vector<float>> lastInput;
};

// This is one row per host parameter. defaultValue is normalised, and defaultText is the host's
// text for that default.
struct ProductParameterCase {
  const char* id;
  const char* name;
  AAX_EParameterType type;
  std::int32_t steps;
  double defaultValue;
  const char* defaultText;
};

class ProductParameterTest : public ProductTest, public testing::WithParamInterface<ProductParameterCase> {};

TEST_P(ProductParameterTest, AsTheHostSeesIt) {
  const ProductParameterCase& c = GetParam();
  const AAX_CParameter& p = HostParameter(c.id);
  EXPECT_EQ(p.Name(), c.name);
  EXPECT_EQ(p.Type(), c.type);
  EXPECT_EQ(p.NumberOfSteps(), c.steps);
  EXPECT_DOUBLE_EQ(p.NormalizedDefaultValue(), c.defaultValue);
  // A freshly initialised instance sits at its default, so the current value must equal the
  // default value.
  EXPECT_DOUBLE_EQ(p.NormalizedValue(), c.defaultValue);
  EXPECT_TRUE(p.IsAutomatable());
  std::string text;
  ASSERT_TRUE(p.ValueToText(p.NormalizedDefaultValue(), &text));
  EXPECT_EQ(text, c.defaultText);
}

// The short aliases keep the table readable. Continuous rows have 128 steps, and discrete rows
// have their number of choices.
constexpr auto kNumber = AAX_eParameterType_Continuous;
constexpr auto kSteps = AAX_eParameterType_Discrete;

// Master Bypass comes first and the plug-in parameters follow with identifiers "1" to "20". Each
// row also checks the default text, for example "input" at 0.6 reading "-24.0 dB".
INSTANTIATE_TEST_SUITE_P(Parameters, ProductParameterTest,
                         testing::Values(ProductParameterCase{"MasterBypassID", "Master Bypass", kSteps, 2, 0.0,
                                                              "bypass"},
                                         ProductParameterCase{"1", "input", kNumber, 128, 0.6, "-24.0 dB"},
                                         ProductParameterCase{"2", "output", kNumber, 128, 0.6, "-24.0 dB"},
                                         ProductParameterCase{"3", "ratio", kSteps, 5, 0.0, "4"},
                                         ProductParameterCase{"4", "attack", kNumber, 128, 2.0 / 6.0, "3.0"},
                                         ProductParameterCase{"5", "release", kNumber, 128, 4.0 / 6.0, "5.0"},
                                         ProductParameterCase{"6", "comp. off", kSteps, 2, 0.0, "off"},
                                         ProductParameterCase{"7", "analog", kSteps, 2, 1.0, "on"},
                                         ProductParameterCase{"8", "hiss", kSteps, 2, 1.0, "on"},
                                         ProductParameterCase{"9", "target GR", kNumber, 128, 0.75, "-5.0 dB"},
                                         ProductParameterCase{"10", "auto GR", kSteps, 2, 0.0, "off"},
                                         ProductParameterCase{"11", "auto Att/Rel", kSteps, 2, 0.0, "off"},
                                         ProductParameterCase{"12", "input trim", kNumber, 128, 30.0 / 45.0, "0.0 dB"},
                                         ProductParameterCase{"13", "output trim", kNumber, 128, 30.0 / 45.0, "0.0 dB"},
                                         ProductParameterCase{"14", "link I/O", kSteps, 2, 0.0, "off"},
                                         ProductParameterCase{"15", "makeup gain", kSteps, 2, 0.0, "off"},
                                         ProductParameterCase{"16", "auto gain", kSteps, 2, 0.0, "off"},
                                         ProductParameterCase{"17", "auto gain target", kSteps, 4, 0.0, "0VU"},
                                         ProductParameterCase{"18", "Bypass", kSteps, 2, 0.0, "off"},
                                         ProductParameterCase{"19", "oversampling", kSteps, 4, 0.0, "Auto"},
                                         ProductParameterCase{"20", "Dry/Wet", kNumber, 128, 1.0, "100 %"}),
                         [](const auto& info) {
                           // Only the master bypass identifier starts with a letter. It becomes
                           // "MasterBypass", and the others become "Id1" to "Id20".
                           return info.param.id[0] == 'M' ? std::string("MasterBypass")
                                                          : std::string("Id") + info.param.id;
                         });

TEST_F(ProductTest, TwentyOneParametersInOrder) {
  std::int32_t count = 0;
  ASSERT_EQ(plugin->GetNumberOfParameters(&count), AAX_SUCCESS);
  // 21 parameters: the master bypass plus the plug-in's 20.
  ASSERT_EQ(count, 21);
  EXPECT_EQ(plugin->GetParameter(0)->Identifier(), "MasterBypassID");
  // Each plug-in parameter's identifier is the decimal text of its host index.
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(plugin->GetParameter(i)->Identifier(), std::to_string(i));
  EXPECT_EQ(plugin->GetParameter(1)->Name(), "input");
  EXPECT_EQ(plugin->GetParameter(20)->Name(), "Dry/Wet");
  std::string text;
  // The other end of "ratio": normalised 1.0 reads "All", against "4" at its default of 0.0.
  plugin->GetParameter(3)->ValueToText(1.0, &text);
  EXPECT_EQ(text, "All");
}

TEST_F(ProductTest, IdentityOfTheAaxDeliverable) {
  EXPECT_EQ(plugin->Config().version, 0x00010000);
  EXPECT_EQ(plugin->GetHostKind(), iplug::HostKind::ProTools);
  // With no sample rate set by the test, both the processor rate and the prepared rate are 48000
  // after initialisation.
  EXPECT_EQ(plugin->ProcessorSampleRate(), 48000.0);
  EXPECT_EQ(plugin->PreparedSampleRate(), 48000);
  const char name[] = "Drum Bus";
  // sizeof includes the terminating NUL, so the payload is 9 bytes, but the name is kept without
  // it.
  plugin->NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, name, sizeof name);
  EXPECT_EQ(plugin->TrackName(), "Drum Bus");
}

// The track name the host's notification carries reaches the page in the plug-in information.
// However long the host's text, the information stays within what a script to the page may hold:
// a name cut short, on a character boundary, rather than no information at all (the page would then
// show no factory presets, and the open sequence would look unfinished to a host that waits for it).
struct TrackPayload {
  const char* what;
  std::string text;
  std::string shown;
};

class ProductTrackNameTest : public ProductTest, public testing::WithParamInterface<TrackPayload> {};

TEST_P(ProductTrackNameTest, ReachesThePageWithinTheScriptLimit) {
  const std::string& text = GetParam().text;
  // The size comes from the std::string, so embedded NULs and every byte past the limit are passed
  // to the plug-in.
  ASSERT_EQ(plugin->NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, text.data(),
                                         static_cast<std::uint32_t>(text.size())),
            AAX_SUCCESS);
  // The editor is attached after the name changed, so the information sent when navigation
  // completes must already carry it.
  auto log = bridgetest::AttachRecordingEditor(*plugin);
  plugin->HandleNavigationCompleted(true);
  std::string info;
  // Only the last recorded call with first argument "-2" counts. Its third argument is Base64 text
  // of the JSON information.
  for (const auto& call : bridgetest::CallsOf(*log, "SAMFD"))
    if (call.args[0] == "-2") info = bridgetest::DecodeBase64(call.args[2]);
  ASSERT_FALSE(info.empty()) << "no plug-in information reached the page";
  // Parsing with exceptions off turns malformed text into a discarded value, which fails is_object
  // instead of throwing.
  const auto parsed = nlohmann::json::parse(info, nullptr, false);
  ASSERT_TRUE(parsed.is_object());
  EXPECT_EQ(parsed["trackname"].get<std::string>(), GetParam().shown);
  // 13 factory presets must arrive even when the track name had to be cut.
  EXPECT_EQ(parsed["factoryPresets"].size(), 13u);
  plugin->DetachEditorView();
}

std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// The limit works out to 255 bytes. Two-byte characters: 127 × 2 = 254. Four-byte characters: 63 ×
// 4 = 252. Eleven-byte pieces: 23 × 11 = 253, plus "Le" = 255. The name also ends at the first
// NUL.
INSTANTIATE_TEST_SUITE_P(
    Payloads, ProductTrackNameTest,
    testing::Values(TrackPayload{"Short", std::string("Drum Bus\0", 9), "Drum Bus"},
                    TrackPayload{"AtTheLimit", Repeat("a", 255), Repeat("a", 255)},
                    TrackPayload{"OneBeyond", Repeat("a", 256), Repeat("a", 255)},
                    // Two-byte characters: the 128th would end at byte 256, beyond the limit.
                    TrackPayload{"NotCutInACharacter", Repeat("\xC3\xA4", 200), Repeat("\xC3\xA4", 127)},
                    TrackPayload{"FourByteCharacters", Repeat("\xF0\x9F\x8E\xA4", 100), Repeat("\xF0\x9F\x8E\xA4", 63)},
                    TrackPayload{"TwoMebibytes", Repeat("Lead Vocal ", 200000), Repeat("Lead Vocal ", 23) + "Le"},
                    TrackPayload{"NulInside", std::string("Kick\0", 5) + Repeat("x", 4096), "Kick"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ProductTest, TheChainShapesTheSoundAndTheMasterBypassPassesItThrough) {
  const auto processed = Process(4096);
  double difference = 0.0;
  for (size_t c = 0; c < 2; ++c)
    for (size_t k = 0; k < processed[c].size(); ++k) {
      // NaN or infinity anywhere fails at once rather than slipping past the difference check.
      ASSERT_TRUE(std::isfinite(processed[c][k]));
      difference = std::max(difference, static_cast<double>(std::fabs(processed[c][k] - lastInput[c][k])));
    }
  // A largest difference above 1e-3 shows the chain changed the noise rather than copying it.
  EXPECT_GT(difference, 1e-3);

  // Normalised 1.0 switches the master bypass on.
  ASSERT_EQ(plugin->UpdateParameterNormalizedValue("MasterBypassID", 1.0), AAX_SUCCESS);
  // The seed is the same, so this is the same noise. With the bypass on, every sample must come
  // out exactly equal to its input.
  const auto bypassed = Process(2048);
  for (size_t c = 0; c < 2; ++c)
    for (size_t k = 0; k < bypassed[c].size(); ++k) ASSERT_EQ(bypassed[c][k], lastInput[c][k]);
}

TEST_F(ProductTest, ChangesTheChainMakesOnTheAudioThreadReachTheHostOnTheUiThread) {
  // 1.0 switches on auto gain, and Clear drops the set this causes, so only changes made during
  // processing are counted.
  ASSERT_EQ(plugin->UpdateParameterNormalizedValue("16", 1.0), AAX_SUCCESS);  // auto gain on
  controller.Clear();
  std::thread audio([&] { Process(8192); });
  audio.join();
  // The automatic input gain moved "input trim" while processing; the host hears of it only
  // from the UI thread's timer.
  EXPECT_TRUE(controller.ParameterSets().empty());
  ASSERT_TRUE(PumpUntilHostHeard("12"));
  // Every report, not just the one awaited, must come from this thread, which is the one pumping
  // the loop.
  for (const auto& thread : controller.ParameterSetThreads()) EXPECT_EQ(thread, std::this_thread::get_id());
  double hostSide = -1.0;
  plugin->GetParameterNormalizedValue("12", &hostSide);
  // After the report, the host's copy of "input trim" matches the plug-in's own normalised value
  // exactly.
  EXPECT_EQ(hostSide, plugin->GetParam(ParamIndex::InputTrim)->NormalisedValue());
}

TEST_F(ProductTest, ARuleRunByAHostChangeOnAnotherThreadIsToldOnTheUiThread) {
  std::thread host([&] { EXPECT_EQ(plugin->UpdateParameterNormalizedValue("15", 1.0), AAX_SUCCESS); });
  host.join();
  // Makeup gain sets "output" from "input": done, but not told yet.
  EXPECT_NE(plugin->GetParam(ParamIndex::Output)->Value(), -24.0);
  EXPECT_TRUE(controller.ParameterSets().empty());
  ASSERT_TRUE(PumpUntilHostHeard("2"));
  // The first report must already come from the pumping thread, not from the host thread that ran
  // the rule.
  EXPECT_EQ(controller.ParameterSetThreads().front(), std::this_thread::get_id());
  double hostSide = -1.0;
  plugin->GetParameterNormalizedValue("2", &hostSide);
  EXPECT_EQ(hostSide, plugin->GetParam(ParamIndex::Output)->NormalisedValue());
}

}  // namespace
