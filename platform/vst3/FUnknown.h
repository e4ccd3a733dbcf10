/*
 * Declares the root interface and the base interfaces as pure abstract classes whose virtual-slot
 * order, not their names, is what crosses the binary boundary. Each interface's slot numbers
 * continue from its single base, so FUnknown's three methods occupy slots 0 to 2 of every vtable
 * here. A caller holding any of these interfaces reaches the others through queryInterface,
 * passing the target class's iid. The view pair works together: IPlugView receives a parent handle
 * tagged by one of the platform-type strings and is handed an IPlugFrame through which it asks for
 * a new size.
 */
#pragma once
// The root interface and the base interfaces outside the Vst namespace.
//
// ABI rules kept by every interface declared in this folder: only pure virtual methods in
// the published slot order, single non-virtual inheritance, no virtual destructor (it would
// add slots), no overloads, no data members. Each interface carries its ID as `iid`.

#include "platform/vst3/Types.h"
#include "platform/vst3/Uid.h"

namespace Steinberg {

class FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

  // Inside a class that defines this method, the parameter named iid hides the static member iid,
  // so the class's own ID has to be written with its class name, as FUnknown::iid.
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;  // slot 0
  virtual uint32 addRef() = 0;                                     // slot 1
  virtual uint32 release() = 0;                                    // slot 2
};

// IPluginBase takes slots 3 and 4, so interfaces deriving from it, such as IComponent, start their
// own methods at slot 5.
class IPluginBase : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

  virtual tresult initialize(FUnknown* context) = 0;  // slot 3
  virtual tresult terminate() = 0;                    // slot 4
};

class IBStream : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;      // 3
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;  // 4
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;                   // 5
  virtual tresult tell(int64* pos) = 0;                                             // 6
};

// It derives from FUnknown rather than IBStream, so its slots restart at 3 and a stream that
// offers both is reached through queryInterface.
class ISizeableStream : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);

  virtual tresult getStreamSize(int64* size) = 0;  // 3
  virtual tresult setStreamSize(int64 size) = 0;   // 4
};

struct ViewRect {
  int32 left = 0;
  int32 top = 0;
  int32 right = 0;
  int32 bottom = 0;
};
static_assert(sizeof(ViewRect) == 16 && alignof(ViewRect) == 4);

inline constexpr FIDString kPlatformTypeHWND = "HWND";
inline constexpr FIDString kPlatformTypeNSView = "NSView";
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

namespace ViewType {
inline constexpr FIDString kEditor = "editor";
}

// Declared ahead because IPlugView::setFrame names IPlugFrame, while IPlugFrame::resizeView in
// turn names IPlugView.
class IPlugFrame;

class IPlugView : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

  virtual tresult isPlatformTypeSupported(FIDString type) = 0;                // 3
  virtual tresult attached(void* parent, FIDString type) = 0;                 // 4
  virtual tresult removed() = 0;                                              // 5
  virtual tresult onWheel(float distance) = 0;                                // 6
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;  // 7
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;    // 8
  virtual tresult getSize(ViewRect* size) = 0;                                // 9
  virtual tresult onSize(ViewRect* newSize) = 0;                              // 10
  virtual tresult onFocus(TBool state) = 0;                                   // 11
  virtual tresult setFrame(IPlugFrame* frame) = 0;                            // 12
  virtual tresult canResize() = 0;                                            // 13
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;                    // 14
};

class IPlugFrame : public FUnknown {
 public:
  static constexpr FUID iid = MakeIid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;  // 3
};

}  // namespace Steinberg
