#pragma once
// What the fuzz targets share: one plug-in per process (creating one starts its timer thread), and
// the check that no input can leave a parameter outside its range.

#include <cstdlib>

#include "FuzzHome.h"
#include "core/VorlakK52.h"

namespace fuzzsupport {

inline VorlakK52& Plugin() {
  // The plug-in reads its preferences when it is made: from the fuzz home, never the real one.
  static VorlakK52* plugin = (Home(), new VorlakK52(iplug::InstanceInfo{}));
  return *plugin;
}

inline void CheckParameterRanges(const iplug::IPluginBase& plugin) {
  for (int i = 0; i < plugin.NParams(); ++i) {
    const iplug::IParam& p = *plugin.GetParam(i);
    const double v = p.Value();
    // Written as a negation so that a NaN fails too.
    if (!(v >= p.min && v <= p.max)) std::abort();
  }
}

}  // namespace fuzzsupport
