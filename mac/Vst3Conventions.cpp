// The macOS profile speaks what macOS and Linux hosts expect: interface IDs as big-endian words
// and the small-integer result codes. The Linux bundle is this profile's module.
#include "platform/vst3/Conventions.h"

const Steinberg::Conventions& Steinberg::PlatformConventions() { return kNonComConventions; }

// The editor sits in a view of the host's.
#include "platform/vst3/PlatformView.h"

Steinberg::FIDString Steinberg::PlatformViewType() { return kPlatformTypeNSView; }
