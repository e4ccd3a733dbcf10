#pragma once

// What the stand-in's pieces share inside the library: the main thread and its run loop, the host's
// settings and observers, and the open web views.

#include "platform/webengine/StandInKit.h"
#include "platform/webengine/WebEngine.h"
#include "platform/webkit/StandIn.h"

namespace webkit::detail {

// Whether the caller runs on the process's main thread, whose run loop WebKit reports through.
bool OnMainThread();
// Hands a task to the main run loop, from any thread; it runs in a later pass, in order.
void PostToMain(webengine::Task task);

webengine::standin::Registry& Registry();
webengine::standin::Observers<standin::WebViewEvent>& Observers();

}  // namespace webkit::detail
