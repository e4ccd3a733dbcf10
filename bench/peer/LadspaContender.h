// Adapts a stereo LADSPA plug-in to the timing harness.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bench/peer/Harness.h"
#include "bench/peer/LadspaPlugin.h"

namespace vorlak::peer {

// Activates `plugin` (it must have exactly two audio inputs and two audio outputs, taken as left and
// right in port order) and returns a contender whose process call connects the four audio ports to the
// block's buffers and runs the plug-in: what a LADSPA host does each cycle. The contender keeps the
// plug-in alive; `describe` may read its control ports after the run.
Contender StereoLadspaContender(std::shared_ptr<LadspaPlugin> plugin, std::string name, std::string group, bool peer,
                                std::function<std::string(const LadspaPlugin&)> describe = {});

}  // namespace vorlak::peer
