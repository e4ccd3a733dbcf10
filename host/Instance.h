#pragma once
// One plug-in instance as a host sets it up: created from the factory as a component,
// initialised with the host context, its processor and controller sides looked up, the
// component handler installed. Destruction undoes it in the order hosts use. Every identifier it
// hands the module is in the module's byte order, taken from the factory it was created with.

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
  // succeeded, Error() which one failed. The host context and handler must speak the module's
  // conventions (the factory's).
  Instance(const ComPtr<Steinberg::IPluginFactory>& factory, const Steinberg::TUID cid,
           Steinberg::FUnknown* hostContext, Steinberg::Vst::IComponentHandler* handler);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool Ok() const { return error.empty(); }
  const std::string& Error() const { return error; }

  Steinberg::Vst::IComponent* Component() const { return component.Get(); }
  Steinberg::Vst::IAudioProcessor* Processor() const { return processor.Get(); }
  Steinberg::Vst::IEditController* Controller() const { return controller.Get(); }
  // The conventions of the instance's module.
  const Steinberg::Conventions& Conventions() const { return *speaks; }

  // Another interface of the instance (the plug-in's own extensions, for instance); empty when
  // it has none.
  template <class J>
  ComPtr<J> Query() const {
    return component.template Query<J>();
  }

 private:
  const Steinberg::Conventions* speaks;
  ComPtr<Steinberg::Vst::IComponent> component;
  ComPtr<Steinberg::Vst::IAudioProcessor> processor;
  ComPtr<Steinberg::Vst::IEditController> controller;
  bool initialized = false;
  bool handlerSet = false;
  std::string error;
};

// Text of a class ID as hosts write it: 32 upper-case hex digits of its four words, read from the
// 16 bytes in the byte order of the module's conventions. Each profile builds its class ID in its
// own order, so the text is the same for both.
std::string ClassIdText(const Steinberg::TUID cid, Steinberg::UidByteOrder order);

}  // namespace vorlak::host
