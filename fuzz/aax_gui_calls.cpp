// Any sequence of what an AAX host hands the plug-in's editor: view containers of any type (or none),
// window sizes as any floats, parameter updates under any identifier, track names of any length and
// bytes, page loads, resize requests of the page of any size, and a GUI deleted and made anew, in any
// order (before the view exists, while it is open, after it closed). No crash; every script for the
// page within the bridge's limit; the plug-in information always whole; the view's size always a
// window's.
//
// Input: a list of operations, each one byte (mod 10) and its own bytes:
//   0 t      a container of type t % 4 (0 none, 1 view, 2 window, 3 unknown) with a native parent
//   1        a window container whose native parent is null
//   2        the container taken away
//   3 8B     the host's window resized to two floats (any bit patterns)
//   4 n nB   a parameter update for the identifier of n bytes
//   5 2B nB  a track name notification of n (2 bytes) bytes, without its NUL
//   6        the view size asked for
//   7        the page finished loading (the open sequence runs)
//   8        the GUI deleted and a new one paired (or the first made)
//   9 8B     the page asks for a size of two ints (any bit patterns)

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "AaxChunkRecord.h"
#include "aax/IPlugAAXView.h"
#include "framework/IWebView.h"
#include "framework/WebViewEditorDelegate.h"
#include "platform/aax/AAXGUI.h"

namespace {

// The web view: open or not, and what reaches it checked as it comes.
class CheckingWebView final : public iplug::IWebViewImpl {
 public:
  void* OpenWebView(void* parent, float, float, float width, float height, float scale) override {
    if (parent == nullptr || !(width >= 1.0f && height >= 1.0f && scale > 0.0f)) std::abort();
    open = true;
    return this;
  }
  void CloseWebView() override { open = false; }
  bool HasWebView() const override { return open; }
  void EvaluateJavaScript(const char* script, std::function<void(const char*)>) override {
    const std::string text(script);
    if (text.size() > iplug::WebViewEditorDelegate::kMaxScriptBytes) std::abort();
    // The plug-in information always arrives whole: its base64 text closed by its quote.
    if (text.rfind("SAMFD(-2, ", 0) == 0 && text.compare(text.size() - 2, 2, "\")") != 0) std::abort();
  }
  void ShowPageFromText(const char*) override {}
  void SetWebViewBounds(float, float, float width, float height, float) override {
    if (!(width >= 1.0f && height >= 1.0f)) std::abort();
  }

  bool open = false;
};

class Container final : public AAX_IViewContainer {
 public:
  AAX_EViewContainerType GetType() const override { return type; }
  void* GetPtr() const override { return parent; }
  AAX_Result SetViewSize(const AAX_Point& size) override {
    if (!AAX_ViewSizeInPixels(size, nullptr, nullptr)) std::abort();
    return AAX_SUCCESS;
  }

  AAX_EViewContainerType type = AAX_eViewContainer_Type_HWND;
  void* parent = this;
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
  bool More() const { return at < size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  int Int() {
    std::uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
    int i;
    std::memcpy(&i, bytes, sizeof i);
    return i;
  }
  float Float() {
    std::uint8_t bytes[4] = {Byte(), Byte(), Byte(), Byte()};
    float f;
    std::memcpy(&f, bytes, sizeof f);
    return f;
  }
  std::string Text(std::size_t n) {
    n = std::min(n, size - at);
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }

 private:
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  VorlakK52& plugin = fuzzsupport::AaxPlugin();
  auto webView = std::make_unique<CheckingWebView>();
  plugin.UseWebViewImpl(std::move(webView));
  Container container;
  std::unique_ptr<iplug::AAX_CEffectGUI_IPLUG> gui;
  Input in(data, size);
  while (in.More()) {
    switch (in.Byte() % 10) {
      case 0: {
        const AAX_EViewContainerType types[] = {AAX_eViewContainer_Type_NULL, AAX_eViewContainer_Type_NSView,
                                                AAX_eViewContainer_Type_HWND,
                                                static_cast<AAX_EViewContainerType>(99)};
        container.type = types[in.Byte() % 4];
        container.parent = &container;
        if (gui) gui->SetViewContainer(&container);
        break;
      }
      case 1:
        container.type = AAX_eViewContainer_Type_HWND;
        container.parent = nullptr;
        if (gui) gui->SetViewContainer(&container);
        break;
      case 2:
        if (gui) gui->SetViewContainer(nullptr);
        break;
      case 3: {
        const AAX_Point size{in.Float(), in.Float()};
        if (gui) gui->ViewResized(size);
        break;
      }
      case 4: {
        const std::string identifier = in.Text(in.Byte());
        if (gui) gui->ParameterUpdated(identifier.c_str());
        break;
      }
      case 5: {
        const std::size_t n = in.Byte() | static_cast<std::size_t>(in.Byte()) << 8;
        const std::string name = in.Text(n);
        plugin.NotificationReceived(AAX_eNotificationEvent_TrackNameChanged, name.data(),
                                    static_cast<std::uint32_t>(name.size()));
        if (plugin.TrackName().size() > iplug::IPlugAAX::kMaxTrackNameBytes) std::abort();
        break;
      }
      case 6: {
        AAX_Point size;
        if (gui && gui->GetViewSize(&size) == AAX_SUCCESS) {
          int w = 0;
          int h = 0;
          if (!AAX_ViewSizeInPixels(size, &w, &h) || w != size.horz || h != size.vert) std::abort();
        }
        break;
      }
      case 7:
        plugin.HandleNavigationCompleted(true);
        break;
      case 8:
        gui = std::make_unique<iplug::AAX_CEffectGUI_IPLUG>();
        if (gui->Initialize(&plugin) != AAX_SUCCESS) std::abort();
        break;
      case 9: {
        // The page asks for any size an int holds; the host is asked for one it can take.
        const int width = in.Int();
        const int height = in.Int();
        plugin.ResizeFromPage(width, height);
        break;
      }
    }
  }
  // The host closes the window and deletes the GUI: nothing stays open.
  gui.reset();
  if (plugin.HasWebView()) std::abort();
  plugin.SetTrackName("");
  plugin.ResizeFromHost(800, 600);
  return 0;
}
