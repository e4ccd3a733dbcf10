#pragma once
// The product as the AAX module describes it: its AAX identity, one setup record per I/O
// configuration, and the create callback of its effect-parameters objects.

#include "aax/AaxModule.h"
#include "aax/AaxSetupInfo.h"
#include "platform/aax/AAXTypes.h"

namespace vorlak::aax {

inline constexpr const char* kEffectID = "com.Vorlak.aax.VorlakK52";
// The plug-in type IDs, one per I/O configuration in the order of the channel text.
inline constexpr AAX_CTypeID kNativePlugInIDs[] = {AAX_FourCC("IEF1"), AAX_FourCC("IEF2")};
inline constexpr AAX_CTypeID kAudioSuitePlugInIDs[] = {AAX_FourCC("IEA1"), AAX_FourCC("IEA2")};

}  // namespace vorlak::aax

// Fills the record of one I/O configuration: stems from its buses, the plug-in's identity with the
// given type IDs, the transport node, no MIDI.
void FillAaxSetupInfo(const iplug::AaxIOConfig& config, AAX_CTypeID nativeID, AAX_CTypeID audioSuiteID,
                      iplug::AaxSetupInfo& info);

// Create procedure 0: a new plug-in object, built through AllocatePlugin, as the host's
// effect-parameters object (owned by the host); null when none could be made.
AAX_IObject* CreateAaxEffectParameters();
