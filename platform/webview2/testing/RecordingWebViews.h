#pragma once

// For unit tests of code that sits on WebView2: while one of these lives, every web view the process
// makes gets a recording engine instead of a browser, and the test plays page and browser through it
// (platform/webengine/RecordingEngine.h). An engine stays valid while its web view's controller is
// held by someone; it is closed with the controller.

#include "platform/webengine/testing/RecordingEngines.h"
#include "platform/webview2/StandIn.h"

namespace webview2::test {

class RecordingWebViews : public webengine::test::RecordingEngines {
 public:
  RecordingWebViews() { standin::Configure(Settings()); }
  ~RecordingWebViews() { standin::ResetConfiguration(); }
};

}  // namespace webview2::test
