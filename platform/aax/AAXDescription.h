#pragma once
// What a module's describe entry fills in: the host's collection, the effect descriptor, the
// component descriptor and its property map, and the procedures registered with them.
//
// All four are abstract interfaces implemented by the host. The host owns every object it hands
// out through a New... call for as long as the collection lives; the plug-in only fills them.
// Every filling call answers an AAX_Result, which the describer ORs into its own result.

#include "platform/aax/AAXTypes.h"

class AAX_IEffectParameters;

// Component properties. Values are AAX_CPropertyValue; four-character codes and stem formats go
// in as their 32-bit pattern.
enum AAX_EProperty : std::int32_t {
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  // The plug-in type ID of the configuration when it runs in real time ('IEF1', 'IEF2').
  AAX_eProperty_PlugInID_Native = 13,
  // The plug-in type ID of the configuration when it renders offline ('IEA1', 'IEA2').
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  // Samples of delay the component adds.
  AAX_eProperty_LatencyContribution = 56,
  AAX_eProperty_CanBypass = 60,
  // Set by the plug-in's describer to 1 on every component; the host gives it its meaning.
  AAX_eProperty_Id300 = 300,
  // Set to 1 when the component asks for the host's transport.
  AAX_eProperty_UsesTransport = 306,
  // The properties below are ones this plug-in leaves unset; they are named so that a test host
  // can check that they stay absent.
  AAX_eProperty_Id151 = 151,
  AAX_eProperty_Id304 = 304,
  AAX_eProperty_Id90 = 90,
  AAX_eProperty_Id91 = 91,
  AAX_eProperty_Id116 = 116,
};

// Kinds of node a component can ask for. The transport is a node like the MIDI ones: it has a
// name, and the host puts an AAX_ITransport into its context slot.
enum AAX_EMIDINodeType : std::int32_t {
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

// Create procedures an effect descriptor carries, by the object each one makes.
enum AAX_EProcPtrID : std::int32_t {
  AAX_eProcPtrID_Create_EffectParameters = 0,
  AAX_eProcPtrID_Create_EffectGUI = 1,
};

// Makes one new object for a new effect instance, or returns null when it cannot. Procedure 0
// returns an AAX_IEffectParameters, procedure 1 an AAX_IEffectGUI; the host owns the result.
using AAX_CCreateObjectProc = AAX_IObject* (*)();

// Processing.
//
// The host keeps one context per instance: an array of pointer-sized slots, one per field the
// component described, indexed by the field index given when the field was added. What each
// slot holds:
//
//   audio input       const float* const*    one pointer per channel of the input stem
//   audio output      float* const*          one pointer per channel of the output stem
//   side-chain input  const float* const*    the side-chain channels (null when not connected)
//   aux output stem   float* const*          the stem's channels
//   buffer length     const std::int32_t*    samples in this call, the same for every buffer
//   meters            float*                 one value per meter ID, written by the plug-in
//   MIDI node         void*                  host-defined; this plug-in asks for none
//   transport node    AAX_ITransport*        the host's transport state
//   effect instance   AAX_IEffectParameters* the object create procedure 0 made for this instance
//
// The process procedure gets the contexts of every instance the host runs in this call.
using AAX_CContext = void* const*;
using AAX_CProcessProc = void (*)(const AAX_CContext* contexts, std::int32_t count);

template <class T>
T AAX_ContextField(AAX_CContext context, AAX_CFieldIndex field) {
  return static_cast<T>(context[field]);
}

// The host's transport, read from the processing callback.
class AAX_ITransport {
 public:
  virtual ~AAX_ITransport() = default;
  virtual AAX_Result IsTransportPlaying(bool* isPlaying) const = 0;
};

class AAX_IPropertyMap {
 public:
  virtual ~AAX_IPropertyMap() = default;
  // Adding a property that is already there replaces its value.
  virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
  // False when the property was never added.
  virtual bool GetProperty(AAX_EProperty property, AAX_CPropertyValue* value) const = 0;
};

// One processing configuration of an effect: its context fields, its processing callback and
// the properties that identify it.
class AAX_IComponentDescriptor {
 public:
  virtual ~AAX_IComponentDescriptor() = default;
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat format, const char* name) = 0;
  virtual AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, std::int32_t count) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                 std::uint32_t channelMask) = 0;
  virtual AAX_Result AddEffectInstance(AAX_CFieldIndex field) = 0;
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  // The callback that processes this configuration, with the properties that identify it.
  virtual AAX_Result AddProcessProc(AAX_CProcessProc processProc, AAX_IPropertyMap* properties) = 0;
};

class AAX_IEffectDescriptor {
 public:
  virtual ~AAX_IEffectDescriptor() = default;
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  // One of the effect's names; hosts pick the one that fits their display.
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(std::uint32_t category) = 0;
  virtual AAX_Result AddProcPtr(AAX_CCreateObjectProc proc, AAX_EProcPtrID procID) = 0;
};

// The host's view of a module while it registers: its effects and the package they come in.
class AAX_ICollection {
 public:
  virtual ~AAX_ICollection() = default;
  // A fresh descriptor, or null when the host has none to give.
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(AAX_CEffectID effectID, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  // The module's version, major in the upper 16 bits, then minor and fix a byte each: 1.0.0
  // is 0x00010000.
  virtual AAX_Result SetPackageVersion(std::uint32_t version) = 0;
};
