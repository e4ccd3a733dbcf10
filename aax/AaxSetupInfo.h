#pragma once
// What one I/O configuration of an AAX effect asks of the host: its stems, nodes, meters and
// identity. The product fills one record per configuration; the framework's describer turns each
// into a component of the effect description.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/aax/AAXTypes.h"

namespace iplug {

// The stem format for a bus of `channels` channels; AAX_eStemFormat_None where no layout of that
// width exists (0, 11 to 15, above 16).
AAX_EStemFormat StemFormatForChannels(int channels);

// One I/O configuration as buses: the channel count of each input and each output bus, the main
// bus first.
struct AaxIOConfig {
  std::vector<int> inputBuses;
  std::vector<int> outputBuses;
};

// The configurations of a channel text ("1-1 2-2"), one main input and one main output bus each.
std::vector<AaxIOConfig> AaxIOConfigs(const char* channelIO);

struct AaxSetupInfo {
  static constexpr int32_t kMaxAdditionalMIDINodes = 15;
  static constexpr int32_t kMaxAuxOutputStems = 32;
  // Placeholder for an identity nobody filled in.
  static constexpr AAX_CTypeID kUnsetTypeID = AAX_FourCC("none");

  bool mNeedsGlobalMIDI = false;
  std::string mGlobalMIDINodeName = "GlobalMIDI";
  uint32_t mGlobalMIDIEventMask = 0xFFFF;
  bool mNeedsInputMIDI = false;
  std::string mInputMIDINodeName = "InputMIDI";
  uint32_t mInputMIDIChannelMask = 0xFFFF;
  int32_t mNumAdditionalInputMIDINodes = 0;
  bool mNeedsOutputMIDI = false;
  std::string mOutputMIDINodeName = "OutputMIDI";
  uint32_t mOutputMIDIChannelMask = 0xFFFF;
  bool mNeedsTransport = false;
  std::string mTransportNodeName = "Transport";
  int32_t mNumMeters = 0;
  std::vector<AAX_CTypeID> mMeterIDs;
  int32_t mNumAuxOutputStems = 0;
  std::array<std::string, kMaxAuxOutputStems> mAuxOutputStemNames{};
  std::array<AAX_EStemFormat, kMaxAuxOutputStems> mAuxOutputStemFormats = MonoStems();
  AAX_EStemFormat mHybridInputStemFormat = AAX_eStemFormat_None;
  AAX_EStemFormat mHybridOutputStemFormat = AAX_eStemFormat_None;
  AAX_EStemFormat mInputStemFormat = AAX_eStemFormat_Mono;
  AAX_EStemFormat mOutputStemFormat = AAX_eStemFormat_Mono;
  // Asks for property 151 on the component.
  bool mUsesProperty151 = false;
  bool mCanBypass = true;
  bool mNeedsSideChain = false;
  AAX_CTypeID mManufacturerID = kUnsetTypeID;
  AAX_CTypeID mProductID = kUnsetTypeID;
  AAX_CTypeID mPlugInIDNative = kUnsetTypeID;
  AAX_CTypeID mPlugInIDAudioSuite = kUnsetTypeID;
  // False asks for property 304 to be set to 0 on the component.
  bool mKeepsProperty304Default = true;
  int32_t mLatency = 0;

 private:
  static constexpr std::array<AAX_EStemFormat, kMaxAuxOutputStems> MonoStems() {
    std::array<AAX_EStemFormat, kMaxAuxOutputStems> stems{};
    for (auto& stem : stems) stem = AAX_eStemFormat_Mono;
    return stems;
  }
};

}  // namespace iplug
