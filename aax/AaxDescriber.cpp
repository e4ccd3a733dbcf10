/*
 * Turns the product's per-configuration records into AAX components. It maps channel counts to
 * stem formats and parses channel text into bus configurations. For each component it adds fields
 * at the fixed aaxfield indexes, then builds a property map, then names the processing callback,
 * and finally adds the component to the effect. Each step's result is ORed into one, so a failed
 * step does not stop later ones; only a missing descriptor or property map ends the build early.
 */
#include "aax/AaxDescriber.h"

#include <algorithm>
#include <string>

#include "framework/PluginConfig.h"

namespace iplug {

// Each case pairs a layout code with its width. Widths without a case, negative ones included,
// fall to AAX_eStemFormat_None.
AAX_EStemFormat StemFormatForChannels(int channels) {
  switch (channels) {
    case 1:
      return AAX_eStemFormat_Mono;
    case 2:
      return AAX_eStemFormat_Stereo;
    case 3:
      return AAX_StemFormat(0x0002, 3);
    case 4:
      return AAX_StemFormat(0x000E, 4);
    case 5:
      return AAX_StemFormat(0x0005, 5);
    case 6:
      return AAX_StemFormat(0x0006, 6);
    case 7:
      return AAX_StemFormat(0x000B, 7);
    case 8:
      return AAX_StemFormat(0x000C, 8);
    case 9:
      return AAX_StemFormat(0x0012, 9);
    case 10:
      return AAX_StemFormat(0x000D, 10);
    case 16:
      return AAX_StemFormat(0x0013, 16);
    default:
      return AAX_eStemFormat_None;
  }
}

// Each parsed channel pair becomes one main input bus and one main output bus: "1-1 2-2" gives
// {{1},{1}} and {{2},{2}}.
std::vector<AaxIOConfig> AaxIOConfigs(const char* channelIO) {
  std::vector<AaxIOConfig> configs;
  for (const ChannelIO& io : ParseChannelIO(channelIO)) configs.push_back({{io.inputs}, {io.outputs}});
  return configs;
}

AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor& effect, const AaxSetupInfo& setup) {
  AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
  // Without a descriptor there is nothing to fill or add, so this returns before any field is
  // described.
  if (component == nullptr) return AAX_ERROR_NULL_OBJECT;

  // Results are ORed rather than returned, so every later step still runs and the result is
  // nonzero if any step failed.
  AAX_Result err = AAX_SUCCESS;
  err |= component->AddAudioIn(aaxfield::AudioIn);
  err |= component->AddAudioOut(aaxfield::AudioOut);
  err |= component->AddAudioBufferLength(aaxfield::BufferLength);
  if (setup.mNeedsSideChain) err |= component->AddSideChainIn(aaxfield::SideChainIn);

  // Counts beyond what the record can hold are held to it rather than read past its arrays.
  const int32_t auxStems = std::clamp(setup.mNumAuxOutputStems, 0, AaxSetupInfo::kMaxAuxOutputStems);
  for (int32_t k = 0; k < auxStems; ++k) {
    const auto slot = static_cast<size_t>(k);
    err |= component->AddAuxOutputStem(aaxfield::FirstAuxOutputStem + k, setup.mAuxOutputStemFormats[slot],
                                       setup.mAuxOutputStemNames[slot].c_str());
  }
  // The count is held to the IDs actually present: mNumMeters 5 with 3 IDs adds 3 meters, and 0 or
  // a negative count adds none.
  const int32_t meters = std::clamp(setup.mNumMeters, 0, static_cast<int32_t>(setup.mMeterIDs.size()));
  if (meters > 0) err |= component->AddMeters(aaxfield::Meters, setup.mMeterIDs.data(), meters);

  if (setup.mNeedsInputMIDI) {
    err |= component->AddMIDINode(aaxfield::InputMIDI, AAX_eMIDINodeType_LocalInput, setup.mInputMIDINodeName.c_str(),
                                  setup.mInputMIDIChannelMask);
    // Additional nodes are only described together with the main input node. For example, 2 extra
    // nodes with the default name give "InputMIDI 2" and "InputMIDI 3" at FirstAdditionalInputMIDI
    // and the index after it.
    const int32_t extra = std::clamp(setup.mNumAdditionalInputMIDINodes, 0, AaxSetupInfo::kMaxAdditionalMIDINodes);
    for (int32_t k = 0; k < extra; ++k) {
      // Numbered after the main node, which is the first.
      const std::string name = setup.mInputMIDINodeName + " " + std::to_string(k + 2);
      err |= component->AddMIDINode(aaxfield::FirstAdditionalInputMIDI + k, AAX_eMIDINodeType_LocalInput, name.c_str(),
                                    setup.mInputMIDIChannelMask);
    }
  }
  if (setup.mNeedsOutputMIDI)
    err |= component->AddMIDINode(aaxfield::OutputMIDI, AAX_eMIDINodeType_LocalOutput,
                                  setup.mOutputMIDINodeName.c_str(), setup.mOutputMIDIChannelMask);
  if (setup.mNeedsGlobalMIDI)
    err |= component->AddMIDINode(aaxfield::GlobalMIDI, AAX_eMIDINodeType_Global, setup.mGlobalMIDINodeName.c_str(),
                                  setup.mGlobalMIDIEventMask);
  if (setup.mNeedsTransport)
    err |=
        component->AddMIDINode(aaxfield::Transport, AAX_eMIDINodeType_Transport, setup.mTransportNodeName.c_str(), 0);
  err |= component->AddEffectInstance(aaxfield::EffectInstance);

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  // Returning here leaves the component out of the effect; the ORed value keeps any earlier
  // failures.
  if (properties == nullptr) return err | AAX_ERROR_NULL_OBJECT;
  auto add = [&](AAX_EProperty property, AAX_CPropertyValue value) { err |= properties->AddProperty(property, value); };
  // Stem formats and type IDs go into the property value as their bit pattern.
  auto pattern = [](uint32_t bits) { return static_cast<AAX_CPropertyValue>(bits); };
  add(AAX_eProperty_LatencyContribution, setup.mLatency);
  add(AAX_eProperty_InputStemFormat, pattern(setup.mInputStemFormat));
  add(AAX_eProperty_OutputStemFormat, pattern(setup.mOutputStemFormat));
  add(AAX_eProperty_CanBypass, setup.mCanBypass ? 1 : 0);
  add(AAX_eProperty_Id300, 1);
  // This is only set when the transport node was described above, so the property and the node go
  // together.
  if (setup.mNeedsTransport) add(AAX_eProperty_UsesTransport, 1);
  if (setup.mUsesProperty151) add(AAX_eProperty_Id151, 1);
  if (!setup.mKeepsProperty304Default) add(AAX_eProperty_Id304, 0);
  if (setup.mHybridInputStemFormat != AAX_eStemFormat_None)
    add(AAX_eProperty_Id90, pattern(setup.mHybridInputStemFormat));
  if (setup.mHybridOutputStemFormat != AAX_eStemFormat_None)
    add(AAX_eProperty_Id91, pattern(setup.mHybridOutputStemFormat));
  // A side chain, when asked for, is declared mono.
  if (setup.mNeedsSideChain) add(AAX_eProperty_Id116, pattern(AAX_eStemFormat_Mono));
  add(AAX_eProperty_ManufacturerID, pattern(setup.mManufacturerID));
  add(AAX_eProperty_ProductID, pattern(setup.mProductID));
  add(AAX_eProperty_PlugInID_Native, pattern(setup.mPlugInIDNative));
  add(AAX_eProperty_PlugInID_AudioSuite, pattern(setup.mPlugInIDAudioSuite));

  err |= component->AddProcessProc(&AaxProcessProc, properties);
  // The component joins the effect last, once its fields, properties and callback are all in
  // place.
  err |= effect.AddComponent(component);
  return err;
}

}  // namespace iplug
