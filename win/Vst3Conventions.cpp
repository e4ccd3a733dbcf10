// The Windows profile's VST 3 conventions. Its module is loaded by this project's Linux host only,
// which speaks non-COM to every module so far: the profile keeps those conventions until the host
// reads a module's own.
#include "platform/vst3/Conventions.h"

const Steinberg::Conventions& Steinberg::PlatformConventions() { return kNonComConventions; }
