// This profile's web view side is not built yet: the editor opens no web view and every script goes
// nowhere.
#include "framework/IWebView.h"

std::unique_ptr<iplug::IWebViewImpl> iplug::CreateWebViewImpl(IWebView&) { return nullptr; }
