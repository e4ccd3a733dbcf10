#pragma once

// For unit tests of code that sits on WebKit: while one of these lives, every web view the process
// makes gets a recording engine instead of a browser, and the test plays page and browser through it
// (platform/webengine/RecordingEngine.h). An engine lives as long as its web view.

#include "platform/webengine/testing/RecordingEngines.h"
#include "platform/webkit/StandIn.h"

namespace webkit::test {

class RecordingWebKit : public webengine::test::RecordingEngines {
 public:
  RecordingWebKit() { standin::Configure(Settings()); }
  ~RecordingWebKit() { standin::ResetConfiguration(); }
};

}  // namespace webkit::test
