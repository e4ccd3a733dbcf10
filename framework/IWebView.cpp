#include "framework/IWebView.h"

namespace iplug {

IWebView::IWebView() = default;
IWebView::~IWebView() = default;

// The platform side is made on first use, on the UI thread: construction of the plug-in object
// needs no web view.
IWebViewImpl* IWebView::Impl() {
  if (!implCreated) {
    implCreated = true;
    impl = CreateWebViewImpl(*this);
  }
  return impl.get();
}

const IWebViewImpl* IWebView::Impl() const { return impl.get(); }

void IWebView::UseWebViewImpl(std::unique_ptr<IWebViewImpl> webView) {
  if (impl) impl->CloseWebView();
  impl = std::move(webView);
  // The profile's side is never made once one was handed in, even when it was null.
  implCreated = true;
}

void* IWebView::OpenWebView(void* parent, float x, float y, float width, float height, float scale) {
  IWebViewImpl* p = Impl();
  return p ? p->OpenWebView(parent, x, y, width, height, scale) : nullptr;
}

void IWebView::CloseWebView() {
  if (impl) impl->CloseWebView();
}

bool IWebView::HasWebView() const { return impl && impl->HasWebView(); }

void IWebView::EvaluateJavaScript(const char* script, std::function<void(const char*)> completion) {
  if (impl && script) impl->EvaluateJavaScript(script, std::move(completion));
}

void IWebView::ShowPageFromText(const char* html) {
  if (impl && html) impl->ShowPageFromText(html);
}

void IWebView::SetWebViewBounds(float x, float y, float width, float height, float scale) {
  if (impl) impl->SetWebViewBounds(x, y, width, height, scale);
}

}  // namespace iplug
