/*
 * Implements Instance's setup and teardown, plus class ID text. The constructor stops at the first
 * failing step and records it in error. It sets initialized and handlerSet only once terminate and
 * the handler reset are owed. The destructor undoes only those steps, then drops the controller
 * and processor references before the component's.
 */
#include "host/Instance.h"

#include <cstdio>
#include <string>

namespace vorlak::host {

using namespace Steinberg;

std::string ClassIdText(const TUID cid, UidByteOrder order) {
  std::string text;
  char hex[9];
  const FUID id = FUID::FromRaw(cid, order);
  for (uint32 word : id.Words()) {
    // hex holds 8 digits plus the terminator, so a word 0x1A2B prints as 00001A2B.
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(word));
    text += hex;
  }
  return text;
}

Instance::Instance(const ComPtr<IPluginFactory>& factory, const TUID cid, FUnknown* hostContext,
                   Vst::IComponentHandler* handler)
    : speaks(factory.Conventions() ? factory.Conventions() : &kNonComConventions) {
  if (!factory) {
    error = "no factory";
    return;
  }
  void* obj = nullptr;
  // The IComponent IID is laid out in the module's byte order.
  const tresult created = factory->createInstance(cid, Vst::IComponent::iid.Raw(speaks->iidOrder), &obj);
  if (created != kResultOk || !obj) {
    error = "createInstance failed (" + std::to_string(created) + ")";
    return;
  }
  // Adopt takes over the reference that createInstance returned, without adding another.
  component = ComPtr<Vst::IComponent>::Adopt(static_cast<Vst::IComponent*>(obj), *speaks);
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
  // The handler is cleared before terminate, and only if it was installed.
  if (controller && handlerSet) controller->setComponentHandler(nullptr);
  if (component && initialized) component->terminate();
  controller.Reset();
  processor.Reset();
  component.Reset();
}

}  // namespace vorlak::host
