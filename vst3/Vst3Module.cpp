#include "vst3/Vst3Module.h"

#include <mutex>

#include "vst3/PluginFactory.h"

namespace iplug {

namespace {

// The factory the module hands out, while it lives. Guarded, because a host may drop the last
// reference on one thread while asking for the factory on another.
std::mutex factoryLock;
PluginFactory* currentFactory = nullptr;

void ForgetFactory(PluginFactory* dying) {
  std::lock_guard<std::mutex> guard(factoryLock);
  if (currentFactory == dying) currentFactory = nullptr;
}

}  // namespace

Steinberg::IPluginFactory* AcquirePluginFactory() {
  std::lock_guard<std::mutex> guard(factoryLock);
  if (currentFactory && currentFactory->TryAddRef()) return currentFactory;

  const Vst3ModuleDescription& description = DescribeVst3Module();
  // The class is registered only with a new factory, so a factory never lists it twice.
  auto* factory = new PluginFactory(description.factoryInfo, &ForgetFactory);
  factory->AddClass(description.classInfo, description.create, nullptr);
  currentFactory = factory;
  return factory;
}

}  // namespace iplug
