#include "aax/IPlugAAX.h"

namespace iplug {

IPlugAAX::IPlugAAX(const InstanceInfo&, const PluginConfig& config, int timerPeriodMs)
    : IPlugAPIBase(config, timerPeriodMs) {}

IPlugAAX::~IPlugAAX() { StopTimer(); }

}  // namespace iplug
