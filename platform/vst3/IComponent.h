/*
 * Declares the component interface and the bus and routing structs it fills, with static_asserts
 * fixing their layout. IComponent derives from IPluginBase, so its methods start at slot 5, and
 * its getState and setState carry the component's state, kept apart from any controller state.
 */
#pragma once
// The component side of an effect: buses, activation and the component state.

#include <cstddef>

#include "platform/vst3/FUnknown.h"

namespace Steinberg::Vst {

// name is a String128 spanning offsets 12 to 267, 256 bytes in all, so busType follows at 268 and
// flags at 272, giving 276 bytes with 4-byte alignment.
struct BusInfo {
  enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };

  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};
static_assert(sizeof(BusInfo) == 276 && alignof(BusInfo) == 4);
static_assert(offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12);

class IComponent : public IPluginBase {
 public:
  static constexpr FUID iid = MakeIid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

  virtual tresult getControllerClassId(TUID classId) = 0;                                       // 5
  virtual tresult setIoMode(IoMode mode) = 0;                                                   // 6
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;                              // 7
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo* bus) = 0;  // 8
  virtual tresult getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) = 0;                // 9
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;  // 10
  virtual tresult setActive(TBool state) = 0;                                                   // 11
  virtual tresult setState(IBStream* state) = 0;                                                // 12
  virtual tresult getState(IBStream* state) = 0;                                                // 13
};

}  // namespace Steinberg::Vst
