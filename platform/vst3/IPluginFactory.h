/*
 * Declares the factory a VST 3 module hands its host, and the fixed-size records that factory
 * fills into buffers the caller supplies. The three factory interfaces build on each other by
 * inheritance, so an object reached as IPluginFactory3 also answers every call of the first two.
 * The host reads the module-wide PFactoryInfo and the number of classes. It then asks for each
 * class's record by index, in the 8-bit, extended or UTF-16 form, and creates a class through its
 * cid. The static_asserts pin each record's size and field offsets, so any change in layout fails
 * the build.
 */
#pragma once
// Factory interfaces and the records they fill. These records have no packing pragma in the
// published interface, so the natural layout is the binary layout.

#include <cstddef>

#include "platform/vst3/FUnknown.h"

namespace Steinberg {

struct PFactoryInfo {
  // Bit flags combined into the flags field.
  enum FactoryFlags : int32 {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
  };
  static constexpr int kNameSize = 64;
  static constexpr int kURLSize = 256;
  static constexpr int kEmailSize = 128;

  char8 vendor[kNameSize];
  char8 url[kURLSize];
  char8 email[kEmailSize];
  int32 flags;
};

struct PClassInfo {
  enum ClassCardinality : int32 { kManyInstances = 0x7FFFFFFF };
  static constexpr int kCategorySize = 32;
  static constexpr int kNameSize = 64;

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
};

struct PClassInfo2 {
  static constexpr int kVendorSize = 64;
  static constexpr int kVersionSize = 64;
  static constexpr int kSubCategoriesSize = 128;

  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char8 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[kSubCategoriesSize];
  char8 vendor[kVendorSize];
  char8 version[kVersionSize];
  char8 sdkVersion[kVersionSize];
};

struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char16 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[PClassInfo2::kSubCategoriesSize];
  char16 vendor[PClassInfo2::kVendorSize];
  char16 version[PClassInfo2::kVersionSize];
  char16 sdkVersion[PClassInfo2::kVersionSize];
};

// 64 vendor bytes, then 256 url bytes and 128 email bytes put flags at 448; adding its 4 bytes
// gives 452.
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);
// 16 cid bytes + 4 cardinality + 32 category + 64 name = 116 for classFlags; subCategories then
// fills 120 to 248, and each 64-byte text field follows.
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
              offsetof(PClassInfo2, sdkVersion) == 376);
// The char16 fields take twice the bytes: name's 64 units run from 52 to 180, and each 64-unit
// text field after subCategories adds 128.
static_assert(sizeof(PClassInfoW) == 696 && alignof(PClassInfoW) == 4);
static_assert(offsetof(PClassInfoW, name) == 52 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);

class IPluginFactory : public FUnknown {
 public:
  // MakeIid stores the words in both byte orders, and comparisons use the order of this binary's
  // conventions.
  static constexpr FUID iid = MakeIid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);

  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;           // 3
  virtual int32 countClasses() = 0;                                 // 4
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;  // 5
  // cid and iid point at 16 raw bytes, not at strings.
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;  // 6
};

class IPluginFactory2 : public IPluginFactory {
 public:
  static constexpr FUID iid = MakeIid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);

  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;  // 7
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  static constexpr FUID iid = MakeIid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;  // 8
  // A Linux host may offer its IRunLoop through this context object.
  virtual tresult setHostContext(FUnknown* context) = 0;                    // 9
};

}  // namespace Steinberg
