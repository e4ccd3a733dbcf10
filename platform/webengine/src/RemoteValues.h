#pragma once
// Turning what the DevTools protocol returns (RemoteObject, exception details, console arguments)
// into the texts the engine reports.

#include <string>

#include <nlohmann/json.hpp>

#include "platform/webengine/WebEngine.h"

namespace webengine::detail {

// The JSON text of a value returned by Runtime.evaluate with returnByValue, as JSON.stringify would
// write it: undefined, functions, NaN and the infinities become "null", -0 becomes "0". A BigInt
// cannot be written and fails, as it does in JSON.stringify.
ScriptResult EvaluationResult(const nlohmann::json& evaluateResult);

// One line for a thrown exception: its description (message and stack) when it has one.
std::string ExceptionText(const nlohmann::json& exceptionDetails);

// console.log's arguments as one line, separated by spaces.
std::string ConsoleText(const nlohmann::json& args);

// JSON text with invalid UTF-8 replaced rather than thrown over.
std::string DumpJson(const nlohmann::json& value);

}  // namespace webengine::detail
