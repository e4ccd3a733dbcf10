#pragma once
// The kind of parent a binary's editor view is attached to: a window handle ("HWND") on Windows, a
// view ("NSView") on macOS. Like the conventions, it is fixed when the binary is linked: each
// platform profile defines it once. The macOS-profile module that Linux hosts load offers no X11
// window type, so those hosts show their own parameter editor.

#include "platform/vst3/FUnknown.h"

namespace Steinberg {

FIDString PlatformViewType();

}  // namespace Steinberg
