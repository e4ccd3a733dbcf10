// The built AAX module's editor as an AAX host shows it: the GUI made by the registered create
// procedure takes a view container around a window of the message loop, and the module's WebView2
// side (a recording engine behind the runtime that host and module share) opens the older page there
// and runs the AAX release's open sequence; page edits come back as gestures, and however the window
// closes nothing of the editor stays behind.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "AaxModuleSupport.h"
#include "editor/EditorPage.h"
#include "editor/page/PageData.h"
#include "host/aax/HostWindow.h"
#include "platform/aax/AAXGUI.h"
#include "platform/loop/LoopPump.h"
#include "platform/loop/WinLoop.h"
#include "platform/webview2/StandIn.h"
#include "platform/webview2/testing/RecordingWebViews.h"

namespace {

using namespace std::chrono_literals;
using vorlak::aaxhost::HostWindow;
using vorlak::aaxhost::RecordingController;
using vorlak::aaxtest::AaxModuleTest;

bool Pump(const std::function<bool()>& done) { return vorlak::loop::PumpUntil(done, 20s); }
void Drain() {
  vorlak::loop::PumpUntil([] { return false; }, 100ms);
}

// The page the AAX module carries, decoded here from the same stored text.
const std::string& AaxPageDocument() {
  static const std::string document = [] {
    std::string d;
    vorlak::DecodeEditorPage(vorlak::page_data::Aax(), d);
    return d;
  }();
  return document;
}

class AaxModuleEditorTest : public AaxModuleTest {
 protected:
  void SetUp() override {
    AaxModuleTest::SetUp();
    observer = webview2::standin::AddObserver([this](const webview2::standin::WebViewEvent& e) {
      if (e.kind == webview2::standin::WebViewEvent::Kind::Created) parents.push_back(e.parent);
    });
  }
  void TearDown() override {
    webview2::standin::RemoveObserver(observer);
    AaxModuleTest::TearDown();
    Drain();
  }

  // Opens the window of `instance`'s GUI and waits for the page to reach the web view.
  webengine::RecordingEngine& Open(vorlak::aaxhost::AaxInstance& instance) {
    const std::size_t before = engines.Count();
    EXPECT_EQ(instance.Gui()->SetViewContainer(&window), AAX_SUCCESS);
    EXPECT_TRUE(Pump([&] { return engines.Count() > before && !engines.Latest().Documents().empty(); }));
    return engines.Latest();
  }
  // The page finished loading: the open sequence's scripts, once the user preset list (its last
  // message) has gone out.
  std::vector<std::string> OpenSequence(webengine::RecordingEngine& engine) {
    EXPECT_TRUE(engine.SimulateNavigationCompleted(true));
    EXPECT_TRUE(Pump([&] {
      for (const std::string& s : engine.ExecutedScripts())
        if (s.rfind("SAMFD(200, ", 0) == 0) return true;
      return false;
    }));
    return engine.ExecutedScripts();
  }

  webview2::test::RecordingWebViews engines;
  HostWindow window;
  std::vector<void*> parents;
  int observer = 0;
};

TEST_F(AaxModuleEditorTest, TheWindowShowsTheOlderPageAndTheAaxReleasesOpenSequence) {
  auto& instance = Create();
  AAX_Point size;
  ASSERT_EQ(instance.Gui()->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 800.0f);
  EXPECT_EQ(size.vert, 600.0f);
  // The host named the track before the window opened.
  const char name[] = "Drum Bus";
  ASSERT_EQ(instance.Effect().NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, name, sizeof name),
            AAX_SUCCESS);

  auto& engine = Open(instance);
  ASSERT_EQ(parents.size(), 1u);
  EXPECT_EQ(parents[0], window.Handle()) << "the web view sits in the host's window";
  ASSERT_EQ(engine.Documents().size(), 1u);
  EXPECT_TRUE(engine.Documents()[0] == AaxPageDocument()) << "the older page, byte for byte";
  EXPECT_EQ(engine.Documents()[0].size(), vorlak::page_data::Aax().decodedLength);
  ASSERT_EQ(engine.DocumentScripts().size(), 2u);
  EXPECT_EQ(engine.DocumentScripts()[0].source, "function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};");
  EXPECT_EQ(engine.BoundsHistory().at(0), (webengine::RecordingEngine::Bounds{0, 0, 800, 600}));

  const auto scripts = OpenSequence(engine);
  ASSERT_EQ(scripts.size(), 42u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(scripts[static_cast<size_t>(i)].rfind("SCMFD(" + std::to_string(i) + ", -1, ", 0), 0u) << i;
    EXPECT_EQ(scripts[static_cast<size_t>(20 + i)].rfind("SPVFD(" + std::to_string(i) + ", ", 0), 0u) << i;
  }
  ASSERT_EQ(scripts[40].rfind("SAMFD(-2, ", 0), 0u);
  const std::size_t quote = scripts[40].find('"');
  std::string info;
  const std::string encoded = scripts[40].substr(quote + 1, scripts[40].rfind('"') - quote - 1);
  info.resize(encoded.size());
  info.resize(vorlak::DecodeBase64Text(encoded.c_str(), reinterpret_cast<unsigned char*>(info.data()), info.size()));
  const auto parsed = nlohmann::json::parse(info);
  EXPECT_EQ(parsed["version"], "1.0.0");
  EXPECT_EQ(parsed["buildDate"], "Jul 15 2024");
  EXPECT_EQ(parsed["trackname"], "Drum Bus");
  EXPECT_EQ(parsed["factoryPresets"].size(), 13u);
  EXPECT_EQ(scripts[41].rfind("SAMFD(200, ", 0), 0u);
  instance.Gui()->SetViewContainer(nullptr);
}

TEST_F(AaxModuleEditorTest, APageEditReachesTheHostAsAGestureOnTheUiThread) {
  auto& instance = Create();
  auto& engine = Open(instance);
  ControllerOf(0).Clear();
  engine.SimulatePost(R"({"msg":"SPVFUI","paramIdx":0,"value":0.25})");
  ASSERT_TRUE(Pump([&] { return ControllerOf(0).Records().size() >= 3; }));
  const auto records = ControllerOf(0).Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].call, RecordingController::Call::Touch);
  EXPECT_EQ(records[1].call, RecordingController::Call::Set);
  EXPECT_EQ(records[2].call, RecordingController::Call::Release);
  EXPECT_DOUBLE_EQ(records[1].value, 0.25);
  for (const auto& r : records) {
    EXPECT_EQ(r.identifier, "1");
    EXPECT_EQ(r.thread, std::this_thread::get_id());
  }
  EXPECT_DOUBLE_EQ(instance.Parameter("1"), 0.25);
  instance.Gui()->SetViewContainer(nullptr);
}

TEST_F(AaxModuleEditorTest, AHostUpdateOnItsParameterThreadReachesThePage) {
  auto& instance = Create();
  auto& engine = Open(instance);
  OpenSequence(engine);
  const std::size_t before = engine.ExecutedScripts().size();
  // The host's parameter-update thread: the effect takes the value and the GUI hears of it there.
  std::thread host([&] {
    EXPECT_EQ(instance.SetParameter("3", 0.5), AAX_SUCCESS);
    EXPECT_EQ(instance.Gui()->ParameterUpdated("3"), AAX_SUCCESS);
  });
  host.join();
  ASSERT_TRUE(Pump([&] { return engine.ExecutedScripts().size() > before; }));
  EXPECT_EQ(engine.ExecutedScripts()[before], "SPVFD(2, 0.500000)");
  instance.Gui()->SetViewContainer(nullptr);
}

TEST_F(AaxModuleEditorTest, ThePagesResizeAsksTheHostThroughTheContainer) {
  auto& instance = Create();
  auto& engine = Open(instance);
  OpenSequence(engine);
  engine.SimulatePost(R"({"msg":"SAMFUI","msgTag":-99,"ctrlTag":-1,"data":"eyJ4Ijo2MDAsInkiOjQ1MH0="})");
  ASSERT_TRUE(Pump([&] { return !window.Requests().empty(); }));
  EXPECT_EQ(window.Requests()[0].width, 600);
  EXPECT_EQ(window.Requests()[0].height, 450);
  EXPECT_EQ(window.Requests()[0].thread, std::this_thread::get_id());
  EXPECT_EQ(engine.BoundsHistory().back(), (webengine::RecordingEngine::Bounds{0, 0, 600, 450}));
  instance.Gui()->SetViewContainer(nullptr);
}

// However the window goes, no web view stays open and the instance's timer goes with the effect.
enum class Closing { ContainerTakenAway, GuiDeleted, EffectDeletedFirst };

class AaxModuleEditorClosingTest : public AaxModuleEditorTest, public testing::WithParamInterface<Closing> {};

TEST_P(AaxModuleEditorClosingTest, LeavesNoWebViewBehind) {
  auto& instance = Create();
  auto& engine = Open(instance);
  OpenSequence(engine);
  ASSERT_EQ(webview2::standin::OpenWebViews().size(), 1u);
  switch (GetParam()) {
    case Closing::ContainerTakenAway:
      ASSERT_EQ(instance.Gui()->SetViewContainer(nullptr), AAX_SUCCESS);
      break;
    case Closing::GuiDeleted:
      instance.DeleteGui();
      break;
    case Closing::EffectDeletedFirst:
      instance.DeleteEffect();
      break;
  }
  EXPECT_TRUE(webview2::standin::OpenWebViews().empty());
  Drain();
  EXPECT_TRUE(webview2::standin::OpenWebViews().empty());
  if (GetParam() == Closing::EffectDeletedFirst) {
    // The GUI outlives its effect and the host can still take its window away and delete it.
    EXPECT_EQ(instance.Gui()->SetViewContainer(nullptr), AAX_SUCCESS);
    instance.DeleteGui();
    winloop::DestroyWindow(window.Handle());
    Drain();
    EXPECT_FALSE(winloop::WaitMessage(300)) << "something of the effect is still on the loop";
  } else {
    // The instance opens its editor again, in a fresh web view.
    if (GetParam() == Closing::GuiDeleted) return;
    Open(instance);
    EXPECT_EQ(engines.Count(), 2u);
    instance.Gui()->SetViewContainer(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, AaxModuleEditorClosingTest,
                         testing::Values(Closing::ContainerTakenAway, Closing::GuiDeleted, Closing::EffectDeletedFirst),
                         [](const auto& info) {
                           switch (info.param) {
                             case Closing::ContainerTakenAway:
                               return std::string("ContainerTakenAway");
                             case Closing::GuiDeleted:
                               return std::string("GuiDeleted");
                             case Closing::EffectDeletedFirst:
                               return std::string("EffectDeletedFirst");
                           }
                           return std::string();
                         });

}  // namespace
