// The editor view of each built module as a host drives it: the platform type it takes, its size,
// its references, and the whole road from attaching it to a parent of its type (a window of the
// message loop, a view of our WebKit) to the page and back, with a recording engine behind the web
// view runtime (WebView2, WebKit) that host and module share.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "ModuleTestSupport.h"
#include "editor/EditorPage.h"
#include "editor/page/PageData.h"
#include "host/ComPtr.h"
#include "host/HostContext.h"
#include "host/Instance.h"
#include "host/Module.h"
#include "platform/loop/LoopPump.h"
#include "platform/vst3/Strings.h"
#include "platform/webview2/StandIn.h"
#include "platform/webkit/StandIn.h"
#include "platform/webkit/testing/RecordingWebKit.h"
#include "platform/webview2/testing/RecordingWebViews.h"
#include "support/MemoryStream.h"
#include "support/Vst3Fakes.h"

namespace {

using namespace Steinberg;
using namespace std::chrono_literals;
using vorlak::host::ComPtr;
using vorlak::host::Instance;
using vorlak::host::PlugFrame;
using vorlak::moduletest::ModuleUnderTest;
using vorlak::test::MemoryStream;
using vorlak::test::RecordingComponentHandler;
using vorlak::test::TestHostApplication;

constexpr auto kPatience = 20s;
bool Pump(const std::function<bool()>& done) { return vorlak::loop::PumpUntil(done, kPatience); }
void Drain() {
  vorlak::loop::PumpUntil([] { return false; }, 50ms);
}

// The page the module carries, decoded here from the same stored text: what the web view must show.
const std::string& PageDocument() {
  static const std::string document = [] {
    std::string d;
    vorlak::DecodeEditorPage(vorlak::page_data::Current(), d);
    return d;
  }();
  return document;
}

// How each profile's web view takes the page: WebView2 makes a fresh web view at each attach, through
// the loop, with two document scripts; WKWebView makes its web view at the first attach and keeps
// it, with three user scripts, and loads the page twice at that first attach.
struct WebViewRoad {
  std::size_t documentScripts;
  const char* shim;
  std::size_t documentsAtFirstAttach;
  bool keptWhenRemoved;
};

const WebViewRoad kWebView2Road{2, "function IPlugSendMsg(m) {window.chrome.webview.postMessage(m)};", 1, false};
const WebViewRoad kWebKitRoad{3, "function IPlugSendMsg(m) { webkit.messageHandlers.callback.postMessage(m); }", 2,
                              true};

class EditorViewTest : public ::testing::TestWithParam<ModuleUnderTest> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Loaded()) << module.Error();
    auto factory = module.Factory();
    PClassInfo ci{};
    ASSERT_EQ(factory->getClassInfo(0, &ci), kResultOk);
    instance = std::make_unique<Instance>(factory, ci.cid, &app, &handler);
    ASSERT_TRUE(instance->Ok()) << instance->Error();
    window = winloop::CreateMessageWindow(
        [](winloop::HWND, winloop::UINT, winloop::WPARAM, winloop::LPARAM) -> winloop::LRESULT { return 0; }, nullptr);
  }

  void TearDown() override {
    instance.reset();
    Drain();
    winloop::DestroyWindow(window);
  }

  bool Windows() const { return GetParam().Com(); }
  FIDString OwnType() const { return Windows() ? kPlatformTypeHWND : kPlatformTypeNSView; }
  // A parent of the module's own type: a window of this thread, or a view.
  void* Parent() { return Windows() ? static_cast<void*>(window) : static_cast<void*>(&hostView); }
  const WebViewRoad& Road() const { return Windows() ? kWebView2Road : kWebKitRoad; }
  // The engines behind the module's own web view runtime.
  webengine::test::RecordingEngines& Engines() {
    return Windows() ? static_cast<webengine::test::RecordingEngines&>(engines) : webkitEngines;
  }
  std::size_t OpenWebViews() const {
    return Windows() ? webview2::standin::OpenWebViews().size() : webkit::standin::OpenWebViews().size();
  }
  // The page reached the latest engine `documents` times.
  bool PageShown(std::size_t engineCount, std::size_t documents) {
    return Pump([&] { return Engines().Count() == engineCount && Engines().Latest().Documents().size() >= documents; });
  }

  ComPtr<IPlugView> CreateView() {
    IPlugView* view = instance->Controller()->createView("editor");
    EXPECT_NE(view, nullptr);
    return ComPtr<IPlugView>::Adopt(view, codes);
  }

  const Conventions& codes = GetParam().conventions;
  webview2::test::RecordingWebViews engines;
  webkit::test::RecordingWebKit webkitEngines;
  webkit::NSView hostView{webkit::NSMakeRect(0, 0, 800, 600)};
  vorlak::host::Module module{GetParam().path};
  TestHostApplication app{"vorlak-test", codes};
  RecordingComponentHandler handler{codes};
  std::unique_ptr<Instance> instance;
  winloop::HWND window = nullptr;
};

TEST_P(EditorViewTest, TheViewTakesOnlyItsProfilesPlatformType) {
  auto view = CreateView();
  for (FIDString type :
       {kPlatformTypeHWND, kPlatformTypeNSView, kPlatformTypeX11EmbedWindowID, "HIView", "UIView", ""}) {
    SCOPED_TRACE(type);
    const bool own = std::strcmp(type, OwnType()) == 0;
    EXPECT_EQ(view->isPlatformTypeSupported(type), own ? kResultTrue : kResultFalse);
    if (!own) {
      EXPECT_EQ(view->attached(Parent(), type), kResultFalse);
    }
  }
  EXPECT_EQ(view->isPlatformTypeSupported(nullptr), codes.invalidArgument);
  EXPECT_EQ(view->attached(nullptr, OwnType()), codes.invalidArgument);
  EXPECT_EQ(view->removed(), kResultFalse) << "never attached";
  EXPECT_EQ(engines.Count(), 0u);
  EXPECT_EQ(webkitEngines.Count(), 0u);
}

TEST_P(EditorViewTest, TheViewAnswersItsInterfacesAndHoldsTheInstance) {
  auto component = instance->Component();
  const uint32 before = component->addRef() - 1;
  component->release();
  auto view = CreateView();
  EXPECT_EQ(component->addRef() - 1, before + 1) << "the view holds one reference";
  component->release();
  void* obj = nullptr;
  EXPECT_EQ(view->queryInterface(IPlugView::iid.Raw(codes.iidOrder), &obj), kResultOk);
  EXPECT_EQ(obj, view.Get());
  static_cast<IPlugView*>(obj)->release();
  EXPECT_EQ(view->queryInterface(FUnknown::iid.Raw(codes.iidOrder), &obj), kResultOk);
  static_cast<FUnknown*>(obj)->release();
  EXPECT_EQ(view->queryInterface(Vst::IEditController::iid.Raw(codes.iidOrder), &obj), codes.noInterface);
  EXPECT_EQ(obj, nullptr);
  view.Reset();
  EXPECT_EQ(component->addRef() - 1, before);
  component->release();
}

TEST_P(EditorViewTest, SizesAndConstraints) {
  auto view = CreateView();
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.right - size.left, 800);
  EXPECT_EQ(size.bottom - size.top, 600);
  EXPECT_EQ(view->getSize(nullptr), codes.invalidArgument);
  EXPECT_EQ(view->canResize(), kResultFalse) << "the page resizes the editor, not the host's window edges";
  // Hosts pass rectangles anywhere in the int range. The size is held to the editor's limits, and
  // where the position leaves no room for it the rectangle moves back by what it needs: the answer is
  // always a rectangle of a size the editor takes.
  constexpr int32 kMax = INT32_MAX;
  constexpr int32 kMin = INT32_MIN;
  const struct {
    const char* what;
    ViewRect in, out;
  } cases[] = {
      {"fits", {0, 0, 1000, 700}, {0, 0, 1000, 700}},
      {"too small", {0, 0, 100, 50}, {0, 0, 266, 200}},
      {"too large", {10, 20, 5010, 5020}, {10, 20, 2410, 1820}},
      {"the widest extent, one pixel left of 0", {-1, 0, kMax, 600}, {-1, 0, 2399, 600}},
      {"the whole range both ways", {kMin, kMin, kMax, kMax}, {kMin, kMin, kMin + 2400, kMin + 1800}},
      {"from 0 to the end", {0, 0, kMax, kMax}, {0, 0, 2400, 1800}},
      {"too small at the end: moved back", {kMax - 10, kMax - 10, kMax, kMax}, {kMax - 266, kMax - 200, kMax, kMax}},
      {"turned inside out", {kMax, kMax, kMin, kMin}, {kMax - 266, kMax - 200, kMax, kMax}},
      {"empty at the start", {kMin, kMin, kMin, kMin}, {kMin, kMin, kMin + 266, kMin + 200}},
      {"fits at the start", {kMin, kMin, kMin + 1000, kMin + 700}, {kMin, kMin, kMin + 1000, kMin + 700}},
      {"fits at the end", {kMax - 1000, kMax - 700, kMax, kMax}, {kMax - 1000, kMax - 700, kMax, kMax}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ViewRect r = c.in;
    EXPECT_EQ(view->checkSizeConstraint(&r), kResultTrue);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
  // The host sets a new size: the view keeps it.
  ViewRect bigger{0, 0, 1000, 750};
  EXPECT_EQ(view->onSize(&bigger), kResultOk);
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.right, 1000);
  EXPECT_EQ(size.bottom, 750);
  ViewRect empty{0, 0, 0, 10};
  EXPECT_EQ(view->onSize(&empty), kResultFalse);
  EXPECT_EQ(view->onSize(nullptr), codes.invalidArgument);
  // Keys, the wheel and focus are the web view's own.
  EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
  EXPECT_EQ(view->onKeyDown(u'a', 0, 0), kResultFalse);
  EXPECT_EQ(view->onKeyUp(u'a', 0, 0), kResultFalse);
}

// The test host's frame takes the same rectangles: what it records of a request is the extent, held
// at the ends of the int range.
TEST_P(EditorViewTest, TheHostsFrameTakesRectanglesAtTheEndsOfTheIntRange) {
  auto frame = PlugFrame::Make(codes);
  auto view = CreateView();
  const struct {
    ViewRect rect;
    int width, height;
  } cases[] = {
      {{0, 0, 1000, 750}, 1000, 750},
      {{-1, -1, INT32_MAX, INT32_MAX}, INT32_MAX, INT32_MAX},
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, INT32_MAX, INT32_MAX},
      {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) {
    ViewRect r = c.rect;
    EXPECT_EQ(frame->resizeView(view.Get(), &r), kResultOk);
    ASSERT_FALSE(frame->Requests().empty());
    EXPECT_EQ(frame->Requests().back().width, c.width) << c.rect.left << " .. " << c.rect.right;
    EXPECT_EQ(frame->Requests().back().height, c.height) << c.rect.top << " .. " << c.rect.bottom;
  }
}

TEST_P(EditorViewTest, OnlyOneViewOfAnInstanceIsAttachedAtATime) {
  auto first = CreateView();
  auto second = CreateView();
  ASSERT_EQ(first->attached(Parent(), OwnType()), kResultOk);
  EXPECT_EQ(first->attached(Parent(), OwnType()), kResultFalse) << "already attached";
  EXPECT_EQ(second->attached(Parent(), OwnType()), kResultFalse);
  EXPECT_EQ(second->removed(), kResultFalse);
  EXPECT_EQ(first->removed(), kResultOk);
  EXPECT_EQ(second->attached(Parent(), OwnType()), kResultOk);
  EXPECT_EQ(second->removed(), kResultOk);
}

TEST_P(EditorViewTest, TheInstanceListensToTheChannelContext) {
  auto listener = instance->Query<Vst::ChannelContext::IInfoListener>();
  ASSERT_TRUE(listener);
  EXPECT_EQ(listener->setChannelContextInfos(nullptr), codes.invalidArgument);
  auto info = vorlak::host::ChannelContextInfo("Drums", codes);
  EXPECT_EQ(listener->setChannelContextInfos(info.Get()), kResultTrue);
  // A list without a name is heard and changes nothing.
  auto bare = vorlak::host::AttributeList::Make(codes);
  EXPECT_EQ(listener->setChannelContextInfos(bare.Get()), kResultTrue);
}

TEST_P(EditorViewTest, AttachingOpensTheEditorPage) {
  auto view = CreateView();
  ASSERT_EQ(view->attached(Parent(), OwnType()), kResultOk);
  ASSERT_TRUE(PageShown(1, Road().documentsAtFirstAttach));
  auto& engine = Engines().Latest();
  ASSERT_EQ(engine.DocumentScripts().size(), Road().documentScripts);
  EXPECT_EQ(engine.DocumentScripts()[0].source, Road().shim);
  ASSERT_EQ(engine.Documents().size(), Road().documentsAtFirstAttach);
  for (const std::string& document : engine.Documents()) {
    EXPECT_TRUE(document == PageDocument()) << "the stored page, byte for byte";
    EXPECT_EQ(document.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"", 0), 0u);
  }
  EXPECT_EQ(engine.BoundsHistory().at(0), (webengine::RecordingEngine::Bounds{0, 0, 800, 600}));
  if (!Windows()) {
    ASSERT_EQ(hostView.subviews().size(), 1u) << "the editor's container sits in the host's view";
    ASSERT_EQ(hostView.subviews()[0]->subviews().size(), 1u) << "and the web view in the container";
  }

  // The page loaded: every description, then every value.
  ASSERT_TRUE(engine.SimulateNavigationCompleted(true));
  ASSERT_TRUE(Pump([&] { return engine.ExecutedScripts().size() >= 40; }));
  const auto& scripts = engine.ExecutedScripts();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(scripts[static_cast<size_t>(i)].rfind("SCMFD(" + std::to_string(i) + ", -1, ", 0), 0u) << i;
    EXPECT_EQ(scripts[static_cast<size_t>(20 + i)].rfind("SPVFD(" + std::to_string(i) + ", ", 0), 0u) << i;
  }
  EXPECT_EQ(scripts[20], "SPVFD(0, 0.600000)") << "input at -24 dB";

  // Removing the view: WebView2's web view closes and the next attach makes a fresh one; WKWebView's
  // leaves the host's view and comes back with the next attach, which loads the page once.
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(OpenWebViews(), Road().keptWhenRemoved ? 1u : 0u);
  // A closed web view's engine is gone with it; a kept one is still open.
  if (Road().keptWhenRemoved) {
    EXPECT_EQ(engine.CloseCount(), 0);
    EXPECT_TRUE(hostView.subviews().empty());
  }
  const std::size_t documentsBefore = Road().keptWhenRemoved ? engine.Documents().size() : 0;
  const std::size_t enginesAfter = Road().keptWhenRemoved ? 1 : 2;
  ASSERT_EQ(view->attached(Parent(), OwnType()), kResultOk);
  ASSERT_TRUE(PageShown(enginesAfter, documentsBefore + 1));
  EXPECT_EQ(Engines().Latest().Documents().size(), documentsBefore + 1);
  EXPECT_TRUE(Engines().Latest().Documents().back() == PageDocument());
  EXPECT_EQ(Engines().Latest().DocumentScripts().size(), Road().documentScripts);
  EXPECT_EQ(view->removed(), kResultOk);
}

TEST_P(EditorViewTest, AValueFromThePageReachesTheHostOnTheUiThread) {
  auto view = CreateView();
  ASSERT_EQ(view->attached(Parent(), OwnType()), kResultOk);
  ASSERT_TRUE(PageShown(1, 1));
  handler.Clear();
  Engines().Latest().SimulatePost(R"({"msg":"SPVFUI","paramIdx":0,"value":0.25})");
  ASSERT_TRUE(Pump([&] { return !handler.Records().empty(); }));
  // Each change the page makes is one whole edit for the host, so that hosts which record automation
  // only inside an edit gesture hear it too.
  ASSERT_TRUE(Pump([&] { return handler.Records().size() == 3; }));
  const auto records = handler.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].call, RecordingComponentHandler::Call::BeginEdit);
  EXPECT_EQ(records[1].call, RecordingComponentHandler::Call::PerformEdit);
  EXPECT_EQ(records[2].call, RecordingComponentHandler::Call::EndEdit);
  EXPECT_DOUBLE_EQ(records[1].value, 0.25);
  for (const auto& r : records) {
    EXPECT_EQ(r.id, 0u);
    EXPECT_EQ(r.thread, std::this_thread::get_id());
  }
  EXPECT_DOUBLE_EQ(instance->Controller()->getParamNormalized(0), 0.25);
  EXPECT_DOUBLE_EQ(instance->Controller()->normalizedParamToPlain(0, 0.25), -45.0);
  view->removed();
}

TEST_P(EditorViewTest, TheHostsResizeMovesTheWebViewWithoutAskingTheHostBack) {
  auto frame = PlugFrame::Make(codes);
  auto view = CreateView();
  ASSERT_EQ(view->setFrame(frame.Get()), kResultOk);
  ASSERT_EQ(view->attached(Parent(), OwnType()), kResultOk);
  ASSERT_TRUE(Pump([&] { return Engines().Count() == 1 && !Engines().Latest().BoundsHistory().empty(); }));
  ViewRect rect{0, 0, 1000, 750};
  ASSERT_EQ(view->onSize(&rect), kResultOk);
  EXPECT_EQ(Engines().Latest().BoundsHistory().back(), (webengine::RecordingEngine::Bounds{0, 0, 1000, 750}));
  EXPECT_TRUE(frame->Requests().empty());
  view->removed();
  view->setFrame(nullptr);
}

TEST_P(EditorViewTest, AViewReleasedWhileAttachedClosesTheEditor) {
  auto view = CreateView();
  ASSERT_EQ(view->attached(Parent(), OwnType()), kResultOk);
  ASSERT_TRUE(PageShown(1, 1));
  view.Reset();
  EXPECT_EQ(OpenWebViews(), Road().keptWhenRemoved ? 1u : 0u);
  if (!Windows()) {
    EXPECT_TRUE(hostView.subviews().empty()) << "the editor left the host's view";
  }
  // The instance can open an editor again; one let go of before its web view came leaves none either.
  auto again = CreateView();
  EXPECT_EQ(again->attached(Parent(), OwnType()), kResultOk);
  ASSERT_TRUE(Pump([&] { return Engines().Count() == (Road().keptWhenRemoved ? 1u : 2u); }));
  again.Reset();
  Drain();
  EXPECT_EQ(OpenWebViews(), Road().keptWhenRemoved ? 1u : 0u);
  // The web view goes with the instance at the latest.
  instance.reset();
  EXPECT_EQ(OpenWebViews(), 0u);
  EXPECT_TRUE(hostView.subviews().empty());
}

std::vector<RecordingComponentHandler::Record> Restarts(const RecordingComponentHandler& handler) {
  std::vector<RecordingComponentHandler::Record> restarts;
  for (const auto& r : handler.Records())
    if (r.call == RecordingComponentHandler::Call::RestartComponent) restarts.push_back(r);
  return restarts;
}

// A preset chosen on the page changes values the host did not set: the host is told, once per page
// command and on the UI thread, to read every value again (a user preset file is read and then its
// slot recalled: still one). A name that no preset carries, or a save, recalls nothing.
TEST_P(EditorViewTest, APresetRecalledFromThePageAsksTheHostToReadTheValuesAgain) {
  // A settings folder of this test's own for the user preset files: the local app-data folder on
  // Windows, the home folder's Application Support on macOS.
  char folder[] = "/tmp/vorlak-restart-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const char* variable = Windows() ? "LOCALAPPDATA" : "CFFIXED_USER_HOME";
  const std::string settings =
      std::string(folder) + (Windows() ? "/VorlakK52" : "/Library/Application Support/VorlakK52");
  const char* previous = std::getenv(variable);
  const std::string restore = previous ? previous : "";
  setenv(variable, folder, 1);
  // The instance was made before: its settings folder is made here.
  std::filesystem::create_directories(settings);

  auto view = CreateView();
  ASSERT_EQ(view->attached(Parent(), OwnType()), kResultOk);
  ASSERT_TRUE(PageShown(1, Road().documentsAtFirstAttach));
  auto& engine = Engines().Latest();
  const auto command = [&](int tag, const char* base64) {
    engine.SimulatePost(R"({"msg":"SAMFUI","msgTag":)" + std::to_string(tag) + R"(,"ctrlTag":-1,"data":")" + base64 +
                        "\"}");
  };
  // "Mine" holds input at 0.5.
  instance->Controller()->setParamNormalized(0, 0.5);
  command(102, "TWluZQ==");
  const std::string mine = settings + "/Mine.fxp";
  ASSERT_TRUE(Pump([&] { return access(mine.c_str(), F_OK) == 0; }));

  const struct {
    const char* what;
    int tag;
    const char* base64;
    std::size_t restarts;
  } cases[] = {
      {"factory preset Kick Drum", 100, "S2ljayBEcnVt", 1},
      {"the defaults (Empty)", 100, "RW1wdHk=", 1},
      {"empty, which no preset is called", 100, "ZW1wdHk=", 0},
      {"a name no preset carries", 100, "Tm9uZQ==", 0},
      {"the user preset Mine", 101, "TWluZQ==", 1},
      {"a user preset that does not exist", 101, "Tm9uZQ==", 0},
      {"saving a user preset", 102, "T3RoZXI=", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    instance->Controller()->setParamNormalized(0, 0.25);
    handler.Clear();
    command(c.tag, c.base64);
    // A value from the page after the command: once its edit has arrived, the command has run.
    engine.SimulatePost(R"({"msg":"SPVFUI","paramIdx":3,"value":0.5})");
    ASSERT_TRUE(Pump([&] {
      for (const auto& r : handler.Records())
        if (r.call == RecordingComponentHandler::Call::EndEdit && r.id == 3) return true;
      return false;
    }));
    const auto restarts = Restarts(handler);
    ASSERT_EQ(restarts.size(), c.restarts);
    for (const auto& r : restarts) {
      EXPECT_EQ(r.flags, Vst::kParamValuesChanged);
      EXPECT_EQ(r.thread, std::this_thread::get_id());
    }
    // The host reads the recalled values; without a recall the host's own value stays.
    const double input = instance->Controller()->getParamNormalized(0);
    if (c.restarts) {
      EXPECT_NE(input, 0.25);
    } else {
      EXPECT_DOUBLE_EQ(input, 0.25);
    }
  }
  view->removed();
  if (previous) {
    setenv(variable, restore.c_str(), 1);
  } else {
    unsetenv(variable);
  }
  std::filesystem::remove_all(folder);
}

// A state the host restores itself holds values the host already knows: no restart, editor open or not.
TEST_P(EditorViewTest, TheHostsOwnRestoreAsksNoRestart) {
  auto view = CreateView();
  for (bool attached : {false, true}) {
    SCOPED_TRACE(attached ? "editor open" : "editor closed");
    if (attached) {
      ASSERT_EQ(view->attached(Parent(), OwnType()), kResultOk);
      if (Windows()) {
        ASSERT_TRUE(Pump([&] { return engines.Count() == 1 && !engines.Latest().Documents().empty(); }));
      }
    }
    instance->Controller()->setParamNormalized(0, 0.25);
    MemoryStream saved;
    ASSERT_EQ(instance->Component()->getState(&saved), kResultOk);
    instance->Controller()->setParamNormalized(0, 0.75);
    handler.Clear();
    MemoryStream forComponent(saved.Content());
    MemoryStream forController(saved.Content());
    ASSERT_EQ(instance->Component()->setState(&forComponent), kResultOk);
    ASSERT_EQ(instance->Controller()->setComponentState(&forController), kResultOk);
    Drain();
    EXPECT_DOUBLE_EQ(instance->Controller()->getParamNormalized(0), 0.25);
    EXPECT_TRUE(Restarts(handler).empty());
  }
  EXPECT_EQ(view->removed(), kResultOk);
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, EditorViewTest, ::testing::ValuesIn(vorlak::moduletest::Modules()),
                         [](const auto& info) { return std::string(info.param.profile); });

}  // namespace
