#pragma once
// The framework's AAX describer: one component of the effect description per I/O configuration,
// and the processing callback every component names.

#include <cstdint>

#include "aax/AaxSetupInfo.h"
#include "platform/aax/AAXDescription.h"

namespace iplug {

// Where the describer puts each field in the processing context. The indexes are fixed, whichever
// fields a configuration asks for, so that the processing callback finds them without looking up
// the description; the host sizes each context by the highest index described, leaving the slots
// of fields not described empty. The five fields every component has come first.
namespace aaxfield {
enum : AAX_CFieldIndex {
  AudioIn = 0,
  AudioOut = 1,
  BufferLength = 2,
  Transport = 3,
  EffectInstance = 4,
  SideChainIn = 5,
  Meters = 6,
  GlobalMIDI = 7,
  InputMIDI = 8,
  OutputMIDI = 9,
  // Then one slot per additional input MIDI node, then one per aux output stem.
  FirstAdditionalInputMIDI = 10,
  FirstAuxOutputStem = FirstAdditionalInputMIDI + AaxSetupInfo::kMaxAdditionalMIDINodes,
  Count = FirstAuxOutputStem + AaxSetupInfo::kMaxAuxOutputStems,
};
}  // namespace aaxfield

// Builds one component from `setup` and adds it to `effect`: the audio, buffer-length and
// effect-instance fields, the side chain, aux stems, meters and nodes the record asks for, the
// properties that identify it and the processing callback. Every step runs even when an earlier
// one failed; the result is the OR of the steps' results. Without a component descriptor or a
// property map from the host the component is not added.
AAX_Result DescribeAaxComponent(AAX_IEffectDescriptor& effect, const AaxSetupInfo& setup);

// The processing callback: runs each context's effect instance on the context's buffers. Contexts
// without an instance of this framework's plug-ins are passed over.
void AaxProcessProc(const AAX_CContext* contexts, int32_t count);

}  // namespace iplug
