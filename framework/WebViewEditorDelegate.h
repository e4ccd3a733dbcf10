#pragma once

#include <cstdint>
#include <string>

#include "framework/IEditorDelegate.h"
#include "framework/IWebView.h"

namespace iplug {

// The editor delegate of a plug-in whose editor is a page in a web view: the script calls to the
// page (senders), the parser of the page's messages and their routes, the description and value
// resend at each page load, and attaching, detaching and resizing the editor. Runs on the UI thread.
class WebViewEditorDelegate : public IEditorDelegate, public IWebView {
 public:
  // Scripts are formatted into a text of at most this many bytes; longer ones are cut.
  static constexpr size_t kMaxScriptBytes = 1048576;
  // The longest script that every profile's web view runs whole: WebView2 takes 1,048,576 UTF-16
  // units with the terminator, and the scripts that carry payloads are ASCII, a unit per byte.
  static constexpr size_t kLongestScriptEverywhere = kMaxScriptBytes - 1;
  // The largest payload whose SAMFD call with `msgTag` is no longer than that.
  static size_t LargestArbitraryMessage(int msgTag);

  WebViewEditorDelegate(int nParams, int editorWidth, int editorHeight);
  ~WebViewEditorDelegate() override;

  // --- Senders: plug-in to page ------------------------------------------------------------------

  // "SPVFD(%i, %f)". A plain value is snapped, clamped and normalised first; a plain value for an
  // index that names no parameter sends nothing.
  void SendParameterValueToPage(int paramIdx, double value, bool valueIsNormalised = true);
  // "SCVFD(%i, %f)".
  void SendControlValueToPage(int ctrlTag, double value);
  // "SCMFD(%i, %i, %i, \"%s\")" with the data as base64.
  void SendControlMessageToPage(int ctrlTag, int msgTag, int dataSize, const void* data);
  // "SAMFD(%i, %lu, \"%s\")" with the data as base64.
  void SendArbitraryMessageToPage(int msgTag, int dataSize, const void* data);
  // "SMMFD(%i, %i, %i)".
  void SendMidiMessageToPage(uint8_t status, uint8_t data1, uint8_t data2);

  // Every parameter's current normalised value, in index order.
  void SendAllParameterValuesToPage();
  // Default: every value goes to the page again after a restore or recall.
  void StateRestored() override { SendAllParameterValuesToPage(); }
  // Default editor-open hook: the values.
  void EditorOpened() override { SendAllParameterValuesToPage(); }

  // --- Page to plug-in ---------------------------------------------------------------------------

  // Parses one page message (JSON text) and calls its route; anything malformed is dropped whole.
  void ReceivePageMessage(const char* json);

  // Routes. The parameter routes reach the host through the format (IPlugAPIBase overrides them).
  virtual void SetParameterFromPage(int /*paramIdx*/, double /*normalised*/) {}
  virtual void BeginParameterEditFromPage(int /*paramIdx*/) {}
  virtual void EndParameterEditFromPage(int /*paramIdx*/) {}
  // The page's arbitrary messages go to the plug-in's page-command hook.
  virtual void MessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data) {
    HandlePageCommand(msgTag, ctrlTag, dataSize, data);
  }
  virtual bool HandlePageCommand(int /*msgTag*/, int /*ctrlTag*/, int /*dataSize*/, const void* /*data*/) {
    return false;
  }
  // The plug-in has no MIDI; a page that sends some is heard and nothing happens.
  virtual void MidiFromPage(uint8_t /*status*/, uint8_t /*data1*/, uint8_t /*data2*/) {}

  // --- The page's life ---------------------------------------------------------------------------

  // Every parameter's description, then the editor-open hook.
  void PageContentLoaded();
  // IWebView: the platform's web view is ready (load the page), a message, a finished navigation.
  void StartEditorPage() override;
  void OnMessageFromWebView(const char* json) override { ReceivePageMessage(json); }
  void HandleNavigationCompleted(bool success) override {
    if (success) PageContentLoaded();
  }

  // --- The editor view ---------------------------------------------------------------------------

  // The host gave the editor a parent window or view: open the web view in it at the editor size.
  void* AttachEditorView(void* parent);
  // The host took the editor away.
  void DetachEditorView();
  // The page asks for another editor size: the web view follows at once, and the host is asked to
  // resize its window when the size differs from the stored one. Sizes no host can take (not
  // positive) are refused.
  void ResizeFromPage(int width, int height);
  int EditorWidth() const { return editorWidth; }
  int EditorHeight() const { return editorHeight; }
  float EditorScale() const { return editorScale; }
  void SetEditorScale(float scale) { editorScale = scale > 0.0f ? scale : 1.0f; }

 protected:
  // Asks the host to resize the editor's window; true when it did. Format wrappers override it.
  virtual bool EditorResizeFromUI(int /*width*/, int /*height*/) { return false; }

 private:
  void EvaluateScript(std::string& script);

  int editorWidth;
  int editorHeight;
  float editorScale = 1.0f;
  // The scale the stored size has been divided by (1 until a page starts at a larger scale).
  float sizeScale = 1.0f;
};

// Standard base64 (A-Z a-z 0-9 + /, "=" fill) of `size` bytes.
std::string EncodeBase64(const void* data, size_t size);

}  // namespace iplug
