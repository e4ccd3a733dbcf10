/*
 * Publishes the plug-in to a VST 3 host. DescribeVst3Module builds the factory record once, with
 * the vendor and contact fields and the single class record from PluginClassInfo, whose ID comes
 * from PluginClassId. The factory's create hook forwards to CreatePluginInstance, which builds the
 * plug-in through AllocatePlugin and turns any exception into null.
 */
#include "core/vst3/Vst3Description.h"

#include "core/AllocatePlugin.h"
#include "core/ProductConfig.h"
#include "core/Profile.h"
#include "core/VorlakK52.h"
#include "platform/vst3/Strings.h"
#include "vst3/Vst3Module.h"

using namespace Steinberg;

namespace {

constexpr uint32 kClassIdWord1 = 0xF2AEE70D;
constexpr uint32 kClassIdWord2 = 0x00DE4F4E;
constexpr const char* kMakerUrl = "https://www.vorlak.com";
constexpr const char* kMakerEmail = "support@vorlak.com";
constexpr const char* kSubCategories = "Fx|Dynamics";
constexpr const char* kAudioEffectClass = "Audio Module Class";
constexpr const char* kSdkVersion = "VST 3.7.7";

// Adapts CreatePluginInstance to the factory's create signature, passing the context along.
FUnknown* CreateInstanceForFactory(void* context) { return CreatePluginInstance(context); }

}  // namespace

Vst::IAudioProcessor* CreatePluginInstance(void*) {
  try {
    return static_cast<Vst::IAudioProcessor*>(AllocatePlugin(iplug::InstanceInfo{}));
  } catch (...) {
    return nullptr;
  }
}

namespace vorlak {

FUID PluginClassId() {
  const iplug::PluginConfig config = MakePluginConfig();
  const auto order = profile::Vst3ClassIdByteOrder() == profile::ClassIdByteOrder::ComGuid
                         ? FUID::ByteOrder::ComGuid
                         : FUID::ByteOrder::BigEndianWords;
  // Two fixed words come first, then the maker and unique IDs; only the byte order differs between
  // profiles.
  return FUID::FromWords(kClassIdWord1, kClassIdWord2, config.makerId, config.uniqueId, order);
}

const PClassInfo2& PluginClassInfo() {
  // The lambda runs on the first call only, and C++ makes that static initialisation thread-safe;
  // later calls return the same record.
  static const PClassInfo2 info = [] {
    const iplug::PluginConfig config = MakePluginConfig();
    PClassInfo2 ci{};
    PluginClassId().CopyTo(ci.cid);
    ci.cardinality = PClassInfo::kManyInstances;
    Text::CopyField(ci.category, kAudioEffectClass);
    Text::CopyField(ci.name, config.pluginName);
    ci.classFlags = Vst::kSimpleModeSupported;
    Text::CopyField(ci.subCategories, kSubCategories);
    // The vendor stays empty: hosts then show the factory's vendor.
    Text::CopyField(ci.version, iplug::VersionText(config.version).c_str());
    Text::CopyField(ci.sdkVersion, kSdkVersion);
    return ci;
  }();
  return info;
}

}  // namespace vorlak

const iplug::Vst3ModuleDescription& iplug::DescribeVst3Module() {
  static const Vst3ModuleDescription description = [] {
    const PluginConfig config = vorlak::MakePluginConfig();
    Vst3ModuleDescription d{};
    Text::CopyField(d.factoryInfo.vendor, config.makerName);
    Text::CopyField(d.factoryInfo.url, kMakerUrl);
    Text::CopyField(d.factoryInfo.email, kMakerEmail);
    d.factoryInfo.flags = PFactoryInfo::kUnicode;
    // The class record is copied into the description, so it shares the class ID and version text
    // built in PluginClassInfo.
    d.classInfo = vorlak::PluginClassInfo();
    d.create = &CreateInstanceForFactory;
    return d;
  }();
  return description;
}
