#include "host/Instance.h"

#include <cstdio>

namespace vorlak::host {

using namespace Steinberg;

std::string ClassIdText(const TUID cid) {
  std::string text;
  char hex[3];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(static_cast<uint8>(cid[i])));
    text += hex;
  }
  return text;
}

Instance::Instance(IPluginFactory& factory, const TUID cid, FUnknown* hostContext,
                   Vst::IComponentHandler* handler) {
  void* obj = nullptr;
  if (factory.createInstance(cid, Vst::IComponent::iid.Raw(), &obj) != kResultOk || !obj) {
    error = "createInstance failed";
    return;
  }
  component = ComPtr<Vst::IComponent>::Adopt(static_cast<Vst::IComponent*>(obj));
  if (component->initialize(hostContext) != kResultOk) {
    error = "initialize failed";
    return;
  }
  initialized = true;
  processor = component.Query<Vst::IAudioProcessor>();
  if (!processor) {
    error = "no IAudioProcessor";
    return;
  }
  // A single-component effect answers the controller query on the component itself.
  controller = component.Query<Vst::IEditController>();
  if (!controller) {
    error = "no IEditController on the component";
    return;
  }
  if (handler) {
    if (controller->setComponentHandler(handler) != kResultOk) {
      error = "setComponentHandler failed";
      return;
    }
    handlerSet = true;
  }
}

Instance::~Instance() {
  if (controller && handlerSet) controller->setComponentHandler(nullptr);
  if (component && initialized) component->terminate();
  controller.Reset();
  processor.Reset();
  component.Reset();
}

}  // namespace vorlak::host
