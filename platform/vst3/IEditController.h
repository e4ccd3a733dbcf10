#pragma once
// The controller side: parameter descriptions, value conversions and the host's component
// handler.

#include <cstddef>

#include "platform/vst3/FUnknown.h"

namespace Steinberg::Vst {

struct ParameterInfo {
  enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };

  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8);
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, unitId) == 784 &&
              offsetof(ParameterInfo, flags) == 788);

// Implemented by the host; the plug-in calls it on the UI thread only.
class IComponentHandler : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

  virtual tresult beginEdit(ParamID id) = 0;                                // 3
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;  // 4
  virtual tresult endEdit(ParamID id) = 0;                                  // 5
  virtual tresult restartComponent(int32 flags) = 0;                        // 6
};

class IComponentHandler2 : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

  virtual tresult setDirty(TBool state) = 0;              // 3
  virtual tresult requestOpenEditor(FIDString name) = 0;  // 4
  virtual tresult startGroupEdit() = 0;                   // 5
  virtual tresult finishGroupEdit() = 0;                  // 6
};

class IEditController : public IPluginBase {
 public:
  static constexpr FUID iid = MakeIid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

  virtual tresult setComponentState(IBStream* state) = 0;  // 5
  // The published names are setState/getState. They are renamed here so that one object can
  // be component and controller at once and still keep the two states apart: with the same
  // names a single override would fill the component's slots and these alike.
  virtual tresult setControllerState(IBStream* state) = 0;                                            // 6
  virtual tresult getControllerState(IBStream* state) = 0;                                            // 7
  virtual int32 getParameterCount() = 0;                                                              // 8
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo* info) = 0;                        // 9
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) = 0;   // 10
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue* valueNormalized) = 0;  // 11
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;              // 12
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;                   // 13
  virtual ParamValue getParamNormalized(ParamID id) = 0;                                              // 14
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;                               // 15
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;                                // 16
  virtual IPlugView* createView(FIDString name) = 0;                                                  // 17
};

class IEditController2 : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);

  virtual tresult setKnobMode(KnobMode mode) = 0;     // 3
  virtual tresult openHelp(TBool onlyCheck) = 0;      // 4
  virtual tresult openAboutBox(TBool onlyCheck) = 0;  // 5
};

// Interfaces a simple effect does not offer; only their IDs are needed, to refuse them.
// Their methods are deliberately not declared: a partial declaration would be a trap.
namespace Iids {
inline constexpr FUID kIUnitInfo = MakeIid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
inline constexpr FUID kIMidiMapping = MakeIid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr FUID kIEditControllerHostEditing = MakeIid(0xC1271208, 0x70594098, 0xB9DD34B3, 0x6BB0195E);
inline constexpr FUID kIAudioPresentationLatency = MakeIid(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);
inline constexpr FUID kIStreamAttributes = MakeIid(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);
}  // namespace Iids

}  // namespace Steinberg::Vst
