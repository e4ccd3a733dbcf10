/*
 * Builds the VST 3 module's factory and the record of its one class, and turns the shared
 * allocator into that class's create function. AcquirePluginFactory, under factoryLock, hands back
 * the live factory with one more reference, or builds a new one and registers the class with it.
 * Each factory is given ForgetFactory, which clears the shared pointer only when that pointer
 * still names the factory passed in. The class record is built once and reused.
 */
#include "core/Factory.h"

#include <cstdio>
#include <mutex>

#include "core/PluginFactory.h"
#include "core/Profile.h"
#include "core/VorlakK52.h"
#include "platform/vst3/Strings.h"

using namespace Steinberg;

namespace {

constexpr uint32 kClassIdWord1 = 0xF2AEE70D;
constexpr uint32 kClassIdWord2 = 0x00DE4F4E;
constexpr const char* kMakerUrl = "https://www.vorlak.com";
constexpr const char* kMakerEmail = "support@vorlak.com";
constexpr const char* kSubCategories = "Fx|Dynamics";
constexpr const char* kAudioEffectClass = "Audio Module Class";
constexpr const char* kSdkVersion = "VST 3.7.7";

// The factory the module hands out, while it lives. Guarded, because a host may drop the last
// reference on one thread while asking for the factory on another.
std::mutex factoryLock;
CPluginFactory* currentFactory = nullptr;

void ForgetFactory(CPluginFactory* dying) {
  std::lock_guard<std::mutex> guard(factoryLock);
  // The comparison matters when a factory could no longer take a reference and a new one replaced
  // it: the older factory's later call must not clear the newer one.
  if (currentFactory == dying) currentFactory = nullptr;
}

FUnknown* CreateInstanceForFactory(void* context) { return CreatePluginInstance(context); }

}  // namespace

// The context is ignored and each instance gets a default InstanceInfo.
Vst::IAudioProcessor* CreatePluginInstance(void*) {
  // Any exception from construction, including a failed allocation, becomes a null return instead
  // of crossing into the host.
  try {
    return static_cast<Vst::IAudioProcessor*>(AllocatePlugin(iplug::InstanceInfo{}));
  } catch (...) {
    return nullptr;
  }
}

namespace vorlak {

FUID PluginClassId() {
  const iplug::PluginConfig config = profile::MakePluginConfig();
  // The same four words give a different 16-byte ID depending on the byte order the profile asks
  // for.
  const auto order = profile::Vst3ClassIdByteOrder() == profile::ClassIdByteOrder::ComGuid
                         ? FUID::ByteOrder::ComGuid
                         : FUID::ByteOrder::BigEndianWords;
  return FUID::FromWords(kClassIdWord1, kClassIdWord2, config.makerId, config.uniqueId, order);
}

const VstClassInfo& PluginClassInfo() {
  // A function-local static initialised by a lambda is built once, even if several threads ask for
  // it at the same time.
  static const VstClassInfo info = [] {
    const iplug::PluginConfig config = profile::MakePluginConfig();
    VstClassInfo ci{};
    PluginClassId().CopyTo(ci.cid);
    ci.cardinality = PClassInfo::kManyInstances;
    Text::CopyField(ci.category, kAudioEffectClass);
    Text::CopyField(ci.name, config.pluginName);
    ci.classFlags = Vst::kSimpleModeSupported;
    Text::CopyField(ci.subCategories, kSubCategories);
    // The vendor stays empty: hosts then show the factory's vendor.
    char version[32];
    // The packed version holds major in bits 16 and up, minor in bits 8–15 and patch in bits 0–7,
    // so 0x010203 becomes "1.2.3"; 32 bytes fit even "65535.255.255".
    std::snprintf(version, sizeof version, "%d.%d.%d", (config.version >> 16) & 0xFFFF, (config.version >> 8) & 0xFF,
                  config.version & 0xFF);
    Text::CopyField(ci.version, version);
    Text::CopyField(ci.sdkVersion, kSdkVersion);
    return ci;
  }();
  return info;
}

IPluginFactory* AcquirePluginFactory() {
  std::lock_guard<std::mutex> guard(factoryLock);
  // When the current factory can no longer take a reference, a new one is built below and replaces
  // it.
  if (currentFactory && currentFactory->TryAddRef()) return currentFactory;

  const iplug::PluginConfig config = profile::MakePluginConfig();
  PFactoryInfo info{};
  Text::CopyField(info.vendor, config.makerName);
  Text::CopyField(info.url, kMakerUrl);
  Text::CopyField(info.email, kMakerEmail);
  info.flags = PFactoryInfo::kUnicode;

  // The class is registered only with a new factory, so a factory never lists it twice.
  auto* factory = new CPluginFactory(info, &ForgetFactory);
  factory->AddClass(PluginClassInfo(), &CreateInstanceForFactory, nullptr);
  currentFactory = factory;
  return factory;
}

}  // namespace vorlak
