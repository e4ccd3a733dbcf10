/*
 * Declares the host-service interfaces, each derived directly from FUnknown so its own slots start
 * at 3. An IMessage carries an ID string and an IAttributeList of typed values keyed by AttrID
 * strings, and IConnectionPoint passes such messages with notify. The ChannelContext part reuses
 * the attribute list: a host hands one to IInfoListener, keyed by the strings at the end.
 */
#pragma once
// Host services: the application interface, attribute lists, messages, connection points and
// the channel context through which a host names the track an instance sits on.

#include "platform/vst3/FUnknown.h"

namespace Steinberg::Vst {

class IHostApplication : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

  virtual tresult getName(TChar* name) = 0;                            // 3 (String128 out)
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;  // 4
};

class IAttributeList : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);

  virtual tresult setInt(AttrID id, int64 value) = 0;             // 3
  virtual tresult getInt(AttrID id, int64* value) = 0;            // 4
  virtual tresult setFloat(AttrID id, double value) = 0;          // 5
  virtual tresult getFloat(AttrID id, double* value) = 0;         // 6
  virtual tresult setString(AttrID id, const TChar* string) = 0;  // 7
  // sizeInBytes counts bytes, not characters.
  virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;       // 8
  virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;    // 9
  // getBinary hands back a pointer to the data and writes its size in bytes, rather than copying
  // into a caller buffer as getString does.
  virtual tresult getBinary(AttrID id, const void** data, uint32* sizeInBytes) = 0;  // 10
};

class IMessage : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

  virtual FIDString getMessageID() = 0;         // 3
  virtual void setMessageID(FIDString id) = 0;  // 4
  virtual IAttributeList* getAttributes() = 0;  // 5 (borrowed)
};

class IConnectionPoint : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

  virtual tresult connect(IConnectionPoint* other) = 0;     // 3
  virtual tresult disconnect(IConnectionPoint* other) = 0;  // 4
  virtual tresult notify(IMessage* message) = 0;            // 5
};

namespace ChannelContext {

class IInfoListener : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);

  virtual tresult setChannelContextInfos(IAttributeList* list) = 0;  // 3
};

// Fixed values 0, 1 and 2 with int32 as the underlying type keep the enumeration's size and values
// stable across the binary interface.
enum ChannelPluginLocation : int32 { kPreVolumeFader = 0, kPostVolumeFader = 1, kUsedAsPanner = 2 };

inline constexpr AttrID kChannelUIDKey = "channel uid";
// Several keys come in pairs with a Length key, such as channel uid and channel uid length, so a
// string value can have its length stored beside it.
inline constexpr AttrID kChannelUIDLengthKey = "channel uid length";
inline constexpr AttrID kChannelRuntimeIDKey = "channel runtime id";
inline constexpr AttrID kChannelNameKey = "channel name";
inline constexpr AttrID kChannelNameLengthKey = "channel name length";
inline constexpr AttrID kChannelColorKey = "channel color";
inline constexpr AttrID kChannelIndexKey = "channel index";
inline constexpr AttrID kChannelIndexNamespaceOrderKey = "channel index namespace order";
inline constexpr AttrID kChannelIndexNamespaceKey = "channel index namespace";
inline constexpr AttrID kChannelIndexNamespaceLengthKey = "channel index namespace length";
inline constexpr AttrID kChannelImageKey = "channel image";
inline constexpr AttrID kChannelPluginLocationKey = "channel plugin location";

}  // namespace ChannelContext
}  // namespace Steinberg::Vst
