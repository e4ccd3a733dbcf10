// The COM side of the VST 3 object: which interfaces it answers and its reference count. Nothing
// here knows what a call means.
#include "vst3/IPlugVST3.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult IPlugVST3::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  void* found = nullptr;
  // FUnknown and IPluginBase always answer through the component path, so the object has one
  // identity whatever interface the host started from.
  if (FUnknown::iid.Equals(iid) || Steinberg::IPluginBase::iid.Equals(iid) || IComponent::iid.Equals(iid))
    found = static_cast<IComponent*>(this);
  else if (IAudioProcessor::iid.Equals(iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (IEditController::iid.Equals(iid))
    found = static_cast<IEditController*>(this);
  else if (IProcessContextRequirements::iid.Equals(iid))
    found = static_cast<IProcessContextRequirements*>(this);
  else if (ChannelContext::IInfoListener::iid.Equals(iid))
    found = static_cast<ChannelContext::IInfoListener*>(this);
  else if (vorlak::IPresetAccess::iid.Equals(iid))
    found = static_cast<vorlak::IPresetAccess*>(this);
  else if (vorlak::IMeterAccess::iid.Equals(iid))
    found = static_cast<vorlak::IMeterAccess*>(this);
  // IConnectionPoint is refused on purpose: a single-component object has nothing to connect,
  // and hosts that see it connect the object to itself.
  *obj = found;
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 IPlugVST3::addRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 IPlugVST3::release() {
  const uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // No timer tick may run while the object comes apart.
    StopTimer();
    delete this;
  }
  return left;
}

}  // namespace iplug
