#pragma once
// The AAX format wrapper. For now it carries the format-neutral framework and the processor values;
// the AAX host interfaces (description, parameters by identifier, chunks) attach here.

#include "framework/IPlugAPIBase.h"
#include "framework/IPlugProcessor.h"

namespace iplug {

class IPlugAAX : public IPlugAPIBase, public IPlugProcessor {
 public:
  IPlugAAX(const InstanceInfo& info, const PluginConfig& config, int timerPeriodMs);
  ~IPlugAAX() override;
  IPlugAAX(const IPlugAAX&) = delete;
  IPlugAAX& operator=(const IPlugAAX&) = delete;
};

}  // namespace iplug
