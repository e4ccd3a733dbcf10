// The AAX editor on a small plug-in: the GUI object the host makes, the view container it hands the
// GUI (the window the web view opens in, the plug-in's size requests), the view size, the host's
// resize and parameter updates, the page's edits reaching the host as gestures, and every way the
// editor closes (container taken away, GUI deleted, effect deleted first). A recording web view
// stands in for the profile's own.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AaxTestPlugin.h"
#include "bridge/RecordingWebView.h"
#include "platform/aax/AAXGUI.h"
#include "platform/aax/RecordingServices.h"
#include "platform/loop/LoopPump.h"
#include "platform/loop/WinLoop.h"

namespace {

using bridgetest::Bounds;
using bridgetest::RecordingWebView;
using bridgetest::WebViewLog;
using vorlak::aaxhost::RecordingController;
using vorlak::aaxtest::TestPlugin;
using Call = RecordingController::Call;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The host's window as a container: a native parent of a chosen type, and the host's answer to the
// GUI's size requests, which it records.
class TestContainer final : public AAX_IViewContainer {
 public:
  explicit TestContainer(AAX_EViewContainerType type = AAX_eViewContainer_Type_HWND) : type(type) {}
  AAX_EViewContainerType GetType() const override { return type; }
  void* GetPtr() const override { return type == AAX_eViewContainer_Type_NULL ? nullptr : parent; }
  AAX_Result SetViewSize(const AAX_Point& size) override {
    requests.push_back(size);
    threads.push_back(std::this_thread::get_id());
    return answer;
  }

  AAX_EViewContainerType type;
  void* parent = &window;
  int window = 0;
  AAX_Result answer = AAX_SUCCESS;
  std::vector<AAX_Point> requests;
  std::vector<std::thread::id> threads;
};

struct HostCall {
  Call call;
  std::string identifier;
  double value;
  bool operator==(const HostCall&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HostCall& c) {
  const char* names[] = {"touch", "set", "release"};
  return out << names[static_cast<int>(c.call)] << "(" << c.identifier << ", " << c.value << ")";
}

class AaxEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plugin->Initialize(&controller), AAX_SUCCESS);
    plugin->UseWebViewImpl(std::make_unique<RecordingWebView>(log));
    ASSERT_EQ(gui->Initialize(plugin.get()), AAX_SUCCESS);
    controller.Clear();
  }

  // What the effect told the host, on which thread.
  std::vector<HostCall> HostCalls() const {
    std::vector<HostCall> calls;
    for (const auto& r : controller.Records()) {
      EXPECT_EQ(r.thread, std::this_thread::get_id()) << "the host hears its effect on the UI thread";
      calls.push_back({r.call, r.identifier, r.value});
    }
    return calls;
  }
  // The page's messages, as the web view hands them over on the UI thread.
  void FromPage(const std::string& json) { plugin->OnMessageFromWebView(json.c_str()); }

  RecordingController controller;
  std::shared_ptr<WebViewLog> log = std::make_shared<WebViewLog>();
  std::unique_ptr<TestPlugin> plugin = std::make_unique<TestPlugin>();
  std::unique_ptr<iplug::AAX_CEffectGUI_IPLUG> gui = std::make_unique<iplug::AAX_CEffectGUI_IPLUG>();
  TestContainer container;
};

// The GUI object and the container.

TEST_F(AaxEditorTest, TheGuiPairsWithThePluginAndReportsTheEditorSize) {
  EXPECT_EQ(gui->View(), plugin->GetAAXViewInterface());
  EXPECT_EQ(&gui->View()->Delegate(), static_cast<iplug::IEditorDelegate*>(plugin.get()));
  AAX_Point size;
  ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 320.0f);
  EXPECT_EQ(size.vert, 200.0f);
  EXPECT_EQ(gui->GetViewSize(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_TRUE(log->opened.empty()) << "nothing opens before the host hands a window";
}

TEST(AaxEditorGui, NoPluginBehindTheEffectGivesNullObject) {
  iplug::AAX_CEffectGUI_IPLUG gui;
  EXPECT_EQ(gui.Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  AAX_CEffectParameters foreign;
  EXPECT_EQ(gui.Initialize(&foreign), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui.View(), nullptr);
  TestContainer container;
  EXPECT_EQ(gui.SetViewContainer(&container), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui.SetViewContainer(nullptr), AAX_SUCCESS);
  AAX_Point size;
  EXPECT_EQ(gui.GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui.ViewResized(AAX_Point{400, 300}), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui.ParameterUpdated("1"), AAX_SUCCESS);
}

TEST_F(AaxEditorTest, TheContainerOpensTheEditorInItsWindowAndTakingItAwayClosesIt) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(gui->Container(), &container);
  ASSERT_EQ(log->opened.size(), 1u);
  EXPECT_EQ(log->opened[0], (Bounds{0, 0, 320, 200, 1}));
  EXPECT_EQ(log->parents[0], &container.window) << "the web view sits in the host's window";
  plugin->SendParameterValueToPage(0, 0.5);
  EXPECT_EQ(log->scripts, std::vector<std::string>{"SPVFD(0, 0.500000)"});

  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(gui->Container(), nullptr);
  EXPECT_EQ(log->closes, 1);
  plugin->SendParameterValueToPage(0, 0.25);
  EXPECT_EQ(log->scripts.size(), 1u) << "no script reaches a closed editor";
  // Taken away twice: nothing more to close.
  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(log->closes, 1);

  // Opened again: a fresh web view, the page's load starting over.
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(log->opened.size(), 2u);
  gui->SetViewContainer(nullptr);
}

struct RefusedContainer {
  const char* what;
  AAX_EViewContainerType type;
  bool nullParent;
};

class AaxEditorRefusedContainerTest : public AaxEditorTest, public testing::WithParamInterface<RefusedContainer> {};

TEST_P(AaxEditorRefusedContainerTest, OpensNothingAndHoldsNoContainer) {
  TestContainer other(GetParam().type);
  if (GetParam().nullParent) other.parent = nullptr;
  EXPECT_EQ(gui->SetViewContainer(&other), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(gui->Container(), nullptr);
  EXPECT_TRUE(log->opened.empty());
  // An editor open in an earlier window is not left behind the refused one.
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(gui->SetViewContainer(&other), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(gui->Container(), nullptr);
  EXPECT_EQ(log->closes, 1);
  EXPECT_FALSE(plugin->HasWebView());
}

INSTANTIATE_TEST_SUITE_P(Containers, AaxEditorRefusedContainerTest,
                         testing::Values(RefusedContainer{"NSView", AAX_eViewContainer_Type_NSView, false},
                                         RefusedContainer{"NullType", AAX_eViewContainer_Type_NULL, false},
                                         RefusedContainer{"UnknownType", static_cast<AAX_EViewContainerType>(77), false},
                                         RefusedContainer{"WindowWithoutHandle", AAX_eViewContainer_Type_HWND, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(AaxEditorTest, AnotherContainerMovesTheEditorIntoItsWindow) {
  TestContainer second;
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  ASSERT_EQ(gui->SetViewContainer(&second), AAX_SUCCESS);
  EXPECT_EQ(gui->Container(), &second);
  ASSERT_EQ(log->parents.size(), 2u);
  EXPECT_EQ(log->parents[1], &second.window);
  EXPECT_EQ(log->closes, 1) << "the first web view closed";
  gui->SetViewContainer(nullptr);
  EXPECT_EQ(log->closes, 2);
}

TEST_F(AaxEditorTest, OneGuiOfAPluginHasTheEditorOpenAtATime) {
  iplug::AAX_CEffectGUI_IPLUG second;
  ASSERT_EQ(second.Initialize(plugin.get()), AAX_SUCCESS);
  TestContainer secondWindow;
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(second.SetViewContainer(&secondWindow), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(log->opened.size(), 1u);
  EXPECT_EQ(log->closes, 0) << "the first GUI's editor stays open";
  // The second taking nothing away closes nothing of the first's.
  EXPECT_EQ(second.SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_TRUE(plugin->HasWebView());
  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(second.SetViewContainer(&secondWindow), AAX_SUCCESS);
  EXPECT_EQ(log->parents.back(), &secondWindow.window);
  second.SetViewContainer(nullptr);
}

// Sizes.

TEST_F(AaxEditorTest, ThePagesResizeAsksTheHostThroughTheContainer) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  plugin->ResizeFromPage(400, 250);
  ASSERT_EQ(container.requests.size(), 1u);
  EXPECT_EQ(container.requests[0].horz, 400.0f);
  EXPECT_EQ(container.requests[0].vert, 250.0f);
  EXPECT_EQ(container.threads[0], std::this_thread::get_id());
  EXPECT_EQ(log->bounds.back(), (Bounds{0, 0, 400, 250, 1}));
  AAX_Point size;
  ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 400.0f);
  EXPECT_EQ(size.vert, 250.0f);
  // The same size again asks nothing.
  plugin->ResizeFromPage(400, 250);
  EXPECT_EQ(container.requests.size(), 1u);
  gui->SetViewContainer(nullptr);
  // Without a window there is no one to ask.
  plugin->ResizeFromPage(500, 300);
  EXPECT_EQ(container.requests.size(), 1u);
}

// A page may ask for any size an int holds. Sizes travel to the host as floats, and the float nearest
// to INT_MAX is 2^31, which no window has: the host is asked for, and the view tells, the widest float
// size at or below the page's, a window the host can open.
TEST_F(AaxEditorTest, TheWidestSizesThePageAsksForNameAWindow) {
  const struct {
    int width, height;
    float horz, vert;
  } cases[] = {
      {INT_MAX, 600, 2147483520.0f, 600.0f},
      {600, INT_MAX, 600.0f, 2147483520.0f},
      {2147483584, 2147483585, 2147483520.0f, 2147483520.0f},
      {16777217, 16777217, 16777216.0f, 16777216.0f},
      {2147483520, 1000, 2147483520.0f, 1000.0f},
  };
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const size_t before = container.requests.size();
    plugin->ResizeFromPage(c.width, c.height);
    ASSERT_EQ(container.requests.size(), before + 1);
    const AAX_Point asked = container.requests.back();
    EXPECT_EQ(asked.horz, c.horz);
    EXPECT_EQ(asked.vert, c.vert);
    EXPECT_TRUE(AAX_ViewSizeInPixels(asked, nullptr, nullptr)) << "a window the host can open";
    AAX_Point size;
    ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.horz, c.horz);
    EXPECT_EQ(size.vert, c.vert);
  }
  gui->SetViewContainer(nullptr);
}

TEST_F(AaxEditorTest, TheHostsResizeMovesTheWebViewWithoutAskingTheHostBack) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  ASSERT_EQ(gui->ViewResized(AAX_Point{1000.7f, 750.2f}), AAX_SUCCESS);
  EXPECT_TRUE(container.requests.empty());
  EXPECT_EQ(log->bounds.back(), (Bounds{0, 0, 1000, 750, 1}));
  AAX_Point size;
  ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 1000.0f);
  EXPECT_EQ(size.vert, 750.0f);
  gui->SetViewContainer(nullptr);
}

struct HostSize {
  const char* what;
  AAX_Point size;
};

class AaxEditorHostSizeTest : public AaxEditorTest, public testing::WithParamInterface<HostSize> {};

// Sizes from the host are floats: those that name no window change nothing (and a conversion of
// one beyond the int range never happens).
TEST_P(AaxEditorHostSizeTest, ASizeThatNamesNoWindowIsRefused) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  const size_t boundsBefore = log->bounds.size();
  EXPECT_EQ(gui->ViewResized(GetParam().size), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(log->bounds.size(), boundsBefore);
  AAX_Point size;
  ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 320.0f);
  EXPECT_EQ(size.vert, 200.0f);
  gui->SetViewContainer(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AaxEditorHostSizeTest,
    testing::Values(HostSize{"Zero", {0, 0}}, HostSize{"ZeroWide", {0, 300}}, HostSize{"ZeroHigh", {300, 0}},
                    HostSize{"BelowOnePixel", {0.9f, 300}}, HostSize{"Negative", {-400, 300}},
                    HostSize{"NaN", {kNaN, 300}}, HostSize{"NaNHigh", {300, kNaN}}, HostSize{"Infinite", {kInf, 300}},
                    HostSize{"MinusInfinite", {300, -kInf}}, HostSize{"BeyondInt", {3e9f, 300}},
                    HostSize{"JustBeyondInt", {2147483648.0f, 300}}, HostSize{"Largest", {3.4e38f, 3.4e38f}}),
    [](const auto& info) { return std::string(info.param.what); });

struct PixelCase {
  AAX_Point size;
  bool ok;
  int width;
  int height;
};

TEST(AaxViewSize, WholePixelsOfWhatNamesAWindow) {
  const PixelCase cases[] = {
      {{800, 600}, true, 800, 600},         {{1.0f, 1.0f}, true, 1, 1},     {{1000.99f, 2.5f}, true, 1000, 2},
      {{2147483520.0f, 1}, true, 2147483520, 1}, {{0.999f, 10}, false, 0, 0}, {{10, -0.0f}, false, 0, 0},
      {{kNaN, kNaN}, false, 0, 0},          {{kInf, kInf}, false, 0, 0},
  };
  for (const PixelCase& c : cases) {
    int w = -1;
    int h = -1;
    EXPECT_EQ(AAX_ViewSizeInPixels(c.size, &w, &h), c.ok) << c.size.horz << " x " << c.size.vert;
    if (c.ok) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    } else {
      EXPECT_EQ(w, -1) << "nothing written for a refused size";
    }
  }
  EXPECT_TRUE(AAX_ViewSizeInPixels(AAX_Point{5, 5}, nullptr, nullptr));
}

// Values: the host's updates reach the page, the page's edits reach the host.

TEST_F(AaxEditorTest, AHostUpdateReachesTheOpenPageOnTheUiThread) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  ASSERT_EQ(plugin->UpdateParameterNormalizedValue("1", 0.75), AAX_SUCCESS);
  ASSERT_EQ(gui->ParameterUpdated("1"), AAX_SUCCESS);
  EXPECT_TRUE(log->scripts.empty()) << "handed to the UI thread's next tick, not sent from the host's call";
  plugin->DeliverQueuedPageValues();
  EXPECT_EQ(log->scripts, std::vector<std::string>{"SPVFD(0, 0.750000)"});
  EXPECT_TRUE(controller.Records().empty()) << "the host's own change is not told back";
  gui->SetViewContainer(nullptr);
}

// The host's parameter-update thread: the GUI hears of each value there, and the page gets them on the
// UI thread, in the host's order, the last of each parameter.
TEST_F(AaxEditorTest, HostUpdatesFromItsParameterThreadReachThePageInOrder) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  std::thread host([&] {
    for (const auto& [identifier, value] : {std::pair<const char*, double>{"1", 0.25}, {"3", 1.0}, {"1", 0.5}}) {
      EXPECT_EQ(plugin->UpdateParameterNormalizedValue(identifier, value), AAX_SUCCESS);
      EXPECT_EQ(gui->ParameterUpdated(identifier), AAX_SUCCESS);
    }
  });
  host.join();
  EXPECT_TRUE(log->scripts.empty());
  ASSERT_TRUE(vorlak::loop::PumpUntil([&] { return log->scripts.size() >= 2; }, std::chrono::seconds(2)));
  EXPECT_EQ(log->scripts, (std::vector<std::string>{"SPVFD(2, 1.000000)", "SPVFD(0, 0.500000)"}));
  EXPECT_TRUE(controller.Records().empty());
  gui->SetViewContainer(nullptr);
}

struct Notice {
  const char* what;
  const char* identifier;
};

class AaxEditorNoticeTest : public AaxEditorTest, public testing::WithParamInterface<Notice> {};

// Updates the host sends for identifiers that name no plug-in parameter, or while no page is
// there to show them, do nothing and fail nothing.
TEST_P(AaxEditorNoticeTest, ForNoParameterOrNoPageNothingHappens) {
  EXPECT_EQ(gui->ParameterUpdated(GetParam().identifier), AAX_SUCCESS);  // before the window opens
  iplug::AAX_CEffectGUI_IPLUG unpaired;
  EXPECT_EQ(unpaired.ParameterUpdated(GetParam().identifier), AAX_SUCCESS);
  // A tick while no page is there: what the notices handed over reaches none.
  plugin->DeliverQueuedPageValues();
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  plugin->DeliverQueuedPageValues();
  EXPECT_TRUE(log->scripts.empty());
  const bool names = GetParam().identifier && std::string(GetParam().identifier) == "2";
  EXPECT_EQ(gui->ParameterUpdated(GetParam().identifier), AAX_SUCCESS);
  plugin->DeliverQueuedPageValues();
  EXPECT_EQ(log->scripts.size(), names ? 1u : 0u);
  gui->SetViewContainer(nullptr);
  EXPECT_EQ(gui->ParameterUpdated(GetParam().identifier), AAX_SUCCESS);
  plugin->DeliverQueuedPageValues();
  EXPECT_EQ(log->scripts.size(), names ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Identifiers, AaxEditorNoticeTest,
                         testing::Values(Notice{"Null", nullptr}, Notice{"Empty", ""},
                                         Notice{"MasterBypass", "MasterBypassID"}, Notice{"Zero", "0"},
                                         Notice{"BeyondTheList", "4"}, Notice{"LeadingZero", "02"},
                                         Notice{"Trailing", "2 "}, Notice{"Negative", "-1"},
                                         Notice{"APluginParameter", "2"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(AaxEditorTest, APageEditIsOneGestureForTheHostOnTheUiThread) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  FromPage(R"({"msg":"SPVFUI","paramIdx":0,"value":0.25})");
  EXPECT_EQ(HostCalls(),
            (std::vector<HostCall>{{Call::Touch, "1", 0}, {Call::Set, "1", 0.25}, {Call::Release, "1", 0}}));
  EXPECT_EQ(plugin->GetParam(TestPlugin::kGain)->Value(), -5.0);
  double hostSide = -1;
  plugin->GetParameterNormalizedValue("1", &hostSide);
  EXPECT_EQ(hostSide, 0.25);
  gui->SetViewContainer(nullptr);
}

// The page's own gestures: one per parameter at most, its values inside it, and one left open ends
// when the window closes.
TEST_F(AaxEditorTest, ThePagesGesturesTouchAndReleaseTheParameterOnceAndHoldItsValues) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  FromPage(R"({"msg":"EPCFUI","paramIdx":2})");
  FromPage(R"({"msg":"BPCFUI","paramIdx":2})");
  FromPage(R"({"msg":"BPCFUI","paramIdx":2})");
  FromPage(R"({"msg":"SPVFUI","paramIdx":2,"value":0.5})");
  FromPage(R"({"msg":"EPCFUI","paramIdx":2})");
  FromPage(R"({"msg":"EPCFUI","paramIdx":2})");
  FromPage(R"({"msg":"BPCFUI","paramIdx":0})");
  EXPECT_EQ(HostCalls(), (std::vector<HostCall>{
                             {Call::Touch, "3", 0}, {Call::Set, "3", 0.5}, {Call::Release, "3", 0}, {Call::Touch, "1", 0}}));
  controller.Clear();
  gui->SetViewContainer(nullptr);
  EXPECT_EQ(HostCalls(), (std::vector<HostCall>{{Call::Release, "1", 0}}));
}

TEST_F(AaxEditorTest, AGestureThePageLeftOpenEndsWithTheGuiOrTheEffect) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  FromPage(R"({"msg":"BPCFUI","paramIdx":1})");
  controller.Clear();
  gui.reset();
  EXPECT_EQ(HostCalls(), (std::vector<HostCall>{{Call::Release, "2", 0}}));

  iplug::AAX_CEffectGUI_IPLUG next;
  ASSERT_EQ(next.Initialize(plugin.get()), AAX_SUCCESS);
  ASSERT_EQ(next.SetViewContainer(&container), AAX_SUCCESS);
  FromPage(R"({"msg":"BPCFUI","paramIdx":0})");
  controller.Clear();
  plugin.reset();
  EXPECT_EQ(HostCalls(), (std::vector<HostCall>{{Call::Release, "1", 0}}));
}

TEST_F(AaxEditorTest, ARuleThePageSetsOffReachesTheHostAsItsOwnGesture) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  FromPage(R"({"msg":"SPVFUI","paramIdx":1,"value":1})");
  EXPECT_EQ(HostCalls(), (std::vector<HostCall>{{Call::Touch, "2", 0},
                                                {Call::Set, "2", 1},
                                                {Call::Release, "2", 0},
                                                {Call::Touch, "1", 0},
                                                {Call::Set, "1", 1},
                                                {Call::Release, "1", 0}}));
  gui->SetViewContainer(nullptr);
}

// Closing.

TEST_F(AaxEditorTest, DeletingTheGuiWithItsWindowOpenClosesTheEditor) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  gui.reset();
  EXPECT_EQ(log->closes, 1);
  EXPECT_FALSE(plugin->HasWebView());
  plugin->SendParameterValueToPage(0, 0.5);
  EXPECT_TRUE(log->scripts.empty());
  // The plug-in pairs with the next GUI the host makes.
  iplug::AAX_CEffectGUI_IPLUG next;
  ASSERT_EQ(next.Initialize(plugin.get()), AAX_SUCCESS);
  ASSERT_EQ(next.SetViewContainer(&container), AAX_SUCCESS);
  next.SetViewContainer(nullptr);
}

TEST_F(AaxEditorTest, DeletingTheEffectFirstClosesTheEditorAndTheGuiTouchesItNoMore) {
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  plugin.reset();
  EXPECT_EQ(log->closes, 1);
  EXPECT_EQ(gui->View(), nullptr);
  EXPECT_EQ(gui->Container(), nullptr);
  // Whatever the host still asks of the GUI finds no effect behind it.
  AAX_Point size;
  EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui->ParameterUpdated("1"), AAX_SUCCESS);
  EXPECT_EQ(gui->ViewResized(AAX_Point{400, 300}), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui->SetViewContainer(&container), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  gui.reset();
  EXPECT_EQ(log->closes, 1);
}

// With the effect deleted first nothing of it stays on the UI thread's loop: no timer ticks.
TEST(AaxEditorClosing, TheEffectDeletedFirstLeavesNoTimerBehind) {
  using namespace std::chrono_literals;
  RecordingController controller;
  auto log = std::make_shared<WebViewLog>();
  auto plugin = std::make_unique<TestPlugin>();
  ASSERT_EQ(plugin->Initialize(&controller), AAX_SUCCESS);
  plugin->UseWebViewImpl(std::make_unique<RecordingWebView>(log));
  iplug::AAX_CEffectGUI_IPLUG gui;
  ASSERT_EQ(gui.Initialize(plugin.get()), AAX_SUCCESS);
  TestContainer container;
  ASSERT_EQ(gui.SetViewContainer(&container), AAX_SUCCESS);
  // The timer runs while the effect lives.
  ASSERT_TRUE(winloop::WaitMessage(1000));
  vorlak::loop::PumpUntil([] { return false; }, 120ms);
  plugin.reset();
  vorlak::loop::PumpUntil([] { return false; }, 120ms);
  EXPECT_FALSE(winloop::WaitMessage(300)) << "something of the effect is still on the loop";
  EXPECT_EQ(log->closes, 1);
}

}  // namespace
