#pragma once
// The module's class factory: a registry of classes with their information and create
// functions, answering the three factory interfaces through one vtable.

#include <atomic>
#include <vector>

#include "platform/vst3/IPluginFactory.h"

namespace iplug {

class PluginFactory : public Steinberg::IPluginFactory3 {
 public:
  using FUnknown = Steinberg::FUnknown;
  using FIDString = Steinberg::FIDString;
  using PClassInfo = Steinberg::PClassInfo;
  using PClassInfo2 = Steinberg::PClassInfo2;
  using PClassInfoW = Steinberg::PClassInfoW;
  using PFactoryInfo = Steinberg::PFactoryInfo;
  using TUID = Steinberg::TUID;
  using int32 = Steinberg::int32;
  using tresult = Steinberg::tresult;
  using uint32 = Steinberg::uint32;

  // Returns a new object carrying one reference for the caller, or null.
  using CreateFunction = FUnknown* (*)(void* context);
  // Runs from the destructor, so the owner can forget a factory that no longer exists.
  using DestroyHook = void (*)(PluginFactory* dying);

  // The new factory holds one reference, which belongs to whoever created it.
  explicit PluginFactory(const PFactoryInfo& info, DestroyHook onDestroy = nullptr);
  virtual ~PluginFactory();
  PluginFactory(const PluginFactory&) = delete;
  PluginFactory& operator=(const PluginFactory&) = delete;

  // Registers a class before the factory is handed out; the record is copied.
  void AddClass(const PClassInfo2& info, CreateFunction create, void* context);

  // Adds a reference unless the count has already reached zero, i.e. the factory is being
  // destroyed on another thread. The module uses it to hand out a cached factory safely.
  bool TryAddRef();

  tresult queryInterface(const TUID iid, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;

  tresult getFactoryInfo(PFactoryInfo* info) override;
  int32 countClasses() override;
  tresult getClassInfo(int32 index, PClassInfo* info) override;
  tresult createInstance(FIDString cid, FIDString iid, void** obj) override;
  tresult getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult setHostContext(FUnknown* context) override;

 private:
  struct ClassEntry {
    PClassInfo2 info;
    CreateFunction create;
    void* context;
  };
  const ClassEntry* Find(int32 index) const;

  std::atomic<uint32> refCount{1};
  PFactoryInfo factoryInfo;
  DestroyHook destroyHook;
  std::vector<ClassEntry> classes;
};

}  // namespace iplug
