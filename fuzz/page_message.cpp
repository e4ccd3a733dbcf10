// Any text as a page message, and any bytes as a page command: the parser, its routes and the
// command handler with its file operations. Nothing may be written outside the settings folder, no
// parameter may leave its range, and the plug-in must keep answering.
//
// Input: the whole input is posted as a page message. Then, when it holds at least one byte, byte 0
// chooses a command (load factory preset, load user preset, save user preset, UI mode, resize, or a
// tag of no command) and the remaining bytes are its payload, as the page's decoded data would be.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "FuzzHome.h"
#include "FuzzSupport.h"
#include "framework/IWebView.h"

namespace {

// A web view that runs every script into nothing, counting them.
class CountingWebView final : public iplug::IWebViewImpl {
 public:
  void* OpenWebView(void*, float, float, float, float, float) override {
    open = true;
    return this;
  }
  void CloseWebView() override { open = false; }
  bool HasWebView() const override { return open; }
  void EvaluateJavaScript(const char* script, std::function<void(const char*)>) override {
    if (open && script) ++scripts;
  }
  void ShowPageFromText(const char*) override {}
  void SetWebViewBounds(float, float, float width, float height, float) override {
    if (!(width >= 1.0f && height >= 1.0f)) std::abort();  // no size a host cannot take
  }

  bool open = false;
  unsigned long scripts = 0;
};

VorlakK52& Editor() {
  static VorlakK52* plugin = [] {
    fuzzsupport::Home();
    VorlakK52& p = fuzzsupport::Plugin();
    p.UseWebViewImpl(std::make_unique<CountingWebView>());
    static int window = 0;
    p.AttachEditorView(&window);
    return &p;
  }();
  return *plugin;
}

constexpr int kTags[] = {100, 101, 102, 999, -99, 5};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  VorlakK52& plugin = Editor();
  iplug::UiThreadScope ui(plugin.UiMutex());

  const std::string text(reinterpret_cast<const char*>(data), size);
  plugin.OnMessageFromWebView(text.c_str());
  if (size > 0) {
    const int tag = kTags[data[0] % (sizeof kTags / sizeof kTags[0])];
    if (!plugin.HandlePageCommand(tag, -1, static_cast<int>(size - 1), data + 1)) std::abort();
  }

  fuzzsupport::CheckParameterRanges(plugin);
  fuzzsupport::CheckNothingOutsideTheFolder();
  if (plugin.EditorWidth() < 1 || plugin.EditorHeight() < 1) std::abort();
  fuzzsupport::ClearFolderEvery(512);
  return 0;
}
