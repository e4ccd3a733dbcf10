#pragma once
// The JavaScript the Chromium engine registers in every new document: the page's post function,
// and the wrapper that gives document scripts their time and frame scope.

#include <string>

#include "platform/webengine/WebEngine.h"

namespace webengine::detail {

// Defines the channel's function over the DevTools binding `bindingName` (a global function taking
// one string that the browser reports as Runtime.bindingCalled). The binding is taken out of the
// global object first, so the page sees only the channel's function.
std::string ChannelScript(const PageChannel& channel, const std::string& bindingName);

// What to register with Page.addScriptToEvaluateOnNewDocument for a document script. The browser runs
// registered scripts at document start in every frame; a script for the main frame only or for
// document end is wrapped: it runs through an indirect eval (global scope, as a script's own code),
// at once or from a DOMContentLoaded listener registered before any page script can register one.
std::string RegisteredDocumentScript(const std::string& source, InjectionTime time, bool mainFrameOnly);

// A JavaScript string literal for `text` (JSON's quoting, which JavaScript accepts).
std::string JsString(const std::string& text);

}  // namespace webengine::detail
