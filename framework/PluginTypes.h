#pragma once

// Small types every layer of the framework passes around.

namespace iplug {

// Where a parameter change comes from; handed to every parameter-changed hook.
enum class ParamChangeSource : int { Initial = 0, Host = 1, Recall = 2, Editor = 3 };

// What the creator knows about the instance; the VST 3 factory passes an empty record.
struct InstanceInfo {};

}  // namespace iplug

using iplug::ParamChangeSource;
