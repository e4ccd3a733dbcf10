// The Windows profile speaks COM to its host: interface IDs in the GUID memory image and HRESULT
// result codes. Every module that links the Windows profile answers this way.
#include "platform/vst3/Conventions.h"

const Steinberg::Conventions& Steinberg::PlatformConventions() { return kComConventions; }
