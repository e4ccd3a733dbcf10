/*
 * Implements the host objects handed to a plug-in. Each Make wraps a new object, which starts with
 * one reference, with ComPtr::Adopt. Each queryInterface answers only FUnknown and the object's
 * own interface, read in the module's byte order, and every code goes out through In(Speaks()).
 * ComponentHandler and PlugFrame append each call under a mutex, stamped with the calling thread,
 * and hand out copies. AttributeList keeps four maps keyed by the attribute ID's text, and
 * ChannelContextInfo fills one with a track's channel information.
 */
#include "host/HostContext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/vst3/Strings.h"

namespace vorlak::host {

using namespace Steinberg;

namespace {

// The extent of one side of a rectangle, taken in 64 bits (a rectangle may span the whole int range or
// be turned inside out) and held at the ends of the int range.
int Extent(int32 from, int32 to) {
  // For example, left INT32_MIN and right INT32_MAX differ by 4294967295 in 64 bits, which is
  // clamped to INT32_MAX. Left 100 and right 40 give -60, which is kept as a negative extent.
  return static_cast<int>(
      std::clamp(static_cast<int64>(to) - from, static_cast<int64>(INT32_MIN), static_cast<int64>(INT32_MAX)));
}

}  // namespace

ComPtr<HostApplication> HostApplication::Make(std::string name, const Conventions& conventions) {
  return ComPtr<HostApplication>::Adopt(new HostApplication(std::move(name), conventions), conventions);
}

tresult HostApplication::queryInterface(const TUID iid, void** obj) {
  // A null out pointer is refused before anything is written, with the error code in the module's
  // convention.
  if (!obj) return kInvalidArgument.In(Speaks());
  // The reference added here belongs to the caller, who must release it.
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
  // 128 is passed as the capacity of the caller's buffer, in UTF-16 units (a String128).
  Text::Utf8ToUtf16(name, out, 128);
  return kResultOk;
}

tresult HostApplication::createInstance(TUID, TUID, void** obj) {
  // No host-side messages or attribute lists yet: a single-component plug-in needs none.
  if (obj) *obj = nullptr;
  // The out pointer is cleared when given, so a caller never reads a stale interface.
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
  // The thread is taken before the lock, so it is the plug-in's calling thread whatever else holds
  // the mutex.
  r.thread = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(lock);
  records.push_back(r);
}

tresult ComponentHandler::beginEdit(Vst::ParamID id) {
  // The value stays 0.0 for each call that carries none.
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
  // The copy is made under the lock, so calls arriving on other threads cannot change what the
  // caller reads.
  return records;
}

ComPtr<AttributeList> AttributeList::Make(const Conventions& conventions) {
  return ComPtr<AttributeList>::Adopt(new AttributeList(conventions), conventions);
}

tresult AttributeList::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument.In(Speaks());
  if (Names<Vst::IAttributeList>(iid)) {
    addRef();
    *obj = static_cast<Vst::IAttributeList*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface.In(Speaks());
}

tresult AttributeList::setInt(Vst::AttrID id, int64 value) {
  // A null ID is refused. Otherwise the C-string ID is copied into a std::string key, so the
  // caller's text need not outlive the call. Setting an existing key overwrites its value.
  if (!id) return kInvalidArgument.In(Speaks());
  ints[id] = value;
  return kResultOk;
}

tresult AttributeList::getInt(Vst::AttrID id, int64* value) {
  if (!id || !value) return kInvalidArgument.In(Speaks());
  auto it = ints.find(id);
  // kResultFalse means the key is absent, unlike kInvalidArgument for a bad call, and *value is
  // left untouched.
  if (it == ints.end()) return kResultFalse;
  *value = it->second;
  return kResultTrue;
}

tresult AttributeList::setFloat(Vst::AttrID id, double value) {
  if (!id) return kInvalidArgument.In(Speaks());
  floats[id] = value;
  return kResultOk;
}

tresult AttributeList::getFloat(Vst::AttrID id, double* value) {
  if (!id || !value) return kInvalidArgument.In(Speaks());
  auto it = floats.find(id);
  if (it == floats.end()) return kResultFalse;
  *value = it->second;
  return kResultTrue;
}

tresult AttributeList::setString(Vst::AttrID id, const Vst::TChar* string) {
  if (!id || !string) return kInvalidArgument.In(Speaks());
  strings[id] = std::u16string(string);
  return kResultOk;
}

tresult AttributeList::getString(Vst::AttrID id, Vst::TChar* string, uint32 sizeInBytes) {
  if (!id || !string) return kInvalidArgument.In(Speaks());
  auto it = strings.find(id);
  if (it == strings.end()) return kResultFalse;
  // With 2-byte TChar, stored "Bus" takes (3 + 1) × 2 = 8 bytes. A caller offering 6 bytes gets
  // the 3 characters with no terminator, and one offering 20 gets all 8 bytes.
  const size_t stored = (it->second.size() + 1) * sizeof(Vst::TChar);
  std::memcpy(string, it->second.c_str(), std::min<size_t>(stored, sizeInBytes));
  return kResultTrue;
}

tresult AttributeList::setBinary(Vst::AttrID id, const void* data, uint32 sizeInBytes) {
  // Null data is accepted only for an empty blob. std::string keeps every byte, zeros included.
  if (!id || (!data && sizeInBytes)) return kInvalidArgument.In(Speaks());
  binaries[id] = std::string(static_cast<const char*>(data), sizeInBytes);
  return kResultOk;
}

tresult AttributeList::getBinary(Vst::AttrID id, const void** data, uint32* sizeInBytes) {
  if (!id || !data || !sizeInBytes) return kInvalidArgument.In(Speaks());
  auto it = binaries.find(id);
  if (it == binaries.end()) return kResultFalse;
  *data = it->second.data();
  *sizeInBytes = static_cast<uint32>(it->second.size());
  return kResultTrue;
}

ComPtr<AttributeList> ChannelContextInfo(const std::string& trackNameUtf8, const Conventions& conventions) {
  auto list = AttributeList::Make(conventions);
  String128 name{};
  Text::Utf8ToUtf16(trackNameUtf8, name, 128);
  list->setString(Vst::ChannelContext::kChannelNameKey, name);
  list->setInt(Vst::ChannelContext::kChannelNameLengthKey, static_cast<int64>(trackNameUtf8.size()));
  // The index and the fader location are fixed: every track is reported as channel 1, before the
  // volume fader.
  list->setInt(Vst::ChannelContext::kChannelIndexKey, 1);
  list->setInt(Vst::ChannelContext::kChannelPluginLocationKey, Vst::ChannelContext::kPreVolumeFader);
  return list;
}

ComPtr<PlugFrame> PlugFrame::Make(const Conventions& conventions, Resize resize) {
  return ComPtr<PlugFrame>::Adopt(new PlugFrame(conventions, std::move(resize)), conventions);
}

tresult PlugFrame::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument.In(Speaks());
  if (Names<IPlugFrame>(iid)) {
    addRef();
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface.In(Speaks());
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (!view || !newSize) return kInvalidArgument.In(Speaks());
  // For example, left 10 and right 410 give a width of 400.
  const int width = Extent(newSize->left, newSize->right);
  const int height = Extent(newSize->top, newSize->bottom);
  {
    std::lock_guard<std::mutex> guard(lock);
    // The request is recorded before the callback runs, so it appears even when resize fails or is
    // unset.
    requests.push_back({width, height, std::this_thread::get_id()});
  }
  // With no callback, the request is accepted as if it had been done.
  if (!resize) return kResultOk;
  return resize(view, width, height) ? kResultOk : kResultFalse;
}

std::vector<PlugFrame::Request> PlugFrame::Requests() const {
  std::lock_guard<std::mutex> guard(lock);
  return requests;
}

}  // namespace vorlak::host
