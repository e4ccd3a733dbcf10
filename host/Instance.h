#pragma once
// One plug-in instance as a host sets it up: created from the factory as a component,
// initialised with the host context, its processor and controller sides looked up, the
// component handler installed. Destruction undoes it in the order hosts use.

#include <string>

#include "host/ComPtr.h"
#include "host/HostContext.h"
#include "platform/vst3/IAudioProcessor.h"
#include "platform/vst3/IComponent.h"
#include "platform/vst3/IEditController.h"
#include "platform/vst3/IPluginFactory.h"

namespace vorlak::host {

class Instance {
 public:
  // Creates and initialises an instance of the class `cid`; Ok() tells whether every step
  // succeeded, Error() which one failed.
  Instance(Steinberg::IPluginFactory& factory, const Steinberg::TUID cid, Steinberg::FUnknown* hostContext,
           Steinberg::Vst::IComponentHandler* handler);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool Ok() const { return error.empty(); }
  const std::string& Error() const { return error; }

  Steinberg::Vst::IComponent* Component() const { return component.Get(); }
  Steinberg::Vst::IAudioProcessor* Processor() const { return processor.Get(); }
  Steinberg::Vst::IEditController* Controller() const { return controller.Get(); }

 private:
  ComPtr<Steinberg::Vst::IComponent> component;
  ComPtr<Steinberg::Vst::IAudioProcessor> processor;
  ComPtr<Steinberg::Vst::IEditController> controller;
  bool initialized = false;
  bool handlerSet = false;
  std::string error;
};

// Text of a class ID as hosts write it: 32 upper-case hex digits of the 16 bytes.
std::string ClassIdText(const Steinberg::TUID cid);

}  // namespace vorlak::host
