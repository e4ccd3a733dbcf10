#include "host/HostContext.h"

#include "platform/vst3/Strings.h"

namespace vorlak::host {

using namespace Steinberg;

ComPtr<HostApplication> HostApplication::Make(std::string name, const Conventions& conventions) {
  return ComPtr<HostApplication>::Adopt(new HostApplication(std::move(name), conventions), conventions);
}

tresult HostApplication::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument.In(Speaks());
  if (Names<Vst::IHostApplication>(iid)) {
    addRef();
    *obj = static_cast<Vst::IHostApplication*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface.In(Speaks());
}

tresult HostApplication::getName(TChar* out) {
  if (!out) return kInvalidArgument.In(Speaks());
  Text::Utf8ToUtf16(name, out, 128);
  return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj) {
  // No host-side messages or attribute lists yet: a single-component plug-in needs none.
  if (obj) *obj = nullptr;
  return kNoInterface.In(Speaks());
}

ComPtr<ComponentHandler> ComponentHandler::Make(const Conventions& conventions) {
  return ComPtr<ComponentHandler>::Adopt(new ComponentHandler(conventions), conventions);
}

tresult ComponentHandler::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument.In(Speaks());
  if (Names<Vst::IComponentHandler>(iid)) {
    addRef();
    *obj = static_cast<Vst::IComponentHandler*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface.In(Speaks());
}

void ComponentHandler::Add(Record r) {
  r.thread = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(lock);
  records.push_back(r);
}

tresult ComponentHandler::beginEdit(Vst::ParamID id) {
  Add({Call::BeginEdit, id, 0.0, {}});
  return kResultOk;
}

tresult ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
  Add({Call::PerformEdit, id, value, {}});
  return kResultOk;
}

tresult ComponentHandler::endEdit(Vst::ParamID id) {
  Add({Call::EndEdit, id, 0.0, {}});
  return kResultOk;
}

tresult ComponentHandler::restartComponent(int32 flags) {
  Add({Call::RestartComponent, static_cast<Vst::ParamID>(flags), 0.0, {}});
  return kResultOk;
}

std::vector<ComponentHandler::Record> ComponentHandler::Records() const {
  std::lock_guard<std::mutex> guard(lock);
  return records;
}

}  // namespace vorlak::host
