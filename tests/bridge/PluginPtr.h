#pragma once
// A plug-in owned as a VST 3 host owns it: released, never deleted.

#include <memory>

#include "core/VorlakK52.h"

namespace bridgetest {

struct PluginRelease {
  void operator()(VorlakK52* p) const { p->release(); }
};
using PluginPtr = std::unique_ptr<VorlakK52, PluginRelease>;
inline PluginPtr MakePlugin() { return PluginPtr(new VorlakK52(iplug::InstanceInfo{})); }

}  // namespace bridgetest
