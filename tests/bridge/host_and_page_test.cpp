// What the host and the page hear of each other's values: a value the host sets through the edit
// controller reaches the page on the UI thread, in order; what the page sets reaches the host as the
// normalised value the plug-in then holds, never outside 0..1; the page's edit gestures reach the host
// balanced, and one the page leaves open ends with the editor.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bridge/PluginPtr.h"
#include "bridge/RecordingWebView.h"
#include "core/ParamIndex.h"
#include "core/VorlakK52.h"
#include "platform/vst3/PlatformView.h"
#include "support/Vst3Fakes.h"

using namespace ParamIndex;
using Call = vorlak::test::RecordingComponentHandler::Call;
using bridgetest::MakePlugin;
using bridgetest::PluginPtr;

namespace {

class HostAndPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plugin->initialize(&host), Steinberg::kResultOk);
    plugin->setComponentHandler(&handler);
    log = bridgetest::AttachRecordingEditor(*plugin);
  }
  void TearDown() override {
    plugin->setComponentHandler(nullptr);
    plugin->terminate();
  }

  // The host's calls as "begin 3", "perform 3 0.5", "end 3".
  std::vector<std::string> HostCalls() const {
    std::vector<std::string> calls;
    for (const auto& r : handler.Records()) {
      char text[64];
      if (r.call == Call::BeginEdit) std::snprintf(text, sizeof text, "begin %u", r.id);
      if (r.call == Call::PerformEdit) std::snprintf(text, sizeof text, "perform %u %.17g", r.id, r.value);
      if (r.call == Call::EndEdit) std::snprintf(text, sizeof text, "end %u", r.id);
      if (r.call == Call::RestartComponent) std::snprintf(text, sizeof text, "restart %d", r.flags);
      calls.emplace_back(text);
    }
    return calls;
  }

  vorlak::test::TestHostApplication host{"Test Host"};
  vorlak::test::RecordingComponentHandler handler;
  PluginPtr plugin = MakePlugin();
  std::shared_ptr<bridgetest::WebViewLog> log;
};

TEST_F(HostAndPage, HostValuesReachThePageOnTheUiThreadInOrder) {
  // A host thread of its own (hosts automate from any thread) sets "input" twice, "output" and
  // "ratio" once.
  std::thread([&] {
    EXPECT_EQ(plugin->setParamNormalized(Input, 0.25), Steinberg::kResultOk);
    EXPECT_EQ(plugin->setParamNormalized(Output, 0.5), Steinberg::kResultOk);
    EXPECT_EQ(plugin->setParamNormalized(Input, 0.75), Steinberg::kResultOk);
    EXPECT_EQ(plugin->setParamNormalized(Ratio, 0.6), Steinberg::kResultOk);
  }).join();
  EXPECT_TRUE(log->scripts.empty()) << "nothing goes to the page from the host's thread";

  // The UI thread's tick: each parameter's last value, in the order of those values, as the
  // parameter holds it ("ratio" 0.6 is ratio 2 of 0..4).
  plugin->Tick();
  EXPECT_EQ(log->scripts, (std::vector<std::string>{"SPVFD(1, 0.500000)", "SPVFD(0, 0.750000)", "SPVFD(2, 0.500000)"}));
  EXPECT_EQ(plugin->GetParam(Input)->Value(), -15.0);
  EXPECT_TRUE(HostCalls().empty()) << "the host made the changes: it hears nothing back";

  // Sent once; a value the parameter already holds is not sent again.
  log->scripts.clear();
  plugin->Tick();
  plugin->setParamNormalized(Input, 0.75);
  plugin->setParamNormalized(Ratio, 0.55);
  plugin->Tick();
  EXPECT_TRUE(log->scripts.empty());
  plugin->setParamNormalized(Input, 0.5);
  plugin->Tick();
  EXPECT_EQ(log->scripts, std::vector<std::string>{"SPVFD(0, 0.500000)"});
}

TEST_F(HostAndPage, MoreHostValuesThanTheHandOverHoldsEndWithEveryCurrentValue) {
  for (int i = 0; i < 10000; ++i) plugin->setParamNormalized(Input, (i % 2) ? 0.25 : 0.5);
  plugin->setParamNormalized(Output, 0.125);
  plugin->Tick();
  const auto values = bridgetest::CallsOf(*log, "SPVFD");
  ASSERT_EQ(values.size(), 20u) << "every parameter, in index order";
  for (int i = 0; i < 20; ++i) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.6f", plugin->GetParam(i)->NormalisedValue());
    EXPECT_EQ(values[static_cast<size_t>(i)].args[0], std::to_string(i));
    EXPECT_EQ(values[static_cast<size_t>(i)].args[1], expected) << "parameter " << i;
  }
  EXPECT_EQ(values[Output].args[1], "0.125000");
}

TEST_F(HostAndPage, PageValuesReachTheHostAsTheValueHeld) {
  struct Case {
    int index;
    const char* value;  // as the page posts it
    double plain;       // what the parameter then holds
    double heard;       // the normalised value the host hears
  };
  const Case cases[] = {
      {Input, "5", 0.0, 1.0},         {Ratio, "1.5", 4.0, 1.0},     {Release, "7", 7.0, 1.0},
      {Input, "-1e308", -60.0, 0.0},  {Attack, "1e308", 7.0, 1.0},  {Attack, "-7", 1.0, 0.0},
      {Ratio, "0.6", 2.0, 0.5},       {Input, "0.5", -30.0, 0.5},   {Hiss, "0.4", 0.0, 0.0},
  };
  for (const Case& c : cases) {
    handler.Clear();
    const std::string message =
        std::string(R"({"msg":"SPVFUI","paramIdx":)") + std::to_string(c.index) + R"(,"value":)" + c.value + "}";
    plugin->OnMessageFromWebView(message.c_str());
    char perform[64];
    std::snprintf(perform, sizeof perform, "perform %d %.17g", c.index, c.heard);
    EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin " + std::to_string(c.index), perform,
                                                      "end " + std::to_string(c.index)}))
        << c.value;
    EXPECT_EQ(plugin->GetParam(c.index)->Value(), c.plain) << c.value;
  }
  // Numbers beyond a double are no JSON the parser takes, and the page's JSON has no NaN or infinity.
  handler.Clear();
  plugin->OnMessageFromWebView(R"({"msg":"SPVFUI","paramIdx":0,"value":1e400})");
  EXPECT_TRUE(HostCalls().empty());
}

TEST_F(HostAndPage, ThePagesGesturesReachTheHostBalanced) {
  const auto post = [&](const char* msg, int index, const char* value = nullptr) {
    std::string message = std::string(R"({"msg":")") + msg + R"(","paramIdx":)" + std::to_string(index);
    if (value) message += std::string(R"(,"value":)") + value;
    plugin->OnMessageFromWebView((message + "}").c_str());
  };
  post("EPCFUI", Attack);
  EXPECT_TRUE(HostCalls().empty()) << "an end without a begin is dropped";
  post("BPCFUI", Attack);
  post("BPCFUI", Attack);
  post("SPVFUI", Attack, "0.5");
  post("SPVFUI", Attack, "0.25");
  post("EPCFUI", Attack);
  post("EPCFUI", Attack);
  // An edit outside a gesture is a gesture of its own.
  post("SPVFUI", Attack, "1");
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin 3", "perform 3 0.5", "perform 3 0.25", "end 3", "begin 3",
                                                    "perform 3 1", "end 3"}));

  // The editor closes while the page holds a gesture open: no page is left to end it.
  auto* view = plugin->createView("editor");
  ASSERT_NE(view, nullptr);
  static int parent = 0;
  ASSERT_EQ(view->attached(&parent, Steinberg::PlatformViewType()), Steinberg::kResultOk);
  handler.Clear();
  post("BPCFUI", Release);
  post("BPCFUI", Output);
  post("EPCFUI", Output);
  EXPECT_EQ(view->removed(), Steinberg::kResultOk);
  EXPECT_EQ(HostCalls(), (std::vector<std::string>{"begin 4", "begin 1", "end 1", "end 4"}));
  view->release();
  EXPECT_FALSE(plugin->PageGestureOpen(Release));
}

}  // namespace
