// The Windows profile speaks COM to its host: interface IDs in the GUID memory image and HRESULT
// result codes. Every module that links the Windows profile answers this way.
#include "platform/vst3/Conventions.h"

const Steinberg::Conventions& Steinberg::PlatformConventions() { return kComConventions; }

// The editor sits in a window of the host's.
#include "platform/vst3/PlatformView.h"

Steinberg::FIDString Steinberg::PlatformViewType() { return kPlatformTypeHWND; }
