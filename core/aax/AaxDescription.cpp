/*
 * Describes the effect to the AAX host. DescribeAaxEffect adds the names and the dynamics
 * category, then one component per I/O configuration parsed from the channel text.
 * FillAaxSetupInfo fills each component with the type IDs at the same index of the native and
 * AudioSuite tables. Errors from the descriptor calls are OR-ed together, and the effect is added
 * only when none occurred. CreateAaxEffectParameters is the registered create procedure.
 */
#include "core/aax/AaxDescription.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>

#include "aax/AaxDescriber.h"
#include "aax/IPlugAAXView.h"
#include "core/AllocatePlugin.h"
#include "core/ProductConfig.h"
#include "core/VorlakK52.h"
#include "platform/aax/AAXServices.h"

namespace {

// Both tables must have the same length, so index i always names one native and AudioSuite pair.
constexpr size_t kIDTableSize = std::size(vorlak::aax::kNativePlugInIDs);
static_assert(std::size(vorlak::aax::kAudioSuitePlugInIDs) == kIDTableSize);

}  // namespace

void FillAaxSetupInfo(const iplug::AaxIOConfig& config, AAX_CTypeID nativeID, AAX_CTypeID audioSuiteID,
                      iplug::AaxSetupInfo& info) {
  const iplug::PluginConfig plugin = vorlak::MakePluginConfig();
  // With no input buses, the stem format for zero channels is used; only the first bus sets the
  // main stem.
  info.mInputStemFormat = iplug::StemFormatForChannels(config.inputBuses.empty() ? 0 : config.inputBuses.front());
  info.mOutputStemFormat = iplug::StemFormatForChannels(config.outputBuses.empty() ? 0 : config.outputBuses.front());

  // Output buses after the main one become aux output stems ("Output 2" on).
  const int busCount = static_cast<int>(config.outputBuses.size());
  // For example, four output buses give three aux stems, "Output 2" to "Output 4", as long as the
  // record's capacity allows that many.
  info.mNumAuxOutputStems = busCount > 1 ? std::min(busCount - 1, iplug::AaxSetupInfo::kMaxAuxOutputStems) : 0;
  for (int k = 0; k < info.mNumAuxOutputStems; ++k) {
    const auto slot = static_cast<size_t>(k);
    info.mAuxOutputStemNames[slot] = "Output " + std::to_string(k + 2);
    info.mAuxOutputStemFormats[slot] = iplug::StemFormatForChannels(config.outputBuses[slot + 1]);
  }

  info.mManufacturerID = plugin.makerId;
  info.mProductID = plugin.uniqueId;
  info.mPlugInIDNative = nativeID;
  info.mPlugInIDAudioSuite = audioSuiteID;
  info.mCanBypass = true;

  const std::string midiName = std::string(plugin.pluginName) + " Midi";
  info.mNeedsInputMIDI = false;
  info.mInputMIDINodeName = midiName;
  info.mInputMIDIChannelMask = 1;
  info.mNeedsOutputMIDI = false;
  info.mOutputMIDINodeName = midiName;
  info.mOutputMIDIChannelMask = 0xFFFF;
  info.mNeedsTransport = true;
  info.mLatency = plugin.latency;
}

AAX_Result DescribeAaxEffect(AAX_ICollection& collection) {
  const iplug::PluginConfig plugin = vorlak::MakePluginConfig();
  AAX_IEffectDescriptor* effect = collection.NewDescriptor();
  if (effect == nullptr) return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;
  // One effect name (and package name) per line of the plug-in's name.
  std::istringstream names(plugin.pluginName);
  // Empty lines are skipped, so a name without a newline gives one name and a trailing newline
  // adds nothing.
  for (std::string piece; std::getline(names, piece, '\n');) {
    if (piece.empty()) continue;
    err |= effect->AddName(piece.c_str());
    collection.AddPackageName(piece.c_str());
  }
  err |= effect->AddCategory(AAX_ePlugInCategory_Dynamics);

  const std::vector<iplug::AaxIOConfig> configs = iplug::AaxIOConfigs(plugin.channelIO);
  // Every configuration has its pair of type IDs; one without would have no identity to describe.
  AAX_ASSERT(configs.size() == kIDTableSize);
  // Bounded by both sizes, so a configuration beyond the tables is left undescribed instead of
  // reading past them if the assertion does not stop it.
  for (size_t i = 0; i < configs.size() && i < kIDTableSize; ++i) {
    iplug::AaxSetupInfo info;
    FillAaxSetupInfo(configs[i], vorlak::aax::kNativePlugInIDs[i], vorlak::aax::kAudioSuitePlugInIDs[i], info);
    err |= iplug::DescribeAaxComponent(*effect, info);
    AAX_ASSERT(err == AAX_SUCCESS);
  }

  err |= effect->AddProcPtr(&CreateAaxEffectParameters, AAX_eProcPtrID_Create_EffectParameters);
  err |= effect->AddProcPtr(&iplug::AAX_CEffectGUI_IPLUG::Create, AAX_eProcPtrID_Create_EffectGUI);

  // The effect is listed only when its whole description went through.
  if (err == AAX_SUCCESS) err = collection.AddEffect(vorlak::aax::kEffectID, effect);
  AAX_ASSERT(err == AAX_SUCCESS);

  collection.SetManufacturerName(plugin.makerName);
  collection.SetPackageVersion(static_cast<uint32_t>(plugin.version));
  return err;
}

AAX_IObject* CreateAaxEffectParameters() {
  try {
    // A default InstanceInfo is used; the plug-in is handed back as its AAX parameters base, and a
    // null from AllocatePlugin stays null.
    VorlakK52* plugin = AllocatePlugin(iplug::InstanceInfo{});
    return plugin ? static_cast<iplug::AAX_CIPlugParameters*>(plugin) : nullptr;
  } catch (...) {
    // Nothing may escape into the host.
    return nullptr;
  }
}
