/*
 * Implements the module's class factory: classes are registered with AddClass, then hosts read
 * their records by index and create instances by class id. Index lookups go through Find, which
 * does the bounds check for the three getClassInfo calls. createInstance runs a class's create
 * function and hands the host the reference that queryInterface adds. The reference count starts
 * at 1, the last release deletes the factory, and the destructor then runs the destroy hook.
 * TryAddRef never raises a count that has reached zero.
 */
#include "vst3/PluginFactory.h"

#include <cstring>

#include "platform/vst3/Strings.h"

namespace iplug {

using namespace Steinberg;

PluginFactory::PluginFactory(const PFactoryInfo& info, DestroyHook onDestroy)
    : factoryInfo(info), destroyHook(onDestroy) {}

PluginFactory::~PluginFactory() {
  // Runs before the members are destroyed, so the hook still sees a whole object.
  if (destroyHook) destroyHook(this);
}

void PluginFactory::AddClass(const PClassInfo2& info, CreateFunction create, void* context) {
  classes.push_back(ClassEntry{info, create, context});
}

const PluginFactory::ClassEntry* PluginFactory::Find(int32 index) const {
  // Negative or past-end indexes give null, e.g. index 1 with one registered class.
  if (index < 0 || static_cast<size_t>(index) >= classes.size()) return nullptr;
  return &classes[static_cast<size_t>(index)];
}

bool PluginFactory::TryAddRef() {
  uint32 count = refCount.load(std::memory_order_relaxed);
  while (count != 0) {
    // On failure compare_exchange_weak reloads count, so a count that drops to zero meanwhile ends
    // the loop rather than being raised to one.
    if (refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

tresult PluginFactory::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknown::iid.Equals(iid) || IPluginFactory::iid.Equals(iid) || IPluginFactory2::iid.Equals(iid) ||
      IPluginFactory3::iid.Equals(iid)) {
    // Every accepted interface id gets the same IPluginFactory3 pointer.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PluginFactory::addRef() { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PluginFactory::release() {
  uint32 left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  // Only the release that takes the count from 1 to 0 deletes.
  if (left == 0) delete this;
  return left;
}

tresult PluginFactory::getFactoryInfo(PFactoryInfo* info) {
  if (!info) return kInvalidArgument;
  *info = factoryInfo;
  return kResultOk;
}

int32 PluginFactory::countClasses() { return static_cast<int32>(classes.size()); }

tresult PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
  const ClassEntry* entry = Find(index);
  if (!entry || !info) return kInvalidArgument;
  // The older record gets only the id, cardinality, category and name, each copied at its fixed
  // array size.
  std::memcpy(info->cid, entry->info.cid, sizeof info->cid);
  info->cardinality = entry->info.cardinality;
  std::memcpy(info->category, entry->info.category, sizeof info->category);
  std::memcpy(info->name, entry->info.name, sizeof info->name);
  return kResultOk;
}

tresult PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
  const ClassEntry* entry = Find(index);
  if (!entry || !info) return kInvalidArgument;
  *info = entry->info;
  return kResultOk;
}

tresult PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  const ClassEntry* entry = Find(index);
  if (!entry || !info) return kInvalidArgument;
  const PClassInfo2& src = entry->info;
  // The 8-bit fields are always terminated: the registry fills them that way.
  std::memcpy(info->cid, src.cid, sizeof info->cid);
  info->cardinality = src.cardinality;
  std::memcpy(info->category, src.category, sizeof info->category);
  Text::Utf8ToUtf16(src.name, info->name);
  info->classFlags = src.classFlags;
  std::memcpy(info->subCategories, src.subCategories, sizeof info->subCategories);
  Text::Utf8ToUtf16(src.vendor, info->vendor);
  Text::Utf8ToUtf16(src.version, info->version);
  Text::Utf8ToUtf16(src.sdkVersion, info->sdkVersion);
  return kResultOk;
}

tresult PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid) return kInvalidArgument;
  for (const ClassEntry& entry : classes) {
    // All 16 bytes of the id are compared; the first matching entry is used.
    if (std::memcmp(entry.info.cid, cid, sizeof(TUID)) != 0) continue;
    FUnknown* instance = entry.create ? entry.create(entry.context) : nullptr;
    // A missing create function and a create function that returns null both give kNoInterface.
    if (!instance) return kNoInterface;
    // The create function's reference goes away here: the host keeps only the one the
    // query adds, or the object dies at once when it lacks the interface.
    tresult result = instance->queryInterface(iid, obj);
    instance->release();
    if (result != kResultOk) {
      *obj = nullptr;
      return kNoInterface;
    }
    return kResultOk;
  }
  return kNoInterface;
}

tresult PluginFactory::setHostContext(FUnknown*) {
  // Nothing in this module uses a host context at factory level.
  return kNotImplemented;
}

}  // namespace iplug
